#pragma once

#include "platform/sockethandle.h"
#include "public_address/httpstream.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>

#include <chrono>

// One TCP connection of the HTTP client, IPv4 only. Every call returns
// when its step is done, but while it waits it keeps the window's events
// flowing (a nested event loop), so timers and controls go on working.
//
// Each wait ends with a failure when nothing has moved for `timeout`, or
// when `deadline` (that of the whole fetch) has passed; it
// raises EHTTPAborted when its event loop is told to quit (the program is
// ending) or when `client` is destroyed meanwhile. Nothing of this class
// runs from inside an event callback except setting flags, so exceptions
// only ever leave these calls, never Qt's own frames.
class THttpConnection final : public THttpStream
{
public:
    THttpConnection(QObject *client, std::chrono::milliseconds timeout, QDeadlineTimer deadline,
                    TSocketHandle socket);

    // The IPv4 address of `host` (network byte order): taken as it is when
    // written as a dotted address, else asked of the system's resolver.
    // Raises ESockError "Null Externe Adresse" when there is none.
    quint32 Resolve(const QByteArray &host) override;
    // Raises ESockError "Verbindung fehlgeschlagen" when the connection is
    // refused or cannot be made, or with the error number when no socket
    // can be had.
    void Connect(quint32 address, int port) override;
    // Sends all of `bytes` in one go. Returns false, having sent perhaps
    // part, when the server has already reset the connection.
    bool Send(const QByteArray &bytes) override;
    // Reads what has arrived, at most `size` bytes, waiting for some if
    // need be. 0 when the server has closed (or reset) the connection.
    qsizetype Receive(char *buffer, qsizetype size) override;

private:
    enum class TWaitResult { Ready, TimedOut };
    TWaitResult WaitFor(QSocketNotifier::Type type);
    void CheckClient() const;
    std::chrono::milliseconds WaitTime() const;

    QPointer<QObject> FClient;
    std::chrono::milliseconds FTimeout;
    QDeadlineTimer FDeadline;
    TSocketHandle FSocket;
};
