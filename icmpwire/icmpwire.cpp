/*
 * Computes and refreshes ICMP checksums and finds an echo reply behind its IPv4 header. The two
 * writers change the caller's bytes in place and leave a too short message untouched.
 * FindEchoReply has IpHeaderLength tell it where the ICMP message starts and returns a view into
 * the caller's buffer, which must outlive it.
 */
#include "icmpwire/icmpwire.h"

namespace icmpwire {

std::uint16_t Checksum(std::span<const std::uint8_t> bytes)
{
    // 16-bit words as they stand on the wire; a last odd byte counts as if
    // a zero byte followed it.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint32_t low = i + 1 < bytes.size() ? bytes[i + 1] : 0u;
        sum += std::uint32_t{bytes[i]} << 8 | low;
    }
    // One fold can carry again: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void WriteChecksum(std::span<std::uint8_t> message)
{
    if (message.size() < ChecksumAt + 2)
        return;
    // The sum covers this field too, so an old value left here would spoil the new one.
    message[ChecksumAt] = message[ChecksumAt + 1] = 0;
    const std::uint16_t sum = Checksum(message);
    message[ChecksumAt] = static_cast<std::uint8_t>(sum >> 8);
    message[ChecksumAt + 1] = static_cast<std::uint8_t>(sum);
}

void WriteIdentifier(std::span<std::uint8_t> message, const std::uint8_t (&identifier)[2])
{
    if (message.size() < EchoHeaderSize)
        return;
    message[IdentifierAt] = identifier[0];
    message[IdentifierAt + 1] = identifier[1];
    WriteChecksum(message);
}

std::optional<std::size_t> IpHeaderLength(std::span<const std::uint8_t> datagram)
{
    if (datagram.empty() || datagram[0] >> 4 != 4)
        return std::nullopt;
    // The low half counts 4-byte words: 0x45 gives 5 * 4 = 20 bytes.
    const std::size_t length = std::size_t{datagram[0] & 0x0Fu} * 4;
    if (length < IpHeaderMin || length > datagram.size())
        return std::nullopt;
    return length;
}

std::optional<TEchoReplyView> FindEchoReply(std::span<const std::uint8_t> datagram)
{
    const std::optional<std::size_t> header = IpHeaderLength(datagram);
    // The header is known to fit the datagram here, so the subtraction cannot wrap.
    if (!header || datagram.size() - *header < EchoHeaderSize)
        return std::nullopt;
    const std::span<const std::uint8_t> message = datagram.subspan(*header);
    // Any code: ping takes an echo reply by its type.
    if (message[TypeAt] != EchoReply)
        return std::nullopt;
    return TEchoReplyView{*header, message};
}

} // namespace icmpwire
