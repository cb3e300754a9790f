#include "platform/connection.h"

#include <algorithm>

// What the connection watch does alike on both platforms: gathering a burst
// of announcements into one read, and the tries to listen again.
namespace platform {

void TConnectionWatch::StartTimers()
{
    FGather.setSingleShot(true);
    FGather.setTimerType(Qt::PreciseTimer);
    connect(&FGather, &QTimer::timeout, this, [this] {
        FSinceRead.start();
        emit Changed();
    });
    FRetry.setSingleShot(true);
    connect(&FRetry, &QTimer::timeout, this, [this] {
        Listen();
        emit Changed();
    });
    // The state is read once as soon as the event loop runs.
    QTimer::singleShot(0, this, [this] {
        FSinceRead.start();
        emit Changed();
    });
}

void TConnectionWatch::GatherRead()
{
    if (FGather.isActive())
        return; // the read already due covers this one
    // A moment for the rest of a burst to come; reads at most every
    // MinReadSpacing however busy the tables are.
    const qint64 sinceRead = FSinceRead.isValid() ? FSinceRead.elapsed() : MinReadSpacing;
    FGather.start(static_cast<int>(std::max<qint64>(GatherDelay, MinReadSpacing - sinceRead)));
}

} // namespace platform
