/*
 * Blocks the caller in a local event loop until a socket or a lookup reports, and tells that apart
 * from a loop ended from outside.
 */
#include "public_address/eventwait.h"

#include "public_address/addresslookup.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

std::optional<bool> WaitForDescriptor(qintptr fd, QSocketNotifier::Type type, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    // Stays empty if something other than end() quits the loop; that is the nullopt result.
    std::optional<bool> ready;
    // Whichever comes first counts.
    const auto end = [&](bool happened) {
        if (!ready) {
            ready = happened;
            loop.quit();
        }
    };
    QSocketNotifier notifier(fd, type);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        // Level-triggered: quiet it until the caller has read or written.
        notifier.setEnabled(false);
        end(true);
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { end(false); });
    // QTimer takes no negative interval; 0 fires on the next pass.
    timer.start(std::max(timeout, std::chrono::milliseconds(0)));
    loop.exec();
    return ready;
}

bool WaitForLookup(const TAddressLookup &lookup)
{
    // A lookup already finished emits no further signal, so waiting for it would hang.
    if (!lookup.IsFinished()) {
        QEventLoop loop;
        QObject::connect(&lookup, &TAddressLookup::Finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return lookup.IsFinished();
}
