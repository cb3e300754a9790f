#pragma once

// What the raw-ICMP helper lets through, in either direction. Kept apart
// from the program itself so that the rules can be tested as tables.

#include "icmphelper/protocol.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace icmphelper {

// Whether an echo request may go to `address` (network byte order): no
// "this network" (0/8), multicast (224/4) or reserved and limited broadcast
// (240/4) addresses.
bool PingableAddress(std::uint32_t address);

// Whether `icmp` is an echo request (type 8, code 0) of an allowed size whose
// checksum holds.
bool ValidEchoRequest(std::span<const std::uint8_t> icmp);

// The identifier field of an echo reply (type 0, any code) in a datagram as a
// raw socket delivers it, IPv4 header first (with any options), as the two
// bytes stand in memory; nothing for any other datagram.
std::optional<std::uint16_t> EchoReplyIdentifier(std::span<const std::uint8_t> datagram);

// At most `Burst` requests at once, then `PerSecond` a second.
class TRateLimit
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int Burst = 8;
    static constexpr int PerSecond = 5;

    explicit TRateLimit(Clock::time_point start) : FLast(start) {}
    // Takes one request's allowance; false when none is left.
    bool Take(Clock::time_point now);

private:
    static constexpr Clock::duration Interval = Clock::duration(std::chrono::seconds(1)) / PerSecond;
    Clock::time_point FLast;
    // Time saved up: each request spends one interval of it.
    Clock::duration FCredit = Burst * Interval;
};

} // namespace icmphelper
