/*
 * Runs one TCP exchange over a non-blocking socket while looking blocking to its caller. Send and
 * Receive try the call first, wait in WaitFor() only when the socket would block, and then try
 * again. Connect() has to succeed before either is used. Every wait takes its length from
 * WaitTime(), and a reset by the server is reported as the end of the connection rather than as an
 * error.
 */
#include "public_address/httpconnection.h"

#include "platform/hostlookup.h"
#include "platform/winsockio.h"
#include "public_address/httperrors.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

bool PeerHasReset(int error) { return error == WSAECONNRESET; } // ECONNRESET, EPIPE

} // namespace

THttpConnection::THttpConnection(std::chrono::milliseconds timeout, QDeadlineTimer deadline, TSocketHandle socket)
    : FTimeout(timeout), FDeadline(deadline), FSocket(std::move(socket))
{
}

// With 30 s allowed per wait and 12 s left of the fetch, this gives 12 s; once the deadline has
// passed it gives 0.
std::chrono::milliseconds THttpConnection::WaitTime() const
{
    return std::min(FTimeout, std::chrono::milliseconds(FDeadline.remainingTime()));
}

quint32 THttpConnection::Resolve(const QByteArray &host)
{
    // A name with control characters cannot be one the resolver knows.
    if (host.isEmpty() || std::any_of(host.begin(), host.end(), [](char c) {
            // Where char is signed, bytes from 0x80 up are negative and would pass for control
            // characters without the cast.
            return static_cast<unsigned char>(c) < 0x20;
        }))
        throw ESockError(HttpMessage::NoAddress);

    if (const quint32 dotted = winsock::inet_addr(host.constData()); dotted != winsock::INADDR_NONE_VALUE)
        return dotted;
    // The resolver has until the wait's end; one slower is left to finish alone.
    const std::optional<THostAnswer> answer = ResolveWithin(THostQuery::ByName(host.toStdString()), WaitTime());
    // No answer in time and an answer without an IPv4 address end in the same error.
    if (!answer || answer->IPv4.empty())
        throw ESockError(HttpMessage::NoAddress);
    return answer->IPv4.front();
}

void THttpConnection::Connect(quint32 address, int port)
{
    if (!FSocket.Valid()) {
        FSocket = TSocketHandle(winsock::socket(AF_INET, SOCK_STREAM, 0));
        if (!FSocket.Valid())
            throw ESockError(winsock::WSAGetLastError());
    }
    // Without this, connect, send and recv could block past both time limits.
    winsock::u_long nonBlocking = 1;
    if (winsock::ioctlsocket(FSocket.Get(), FIONBIO, &nonBlocking) != 0)
        throw ESockError(winsock::WSAGetLastError());

    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The cast keeps the low 16 bits only (65616 would become 80), so the port must be in range on
    // arrival.
    to.sin_port = winsock::htons(static_cast<quint16>(port));
    to.sin_addr.s_addr = address;
    if (winsock::connect(FSocket.Get(), reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0)
        return;
    const int error = winsock::WSAGetLastError();
    // Winsock reports a connect under way as WSAEWOULDBLOCK, POSIX as EINPROGRESS; neither is a
    // failure.
    if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS)
        throw ESockError(HttpMessage::ConnectFailed);
    if (WaitFor(TSocketHandle::TWait::Write) == TWaitResult::TimedOut)
        throw ESockError(HttpMessage::ConnectFailed);

    // A writable socket only means that the attempt is over; SO_ERROR tells whether it succeeded.
    int outcome = 0;
    int length = sizeof outcome;
    if (winsock::getsockopt(FSocket.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&outcome),
                            &length) != 0 ||
        outcome != 0)
        throw ESockError(HttpMessage::ConnectFailed);
}

bool THttpConnection::Send(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const int chunk = static_cast<int>(std::min<qsizetype>(bytes.size() - sent, INT_MAX));
        const int n = winsock::send(FSocket.Get(), bytes.constData() + sent, chunk, 0);
        if (n >= 0) {
            // send may take only part: if 600 of 1000 bytes went, the next round starts at offset
            // 600 with 400 left.
            sent += n;
            continue;
        }
        const int error = winsock::WSAGetLastError();
        if (PeerHasReset(error))
            return false;
        if (error == WSAEINTR)
            continue;
        if (error != WSAEWOULDBLOCK)
            throw ESockError(error);
        // Each wait starts the no-progress time afresh; only the deadline limits the sum of the
        // waits.
        if (WaitFor(TSocketHandle::TWait::Write) == TWaitResult::TimedOut)
            throw ESockError(WSAETIMEDOUT);
    }
    return true;
}

qsizetype THttpConnection::Receive(char *buffer, qsizetype size)
{
    // `size` must be above 0: a read of no bytes returns 0, which the caller takes for a closed
    // connection.
    const int chunk = static_cast<int>(std::min<qsizetype>(size, INT_MAX));
    // A server that sends a byte now and then makes progress; the fetch as
    // a whole still ends on time.
    if (FDeadline.hasExpired())
        throw ESockError(WSAETIMEDOUT);
    for (;;) {
        const int n = winsock::recv(FSocket.Get(), buffer, chunk, 0);
        if (n >= 0)
            return n;
        const int error = winsock::WSAGetLastError();
        // A server that closes without reading our request resets the
        // connection; for us that is the end of the connection all the same.
        if (PeerHasReset(error))
            return 0;
        if (error == WSAEINTR)
            continue;
        if (error != WSAEWOULDBLOCK)
            throw ESockError(error);
        if (WaitFor(TSocketHandle::TWait::Read) == TWaitResult::TimedOut)
            throw ESockError(WSAETIMEDOUT);
    }
}

THttpConnection::TWaitResult THttpConnection::WaitFor(TSocketHandle::TWait what) const
{
    return FSocket.WaitReady(what, WaitTime()) ? TWaitResult::Ready : TWaitResult::TimedOut;
}
