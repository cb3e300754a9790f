// The raw-ICMP helper's serving, with the input playing the window (the
// control socket and its channels) and the network (a socket pair in place
// of the raw socket). Whatever a channel sends, the helper answers a
// request of the protocol's form with a verdict naming it, ends the channel
// on anything else, sends only echo requests to allowed addresses with the
// channel's own identifier written in, and hands a reply only to a channel
// whose identifier it carries and that sent to its source. Each channel
// keeps one identifier, no two open channels share one, and anything but
// a channel on the control socket ends the helper.
#include "fuzz/fuzzcheck.h"
#include "icmphelper/protocol.h"
#include "icmphelper/rules.h"
#include "icmphelper/serve.h"
#include "icmpwire/icmpwire.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <cerrno>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace icmphelper;

class TInput
{
public:
    TInput(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}
    bool More() const { return FAt < FSize; }
    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    std::uint32_t Word32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return v;
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

std::set<int> OpenDescriptors()
{
    std::set<int> fds;
    DIR *dir = ::opendir("/proc/self/fd");
    FUZZ_CHECK(dir != nullptr);
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
            fds.insert(std::atoi(entry->d_name));
    }
    ::closedir(dir);
    return fds;
}

// Up to 5 s for the helper to answer: a slow machine is no fault. The
// fuzzer's own timer signal interrupts the wait.
bool Readable(int fd)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const int n = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (n >= 0 || errno != EINTR)
            return n == 1;
    }
}

struct TChannel {
    int Fd = -1;           // our end; -1 once the helper has ended it
    bool Refused = false;  // handed over beyond the helper's room
    std::optional<std::array<std::uint8_t, 2>> Identifier;
    std::set<std::uint32_t> SentTo;
    std::optional<std::uint32_t> LastSentTo;
    int Replies = 0; // read so far
};

// An IPv4 address, network byte order, from its dotted parts.
constexpr std::uint32_t Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return std::uint32_t(a) | std::uint32_t(b) << 8 | std::uint32_t(c) << 16 | std::uint32_t(d) << 24;
}

class TWindow
{
public:
    TWindow(int control, int network) : FControl(control), FNetwork(network) {}

    bool HelperEnded() const { return FHelperEnded; }
    std::size_t Count() const { return FChannels.size(); }
    TChannel &Channel(std::uint8_t pick) { return FChannels[pick % FChannels.size()]; }
    std::vector<TChannel> &Channels() { return FChannels; }

    void AddChannel()
    {
        int pair[2];
        FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0);
        const bool handed = SendControl(sizeof(TAddChannel), TMessage::AddChannel, {pair[1]});
        ::close(pair[1]);
        FUZZ_CHECK(handed);
        TChannel channel;
        channel.Fd = pair[0];
        const auto open = std::count_if(FChannels.begin(), FChannels.end(),
                                        [](const TChannel &c) { return c.Fd >= 0 && !c.Refused; });
        channel.Refused = open >= 16;
        FChannels.push_back(channel);
        // The helper takes one control message a round: have this one taken
        // before anything else, so the room it finds is the room counted.
        Sync();
    }

    // Anything but one whole TAddChannel with one channel: the helper ends.
    void BadControl(std::uint8_t kind)
    {
        int pair[2];
        FUZZ_CHECK(::socketpair(AF_UNIX, (kind & 8 ? SOCK_DGRAM : SOCK_SEQPACKET) | SOCK_CLOEXEC, 0, pair) == 0);
        std::vector<int> fds{pair[1]};
        std::size_t size = sizeof(TAddChannel);
        TMessage type = TMessage::AddChannel;
        switch (kind & 7) {
        case 0: size = kind >> 4; break;              // too short
        case 1: size = sizeof(TAddChannel) + 1; break; // too long
        case 2: type = TMessage::EchoRequest; break;
        case 3: fds.clear(); break;
        case 4: fds.push_back(pair[0]); break;
        default:
            if ((kind & 8) == 0) // a socket of datagrams, else a pipe
                fds = {::open("/dev/null", O_RDONLY | O_CLOEXEC)};
            break;
        }
        FUZZ_CHECK(SendControl(size, type, fds));
        for (const int fd : fds)
            if (fd != pair[0] && fd != pair[1])
                ::close(fd);
        ::close(pair[0]);
        ::close(pair[1]);
        FHelperEnded = true;
    }

    // A request on `channel`; its answer read and checked.
    void Request(TChannel &channel, TInput &in, std::uint8_t kind)
    {
        TEchoRequest request;
        const std::size_t length = std::min<std::size_t>(in.Byte() + (kind & 4 ? 12 : 0), MaxEchoRequest);
        request.Length = static_cast<std::uint16_t>(length);
        request.Tag = FNextTag++;
        constexpr std::array<std::uint32_t, 4> addresses{Address(10, 7, 0, 2), Address(10, 7, 0, 3),
                                                         Address(0, 1, 2, 3), Address(224, 0, 0, 1)};
        request.Address = kind & 8 ? in.Word32() : addresses[(kind >> 4) & 3];
        for (std::size_t i = 0; i < length; ++i)
            request.Icmp[i] = in.Byte();
        if ((kind & 0x80) == 0 && length >= icmpwire::EchoHeaderSize) {
            // Mostly an echo request as the engine writes one.
            request.Icmp[0] = icmpwire::EchoRequest;
            request.Icmp[1] = 0;
            icmpwire::WriteChecksum({request.Icmp, length});
        }
        std::size_t size = EchoRequestHeader + length;
        if (kind & 0x40) // a size other than its Length says
            size = in.Byte() % (sizeof request + 1);
        Exchange(channel, &request, size, size == EchoRequestHeader + length);
    }

    // A refused request that sends nothing: after its verdict every reply
    // fed in before it has been handed on.
    void Sync()
    {
        for (TChannel &channel : FChannels) {
            if (channel.Fd >= 0 && !channel.Refused) {
                TEchoRequest request;
                request.Tag = FNextTag++;
                request.Address = 0; // "this network": never pinged
                Exchange(channel, &request, EchoRequestHeader, true);
                return;
            }
        }
    }

    // A datagram from the network, as the raw socket would deliver it.
    // `how`: bit 0 with the target's identifier, 1 from the host it sent to
    // last, 2 an echo reply, 3-5 the IPv4 header's options, 6 any first byte.
    void Reply(TInput &in)
    {
        TChannel *target = &Channel(in.Byte());
        const std::uint8_t how = in.Byte();
        const std::size_t header = icmpwire::IpHeaderMin + 4 * (how >> 3 & 7);
        std::vector<std::uint8_t> datagram(header + icmpwire::EchoHeaderSize + in.Byte());
        for (std::uint8_t &b : datagram)
            b = in.Byte();
        if ((how & 64) == 0)
            datagram[0] = static_cast<std::uint8_t>(0x40 | header / 4);
        std::uint32_t source = in.Word32();
        if (target->LastSentTo && (how & 2))
            source = *target->LastSentTo;
        std::memcpy(&datagram[icmpwire::IpSourceAt], &source, sizeof source);
        if (how & 4)
            datagram[header] = icmpwire::EchoReply;
        if (target->Identifier && (how & 1)) {
            datagram[header + 4] = (*target->Identifier)[0];
            datagram[header + 5] = (*target->Identifier)[1];
        }
        std::vector<int> before;
        for (const TChannel &channel : FChannels)
            before.push_back(channel.Replies);
        FLastFed = datagram;
        FUZZ_CHECK(::send(FNetwork, datagram.data(), datagram.size(), MSG_DONTWAIT) ==
                   static_cast<ssize_t>(datagram.size()));
        Sync();
        // Each open channel now holds every reply that is its, and no other.
        for (std::size_t i = 0; i < FChannels.size(); ++i) {
            TChannel &channel = FChannels[i];
            while (channel.Fd >= 0 && !channel.Refused && ReadReply(channel, MSG_DONTWAIT)) {
            }
            const int got = channel.Replies - before[i];
            const bool plain = (how & 0x47) == 0x07 && target == &channel && channel.Identifier && channel.LastSentTo;
            FUZZ_CHECK(got <= 1);
            if (plain && channel.Fd >= 0)
                FUZZ_CHECK(got == 1);
        }
    }

    // The window lets a channel go; the helper notices it at its next look.
    void Drop(TChannel &channel)
    {
        if (channel.Fd >= 0)
            ::close(channel.Fd);
        channel.Fd = -1;
        Sync();
    }

    void CheckIdentifiers() const
    {
        std::set<std::array<std::uint8_t, 2>> seen;
        for (const TChannel &channel : FChannels)
            if (channel.Fd >= 0 && channel.Identifier)
                FUZZ_CHECK(seen.insert(*channel.Identifier).second);
    }

    void CloseAll()
    {
        for (TChannel &channel : FChannels)
            if (channel.Fd >= 0)
                ::close(channel.Fd);
        FChannels.clear();
    }

private:
    bool SendControl(std::size_t size, TMessage type, const std::vector<int> &fds)
    {
        std::array<std::uint8_t, sizeof(TAddChannel) + 1> bytes{};
        bytes[0] = static_cast<std::uint8_t>(type);
        iovec part{bytes.data(), size};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 2)> space{};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        if (!fds.empty()) {
            header.msg_control = space.data();
            header.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr *c = CMSG_FIRSTHDR(&header);
            FUZZ_CHECK(c != nullptr);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        return ::sendmsg(FControl, &header, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }

    // One message off a channel: a reply (kept in FLastReply), a verdict
    // (kept in FVerdict) or the channel's end. False for none waiting.
    enum class TRead { Nothing, Reply, Verdict, Ended };
    TRead ReadOne(TChannel &channel, int flags)
    {
        if (!(flags & MSG_DONTWAIT))
            FUZZ_CHECK(Readable(channel.Fd));
        std::array<std::uint8_t, MaxMessage + 1> bytes{};
        const ssize_t n = ::recv(channel.Fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN)
            return TRead::Nothing;
        if (n <= 0) {
            ::close(channel.Fd);
            channel.Fd = -1;
            return TRead::Ended;
        }
        FUZZ_CHECK(!channel.Refused);
        if (bytes[0] == std::uint8_t(TMessage::Verdict)) {
            FUZZ_CHECK(n == sizeof(TVerdict));
            std::memcpy(&FVerdict, bytes.data(), sizeof FVerdict);
            return TRead::Verdict;
        }
        FUZZ_CHECK(bytes[0] == std::uint8_t(TMessage::EchoReply) && n >= static_cast<ssize_t>(EchoReplyHeader));
        TEchoReply reply;
        std::memcpy(&reply, bytes.data(), sizeof reply);
        FUZZ_CHECK(reply.Length <= MaxEchoReply && static_cast<std::size_t>(n) == EchoReplyHeader + reply.Length);
        FLastReply.assign(reply.Datagram, reply.Datagram + reply.Length);
        ++channel.Replies;
        // Each reply handed on is the one fed in last.
        FUZZ_CHECK(std::equal(FLastReply.begin(), FLastReply.end(), FLastFed.begin()) &&
                   FLastReply.size() == std::min(FLastFed.size(), MaxEchoReply));
        // An echo reply with its identifier, from a host it sent to.
        const std::size_t header = std::size_t{FLastReply[0] & 15u} * 4;
        FUZZ_CHECK(FLastReply[0] >> 4 == 4 && header >= 20 && FLastReply.size() >= header + 8);
        FUZZ_CHECK(FLastReply[header] == icmpwire::EchoReply);
        FUZZ_CHECK(channel.Identifier && FLastReply[header + 4] == (*channel.Identifier)[0] &&
                   FLastReply[header + 5] == (*channel.Identifier)[1]);
        std::uint32_t source;
        std::memcpy(&source, &FLastReply[icmpwire::IpSourceAt], sizeof source);
        FUZZ_CHECK(channel.SentTo.count(source) != 0);
        return TRead::Reply;
    }

    bool ReadReply(TChannel &channel, int flags) { return ReadOne(channel, flags) == TRead::Reply; }

    void Exchange(TChannel &channel, const TEchoRequest *request, std::size_t size, bool wellFormed)
    {
        if (channel.Fd < 0)
            return;
        const ssize_t sent = ::send(channel.Fd, request, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent != static_cast<ssize_t>(size)) {
            // Only a channel the helper did not take is closed at its end.
            FUZZ_CHECK(channel.Refused);
            return;
        }
        // Replies handed on before may come first.
        TRead read;
        while ((read = ReadOne(channel, 0)) == TRead::Reply) {
        }
        if (channel.Refused || !wellFormed) {
            FUZZ_CHECK(read == TRead::Ended);
            return;
        }
        FUZZ_CHECK(read == TRead::Verdict);
        FUZZ_CHECK(FVerdict.Tag == request->Tag);
        const std::array<std::uint8_t, 2> identifier{FVerdict.Identifier[0], FVerdict.Identifier[1]};
        FUZZ_CHECK(!channel.Identifier || *channel.Identifier == identifier);
        channel.Identifier = identifier;
        CheckIdentifiers();

        std::array<std::uint8_t, MaxMessage + 1> out{};
        const ssize_t n = ::recv(FNetwork, out.data(), out.size(), MSG_DONTWAIT);
        // Within the first burst every echo request to an address that may
        // be pinged goes out.
        const std::span<const std::uint8_t> asked(request->Icmp, request->Length);
        const std::uint8_t first = request->Address & 0xFF;
        const bool allowed = asked.size() >= icmpwire::EchoHeaderSize && asked[0] == icmpwire::EchoRequest &&
                             asked[1] == 0 && icmpwire::Checksum(asked) == 0 && first != 0 && first < 224;
        FUZZ_CHECK(FVerdict.Sent == 0 || allowed);
        if (allowed && FSentCount < TRateLimit::Burst)
            FUZZ_CHECK(FVerdict.Sent == 1);
        if (!FVerdict.Sent) {
            FUZZ_CHECK(n < 0 && FVerdict.Error != 0);
            return;
        }
        // As asked but for its identifier (and so its checksum).
        FUZZ_CHECK(n == request->Length);
        const std::span<const std::uint8_t> wire(out.data(), static_cast<std::size_t>(n));
        FUZZ_CHECK(icmpwire::Checksum(wire) == 0);
        FUZZ_CHECK(wire[4] == identifier[0] && wire[5] == identifier[1]);
        FUZZ_CHECK(wire[0] == request->Icmp[0] && wire[1] == request->Icmp[1]);
        FUZZ_CHECK(std::equal(wire.begin() + 6, wire.end(), request->Icmp + 6));
        channel.SentTo.insert(request->Address);
        channel.LastSentTo = request->Address;
        ++FSentCount;
    }

    int FControl;
    int FNetwork;
    bool FHelperEnded = false;
    std::vector<TChannel> FChannels;
    std::uint32_t FNextTag = 1;
    TVerdict FVerdict;
    std::vector<std::uint8_t> FLastReply;
    std::vector<std::uint8_t> FLastFed; // the network's last datagram
    int FSentCount = 0;
};

} // namespace

// Steps, each a byte (its low two bits the kind, the others its variant)
// and its arguments: 0 a new channel (or, with bit 2, a broken control
// message), 1 a request on a channel, 2 a reply from the network, 3 the
// window drops a channel.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 2048)
        return 0;
    const std::set<int> before = OpenDescriptors();
    int control[2], raw[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) == 0);
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, raw) == 0);
    const TIdentifierSource::TKey key{'t', 'a', 'v', 'r', 'e', 'l', '-', 'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '!'};
    std::atomic<bool> served{false};
    std::thread helper([&] {
        Serve(control[1], raw[1], key);
        served = true;
    });

    TWindow window(control[0], raw[0]);
    TInput in(data, size);
    while (in.More() && !window.HelperEnded()) {
        const std::uint8_t op = in.Byte();
        switch (op & 3) {
        case 0:
            if (op & 4) {
                window.BadControl(op >> 3);
                // It ends by itself, the control socket still open.
                for (int i = 0; i < 50000 && !served; ++i)
                    ::usleep(100);
                FUZZ_CHECK(served);
            }
            else if (window.Count() < 24)
                window.AddChannel();
            break;
        case 1:
            if (window.Count() > 0)
                window.Request(window.Channel(in.Byte()), in, op);
            break;
        case 2:
            if (window.Count() > 0)
                window.Reply(in);
            break;
        default:
            if (window.Count() > 0)
                window.Drop(window.Channel(in.Byte()));
            break;
        }
    }
    // The window's end of the control socket closes: the helper ends.
    ::close(control[0]);
    helper.join();
    window.CloseAll();
    ::close(raw[0]);
    // What the helper held its process would have taken with it.
    for (const int fd : OpenDescriptors())
        if (before.count(fd) == 0)
            ::close(fd);
    return 0;
}
