#include "windowtimer.h"

#include <QAbstractEventDispatcher>
#include <QBasicTimer>
#include <QTimerEvent>
#include <QVarLengthArray>

#include <algorithm>

namespace platform {

// The one Qt timer behind the window timers of one owner and interval: a
// child of the owner, running while any of them is active. It runs every
// 10 ms for as long as the window is open, so a tick touches as little
// memory as it can: the timer event comes straight here (no signal of a
// QTimer in between), the members live inside the object, and the code is
// marked hot to lie beside the handlers it calls.
class TTimerTick : public QObject
{
public:
    // The owner's tick for `interval`, made at the first asking.
    static TTimerTick *For(QObject *owner, int interval)
    {
        for (QObject *child : owner->children()) {
            auto *tick = dynamic_cast<TTimerTick *>(child);
            if (tick != nullptr && tick->FInterval == interval)
                return tick;
        }
        return new TTimerTick(owner, interval);
    }

    void Join(TWindowTimer *timer)
    {
        if (std::find(FMembers.begin(), FMembers.end(), timer) == FMembers.end())
            FMembers.push_back(timer);
        if (FMembers.size() == 1 || !FTimer.isActive())
            FTimer.start(FInterval, Qt::CoarseTimer, this); // afresh
    }

    int RemainingTime() const
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
        return FTimer.isActive() && dispatcher != nullptr ? dispatcher->remainingTime(FTimer.timerId()) : -1;
    }

    void Leave(TWindowTimer *timer)
    {
        FMembers.erase(std::remove(FMembers.begin(), FMembers.end(), timer), FMembers.end());
        if (FMembers.empty())
            FTimer.stop();
    }

    ~TTimerTick() override
    {
        if (FGone != nullptr)
            *FGone = true;
    }

protected:
    [[gnu::hot]] void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() == FTimer.timerId())
            Tick();
        else
            QObject::timerEvent(event);
    }

private:
    TTimerTick(QObject *owner, int interval) : QObject(owner), FInterval(interval) {}

    // A handler may stop, start or delete any timer, also its own, or the
    // owner with all of them: each timer still a member when its turn comes
    // gets the tick (stopped and deleted ones have left).
    [[gnu::hot]] void Tick()
    {
        // Qt never delivers a timer's event while the previous one runs, so
        // one flag is enough.
        const Members members = FMembers;
        bool gone = false;
        FGone = &gone;
        const auto stillMember = [this](TWindowTimer *timer) {
            return std::find(FMembers.begin(), FMembers.end(), timer) != FMembers.end();
        };
        for (TWindowTimer *member : members) {
            if (stillMember(member) && member->OnTimer)
                member->OnTimer(member);
            if (gone)
                return;
            if (stillMember(member))
                emit member->timeout();
            if (gone)
                return;
        }
        FGone = nullptr;
    }

    using Members = QVarLengthArray<TWindowTimer *, 4>;
    QBasicTimer FTimer;
    Members FMembers;
    int FInterval;
    bool *FGone = nullptr; // set while a tick runs: tells it this object went
};

TWindowTimer::TWindowTimer(QObject *owner, int requestedInterval)
    : QObject(owner), FInterval(WindowTimerInterval(requestedInterval))
{
    FTick = TTimerTick::For(owner != nullptr ? owner : this, FInterval);
}

TWindowTimer::~TWindowTimer()
{
    // The owner may have deleted the tick already, on its way out.
    if (TTimerTick *tick = FTick.data())
        tick->Leave(this);
}

int TWindowTimer::remainingTime() const
{
    const TTimerTick *tick = FTick.data();
    return FActive && tick != nullptr ? tick->RemainingTime() : -1;
}

void TWindowTimer::start()
{
    FActive = true;
    if (TTimerTick *tick = FTick.data())
        tick->Join(this);
}

void TWindowTimer::stop()
{
    FActive = false;
    if (TTimerTick *tick = FTick.data())
        tick->Leave(this);
}

} // namespace platform
