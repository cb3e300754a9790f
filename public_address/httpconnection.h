#pragma once

#include "platform/sockethandle.h"
#include "public_address/httpstream.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <chrono>

// One TCP connection of the HTTP client, IPv4 only. Every call returns
// when its step is done, blocking the calling thread meanwhile: the client
// runs it on a thread of its own, never on the window's.
//
// Each wait ends with a failure when nothing has moved for `timeout`, or
// when `deadline` (that of the whole fetch) has passed.
class THttpConnection final : public THttpStream
{
public:
    THttpConnection(std::chrono::milliseconds timeout, QDeadlineTimer deadline, TSocketHandle socket);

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
    TWaitResult WaitFor(TSocketHandle::TWait what) const;
    std::chrono::milliseconds WaitTime() const;

    std::chrono::milliseconds FTimeout;
    QDeadlineTimer FDeadline;
    TSocketHandle FSocket;
};
