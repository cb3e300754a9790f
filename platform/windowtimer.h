#pragma once

// The window system's timer, as the program was designed against it: no
// interval shorter than 10 ms (asked for 1 ms, the original ticked at most
// every 10 ms), and ticks the kernel may gather with other wake-ups.

class QObject;
class QTimer;

namespace platform {

// The shortest interval a window timer ticks at.
inline constexpr int MinimumTimerInterval = 10;

// The interval a timer asked for `requested` milliseconds really runs at.
constexpr int WindowTimerInterval(int requested)
{
    return requested < MinimumTimerInterval ? MinimumTimerInterval : requested;
}

// A stopped coarse timer owned by `owner`, running at the interval above.
QTimer *NewWindowTimer(QObject *owner, int requestedInterval);

} // namespace platform
