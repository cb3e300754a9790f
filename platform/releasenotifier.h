#pragma once

#include <QSocketNotifier>

#include <utility>

namespace platform {

// The one way a notifier of ours goes: it stops watching at once and is
// deleted once control is back in the event loop. The caller may be running
// inside the notifier's own activated() signal, where deleting it at once
// would pull the object out from under Qt's signal delivery.
inline void ReleaseNotifier(QSocketNotifier *&notifier)
{
    if (notifier == nullptr)
        return;
    notifier->setEnabled(false);
    std::exchange(notifier, nullptr)->deleteLater();
}

} // namespace platform
