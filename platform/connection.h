#pragma once

// Whether the computer has a network connection that could reach the
// Internet (the status bar's " Online"), and the system's announcements of
// changes to it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#ifdef Q_OS_WIN
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>
#else
#include "platform/sockethandle.h"

class QSocketNotifier;
#endif

namespace platform {

// Linux: true when a default route leaves through an interface that is up,
// has its link (carrier) and is not the loopback: an IPv4 one, or an IPv6
// one whose interface also has a global IPv6 address in use, so that a
// connection counts whichever IP version carries it. Read afresh from the
// kernel (netlink; where no netlink socket can be had, /proc/net's route
// tables and IPv6 addresses and the interfaces' flags). Any failure
// answers false.
// Windows: what WinInet's InternetGetConnectedState answers, the system's
// own judgement, read afresh.
bool InternetConnected();

// Emits Changed() whenever the state InternetConnected() reads may have
// changed: once as soon as the event loop runs, then when the kernel
// announces a change of links, or of addresses or routes of either IP
// version (a netlink socket watched by the event loop of the thread it lives
// on), also when it had to drop announcements. A burst of announcements
// gives one Changed(), and however busy the tables are, at most one every
// MinReadSpacing ms.
// Where no netlink socket can be had, it tries again after 1 s, then ever
// more rarely, up to every MaxRetryDelay ms, with a Changed() at each try.
// On Windows the announcements are the IP helper's (NotifyIpInterfaceChange,
// NotifyRouteChange2, NotifyUnicastIpAddressChange), made on a thread of
// the system's and passed to the watch's thread; where they cannot be had,
// registering is tried again as above. Where the system accepts them
// without giving a handle (Wine's stand-ins, which never announce), the
// route tables are looked at every 2 s, and Changed() emitted when they
// differ from the last look (or cannot be read).
class TConnectionWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int GatherDelay = 5;
    static constexpr int MinReadSpacing = 40;
    static constexpr int FirstRetryDelay = 1000;
    static constexpr int MaxRetryDelay = 32000;

    explicit TConnectionWatch(QObject *parent);
    ~TConnectionWatch() override;

    // Whether the kernel's announcements are listened to (on Windows: all
    // three kinds registered, each with a handle).
    bool Watching() const;

signals:
    void Changed();

private:
    void Listen();
    void Unwatch();
    void Announced();
    // Both platforms': the timers and the first read; one read for a burst.
    void StartTimers();
    void GatherRead();

#ifdef Q_OS_WIN
    friend struct ConnectionNotices;
    void *FNotices[3] = {}; // the registrations' handles
    bool FStubbed = false;  // some registration gave no handle
    std::atomic<bool> FAnnouncing{false}; // a call to Announced() is on its way
    QTimer FPoll;
    std::optional<std::vector<std::uint8_t>> FRoutes; // as the poll last read them
#else
    TSocketHandle FSocket;
    QSocketNotifier *FNotifier = nullptr; // a child
#endif
    QTimer FGather;
    QTimer FRetry;
    QElapsedTimer FSinceRead;
    int FRetryDelay = FirstRetryDelay;
};

} // namespace platform
