#include "icmphelper/rules.h"

#include <algorithm>
#include <cstring>

namespace icmphelper {
namespace {

constexpr std::uint8_t EchoReply = 0;
constexpr std::uint8_t EchoRequest = 8;
constexpr std::size_t IpHeaderMin = 20;

// One's-complement sum over the message as it is on the wire; a message
// with a correct checksum sums to all ones.
bool ChecksumHolds(std::span<const std::uint8_t> message)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < message.size(); i += 2) {
        const std::uint32_t low = i + 1 < message.size() ? message[i + 1] : 0u;
        sum += std::uint32_t{message[i]} << 8 | low;
    }
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return sum == 0xFFFF;
}

} // namespace

bool PingableAddress(std::uint32_t address)
{
    std::uint8_t first;
    std::memcpy(&first, &address, 1); // network byte order: the first octet comes first
    return first != 0 && first < 224;
}

bool ValidEchoRequest(std::span<const std::uint8_t> icmp)
{
    return icmp.size() >= MinEchoRequest && icmp.size() <= MaxEchoRequest && icmp[0] == EchoRequest &&
           icmp[1] == 0 && ChecksumHolds(icmp);
}

std::optional<std::uint16_t> EchoReplyIdentifier(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < IpHeaderMin || datagram[0] >> 4 != 4)
        return std::nullopt;
    const std::size_t header = std::size_t{datagram[0] & 0x0Fu} * 4;
    if (header < IpHeaderMin || datagram.size() < header + 8)
        return std::nullopt;
    // Any code: the engine, like ping, takes an echo reply by its type.
    if (datagram[header] != EchoReply)
        return std::nullopt;
    std::uint16_t identifier;
    std::memcpy(&identifier, &datagram[header + 4], sizeof identifier);
    return identifier;
}

bool TRateLimit::Take(Clock::time_point now)
{
    if (now > FLast) {
        FCredit = std::min<Clock::duration>(Burst * Interval, FCredit + (now - FLast));
        FLast = now;
    }
    if (FCredit < Interval)
        return false;
    FCredit -= Interval;
    return true;
}

} // namespace icmphelper
