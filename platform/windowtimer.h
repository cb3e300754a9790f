#pragma once

// The window system's timer, as the program was designed against it: no
// interval shorter than 10 ms (asked for 1 ms, the original ticked at most
// every 10 ms), and ticks gathered where they can be: the window timers of
// one owner that run at the same interval share one tick of the event loop,
// as the window system gathers its timers' ticks. The status bar's two
// timers thus cost one timer event every 10 ms, not two.

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {

// The shortest interval a window timer ticks at.
inline constexpr int MinimumTimerInterval = 10;

// The interval a timer asked for `requested` milliseconds really runs at.
constexpr int WindowTimerInterval(int requested)
{
    return requested < MinimumTimerInterval ? MinimumTimerInterval : requested;
}

class TTimerTick;

// A window timer owned by `owner`, stopped at first. While active it calls
// OnTimer and then emits timeout() every interval(); the timers sharing a
// tick get it in the order they were started. As with a Qt timer, no tick
// comes while a handler of the same tick still runs (a message box shown
// from it, say): here that holds for all the timers sharing it.
class TWindowTimer : public QObject
{
    Q_OBJECT
public:
    TWindowTimer(QObject *owner, int requestedInterval);
    ~TWindowTimer() override;

    int interval() const { return FInterval; }
    Qt::TimerType timerType() const { return Qt::CoarseTimer; }
    bool isActive() const { return FActive; }
    // Milliseconds to the next tick; -1 while stopped.
    int remainingTime() const;

    // A timer alone on its tick starts it afresh (also when already
    // active); one that joins running timers ticks with them, so its first
    // tick comes within one interval.
    void start();
    void stop();

    // The owner's handler, called with this timer as the sender: straight,
    // without a signal, as it runs every 10 ms for the status bar. A timer
    // that its handler stopped or deleted emits no timeout() for that tick.
    std::function<void(QObject *sender)> OnTimer;

signals:
    void timeout();

private:
    QPointer<TTimerTick> FTick;
    int FInterval;
    bool FActive = false;
};

} // namespace platform
