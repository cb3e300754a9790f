#pragma once

// The status bar's clock timer: it sleeps until the wall clock's next
// second turns, instead of asking the time over and over.

#include <QObject>
#ifdef Q_OS_WIN
#include <QTimer>
#endif

#include <ctime>
#include <functional>

class QSocketNotifier;

namespace platform {

// Reads the wall clock (CLOCK_REALTIME).
using WallClock = std::function<timespec()>;
timespec ReadWallClock();

// The wall-clock time at which the second after `now` begins: where the
// timer is armed next. Asked afresh at every wake-up, so a clock that was
// set back or forth, or that went on during a suspend, gives the turn that
// lies ahead of it now, never one the old time expected.
timespec NextSecondTurn(timespec now);

// Emits timeout() once as soon as the event loop runs, then at each turn of
// the wall clock's second, and at once whenever the system clock is set
// (also on resume from suspend): a kernel timer armed for the absolute time
// of the next turn (timerfd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET),
// watched by the event loop. Nothing runs in between.
// On Windows: a hidden top-level window that hears the WM_TIMECHANGE
// Windows broadcasts when the clock is set (and the announcement of a
// resume from suspend) and re-aims at once, and a timer of that window
// aimed at the next turn by the wall clock as read at arming (a turn that
// already passed is due after the shortest wait a window timer has, 10 ms),
// aimed afresh at every wake-up; a precise Qt timer where no window could
// be made.
class TSecondTimer : public QObject
{
    Q_OBJECT
public:
    // `clock` must be the wall clock itself or follow it; another clock is
    // for looking at the arming only (ArmedFor()), not for running.
    explicit TSecondTimer(QObject *parent, WallClock clock = ReadWallClock);
    ~TSecondTimer() override;

    // The absolute time the kernel timer is armed for.
    timespec ArmedFor() const { return FArmedFor; }
#ifdef Q_OS_WIN
    // Whether the timer is armed for the next turn: between wake-ups it
    // always is; nothing but that timer and the time-change window runs.
    bool Sleeping() const { return FWindowTimerArmed || FTimer.isActive(); }
#else
    // Whether a kernel timer could be had; without one the timer falls back
    // to a Qt timer that aims at each turn (set clocks are then seen at the
    // next turn only).
    bool Sleeping() const { return FFd >= 0; }
#endif

signals:
    void timeout();

private:
    void Arm();
    void Woken();

    WallClock FClock;
#ifdef Q_OS_WIN
    friend struct TimeChangeWindow;
    void AimAtArmedTurn();
    QTimer FTimer; // only where the window could not be made
    void *FWindow = nullptr; // the HWND that hears WM_TIMECHANGE and WM_TIMER, or none
    bool FWindowTimerArmed = false;
#else
    int FFd = -1;
    QSocketNotifier *FNotifier = nullptr; // a child
#endif
    timespec FArmedFor{};
};

} // namespace platform
