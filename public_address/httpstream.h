#pragma once

#include <QByteArray>
#include <QtGlobal>

// The byte stream under one exchange of the HTTP client: name, connect,
// send, receive. THttpConnection is the real one over a TCP socket; tests
// and fuzzers put scripted bytes in its place.
class THttpStream
{
public:
    virtual ~THttpStream() = default;

    // The IPv4 address of `host` (network byte order); raises when none.
    virtual quint32 Resolve(const QByteArray &host) = 0;
    // Raises when the connection cannot be made.
    virtual void Connect(quint32 address, int port) = 0;
    // Sends all of `bytes`; false when the server has already gone.
    virtual bool Send(const QByteArray &bytes) = 0;
    // At most `size` bytes of what arrived; 0 once the server has closed.
    virtual qsizetype Receive(char *buffer, qsizetype size) = 0;
};
