// The window's end of a channel to the raw-ICMP helper, with the input
// playing the helper: whatever comes, Receive() takes only what the
// protocol allows (a verdict of exactly its size for the oldest request
// still without one, with the channel's one identifier; an echo reply of
// exactly its header and length), and anything else ends the channel for
// good. Every request handed over goes out as its message says.
#include "fuzz/fuzzcheck.h"
#include "icmphelper/protocol.h"
#include "platform/rawicmpchannel.h"

#include <QCoreApplication>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace {

using icmphelper::TMessage;
using TKind = TRawIcmpChannel::TIncoming::TKind;

class TInput
{
public:
    TInput(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}
    bool More() const { return FAt < FSize; }
    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::vector<std::uint8_t> Bytes(std::size_t count)
    {
        std::vector<std::uint8_t> bytes(count);
        for (std::uint8_t &b : bytes)
            b = Byte();
        return bytes;
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

// What the channel must make of one message, as the protocol says.
struct TExpected {
    TKind Kind = TKind::Ended;
    std::uint32_t Tag = 0;
    bool Sent = false;
};

struct TModel {
    std::deque<std::uint32_t> Awaited;
    std::optional<std::uint16_t> Identifier;
    bool Ended = false;

    TExpected Take(const std::vector<std::uint8_t> &m)
    {
        TExpected expected;
        if (!Ended && !m.empty() && m.size() < TRawIcmpChannel::BufferSize) {
            if (m[0] == std::uint8_t(TMessage::Verdict) && m.size() == sizeof(icmphelper::TVerdict)) {
                std::uint32_t tag;
                std::memcpy(&tag, &m[offsetof(icmphelper::TVerdict, Tag)], sizeof tag);
                const auto identifier = static_cast<std::uint16_t>(m[2] | m[3] << 8);
                if (!Awaited.empty() && Awaited.front() == tag && (!Identifier || *Identifier == identifier)) {
                    Awaited.pop_front();
                    Identifier = identifier;
                    return {TKind::Verdict, tag, m[1] != 0};
                }
            } else if (m[0] == std::uint8_t(TMessage::EchoReply) && m.size() >= icmphelper::EchoReplyHeader) {
                const auto length = static_cast<std::size_t>(m[2] | m[3] << 8);
                if (length <= icmphelper::MaxEchoReply && m.size() == icmphelper::EchoReplyHeader + length)
                    return {TKind::Reply, 0, false};
            }
        }
        Ended = true;
        Awaited.clear();
        return expected;
    }
};

} // namespace

// Steps, each a byte (its low two bits the kind) and its arguments: 0 the
// window hands over a request, 1 the helper sends a verdict, 2 an echo
// reply, 3 any bytes (or nothing, or it closes its end); the window reads
// one message after each of the helper's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_channel_receive";
    static char *argv[] = {name, nullptr};
    static const QCoreApplication application(argc, argv);

    int pair[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0);
    const int helper = pair[1];
    TRawIcmpChannel channel(nullptr, pair[0]);
    TModel model;
    std::uint32_t nextTag = 1;
    bool helperOpen = true;

    TInput in(data, size);
    while (in.More()) {
        const std::uint8_t op = in.Byte();
        std::vector<std::uint8_t> message;
        bool send = true;
        switch (op & 3) {
        case 0: {
            const std::size_t length = in.Byte() + (op & 4 ? 16 : 0);
            const std::vector<std::uint8_t> icmp = in.Bytes(length);
            const std::uint32_t address = 0x0200070A;
            const std::uint32_t tag = op & 8 ? nextTag - 1 : nextTag++;
            const bool taken = channel.Send(tag, address, icmp);
            FUZZ_CHECK(taken == (!model.Ended && length <= icmphelper::MaxEchoRequest && model.Awaited.size() < 64));
            if (taken) {
                model.Awaited.push_back(tag);
                std::array<std::uint8_t, icmphelper::MaxMessage + 1> got{};
                const ssize_t n = ::recv(helper, got.data(), got.size(), MSG_DONTWAIT);
                FUZZ_CHECK(n == static_cast<ssize_t>(icmphelper::EchoRequestHeader + length));
                icmphelper::TEchoRequest request;
                std::memcpy(&request, got.data(), sizeof request);
                FUZZ_CHECK(request.Type == TMessage::EchoRequest && request.Length == length);
                FUZZ_CHECK(request.Tag == tag && request.Address == address);
                FUZZ_CHECK(std::equal(icmp.begin(), icmp.end(), request.Icmp));
            }
            continue;
        }
        case 1: {
            icmphelper::TVerdict verdict;
            verdict.Sent = op >> 7;
            // Mostly the one awaited, with the identifier the helper chose.
            verdict.Tag = op & 4 && !model.Awaited.empty() ? model.Awaited.front() : in.Byte();
            const std::uint16_t identifier = op & 8 && model.Identifier ? *model.Identifier : in.Word();
            std::memcpy(verdict.Identifier, &identifier, sizeof identifier);
            verdict.Error = op & 16 ? EPERM : 0;
            message.resize(sizeof verdict);
            std::memcpy(message.data(), &verdict, sizeof verdict);
            if (op & 32)
                message.resize(in.Byte());
            break;
        }
        case 2: {
            const std::uint16_t length = op & 4 ? in.Byte() : in.Word();
            const std::size_t carried = op & 8 ? length : in.Word() & 0x3FF;
            message = {std::uint8_t(TMessage::EchoReply), 0};
            message.push_back(static_cast<std::uint8_t>(length));
            message.push_back(static_cast<std::uint8_t>(length >> 8));
            const std::vector<std::uint8_t> datagram = in.Bytes(carried);
            message.insert(message.end(), datagram.begin(), datagram.end());
            break;
        }
        default:
            if (op & 4) {
                // Nothing sent: nothing to read, unless the channel has ended.
                send = false;
            } else if (op & 8) {
                ::close(helper);
                helperOpen = false;
                send = false;
            } else {
                message = in.Bytes(in.Word() & 0x3FF);
            }
            break;
        }

        std::optional<TExpected> expected;
        if (send && helperOpen) {
            const ssize_t n = ::send(helper, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n == static_cast<ssize_t>(message.size()))
                expected = model.Take(message);
            else
                FUZZ_CHECK(model.Ended); // the channel's end is closed
        } else if (!helperOpen && !model.Ended) {
            // The helper's end closed: read as the channel's end.
            model.Ended = true;
            model.Awaited.clear();
            expected = TExpected{};
        }
        if (!expected)
            expected = TExpected{model.Ended ? TKind::Ended : TKind::Nothing};

        const TRawIcmpChannel::TIncoming incoming = channel.Receive();
        FUZZ_CHECK(incoming.Kind == expected->Kind);
        FUZZ_CHECK(channel.IsOpen() == !model.Ended);
        FUZZ_CHECK(channel.Identifier() == model.Identifier);
        if (incoming.Kind == TKind::Verdict) {
            FUZZ_CHECK(incoming.Tag == expected->Tag && incoming.Sent == expected->Sent);
        } else if (incoming.Kind == TKind::Reply) {
            FUZZ_CHECK(incoming.Datagram.size() + icmphelper::EchoReplyHeader == message.size());
            FUZZ_CHECK(std::equal(incoming.Datagram.begin(), incoming.Datagram.end(),
                                  message.begin() + icmphelper::EchoReplyHeader));
        }
        if (model.Ended)
            break;
    }
    if (helperOpen)
        ::close(helper);
    return 0;
}
