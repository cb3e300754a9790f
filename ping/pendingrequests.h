#pragma once

// Raw-socket requests that may still be answered: sent less than the
// engine's time-out ago and not answered yet. They count neither as answered
// nor as lost.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

class TPendingRequests
{
public:
    using Clock = std::chrono::steady_clock;

    // A request went out with `sequence` at `at` (never earlier than the last).
    void Sent(std::uint16_t sequence, Clock::time_point at);
    // An answer echoed `sequence`: that request (the oldest with it, should
    // the shared counter have wrapped) is no longer pending.
    void Answered(std::uint16_t sequence);
    // Drops requests whose time-out has passed by `now`.
    void Expire(Clock::time_point now, std::chrono::milliseconds timeout);
    // Requests still pending at `now`.
    int Count(Clock::time_point now, std::chrono::milliseconds timeout) const;
    // When the oldest pending request runs out, if any is pending.
    std::optional<Clock::time_point> NextExpiry(std::chrono::milliseconds timeout) const;
    void Clear() { FRequests.clear(); }

    // Beyond this many the oldest stops waiting, so memory stays bounded
    // whatever the time-out; the sequence counter cannot tell more apart.
    static constexpr std::size_t Capacity = 65536;

private:
    struct Request {
        std::uint16_t Sequence;
        Clock::time_point At;
    };
    std::deque<Request> FRequests; // oldest first
};
