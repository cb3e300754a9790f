#include "icmphelper.h"

#include "capabilities.h"
#include "icmprules.h"

#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <span>

#if defined(__SANITIZE_ADDRESS__)
#define TAVREL_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVREL_SANITIZER_RUNTIME 1
#endif
#endif

namespace icmphelper {
namespace {

// Engines of one window process: the main window has one; a few more may
// be open for a moment while one goes and another comes.
constexpr int MaxChannels = 16;
// Identifiers a channel's requests used that its replies may carry.
constexpr int IdentifiersPerChannel = 4;
// Replies handed on per wake-up, so that a flood cannot starve requests.
constexpr int RepliesPerRound = 64;

class Channel
{
public:
    int Fd = -1;

    void Use(std::uint16_t identifier)
    {
        for (int i = 0; i < FCount; ++i) {
            if (FIdentifiers[static_cast<std::size_t>(i)] == identifier)
                return;
        }
        FIdentifiers[static_cast<std::size_t>(FNext)] = identifier;
        FNext = (FNext + 1) % IdentifiersPerChannel;
        if (FCount < IdentifiersPerChannel)
            ++FCount;
    }
    bool Uses(std::uint16_t identifier) const
    {
        for (int i = 0; i < FCount; ++i) {
            if (FIdentifiers[static_cast<std::size_t>(i)] == identifier)
                return true;
        }
        return false;
    }
    void Close()
    {
        ::close(Fd);
        *this = Channel{};
    }

private:
    std::array<std::uint16_t, IdentifiersPerChannel> FIdentifiers{};
    int FCount = 0;
    int FNext = 0;
};

class Helper
{
public:
    Helper(int control, int raw, bool optionTestPassed)
        : FControl(control), FRaw(raw), FOptionTestPassed(optionTestPassed),
          FLimit(TRateLimit::Clock::now())
    {
    }

    [[noreturn]] void Serve();

private:
    bool ControlMessage(bool hungUp);
    void Request(Channel &channel, bool hungUp);
    bool Send(Channel &channel, std::size_t length);
    void Replies();
    void Answer(char answer) { (void)::send(FControl, &answer, 1, MSG_DONTWAIT | MSG_NOSIGNAL); }
    bool TakeChannel(int fd);

    int FControl;
    int FRaw;
    bool FOptionTestPassed;
    TRateLimit FLimit;
    std::array<Channel, MaxChannels> FChannels{};
    // Large enough for any IPv4 datagram, so that a reply is never cut.
    std::array<std::uint8_t, 65536> FBuffer{};
};

bool IsSeqpacketPairEnd(int fd)
{
    int domain = 0, type = 0;
    socklen_t length = sizeof domain;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_UNIX)
        return false;
    length = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

bool Helper::TakeChannel(int fd)
{
    if (!IsSeqpacketPairEnd(fd))
        return false;
    for (Channel &channel : FChannels) {
        if (channel.Fd < 0) {
            channel.Fd = fd;
            return true;
        }
    }
    return false;
}

// False once the window's process has closed its end. An empty message
// reads as the end does; only the hang-up tells them apart.
bool Helper::ControlMessage(bool hungUp)
{
    char message[8];
    iovec part{message, sizeof message};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(FControl, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n == 0 && hungUp)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;

    // Every descriptor that came along is closed, but the one a channel takes.
    int passed = -1;
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            if (passed < 0)
                passed = fd;
            else
                ::close(fd);
        }
    }
    const bool whole = (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 && n == 1;
    if (whole && message[0] == AddChannel && passed >= 0) {
        const bool taken = TakeChannel(passed);
        if (!taken)
            ::close(passed);
        Answer(taken ? Yes : No);
        return true;
    }
    if (passed >= 0)
        ::close(passed);
    if (whole && message[0] == AskOptionTest)
        Answer(FOptionTestPassed ? Yes : No);
    return true;
}

void Helper::Request(Channel &channel, bool hungUp)
{
    // MSG_TRUNC: the whole length, also of a message longer than the buffer.
    const ssize_t n = ::recv(channel.Fd, FBuffer.data(), MaxRequestMessage, MSG_DONTWAIT | MSG_TRUNC);
    if ((n == 0 && hungUp) || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        channel.Close();
        return;
    }
    if (n < 0)
        return;
    Answer(Send(channel, static_cast<std::size_t>(n)) ? Yes : No);
}

bool Helper::Send(Channel &channel, std::size_t length)
{
    if (length > MaxRequestMessage || length < AddressBytes)
        return false;
    std::uint32_t address;
    std::memcpy(&address, FBuffer.data(), AddressBytes);
    const std::span<const std::uint8_t> icmp(FBuffer.data() + AddressBytes, length - AddressBytes);
    if (!PingableAddress(address) || !ValidEchoRequest(icmp) || !FLimit.Take(TRateLimit::Clock::now()))
        return false;
    std::uint16_t identifier;
    std::memcpy(&identifier, &icmp[4], sizeof identifier);
    channel.Use(identifier);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    return ::sendto(FRaw, icmp.data(), icmp.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr *>(&to), sizeof to) == static_cast<ssize_t>(icmp.size());
}

void Helper::Replies()
{
    for (int i = 0; i < RepliesPerRound; ++i) {
        const ssize_t n = ::recv(FRaw, FBuffer.data(), FBuffer.size(), MSG_DONTWAIT);
        if (n < 0)
            return;
        const std::span<const std::uint8_t> datagram(FBuffer.data(), static_cast<std::size_t>(n));
        const std::optional<std::uint16_t> identifier = EchoReplyIdentifier(datagram);
        if (!identifier)
            continue;
        for (const Channel &channel : FChannels) {
            if (channel.Fd >= 0 && channel.Uses(*identifier))
                (void)::send(channel.Fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }
}

void Helper::Serve()
{
    std::array<pollfd, 2 + MaxChannels> fds{};
    std::array<Channel *, MaxChannels> polled{};
    for (;;) {
        fds[0] = {FControl, POLLIN, 0};
        fds[1] = {FRaw, POLLIN, 0};
        nfds_t count = 2;
        for (Channel &channel : FChannels) {
            if (channel.Fd >= 0) {
                polled[count - 2] = &channel;
                fds[count++] = {channel.Fd, POLLIN, 0};
            }
        }
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR)
                continue;
            ::_exit(1);
        }
        // The window's process is gone (or closed its end): so is the job.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !ControlMessage((fds[0].revents & POLLHUP) != 0))
            ::_exit(0);
        if ((fds[1].revents & POLLIN) != 0)
            Replies();
        for (nfds_t i = 2; i < count; ++i) {
            if (fds[i].revents != 0 && polled[i - 2]->Fd >= 0)
                Request(*polled[i - 2], (fds[i].revents & POLLHUP) != 0);
        }
    }
}

// Only what the serve loop needs; anything else ends the helper. Where the
// kernel has no seccomp, the helper runs without the filter.
void RestrictSystemCalls()
{
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr)
        return;
    bool ok = true;
    for (const int call : {SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(recvfrom), SCMP_SYS(recvmsg), SCMP_SYS(sendto),
                           SCMP_SYS(sendmsg), SCMP_SYS(getsockopt), SCMP_SYS(close), SCMP_SYS(clock_gettime),
                           SCMP_SYS(restart_syscall), SCMP_SYS(rt_sigreturn), SCMP_SYS(exit), SCMP_SYS(exit_group)})
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
#if TAVREL_SANITIZER_RUNTIME
    // What the sanitizers' run-time does around the calls it watches, and to
    // report a fault.
    for (const int call : {SCMP_SYS(sigaltstack), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(madvise),
                           SCMP_SYS(mprotect), SCMP_SYS(write), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(tgkill),
                           SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(sched_yield), SCMP_SYS(futex)})
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
#endif
    // The context stays: freeing it could call the allocator's system
    // calls, which the filter no longer allows. The helper lives as long
    // as the window does.
    if (ok)
        (void)::seccomp_load(filter);
}

// Closes every descriptor but `keep1` and `keep2` and the standard three.
void CloseAllBut(int keep1, int keep2)
{
    const int low = keep1 < keep2 ? keep1 : keep2;
    const int high = keep1 < keep2 ? keep2 : keep1;
    if (low > 3)
        (void)::close_range(3, static_cast<unsigned>(low) - 1, 0);
    if (high > low + 1)
        (void)::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
    (void)::close_range(static_cast<unsigned>(high) + 1, ~0u, 0);
}

[[noreturn]] void RunHelper(pid_t parent, int control, int raw, bool optionTestPassed)
{
    // Ends with the window's process, also if that went before this line.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() != parent)
        ::_exit(0);
    // No core dump, no ptrace or /proc access by the user: the socket stays
    // out of reach.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        ::_exit(1);
    CloseAllBut(control, raw);
    // The kernel hands the socket only echo replies.
    const icmp_filter onlyEchoReplies{~(1u << ICMP_ECHOREPLY)};
    if (::setsockopt(raw, SOL_RAW, ICMP_FILTER, &onlyEchoReplies, sizeof onlyEchoReplies) != 0)
        ::_exit(1);
    if (!winsock::DropEveryCapability())
        ::_exit(1);
    // Made before the filter: its buffer is too large for the stack.
    static Helper helper(control, raw, optionTestPassed);
    RestrictSystemCalls();
    helper.Serve();
}

} // namespace

int StartHelper(int raw, bool optionTestPassed)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        ::close(raw);
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pair[0]);
        RunHelper(parent, pair[1], raw, optionTestPassed);
    }
    ::close(pair[1]);
    ::close(raw);
    if (child < 0) {
        ::close(pair[0]);
        return -1;
    }
    return pair[0];
}

} // namespace icmphelper
