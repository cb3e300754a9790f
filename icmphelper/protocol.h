#pragma once

// What the window's process and the raw-ICMP helper (tavrel-icmp) say to
// each other. Both sides read this one header.
//
// The helper's standard input is the helper's end of a socket pair of
// datagrams with their boundaries kept (SOCK_SEQPACKET), the control
// socket. Once it is ready to serve it sends THello there. The window hands
// it one channel per ping engine, a further SOCK_SEQPACKET socket-pair end,
// as the descriptor of a TAddChannel. On a channel the window sends
// TEchoRequest; the helper answers each one with a TVerdict naming it, in
// the order they came, and sends a TEchoReply for each echo reply that
// carries the channel's identifier and comes from a host the channel sent a
// request to lately (icmpwire::TRecentDestinations). The identifier is the
// helper's choice, one per channel, unguessable by others: it writes it
// into every request the channel sends, whatever the window put there, and
// tells it in every verdict.
//
// Each message is one datagram of exactly the size its type has (a
// TEchoRequest or TEchoReply as long as its header and its Length bytes).
// Whatever a side cannot take as that, a read of 0 bytes or an error ends
// the channel (on the control socket: the helper).

#include "icmpwire/icmpwire.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace icmphelper {

// The ICMP header alone, and the engine's largest request: header, stamp and
// 255 data bytes.
inline constexpr std::size_t MinEchoRequest = icmpwire::EchoHeaderSize;
inline constexpr std::size_t MaxEchoRequest = 12 + 255;
// An echo reply as the raw socket delivers it, IPv4 header first, cut to
// the longest header (60 bytes) and the longest request we send: what an
// answer to one of ours can be, and all the engine reads.
inline constexpr std::size_t MaxEchoReply = icmpwire::IpHeaderMax + MaxEchoRequest;

inline constexpr std::uint8_t ProtocolVersion = 2;

enum class TMessage : std::uint8_t {
    Hello = 1,
    AddChannel = 2,
    EchoRequest = 3,
    Verdict = 4,
    EchoReply = 5,
};

// Helper to window, on the control socket, once: ready, and whether an
// option could be set on the raw socket (the start-up probe's test).
struct THello {
    TMessage Type = TMessage::Hello;
    std::uint8_t Version = ProtocolVersion;
    std::uint8_t OptionTestPassed = 0;
    std::uint8_t Reserved = 0;
};

// Window to helper, on the control socket, carrying one descriptor
// (SCM_RIGHTS): a new channel. No answer: a channel the helper does not take
// it closes, and the window reads that as the channel's end.
struct TAddChannel {
    TMessage Type = TMessage::AddChannel;
    std::uint8_t Reserved[3] = {};
};

// Window to helper, on a channel: send `Icmp` (an echo request as it goes on
// the wire, Length bytes, its checksum good) to `Address` (IPv4, network
// byte order), with the channel's identifier written over its own. `Tag` is
// the window's, for the verdict to name.
struct TEchoRequest {
    TMessage Type = TMessage::EchoRequest;
    std::uint8_t Reserved = 0;
    std::uint16_t Length = 0;
    std::uint32_t Tag = 0;
    std::uint32_t Address = 0;
    std::uint8_t Icmp[MaxEchoRequest] = {};
};

// Helper to window, on a channel: whether the request `Tag` left. Refused:
// not an echo request, not to a unicast address, over the rate, or the
// kernel would not send it (`Error` then holds its errno). `Identifier` is
// the channel's, the field's two bytes as they go on the wire.
struct TVerdict {
    TMessage Type = TMessage::Verdict;
    std::uint8_t Sent = 0;
    std::uint8_t Identifier[2] = {};
    std::uint32_t Tag = 0;
    std::int32_t Error = 0;
};

// Helper to window, on a channel: an echo reply with its identifier from a
// host it sent to lately, IPv4 header first, its first Length bytes (at
// most MaxEchoReply).
struct TEchoReply {
    TMessage Type = TMessage::EchoReply;
    std::uint8_t Reserved = 0;
    std::uint16_t Length = 0;
    std::uint8_t Datagram[MaxEchoReply] = {};
};

// The size of a variable message on the wire: its header and `length` bytes.
inline constexpr std::size_t EchoRequestHeader = offsetof(TEchoRequest, Icmp);
inline constexpr std::size_t EchoReplyHeader = offsetof(TEchoReply, Datagram);

// Every message is plain bytes with no padding a side could leave unset.
static_assert(std::is_trivially_copyable_v<THello> && sizeof(THello) == 4);
static_assert(std::is_trivially_copyable_v<TAddChannel> && sizeof(TAddChannel) == 4);
static_assert(std::is_trivially_copyable_v<TEchoRequest> && EchoRequestHeader == 12 &&
              sizeof(TEchoRequest) == EchoRequestHeader + MaxEchoRequest + 1);
static_assert(std::is_trivially_copyable_v<TVerdict> && sizeof(TVerdict) == 12);
static_assert(std::is_trivially_copyable_v<TEchoReply> && EchoReplyHeader == 4 &&
              sizeof(TEchoReply) == EchoReplyHeader + MaxEchoReply + 1);

// The largest message either side sends: a receive buffer of this size
// holds any whole message, and anything longer is no message of ours.
inline constexpr std::size_t MaxMessage = EchoRequestHeader + MaxEchoRequest > EchoReplyHeader + MaxEchoReply
                                              ? EchoRequestHeader + MaxEchoRequest
                                              : EchoReplyHeader + MaxEchoReply;

} // namespace icmphelper
