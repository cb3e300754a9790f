#include "platform/secondtimer.h"

#include "platform/releasenotifier.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

TSecondTimer::TSecondTimer(QObject *parent, WallClock clock) : QObject(parent), FClock(std::move(clock))
{
    FFd = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (FFd >= 0) {
        FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TSecondTimer::Woken);
    }
    Arm();
    // The first timeout comes as soon as the event loop runs: the clock
    // shows without waiting for the next turn.
    QTimer::singleShot(0, this, &TSecondTimer::timeout);
}

TSecondTimer::~TSecondTimer()
{
    ReleaseNotifier(FNotifier);
    if (FFd >= 0)
        ::close(FFd);
}

void TSecondTimer::Arm()
{
    FArmedFor = NextSecondTurn(FClock());
    if (FFd >= 0) {
        const itimerspec once{{0, 0}, FArmedFor};
        if (::timerfd_settime(FFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &once, nullptr) == 0)
            return;
        // A timer that cannot be armed would never wake again. Arm() runs
        // inside the notifier's own signal too.
        ReleaseNotifier(FNotifier);
        ::close(FFd);
        FFd = -1;
    }
    // No kernel timer: a Qt timer aimed at the turn by the clock as read now.
    const timespec now = FClock();
    const std::int64_t ms =
        (std::int64_t{FArmedFor.tv_sec} - now.tv_sec) * 1000 - now.tv_nsec / 1000000;
    QTimer::singleShot(std::chrono::milliseconds(ms < 1 ? 1 : ms + 1), Qt::PreciseTimer, this, [this] {
        Arm();
        emit timeout();
    });
}

void TSecondTimer::Woken()
{
    std::uint64_t expirations = 0;
    if (::read(FFd, &expirations, sizeof expirations) < 0 && errno != ECANCELED)
        return; // EAGAIN: nothing due after all
    // Either the second turned or the clock was set (ECANCELED, which also
    // disarmed the timer): arm for the turn ahead of the time now, and show it.
    Arm();
    emit timeout();
}

} // namespace platform
