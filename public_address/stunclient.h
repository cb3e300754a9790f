#pragma once

#include "public_address/settings.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class TStunSearch;

// Asks STUN servers (Binding request over UDP) under which IPv4 address
// this computer is seen past its NAT. Ask() starts a search on the event
// loop and returns; Finished() tells its outcome.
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

    // Tries `servers` in order, all names looked up at once when the search
    // starts. False, with nothing started, while a search runs or when the
    // socket library could not be started. Finished() may come before this
    // returns, when no server is left to wait for.
    bool Ask(const QList<TStunServer> &servers);
    bool Busy() const { return FSearch != nullptr; }
    // Lets the running search go: nothing is told of it.
    void Abandon();

    // Test seam: the two times above.
    void SetTimeoutsForTesting(std::chrono::milliseconds server, std::chrono::milliseconds search)
    {
        FServerTimeout = server;
        FSearchTimeout = search;
    }

signals:
    // Once per search not abandoned: the first mapped IPv4 address (network
    // byte order), or nothing when no server answered in time.
    void Finished(std::optional<quint32> address);

private:
    bool FStarted = false;
    std::chrono::milliseconds FServerTimeout = ServerTimeout;
    std::chrono::milliseconds FSearchTimeout = SearchTimeout;
    std::unique_ptr<TStunSearch> FSearch;
};
