#pragma once

#include "platform/sockethandle.h"
#include "public_address/httpfetch.h"
#include "public_address/httplimits.h"
#include "public_address/httprequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>

namespace platform {
class TBackgroundCall;
}

// The HTTP/1.0 client the main window owns as NMHTTP1. Get() starts
// fetching one URL over a new connection, following redirects, on a thread
// of its own; Finished() follows through the event loop, with the last
// response in Body and Header and what went wrong in Error().
//
// The settings this program gives the client are built in: no time-out
// setting of its own (NoProgressTimeout bounds every wait, FetchDeadline
// the whole fetch), no progress reports, body and header kept as bytes
// rather than in files.
class TNMHTTP : public QObject
{
    Q_OBJECT
public:
    // Starts the socket library and prepares a socket; raises ESockError
    // "Die Initialisierung der Windows-Sockets ist fehlgeschlagen" when
    // either cannot be done.
    explicit TNMHTTP(QObject *owner);
    ~TNMHTTP() override;

    // Starts fetching `url`. Called while a fetch runs, it raises "Bereits
    // verbunden" and leaves the running fetch alone.
    void Get(const QString &url);
    // A Get is under way.
    bool Busy() const { return FCall != nullptr; }
    // Lets the running fetch go: it finishes alone, and nothing is told.
    void Abandon();
    // What the last finished fetch raised: Exception (URL errors, the
    // response bounds) or ESockError (resolving, connecting, sending,
    // receiving); none when it succeeded.
    std::exception_ptr Error() const { return FError; }

    // 0 until the first request, then the port of the last URL.
    int Port = 0;
    // Empty: no proxy. Otherwise requests go to Proxy:ProxyPort and name
    // the whole URL.
    QByteArray Proxy;
    int ProxyPort = 0;
    // The last response's body and header block, bytes as they arrived.
    QByteArray Body = "Default.htm";
    QByteArray Header = "Head.txt";
    THeaderInfo HeaderInfo;
    // The host of the last request.
    QByteArray Host;

    // Test seam: how long a wait may see no progress.
    void SetNoProgressTimeoutForTesting(std::chrono::milliseconds timeout) { FTimeout = timeout; }
    // Test seam: how long a whole fetch may take.
    void SetFetchDeadlineForTesting(std::chrono::milliseconds deadline) { FDeadlineTime = deadline; }
    // Test seam: where each exchange gets its byte stream, in place of a TCP
    // connection (called on the fetch's thread).
    void SetStreamMakerForTesting(THttpFetch::TStreamMaker maker) { FMakeStream = std::move(maker); }

signals:
    // Once per Get that was not abandoned, when its fetch is over.
    void Finished();

private:
    THttpClientState State() const;
    void Take(const THttpClientState &state);

    // The last redirect target received; it outlives responses and calls.
    QByteArray FLocation;
    TSocketHandle FPrepared;
    std::chrono::milliseconds FTimeout = NoProgressTimeout;
    std::chrono::milliseconds FDeadlineTime = FetchDeadline;
    THttpFetch::TStreamMaker FMakeStream;
    std::unique_ptr<platform::TBackgroundCall> FCall;
    std::exception_ptr FError;
};
