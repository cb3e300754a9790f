#include "privileges.h"

#include "capabilities.h"
#include "icmphelper.h"
#include "icmprules.h"
#include "privileges_internal.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace winsock {
namespace {

// The helper answers at once; this only bounds the wait for one that hangs.
constexpr int AnswerWaitMs = 2000;

// The control channel to the helper, -1 while none runs; whether starting
// one was tried (once per process).
int helperControl = -1;
bool helperTried = false;

void StartRawIcmpHelper()
{
    if (helperTried)
        return;
    helperTried = true;
    const int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (raw < 0)
        return;
    // Any option will do; only whether setting it works counts. -1 then
    // gives the socket the system's default back.
    const int ttl = 64;
    const bool optionTestPassed = ::setsockopt(raw, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0;
    const int systemDefault = -1;
    (void)::setsockopt(raw, IPPROTO_IP, IP_TTL, &systemDefault, sizeof systemDefault);
    helperControl = icmphelper::StartHelper(raw, optionTestPassed);
}

void HelperGone()
{
    ::close(helperControl);
    helperControl = -1;
}

// The helper's answer to what was just sent; nothing (and the helper taken
// for gone) when none comes.
std::optional<char> AwaitAnswer()
{
    pollfd ready{helperControl, POLLIN, 0};
    char answer = 0;
    if (::poll(&ready, 1, AnswerWaitMs) != 1 || ::recv(helperControl, &answer, 1, MSG_DONTWAIT) != 1) {
        HelperGone();
        return std::nullopt;
    }
    return answer;
}

// Answers nobody waited for (to requests a plugin made, say) must not pass
// for the answer to the next question.
void DropStaleAnswers()
{
    char stale[64];
    while (::recv(helperControl, stale, sizeof stale, MSG_DONTWAIT) > 0) {
    }
}

// One control message, with `passed` as its descriptor unless -1, and the
// helper's answer; nothing when the helper does not answer.
std::optional<char> AskHelper(char message, int passed)
{
    if (helperControl < 0)
        return std::nullopt;
    DropStaleAnswers();
    iovec part{&message, 1};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    if (passed >= 0) {
        header.msg_control = control.data();
        header.msg_controllen = control.size();
        cmsghdr *c = CMSG_FIRSTHDR(&header);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &passed, sizeof passed);
    }
    if (::sendmsg(helperControl, &header, MSG_NOSIGNAL) != 1) {
        HelperGone();
        return std::nullopt;
    }
    return AwaitAnswer();
}

} // namespace

void StartRawIcmpHelperAndDropCapabilities()
{
    StartRawIcmpHelper();
    if (::getauxval(AT_SECURE) == 0)
        return;
    // Already so after an exec that raised privileges; said here so that it
    // stays so.
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (!DropEveryCapability()) {
        std::fputs("tavrel: cannot give up the program file's capabilities\n", stderr);
        std::_Exit(1);
    }
}

std::optional<bool> RawIcmpOptionTest()
{
    StartRawIcmpHelper();
    const std::optional<char> answer = AskHelper(icmphelper::AskOptionTest, -1);
    if (!answer)
        return std::nullopt;
    return *answer == icmphelper::Yes;
}

int OpenRawIcmpChannel()
{
    if (helperControl < 0) {
        errno = EACCES;
        return -1;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    const std::optional<char> answer = AskHelper(icmphelper::AddChannel, pair[1]);
    ::close(pair[1]);
    if (answer != icmphelper::Yes) {
        ::close(pair[0]);
        errno = answer ? EMFILE : EACCES;
        return -1;
    }
    return pair[0];
}

bool IsRawIcmpChannel(int fd)
{
    int domain = 0;
    socklen_t length = sizeof domain;
    return ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 && domain == AF_UNIX;
}

int SendThroughRawIcmpChannel(int fd, const void *message, std::size_t length, const sockaddr_in &to)
{
    if (helperControl < 0 || length > icmphelper::MaxEchoRequest) {
        errno = EACCES;
        return -1;
    }
    std::array<std::uint8_t, icmphelper::MaxRequestMessage> request{};
    std::memcpy(request.data(), &to.sin_addr.s_addr, icmphelper::AddressBytes);
    std::memcpy(request.data() + icmphelper::AddressBytes, message, length);
    DropStaleAnswers();
    if (::send(fd, request.data(), icmphelper::AddressBytes + length, MSG_NOSIGNAL) < 0)
        return -1;
    // Whether it left: the helper refuses what is no echo request, or comes
    // too often, and the kernel may fail to send it.
    if (AwaitAnswer() != icmphelper::Yes) {
        errno = EACCES;
        return -1;
    }
    return static_cast<int>(length);
}

void EndRawIcmpChannel(int fd)
{
    const int never = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (never < 0)
        return;
    (void)::dup3(never, fd, O_CLOEXEC);
    ::close(never);
}

} // namespace winsock
