#pragma once

// A ping engine's tallies at one moment, as the window shows them.

#include <cstdint>
#include <optional>

struct TPingFigures {
    std::int32_t Sent = 0;     // requests sent (or attempted)
    std::int32_t Received = 0; // requests answered, each once
    std::int32_t Pending = 0;  // sent, unanswered, and still awaited
    std::int32_t Duplicates = 0; // answers beyond the first to a request
    std::optional<std::int32_t> MinTime; // none before the first answer
    std::int32_t MaxTime = 0;
    long double SumTime = 0;
};
