#pragma once

#include <QSocketNotifier>

#include <chrono>
#include <optional>

class TAddressLookup;

// Waits in a nested event loop, so the window's events keep flowing, until
// `fd` is ready for `type`: true when it is, false when `timeout` has run
// out, nullopt when the loop was told to quit (the program is ending).
std::optional<bool> WaitForDescriptor(qintptr fd, QSocketNotifier::Type type, std::chrono::milliseconds timeout);

// The same until `lookup` has its answer, which comes by its own deadline:
// false when the loop was told to quit first.
bool WaitForLookup(const TAddressLookup &lookup);
