#pragma once

// How Windows' side aims its clock timer at a turn of the second
// (platform/windows/secondtimer.cpp). A Qt timer counts on another clock
// than the wall clock's, so each wait is worked out afresh from the wall
// clock, and a wake-up that comes early is aimed again.

#include <chrono>
#include <ctime>

namespace platform {

// The wait from `now` to `turn` by the wall clock, rounded up to whole
// milliseconds so that it never ends before the turn; none for a turn that
// has passed.
std::chrono::milliseconds WaitForTurn(timespec turn, timespec now);

// Whether a wake-up at `now` came early for `turn`, a turn of the second:
// the wall clock still reads the second before it.
bool EarlyForTurn(timespec turn, timespec now);

} // namespace platform
