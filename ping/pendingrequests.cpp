/*
 * Remembers the latest requests in a ring and matches answers to them by sequence number. Sent
 * gives each request the next serial, whose low bits are its place, and puts that place at the
 * head of a hash chain; Answered and Refused look it up there. A flag per place marks what is
 * unanswered, and Waiting and NextExpiry scan those flags over the serials still in time.
 */
#include "ping/pendingrequests.h"

#include <algorithm>

std::uint64_t TPendingRequests::SerialAt(std::size_t place) const
{
    // The one remembered serial with these low bits.
    const std::uint64_t newest = FNextSerial - 1;
    // Counts back from the newest, modulo Capacity: with FNextSerial 4099 the newest is 4098, so
    // place 5 gives 4098 - 4093 = 5 and place 2 gives 4098.
    return newest - ((newest - place) & (Capacity - 1));
}

std::uint16_t *TPendingRequests::LinkTo(std::uint16_t sequence)
{
    std::uint16_t *link = &FChains[sequence % Chains];
    while (*link != NoPlace && FRequests[*link].Sequence != sequence)
        link = &FRequests[*link].Next;
    // The link itself is returned, not the place, so that callers can unlink the request by
    // overwriting it.
    return link;
}

std::optional<std::size_t> TPendingRequests::Find(std::uint16_t sequence)
{
    const std::uint16_t place = *LinkTo(sequence);
    return place == NoPlace ? std::nullopt : std::optional<std::size_t>(place);
}

void TPendingRequests::Sent(std::uint16_t sequence, std::uint32_t destination, Clock::time_point at)
{
    const std::size_t place = PlaceOf(FNextSerial);
    // Full: the oldest gives up its place (its flag goes with the new one's),
    // and its number if it was the newest with it.
    if (FNextSerial >= Capacity) {
        std::uint16_t *oldest = LinkTo(FRequests[place].Sequence);
        // A request already hidden or refused is off its chain; the link may then lead to a newer
        // one with the same number, which must stay.
        if (*oldest == place)
            *oldest = FRequests[place].Next;
    }
    // An older request with this number is hidden.
    if (std::uint16_t *hidden = LinkTo(sequence); *hidden != NoPlace)
        *hidden = FRequests[*hidden].Next;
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
    std::uint16_t *link = LinkTo(sequence);
    if (*link == NoPlace)
        return;
    // The flag goes first, while the link still names this place. The ring keeps the entry, as
    // FirstInTime needs its time.
    FUnanswered.Put(*link, false);
    *link = FRequests[*link].Next;
}

void TPendingRequests::StartRun() { FRunStart = FWaitingFrom = FNextSerial; }

// FRunStart stays as it is, so a late answer still counts as in the run.
void TPendingRequests::StopWaiting() { FWaitingFrom = FNextSerial; }

std::uint64_t TPendingRequests::FirstInTime(Clock::time_point now, std::chrono::milliseconds timeout) const
{
    // Sent in the order of time, so those in time are the newest: the first
    // of them is found by halving.
    std::uint64_t first = std::max(std::max(FRunStart, FWaitingFrom), OldestSerial());
    std::uint64_t end = FNextSerial;
    while (first < end) {
        const std::uint64_t middle = first + (end - first) / 2;
        // A request exactly timeout old has run out.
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
    // Past the ring's end: from serial 4094 with FNextSerial 4099, places 4094 to 4095, then 0 to
    // 2.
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
