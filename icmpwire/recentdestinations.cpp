/*
 * Keeps a small table of recently pinged hosts, one entry per address, which Sent fills and
 * Answers scans to decide whether a reply counts.
 */
#include "icmpwire/recentdestinations.h"

namespace icmpwire {

void TRecentDestinations::Sent(std::uint32_t address, Clock::time_point at)
{
    TEntry *slot = nullptr;
    for (std::size_t i = 0; i < FCount; ++i) {
        if (FEntries[i].Address == address) {
            slot = &FEntries[i];
            break;
        }
    }
    if (slot != nullptr) {
        // An entry's time only moves forward, so a request reported out of order cannot shorten
        // its host's window.
        if (slot->At < at)
            slot->At = at;
        return;
    }
    if (FCount < Capacity) {
        slot = &FEntries[FCount++];
    } else {
        // With the table full, the entry with the oldest time gives way, the lowest index on a
        // tie.
        slot = &FEntries[0];
        for (std::size_t i = 1; i < FCount; ++i) {
            if (FEntries[i].At < slot->At)
                slot = &FEntries[i];
        }
    }
    *slot = TEntry{address, at};
}

bool TRecentDestinations::Answers(std::uint32_t source, Clock::time_point now) const
{
    for (std::size_t i = 0; i < FCount; ++i) {
        // Not before it was sent either: a clock read out of order gives nothing.
        if (FEntries[i].Address == source && FEntries[i].At <= now && now - FEntries[i].At <= AnswerWindow)
            return true;
    }
    return false;
}

} // namespace icmpwire
