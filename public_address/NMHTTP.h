#pragma once

#include "platform/sockethandle.h"
#include "public_address/httplimits.h"
#include "public_address/httprequest.h"
#include "public_address/httpstream.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The HTTP/1.0 client the main window owns as NMHTTP1. Get() fetches one
// URL over a new connection, following redirects, and leaves the last
// response in Body and Header. It returns when the exchange is over, but
// keeps the window's events flowing while it waits.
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

    // Fetches `url`. Raises Exception (URL errors, the response bounds) or
    // ESockError (resolving, connecting, sending, receiving); EHTTPAborted
    // when the program ends meanwhile. Called while a fetch runs, it raises
    // "Bereits verbunden" and leaves the running fetch alone.
    void Get(const QString &url);
    // A Get is under way.
    bool Busy() const { return FBusy; }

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
    // connection. It is handed the prepared socket, which it may drop.
    using TStreamMaker = std::function<std::unique_ptr<THttpStream>(TSocketHandle prepared)>;
    void SetStreamMakerForTesting(TStreamMaker maker) { FMakeStream = std::move(maker); }

private:
    struct TExchange {
        int Status = 0;
        QByteArray Cookie;
    };
    TExchange Exchange(const QByteArray &url, QDeadlineTimer deadline);

    bool FBusy = false;
    // The last redirect target received; it outlives responses and calls.
    QByteArray FLocation;
    TSocketHandle FPrepared;
    std::chrono::milliseconds FTimeout = NoProgressTimeout;
    std::chrono::milliseconds FDeadlineTime = FetchDeadline;
    TStreamMaker FMakeStream;
};
