/*
 * Runs a scripted TCP server on one thread inside a peer namespace. The constructor blocks until
 * the thread reports that it listens or has failed; after that, connections are accepted and
 * answered one at a time, each with its reply from the list. The serving thread fills the request
 * and closed-by-client records under a lock that the accessors share, so a test can read them
 * while a connection is still open. A stop pipe, polled beside the sockets, ends the waits at
 * destruction.
 */
#include "tests/netns/scriptedserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int PollStep = 20; // ms

// Waits until `fd` is readable or the stop pipe fires; false on stop.
bool WaitReadable(int fd, int stop, int timeoutMs)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    for (int waited = 0; waited < timeoutMs; waited += PollStep) {
        if (poll(fds, 2, PollStep) > 0)
            return (fds[1].revents & POLLIN) == 0;
    }
    return false;
}

bool Stopped(int stop)
{
    pollfd fd{stop, POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
}

} // namespace

TScriptedServer::TScriptedServer(const netns::Peer &peer, quint16 port, std::vector<TReply> replies)
    : FReplies(std::move(replies))
{
    if (pipe2(FStop, O_CLOEXEC) != 0) {
        FListening = -1;
        return;
    }
    FThread = peer.InPeer([this, port] { Serve(port); });
    // Serve() stores 1 or -1 on each path out of its setup, which ends this wait.
    while (FListening.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TScriptedServer::~TScriptedServer()
{
    if (FStop[1] >= 0)
        (void)!write(FStop[1], "x", 1);
    if (FThread.joinable())
        FThread.join();
    // Closed only after the join, since the thread polls the read end until it finishes.
    for (const int fd : FStop)
        if (fd >= 0)
            close(fd);
}

QList<QByteArray> TScriptedServer::Requests() const
{
    std::lock_guard lock(FLock);
    return FRequests;
}

bool TScriptedServer::ClosedByClient(int i) const
{
    std::lock_guard lock(FLock);
    return i >= 0 && i < static_cast<int>(FClosedByClient.size()) && FClosedByClient[i] != 0;
}

void TScriptedServer::Serve(quint16 port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("scripted server");
        if (listener >= 0)
            close(listener);
        FListening = -1;
        return;
    }
    FListening = 1;
    for (int index = 0;; ++index) {
        if (!WaitReadable(listener, FStop[0], 1 << 30))
            break;
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        {
            // The entries exist before the count goes up, so whoever sees n connections also finds
            // their records.
            std::lock_guard lock(FLock);
            FRequests.append(QByteArray());
            FClosedByClient.push_back(0);
        }
        ++FConnections;
        // With two replies, connections 0, 1, 2 and 3 get replies 0, 1, 1 and 1.
        const TReply &reply = FReplies.at(std::min<std::size_t>(index, FReplies.size() - 1));
        Handle(connection, reply, index);
        close(connection);
    }
    close(listener);
}

void TScriptedServer::Handle(int connection, const TReply &reply, int index)
{
    char buffer[4096];
    if (reply.readRequest) {
        QByteArray request;
        // The 10 seconds start afresh with each chunk.
        while (!request.contains("\r\n\r\n") && WaitReadable(connection, FStop[0], 10000)) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
            std::lock_guard lock(FLock);
            // Stored after every chunk, so an incomplete request can be seen too.
            FRequests[index] = request;
        }
    }
    while (reply.waitForRelease && !FReleased.load()) {
        if (Stopped(FStop[0]))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reply.trickle.count() == 0) {
        qsizetype sent = 0;
        while (sent < reply.bytes.size()) {
            // MSG_NOSIGNAL turns a client that has gone into an error return instead of a SIGPIPE
            // that would end the process.
            const ssize_t n = send(connection, reply.bytes.constData() + sent,
                                   static_cast<size_t>(reply.bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    } else {
        for (const char byte : reply.bytes) {
            std::this_thread::sleep_for(reply.trickle);
            if (Stopped(FStop[0]) || send(connection, &byte, 1, MSG_NOSIGNAL) != 1)
                break;
        }
    }
    if (reply.hold) {
        while (WaitReadable(connection, FStop[0], 1 << 30)) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            // Further bytes from the client are dropped; a reset counts as closing, just like an
            // orderly end.
            if (n <= 0) {
                std::lock_guard lock(FLock);
                FClosedByClient[index] = 1;
                break;
            }
        }
    }
}
