#include "eventwait.h"

#include <QEventLoop>
#include <QTimer>

std::optional<bool> WaitForDescriptor(qintptr fd, QSocketNotifier::Type type, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    bool happened = false;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QSocketNotifier notifier(fd, type);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        // Level-triggered: quiet it until the caller has read or written.
        notifier.setEnabled(false);
        if (!happened && !timedOut) {
            happened = true;
            loop.quit();
        }
    });
    timer.start(std::max(timeout, std::chrono::milliseconds(0)));
    loop.exec();
    if (happened)
        return true;
    if (timedOut)
        return false;
    return std::nullopt;
}
