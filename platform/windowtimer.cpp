#include "windowtimer.h"

#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace platform {

// The one Qt timer behind the window timers of one owner and interval: a
// child of the owner, running while any of them is active.
class TTimerTick : public QObject
{
public:
    // The owner's tick for `interval`, made at the first asking.
    static TTimerTick *For(QObject *owner, int interval)
    {
        for (QObject *child : owner->children()) {
            auto *tick = dynamic_cast<TTimerTick *>(child);
            if (tick != nullptr && tick->FTimer.interval() == interval)
                return tick;
        }
        return new TTimerTick(owner, interval);
    }

    void Join(TWindowTimer *timer)
    {
        if (std::find(FMembers.begin(), FMembers.end(), timer) == FMembers.end())
            FMembers.push_back(timer);
        if (FMembers.size() == 1 || !FTimer.isActive())
            FTimer.start(); // afresh
    }

    int RemainingTime() const { return FTimer.remainingTime(); }

    void Leave(TWindowTimer *timer)
    {
        FMembers.erase(std::remove(FMembers.begin(), FMembers.end(), timer), FMembers.end());
        if (FMembers.empty())
            FTimer.stop();
    }

private:
    TTimerTick(QObject *owner, int interval) : QObject(owner)
    {
        FTimer.setInterval(interval);
        FTimer.setTimerType(Qt::CoarseTimer);
        connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    }

    // A handler may stop, start or delete any timer, also its own, or the
    // owner with all of them: each timer still a member when its turn comes
    // gets the tick (stopped and deleted ones have left).
    void Tick()
    {
        const QVarLengthArray<TWindowTimer *, 4> members(FMembers.begin(), FMembers.end());
        const QPointer<TTimerTick> self(this);
        for (TWindowTimer *member : members) {
            if (self.isNull())
                return;
            if (std::find(FMembers.begin(), FMembers.end(), member) != FMembers.end())
                emit member->timeout();
        }
    }

    // A child for findChildren(); as a member it is gone before this object
    // deletes its children.
    QTimer FTimer{this};
    std::vector<TWindowTimer *> FMembers;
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
