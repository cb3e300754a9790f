#include "windowtimer.h"

#include <QTimer>

namespace platform {

QTimer *NewWindowTimer(QObject *owner, int requestedInterval)
{
    auto *timer = new QTimer(owner);
    timer->setTimerType(Qt::CoarseTimer);
    timer->setInterval(WindowTimerInterval(requestedInterval));
    return timer;
}

} // namespace platform
