#pragma once

// The ICMP echo messages as they go on the wire, and the IPv4 header a raw
// socket delivers them behind: one reading for the ping engine (ping/) and
// the raw-ICMP helper (icmphelper/). Plain C++ without Qt or exceptions, as
// the helper is built. Which datagrams count as answers is the engine's to
// say; this only finds the bytes, never past the datagram's end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace icmpwire {

// ICMP types of the echo messages.
inline constexpr std::uint8_t EchoReply = 0;
inline constexpr std::uint8_t EchoRequest = 8;

// Where an echo message has its header fields; its data follow the header.
inline constexpr std::size_t TypeAt = 0;
inline constexpr std::size_t CodeAt = 1;
inline constexpr std::size_t ChecksumAt = 2;
inline constexpr std::size_t IdentifierAt = 4;
inline constexpr std::size_t SequenceAt = 6;
inline constexpr std::size_t EchoHeaderSize = 8;

// An IPv4 header is 5 to 15 words long, as the low half of its first byte
// says; the sender's address is in its fixed part.
inline constexpr std::size_t IpHeaderMin = 20;
inline constexpr std::size_t IpHeaderMax = 60;
inline constexpr std::size_t IpSourceAt = 12;

// The Internet checksum (RFC 1071) of `bytes`, as the number that goes on
// the wire most significant byte first. Over a message that holds its own
// correct checksum it is 0.
std::uint16_t Checksum(std::span<const std::uint8_t> bytes);
// Fills in the checksum field of the ICMP `message` (its header at least).
void WriteChecksum(std::span<std::uint8_t> message);
// Writes `identifier` (the field's two bytes as they go on the wire) into
// the echo message `message` and makes its checksum good again.
void WriteIdentifier(std::span<std::uint8_t> message, const std::uint8_t (&identifier)[2]);

// The length of the IPv4 header that begins `datagram`, 20 to 60 bytes;
// nothing unless the datagram is IPv4 and holds the whole header.
std::optional<std::size_t> IpHeaderLength(std::span<const std::uint8_t> datagram);

// An echo reply inside a received datagram.
struct TEchoReplyView {
    std::size_t IpHeaderLength = 0;
    // The ICMP message, from its header to the datagram's end: at least
    // EchoHeaderSize bytes.
    std::span<const std::uint8_t> Message;
};
// The echo reply (type 0, any code) in a datagram as a raw socket delivers
// it, IPv4 header first, wherever that header ends; nothing for any other
// datagram.
std::optional<TEchoReplyView> FindEchoReply(std::span<const std::uint8_t> datagram);

} // namespace icmpwire
