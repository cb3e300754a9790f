#include "platform/connection.h"

#include "platform/unix/procroutes.h"
#include "platform/releasenotifier.h"
#include "platform/unix/routetables.h"

#include <QSocketNotifier>

#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace platform {

bool InternetConnected()
{
    const TSocketHandle fd = OpenRouteSocket(0);
    return fd.Valid() ? ReadRouteTables(fd).value_or(false) : ReadProcRoutes();
}

TConnectionWatch::TConnectionWatch(QObject *parent) : QObject(parent)
{
    StartTimers();
    Listen();
}

TConnectionWatch::~TConnectionWatch() { Unwatch(); }

bool TConnectionWatch::Watching() const { return FSocket.Valid(); }

void TConnectionWatch::Unwatch()
{
    ReleaseNotifier(FNotifier); // also called from the notifier's own signal
    FSocket.Close();
}

void TConnectionWatch::Listen()
{
    Unwatch();
    FSocket = OpenRouteSocket(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE |
                                  RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE, SOCK_NONBLOCK);
    if (!FSocket.Valid()) {
        // Tried again later, ever more rarely; each try reads the state too.
        FRetry.start(FRetryDelay);
        FRetryDelay = std::min(FRetryDelay * 2, MaxRetryDelay);
        return;
    }
    FRetryDelay = FirstRetryDelay;
    FNotifier = new QSocketNotifier(FSocket.Fd(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TConnectionWatch::Announced);
}

void TConnectionWatch::Announced()
{
    // The announcements themselves are not looked at: the state is read
    // whole afterwards. A bounded number per wake-up, so a flood cannot hold
    // the thread; the notifier comes back for the rest.
    std::uint8_t sink[8192];
    for (int i = 0; i < 256; ++i) {
        const ssize_t received = ::recv(FSocket.Fd(), sink, sizeof sink, MSG_DONTWAIT);
        if (received >= 0 || errno == EINTR || errno == ENOBUFS) // ENOBUFS: some were lost, the read covers them
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        // A socket that broke is opened again, as one that could not be had.
        Unwatch();
        FRetry.start(0);
        return;
    }
    GatherRead();
}

} // namespace platform
