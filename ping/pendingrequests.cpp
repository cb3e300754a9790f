#include "ping/pendingrequests.h"

#include <algorithm>

std::uint64_t TPendingRequests::SerialAt(std::size_t place) const
{
    // The one remembered serial with these low bits.
    const std::uint64_t newest = FNextSerial - 1;
    return newest - ((newest - place) & (Capacity - 1));
}

std::optional<std::size_t> TPendingRequests::Find(std::uint16_t sequence) const
{
    for (std::uint16_t place = FChains[sequence % Chains]; place != NoPlace; place = FRequests[place].Next) {
        if (FRequests[place].Sequence == sequence)
            return place;
    }
    return std::nullopt;
}

void TPendingRequests::Unlink(std::size_t place)
{
    std::uint16_t *link = &FChains[FRequests[place].Sequence % Chains];
    while (*link != NoPlace && *link != place)
        link = &FRequests[*link].Next;
    if (*link == place)
        *link = FRequests[place].Next;
}

void TPendingRequests::Sent(std::uint16_t sequence, std::uint32_t destination, Clock::time_point at)
{
    const std::size_t place = PlaceOf(FNextSerial);
    // Full: the oldest gives up its place (its flag goes with the new one's).
    if (FNextSerial >= Capacity)
        Unlink(place);
    if (const std::optional<std::size_t> hidden = Find(sequence))
        Unlink(*hidden);
    const auto chain = sequence % Chains;
    FRequests[place] = {at, destination, sequence, FChains[chain]};
    FChains[chain] = static_cast<std::uint16_t>(place);
    FUnanswered.Put(place, true);
    ++FNextSerial;
}

TPendingRequests::TMatch TPendingRequests::Answered(std::uint16_t sequence, std::uint32_t source)
{
    const std::optional<std::size_t> place = Find(sequence);
    if (!place || FRequests[*place].Destination != source)
        return {};
    TMatch match;
    match.InRun = SerialAt(*place) >= FRunStart;
    match.SentAt = FRequests[*place].At;
    match.Answer = FUnanswered.Test(*place) ? TAnswer::First : TAnswer::Repeat;
    FUnanswered.Put(*place, false);
    return match;
}

void TPendingRequests::Refused(std::uint16_t sequence)
{
    const std::optional<std::size_t> place = Find(sequence);
    if (!place)
        return;
    FUnanswered.Put(*place, false);
    Unlink(*place);
}

void TPendingRequests::StartRun() { FRunStart = FWaitingFrom = FNextSerial; }

void TPendingRequests::StopWaiting() { FWaitingFrom = FNextSerial; }

std::uint64_t TPendingRequests::FirstInTime(Clock::time_point now, std::chrono::milliseconds timeout) const
{
    // Sent in the order of time, so those in time are the newest: the first
    // of them is found by halving.
    std::uint64_t first = std::max(std::max(FRunStart, FWaitingFrom), OldestSerial());
    std::uint64_t end = FNextSerial;
    while (first < end) {
        const std::uint64_t middle = first + (end - first) / 2;
        if (FRequests[PlaceOf(middle)].At + timeout <= now)
            first = middle + 1;
        else
            end = middle;
    }
    return first;
}

std::array<TPendingRequests::TSpan, 2> TPendingRequests::PlacesFrom(std::uint64_t first) const
{
    const std::size_t begin = PlaceOf(first);
    const std::size_t end = begin + static_cast<std::size_t>(FNextSerial - first);
    if (end <= Capacity)
        return {{{begin, end}, {0, 0}}};
    return {{{begin, Capacity}, {0, end - Capacity}}};
}

int TPendingRequests::Waiting(Clock::time_point now, std::chrono::milliseconds timeout) const
{
    std::size_t count = 0;
    for (const TSpan &span : PlacesFrom(FirstInTime(now, timeout)))
        count += FUnanswered.Count(span.Begin, span.End);
    return static_cast<int>(count);
}

std::optional<TPendingRequests::Clock::time_point> TPendingRequests::NextExpiry(Clock::time_point now,
                                                                               std::chrono::milliseconds timeout) const
{
    for (const TSpan &span : PlacesFrom(FirstInTime(now, timeout))) {
        const std::size_t oldest = FUnanswered.First(span.Begin, span.End);
        if (oldest != span.End)
            return FRequests[oldest].At + timeout;
    }
    return std::nullopt;
}
