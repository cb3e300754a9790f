#include "icmphelper/serve.h"

#include "icmphelper/protocol.h"
#include "icmphelper/rules.h"
#include "icmpwire/icmpwire.h"
#include "icmpwire/recentdestinations.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <span>

namespace icmphelper {
namespace {

// Engines of one window process: the main window has one; a few more may
// be open for a moment while one goes and another comes.
constexpr int MaxChannels = 16;
// Replies handed on per wake-up, so that a flood cannot starve requests.
constexpr int RepliesPerRound = 64;

// The steady clock's time, read straight from the kernel (the C++
// run-time's clock is not linked in).
TRateLimit::Clock::time_point Now()
{
    timespec now{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &now);
    return TRateLimit::Clock::time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

template <typename Message>
bool SendMessage(int fd, const Message &message, std::size_t size = sizeof(Message))
{
    return ::send(fd, &message, size, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

struct TChannel {
    int Fd = -1;
    // Ours, written into each of its requests: the window's own is never sent.
    std::array<std::uint8_t, 2> Identifier{};
    // The hosts its requests left for: only their replies are its.
    icmpwire::TRecentDestinations Destinations;

    void Close()
    {
        ::close(Fd);
        *this = TChannel{};
    }
};

class TServer
{
public:
    TServer(int control, int raw, const TIdentifierSource::TKey &key)
        : FControl(control), FRaw(raw), FLimit(Now()), FIdentifiers(key)
    {
    }
    void Run();

private:
    bool ControlMessage();
    void ChannelMessage(TChannel &channel);
    TVerdict Send(TChannel &channel, TEchoRequest &request);
    void Replies();
    std::array<std::uint8_t, 2> UnusedIdentifier();

    int FControl;
    int FRaw;
    // Per helper process, so per window: a brake on a window that runs
    // away, not a limit on what a local user can send.
    TRateLimit FLimit;
    TIdentifierSource FIdentifiers;
    std::array<TChannel, MaxChannels> FChannels{};
};

// False when the control socket has ended: read 0 bytes, failed, or did
// not carry a channel as it must.
bool TServer::ControlMessage()
{
    TAddChannel message;
    // One byte more than the message, so that a longer one shows.
    std::array<std::uint8_t, sizeof message + 1> bytes{};
    iovec part{bytes.data(), bytes.size()};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 4)> control{};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    const ssize_t n = ::recvmsg(FControl, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;

    // Every descriptor that came along is closed, but the one a channel takes.
    int passed = -1, count = 0;
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t fds = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < fds; ++i, ++count) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            if (passed < 0)
                passed = fd;
            else
                ::close(fd);
        }
    }
    std::memcpy(&message, bytes.data(), sizeof message);
    const bool whole = n == static_cast<ssize_t>(sizeof message) && (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0;
    if (!whole || message.Type != TMessage::AddChannel || count != 1 || !IsSeqpacketSocket(passed)) {
        if (passed >= 0)
            ::close(passed);
        return false;
    }
    for (TChannel &channel : FChannels) {
        if (channel.Fd < 0) {
            channel.Identifier = UnusedIdentifier();
            channel.Fd = passed;
            return true;
        }
    }
    // No room: the window reads the closed channel as its end.
    ::close(passed);
    return true;
}

// One that no other channel of ours has, so that no reply is any two
// channels' at once.
std::array<std::uint8_t, 2> TServer::UnusedIdentifier()
{
    for (;;) {
        const std::array<std::uint8_t, 2> identifier = FIdentifiers.Next();
        const bool taken = std::any_of(FChannels.begin(), FChannels.end(), [&](const TChannel &c) {
            return c.Fd >= 0 && c.Identifier == identifier;
        });
        if (!taken)
            return identifier;
    }
}

void TServer::ChannelMessage(TChannel &channel)
{
    TEchoRequest request;
    std::array<std::uint8_t, sizeof request> bytes{};
    // MSG_TRUNC: the whole length, also of a message longer than the buffer.
    const ssize_t n = ::recv(channel.Fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n < static_cast<ssize_t>(EchoRequestHeader)) {
        channel.Close();
        return;
    }
    std::memcpy(&request, bytes.data(), sizeof request);
    if (request.Type != TMessage::EchoRequest || request.Length > MaxEchoRequest ||
        static_cast<std::size_t>(n) != EchoRequestHeader + request.Length) {
        channel.Close();
        return;
    }
    // A window that does not take its verdicts has broken the protocol.
    if (!SendMessage(channel.Fd, Send(channel, request)))
        channel.Close();
}

TVerdict TServer::Send(TChannel &channel, TEchoRequest &request)
{
    TVerdict verdict;
    verdict.Tag = request.Tag;
    verdict.Identifier[0] = channel.Identifier[0];
    verdict.Identifier[1] = channel.Identifier[1];
    const std::span<std::uint8_t> icmp(request.Icmp, request.Length);
    if (!PingableAddress(request.Address) || !ValidEchoRequest(icmp) || !FLimit.Take(Now())) {
        verdict.Error = EPERM;
        return verdict;
    }
    icmpwire::WriteIdentifier(icmp, verdict.Identifier);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = request.Address;
    if (::sendto(FRaw, icmp.data(), icmp.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
                 sizeof to) != static_cast<ssize_t>(icmp.size())) {
        verdict.Error = errno;
        return verdict;
    }
    // Only now may replies from that host come back: a host no request of
    // this channel left for is never answered to it.
    channel.Destinations.Sent(request.Address, Now());
    verdict.Sent = 1;
    return verdict;
}

void TServer::Replies()
{
    for (int i = 0; i < RepliesPerRound; ++i) {
        TEchoReply reply;
        // MSG_TRUNC: the datagram's whole length; a longer one is cut.
        const ssize_t n = ::recv(FRaw, reply.Datagram, sizeof reply.Datagram, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0)
            return;
        reply.Length = static_cast<std::uint16_t>(std::min<std::size_t>(static_cast<std::size_t>(n), MaxEchoReply));
        const std::optional<std::uint16_t> identifier = EchoReplyIdentifier({reply.Datagram, reply.Length});
        if (!identifier)
            continue;
        std::array<std::uint8_t, 2> field;
        std::memcpy(field.data(), &*identifier, field.size());
        std::uint32_t source;
        std::memcpy(&source, &reply.Datagram[icmpwire::IpSourceAt], sizeof source);
        const TRateLimit::Clock::time_point now = Now();
        for (TChannel &channel : FChannels) {
            if (channel.Fd < 0 || channel.Identifier != field || !channel.Destinations.Answers(source, now))
                continue;
            // A full channel loses the reply, as a full socket would; a
            // channel whose other end is gone ends.
            if (!SendMessage(channel.Fd, reply, EchoReplyHeader + reply.Length) && errno != EAGAIN)
                channel.Close();
        }
    }
}

void TServer::Run()
{
    std::array<pollfd, 2 + MaxChannels> fds{};
    std::array<TChannel *, MaxChannels> polled{};
    for (;;) {
        fds[0] = {FControl, POLLIN, 0};
        fds[1] = {FRaw, POLLIN, 0};
        nfds_t count = 2;
        for (TChannel &channel : FChannels) {
            if (channel.Fd >= 0) {
                polled[count - 2] = &channel;
                fds[count++] = {channel.Fd, POLLIN, 0};
            }
        }
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Hang-up and errors are read too: the read then says the end.
        if (fds[0].revents != 0 && !ControlMessage())
            return;
        // An error read off the raw socket is cleared, so it cannot spin.
        if (fds[1].revents != 0)
            Replies();
        for (nfds_t i = 2; i < count; ++i) {
            if (fds[i].revents != 0 && polled[i - 2]->Fd >= 0)
                ChannelMessage(*polled[i - 2]);
        }
    }
}

} // namespace

bool IsSeqpacketSocket(int fd)
{
    int domain = 0, type = 0;
    socklen_t length = sizeof domain;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_UNIX)
        return false;
    length = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

void Serve(int control, int raw, const TIdentifierSource::TKey &key) { TServer(control, raw, key).Run(); }

} // namespace icmphelper
