#include "pendingrequests.h"

#include <algorithm>

void TPendingRequests::Sent(std::uint16_t sequence, Clock::time_point at)
{
    if (FRequests.size() >= Capacity)
        FRequests.pop_front();
    FRequests.push_back({sequence, at});
}

void TPendingRequests::Answered(std::uint16_t sequence)
{
    const auto it = std::find_if(FRequests.begin(), FRequests.end(),
                                 [sequence](const Request &r) { return r.Sequence == sequence; });
    if (it != FRequests.end())
        FRequests.erase(it);
}

void TPendingRequests::Expire(Clock::time_point now, std::chrono::milliseconds timeout)
{
    while (!FRequests.empty() && FRequests.front().At + timeout <= now)
        FRequests.pop_front();
}

int TPendingRequests::Count(Clock::time_point now, std::chrono::milliseconds timeout) const
{
    // Oldest first: the expired ones are a prefix.
    const auto firstAlive = std::find_if(FRequests.begin(), FRequests.end(),
                                         [&](const Request &r) { return r.At + timeout > now; });
    return static_cast<int>(FRequests.end() - firstAlive);
}

std::optional<TPendingRequests::Clock::time_point> TPendingRequests::NextExpiry(std::chrono::milliseconds timeout) const
{
    if (FRequests.empty())
        return std::nullopt;
    return FRequests.front().At + timeout;
}
