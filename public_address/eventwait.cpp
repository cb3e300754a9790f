#include "public_address/eventwait.h"

#include "platform/hostlookup.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace {

// Runs a nested loop until `happened` is called or `timeout` runs out;
// `watch` connects what is waited for to `happened`.
std::optional<bool> WaitInLoop(std::chrono::milliseconds timeout,
                               const std::function<void(QEventLoop &, const std::function<void()> &)> &watch)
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
    watch(loop, [&] {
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

} // namespace

std::optional<bool> WaitForDescriptor(qintptr fd, QSocketNotifier::Type type, std::chrono::milliseconds timeout)
{
    QSocketNotifier notifier(fd, type);
    return WaitInLoop(timeout, [&](QEventLoop &loop, const std::function<void()> &happened) {
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&notifier, happened] {
            // Level-triggered: quiet it until the caller has read or written.
            notifier.setEnabled(false);
            happened();
        });
    });
}

std::optional<bool> WaitForLookup(const THostLookup &lookup, std::chrono::milliseconds timeout)
{
    if (lookup.Finished())
        return true;
    return WaitInLoop(timeout, [&](QEventLoop &loop, const std::function<void()> &happened) {
        QObject::connect(&lookup, &THostLookup::Done, &loop, happened);
        // Finished between the check above and the connection: its Done()
        // is still on its way, but there is no need to wait for it.
        if (lookup.Finished())
            QTimer::singleShot(0, &loop, happened);
    });
}
