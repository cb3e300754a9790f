// tavrel-icmp: holds the raw ICMP socket for the window's process, the only
// file of the program with a capability (cap_net_raw). The window starts it
// with the helper's end of a SOCK_SEQPACKET socket pair as standard input
// and speaks protocol.h over it.
//
// Anyone may start it, with any arguments, descriptors and environment, so
// it takes nothing from them: it reads no environment variable, closes
// every descriptor it did not expect, opens its raw socket, gives up every
// capability, and serves only under a system-call filter. Where any of that
// fails it serves nothing.

#include "icmphelper/capabilities.h"
#include "icmphelper/filter.h"
#include "icmphelper/protocol.h"
#include "icmphelper/serve.h"

#include <fcntl.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int Control = STDIN_FILENO;

// Exit codes: 1 no raw socket (no capability: the window pings the other
// way), 2 not started as the window starts it, 3 cannot be made safe.
constexpr int NoRawSocket = 1;
constexpr int Misused = 2;
constexpr int Unsafe = 3;

[[noreturn]] void Fail(int code, const char *why)
{
    std::fprintf(stderr, "tavrel-icmp: %s\n", why);
    ::_exit(code);
}

// Standard input, output and error open, so that nothing opened later
// takes their numbers (and a message meant for standard error lands on no
// socket); every other inherited descriptor closed.
void TidyDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) != fd)
            ::_exit(Misused);
    }
    if (::close_range(3, ~0u, 0) != 0)
        Fail(Unsafe, "cannot close the descriptors it was given");
}

// Whether setting an option on the raw socket works (the window's start-up
// probe asks); -1 then gives the socket the system's default back.
bool OptionTest(int raw)
{
    const int ttl = 64;
    const bool passed = ::setsockopt(raw, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0;
    const int systemDefault = -1;
    (void)::setsockopt(raw, IPPROTO_IP, IP_TTL, &systemDefault, sizeof systemDefault);
    return passed;
}

} // namespace

int main(int argc, char **)
{
    TidyDescriptors();
    // No core dump, no ptrace or /proc access by the user: the socket stays
    // out of reach (the kernel already sees to it when the file's
    // capability raised the process; said here for every other start).
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        Fail(Unsafe, "cannot make itself non-dumpable");
    if (argc > 1 || !icmphelper::IsSeqpacketSocket(Control))
        Fail(Misused, "takes no arguments; tavrel starts it with its socket as standard input");

    const int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (raw < 0)
        ::_exit(NoRawSocket); // no capability: not worth a message, the window pings the other way
    icmphelper::THello hello;
    hello.OptionTestPassed = OptionTest(raw) ? 1 : 0;
    // The kernel hands the socket only echo replies.
    const icmp_filter onlyEchoReplies{~(1u << ICMP_ECHOREPLY)};
    if (::setsockopt(raw, SOL_RAW, ICMP_FILTER, &onlyEchoReplies, sizeof onlyEchoReplies) != 0)
        Fail(Unsafe, "cannot filter what the raw socket receives");
    // The identifiers' key, while the random source may still be asked.
    icmphelper::TIdentifierSource::TKey key{};
    if (::getrandom(key.data(), key.size(), 0) != static_cast<ssize_t>(key.size()))
        Fail(Unsafe, "cannot draw from the system's random source");
    if (!icmphelper::DropEveryCapability())
        Fail(Unsafe, "cannot give up its capabilities");
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        Fail(Unsafe, "cannot give up gaining privileges");
    if (!icmphelper::RestrictSystemCalls())
        Fail(Unsafe, "cannot restrict its system calls (seccomp); serving nothing");

    // From here on only the calls the filter allows.
    if (::send(Control, &hello, sizeof hello, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof hello))
        icmphelper::Serve(Control, raw, key);
    ::_exit(0);
}
