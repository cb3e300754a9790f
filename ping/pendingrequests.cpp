#include "ping/pendingrequests.h"

#include <algorithm>

void TPendingRequests::Sent(std::uint16_t sequence, std::uint32_t destination, Clock::time_point at)
{
    if (FRequests.size() >= Capacity) {
        const Request &oldest = FRequests.front();
        const auto it = FBySequence.find(oldest.Sequence);
        if (it != FBySequence.end() && it->second == oldest.Serial)
            FBySequence.erase(it);
        FRequests.pop_front();
    }
    FRequests.push_back({FNextSerial, at, destination, sequence, false});
    FBySequence[sequence] = FNextSerial;
    ++FNextSerial;
}

TPendingRequests::Request *TPendingRequests::Find(std::uint16_t sequence)
{
    const auto it = FBySequence.find(sequence);
    if (it == FBySequence.end())
        return nullptr;
    // Serials have no gaps, so a serial tells its place.
    return &FRequests[static_cast<std::size_t>(it->second - FRequests.front().Serial)];
}

TPendingRequests::TMatch TPendingRequests::Answered(std::uint16_t sequence, std::uint32_t source)
{
    Request *request = Find(sequence);
    if (request == nullptr || request->Destination != source)
        return {};
    TMatch match;
    match.InRun = request->Serial >= FRunStart;
    match.SentAt = request->At;
    match.Answer = request->Answered ? TAnswer::Repeat : TAnswer::First;
    request->Answered = true;
    return match;
}

void TPendingRequests::Refused(std::uint16_t sequence)
{
    Request *request = Find(sequence);
    if (request == nullptr)
        return;
    request->Answered = true;
    FBySequence.erase(sequence);
}

void TPendingRequests::StartRun() { FRunStart = FWaitingFrom = FNextSerial; }

void TPendingRequests::StopWaiting() { FWaitingFrom = FNextSerial; }

template <typename Visit>
void TPendingRequests::ForWaiting(Clock::time_point now, std::chrono::milliseconds timeout, Visit visit) const
{
    const std::uint64_t first = std::max(FRunStart, FWaitingFrom);
    // Newest first: those within the time-out come before all others.
    for (auto it = FRequests.rbegin(); it != FRequests.rend(); ++it) {
        if (it->Serial < first || it->At + timeout <= now)
            return;
        if (!it->Answered)
            visit(*it);
    }
}

int TPendingRequests::Waiting(Clock::time_point now, std::chrono::milliseconds timeout) const
{
    int count = 0;
    ForWaiting(now, timeout, [&](const Request &) { ++count; });
    return count;
}

std::optional<TPendingRequests::Clock::time_point> TPendingRequests::NextExpiry(Clock::time_point now,
                                                                               std::chrono::milliseconds timeout) const
{
    std::optional<Clock::time_point> next;
    ForWaiting(now, timeout, [&](const Request &r) { next = r.At + timeout; });
    return next;
}
