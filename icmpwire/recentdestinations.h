#pragma once

// The hosts one sender (a channel of the helper, an engine's raw socket on
// Windows) sent echo requests to lately. An echo reply with the sender's
// identifier is handed to it only when it comes from one of them in time:
// anyone can send a reply with any identifier, but not from the host that
// was pinged, unless they are that host.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace icmpwire {

class TRecentDestinations
{
public:
    using Clock = std::chrono::steady_clock;
    // Answers are taken this long after the latest request to their host:
    // well beyond the window's time-out (5 s), so a late answer still
    // gets its line.
    static constexpr Clock::duration AnswerWindow = std::chrono::seconds(10);
    // The window pings one host a second; more hosts at once than this
    // push out the one pinged longest ago.
    static constexpr std::size_t Capacity = 8;

    // A request left for `address` (IPv4, network byte order) at `at`.
    void Sent(std::uint32_t address, Clock::time_point at);
    // Whether a reply from `source` (network byte order) arriving at `now`
    // may answer a request sent.
    bool Answers(std::uint32_t source, Clock::time_point now) const;

private:
    struct TEntry {
        std::uint32_t Address = 0;
        Clock::time_point At{};
    };
    std::array<TEntry, Capacity> FEntries{};
    std::size_t FCount = 0;
};

} // namespace icmpwire
