#pragma once

// The raw-socket requests an engine sent, so that an answer is taken only
// for a request of ours, and only once. A request belongs to the run in
// which it was sent; while unanswered and within the engine's time-out it
// is still awaited (neither answered nor lost), until the run stops.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>

class TPendingRequests
{
public:
    using Clock = std::chrono::steady_clock;

    // What an answer echoing a sequence number is to us.
    enum class TAnswer : std::uint8_t {
        Unknown,  // no request of ours that we remember: not an answer
        First,    // the first answer to that request
        Repeat,   // that request was answered before: a duplicate
    };
    struct TMatch {
        TAnswer Answer = TAnswer::Unknown;
        bool InRun = false; // the request was sent in the current run
        Clock::time_point SentAt{}; // when it was sent, for its round trip
    };

    // A request went out with `sequence` to `destination` (IPv4, network
    // byte order) at `at` (never earlier than the last). Should the shared
    // counter have wrapped, it hides an older request with the same number.
    void Sent(std::uint16_t sequence, std::uint32_t destination, Clock::time_point at);
    // The request sent last with `sequence` did not leave after all: it is
    // no longer awaited, and nothing answers it.
    void Refused(std::uint16_t sequence);
    // An answer from `source` (network byte order) echoed `sequence`; a
    // first answer marks its request answered. Only the host a request went
    // to answers it: from any other source it is no answer.
    TMatch Answered(std::uint16_t sequence, std::uint32_t source);
    // Requests sent from now on form a new run; earlier ones are still
    // recognised but belong to no run's figures.
    void StartRun();
    // The run stops: none of its requests is awaited any more, so the
    // unanswered ones count as lost (an answer may still come).
    void StopWaiting();
    // Requests of the run still awaited at `now`.
    int Waiting(Clock::time_point now, std::chrono::milliseconds timeout) const;
    // When the oldest request still awaited at `now` runs out, if any.
    std::optional<Clock::time_point> NextExpiry(Clock::time_point now, std::chrono::milliseconds timeout) const;

    // Beyond this many the oldest request is forgotten, so memory stays
    // bounded however long a ping runs; at one request a second that is
    // more than an hour back, far beyond any answer that still comes.
    static constexpr std::size_t Capacity = 4096;

private:
    struct Request {
        std::uint64_t Serial; // place in the order of sending
        Clock::time_point At;
        std::uint32_t Destination;
        std::uint16_t Sequence;
        bool Answered; // or refused: awaited no longer either way
    };
    Request *Find(std::uint16_t sequence);
    // Each request still awaited at `now`, newest first, through `visit`.
    template <typename Visit>
    void ForWaiting(Clock::time_point now, std::chrono::milliseconds timeout, Visit visit) const;

    std::deque<Request> FRequests; // oldest first, serials without gaps
    // The newest remembered request with each sequence number, by serial.
    std::unordered_map<std::uint16_t, std::uint64_t> FBySequence;
    std::uint64_t FNextSerial = 0;
    std::uint64_t FRunStart = 0;   // first serial of the current run
    std::uint64_t FWaitingFrom = 0; // first serial that may still be awaited
};
