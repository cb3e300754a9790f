#include "platform/secondtimer.h"

#include <time.h> // clock_gettime: the C library's on Linux, winpthread's on Windows

namespace platform {

timespec ReadWallClock()
{
    // On Windows, winpthread's CLOCK_REALTIME is the system time at the
    // finest precision the system gives.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

timespec NextSecondTurn(timespec now)
{
    // tv_nsec lies in [0, 1e9) also before 1970, so the turn after any
    // moment is the start of the next whole tv_sec.
    return timespec{now.tv_sec + 1, 0};
}

} // namespace platform
