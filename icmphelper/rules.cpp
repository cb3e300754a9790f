/*
 * Decides on echo requests by address, content and rate, and reads the identifier out of received
 * replies. Only TRateLimit keeps state: saved-up time that Take() refills from the clock and then
 * spends.
 */
#include "icmphelper/rules.h"

#include "icmpwire/icmpwire.h"

#include <algorithm>
#include <cstring>

namespace icmphelper {

bool PingableAddress(std::uint32_t address)
{
    std::uint8_t first;
    std::memcpy(&first, &address, 1); // network byte order: the first octet comes first
    return first != 0 && first < 224;
}

bool ValidEchoRequest(std::span<const std::uint8_t> icmp)
{
    // The size tests come first, as the type and code are read by index.
    return icmp.size() >= MinEchoRequest && icmp.size() <= MaxEchoRequest &&
           icmp[icmpwire::TypeAt] == icmpwire::EchoRequest && icmp[icmpwire::CodeAt] == 0 &&
           icmpwire::Checksum(icmp) == 0;
}

std::optional<std::uint16_t> EchoReplyIdentifier(std::span<const std::uint8_t> datagram)
{
    // Also behind a header with options: the engine decides what answers.
    const std::optional<icmpwire::TEchoReplyView> reply = icmpwire::FindEchoReply(datagram);
    if (!reply)
        return std::nullopt;
    std::uint16_t identifier;
    std::memcpy(&identifier, &reply->Message[icmpwire::IdentifierAt], sizeof identifier);
    return identifier;
}

bool TRateLimit::Take(Clock::time_point now)
{
    if (now > FLast) {
        // An interval is 200 ms and the cap 1.6 s: from empty, 500 ms later two requests pass and
        // 100 ms stay saved.
        FCredit = std::min<Clock::duration>(Burst * Interval, FCredit + (now - FLast));
        FLast = now;
    }
    if (FCredit < Interval)
        return false;
    FCredit -= Interval;
    return true;
}

} // namespace icmphelper
