#pragma once

// The raw-socket requests an engine sent, so that an answer is taken only
// for a request of ours, and only once. A request belongs to the run in
// which it was sent; while unanswered and within the engine's time-out it
// is still awaited (neither answered nor lost), until the run stops.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ping/flagrow.h"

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

    TPendingRequests() { FChains.fill(NoPlace); }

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
    // Requests sit in a ring by serial (their place in the order of
    // sending): the remembered ones are the last Capacity serials, so a
    // serial's place is its low bits.
    static_assert((Capacity & (Capacity - 1)) == 0 && Capacity < 0xFFFF);
    static constexpr std::uint16_t NoPlace = 0xFFFF;
    // A sequence number is found along the chain of its low bits. A chain
    // holds each number at most once (the newest request with it), so at
    // most 65536 / Chains places.
    static constexpr std::size_t Chains = Capacity;

    struct Request {
        Clock::time_point At;
        std::uint32_t Destination;
        std::uint16_t Sequence;
        std::uint16_t Next; // the next place in its chain, or NoPlace
    };

    static std::size_t PlaceOf(std::uint64_t serial) { return static_cast<std::size_t>(serial & (Capacity - 1)); }
    std::uint64_t SerialAt(std::size_t place) const;
    std::uint64_t OldestSerial() const { return FNextSerial > Capacity ? FNextSerial - Capacity : 0; }
    // The link on its chain to the newest request with `sequence` that an
    // answer may name, or the chain's end (NoPlace) if there is none.
    std::uint16_t *LinkTo(std::uint16_t sequence);
    // That request's place.
    std::optional<std::size_t> Find(std::uint16_t sequence);
    // The first serial still awaited at `now`, if its request is unanswered.
    std::uint64_t FirstInTime(Clock::time_point now, std::chrono::milliseconds timeout) const;
    // The places of the serials from `first` on, oldest first: the ring
    // from its place, then past the ring's end from its start.
    struct TSpan {
        std::size_t Begin, End;
    };
    std::array<TSpan, 2> PlacesFrom(std::uint64_t first) const;

    std::array<Request, Capacity> FRequests{};
    std::array<std::uint16_t, Chains> FChains;
    // Set where a remembered request is neither answered nor refused.
    TFlagRow<Capacity> FUnanswered;
    std::uint64_t FNextSerial = 0;
    std::uint64_t FRunStart = 0;   // first serial of the current run
    std::uint64_t FWaitingFrom = 0; // first serial that may still be awaited
};
