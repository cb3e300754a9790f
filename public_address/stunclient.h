#pragma once

#include "public_address/settings.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <optional>

// What a search came to.
struct TStunAnswer {
    // Cut short: the program is ending, or the client went away. There is
    // nothing to show.
    bool Abandoned = false;
    // The mapped IPv4 address (network byte order); nothing when no server
    // answered in time.
    std::optional<quint32> Address;
};

// Asks STUN servers (Binding request over UDP) under which IPv4 address
// this computer is seen past its NAT. Ask() returns when the search is
// over, but keeps the window's events flowing while it waits, as the HTTP
// client does.
class TStunClient : public QObject
{
    Q_OBJECT
public:
    // How long one server may take to answer before the next is asked, and
    // how long the whole search may take, name lookups included.
    static constexpr std::chrono::milliseconds ServerTimeout{1000};
    static constexpr std::chrono::milliseconds SearchTimeout{5000};

    explicit TStunClient(QObject *owner);
    ~TStunClient() override;

    // Tries `servers` in order and answers with the first mapped address.
    // All names are looked up at once, when the search starts. Called while
    // a search runs, it answers with no address at once.
    TStunAnswer Ask(const QList<TStunServer> &servers);
    bool Busy() const { return FBusy; }

    // Test seam: the two times above.
    void SetTimeoutsForTesting(std::chrono::milliseconds server, std::chrono::milliseconds search)
    {
        FServerTimeout = server;
        FSearchTimeout = search;
    }

private:
    bool FStarted = false;
    bool FBusy = false;
    std::chrono::milliseconds FServerTimeout = ServerTimeout;
    std::chrono::milliseconds FSearchTimeout = SearchTimeout;
};
