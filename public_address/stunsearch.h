#pragma once

#include "platform/sockethandle.h"
#include "public_address/settings.h"
#include "public_address/stunmessage.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class TAddressLookup;

// True when a send or receive on a server's connected UDP socket failed
// with this Windows Sockets error because the server's port is unreachable:
// Linux (and Wine) report the ICMP message as WSAECONNREFUSED, Windows as
// WSAECONNRESET.
bool StunServerRefused(int winsockError);

// One search for this computer's address as STUN servers see it, run by
// the event loop: the servers are asked one after the other, each until it
// answers, refuses or its time is up; the request is sent again while a
// server is silent. Finished() tells the outcome once.
class TStunSearch final : public QObject
{
    Q_OBJECT
public:
    TStunSearch(const QList<TStunServer> &servers, std::chrono::milliseconds serverTimeout,
                std::chrono::milliseconds searchTimeout);
    ~TStunSearch() override;

    // Looks all names up at once and asks the first server. Finished() may
    // come before this returns, when no server is left to wait for.
    void Start();

signals:
    // The first mapped IPv4 address (network byte order), or nothing.
    void Finished(std::optional<quint32> address);

private:
    // Resolving: waiting for the current server's address. Waiting: for its
    // answer, sending the request again now and then.
    enum class TState { Resolving, Waiting, Done };

    void NextServer();
    void Resolved(qsizetype server);
    bool AskServer(std::optional<quint32> address);
    bool Send();
    void Resend();
    void Read();
    void Finish(std::optional<quint32> address);
    void CloseSocket();

    QList<TStunServer> FServers;
    std::chrono::milliseconds FServerTimeout;
    std::chrono::milliseconds FSearchTimeout;

    TState FState = TState::Resolving;
    qsizetype FServer = -1;
    std::vector<std::unique_ptr<TAddressLookup>> FLookups;
    QDeadlineTimer FSearchDeadline;
    QTimer FSearchTimer;
    // The server being asked: its address, its socket, our request to it,
    // and its time.
    sockaddr_in FTo{};
    TSocketHandle FSocket;
    QSocketNotifier *FNotifier = nullptr; // a child
    TStunTransactionId FId{};
    QDeadlineTimer FServerDeadline;
    QTimer FResendTimer;
};
