#pragma once

#include "tests/support/netns.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// What the server does with one connection.
struct TReply {
    QByteArray bytes;                     // sent once the request is read
    bool readRequest = true;              // read up to the empty line first
    std::chrono::milliseconds trickle{0}; // pause before each single byte; 0: all at once
    bool waitForRelease = false;          // answer only after Release()
    bool hold = false;                    // then keep the connection open until the client closes
};

// A plain-socket HTTP server on a thread in a peer namespace. Connection i
// is answered by reply i (the last one answers all further connections);
// every request's bytes are recorded as they arrived.
class TScriptedServer
{
public:
    TScriptedServer(const netns::Peer &peer, quint16 port, std::vector<TReply> replies);
    ~TScriptedServer();
    TScriptedServer(const TScriptedServer &) = delete;
    TScriptedServer &operator=(const TScriptedServer &) = delete;

    // False when the server could not start listening.
    bool Listening() const { return FListening.load() == 1; }
    int Connections() const { return FConnections.load(); }
    QList<QByteArray> Requests() const;
    // The client closed connection i while the server held it open.
    bool ClosedByClient(int i) const;
    void Release() { FReleased = true; }

private:
    void Serve(quint16 port);
    void Handle(int connection, const TReply &reply, int index);

    std::vector<TReply> FReplies;
    int FStop[2] = {-1, -1};
    std::atomic<int> FListening{0}; // 0 starting, 1 listening, -1 failed
    std::atomic<int> FConnections{0};
    std::atomic<bool> FReleased{false};
    mutable std::mutex FLock;
    QList<QByteArray> FRequests;
    std::vector<int> FClosedByClient;
    std::thread FThread;
};
