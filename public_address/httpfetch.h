#pragma once

#include "platform/sockethandle.h"
#include "public_address/httplimits.h"
#include "public_address/httprequest.h"
#include "public_address/httpstream.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <memory>

// What the HTTP client knows between fetches: the last request's host and
// port, the proxy, the last response, the last redirect target.
struct THttpClientState {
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
    // The last redirect target received; it outlives responses and calls.
    QByteArray Location;
};

// One fetch of a URL over new connections, following redirects, with the
// client's state before it; Get() blocks the calling thread until it is
// over. TNMHTTP runs it on a thread of its own; fuzzers call it directly.
class THttpFetch
{
public:
    // Starts the socket library for as long as the fetch lives; raises
    // ESockError "Die Initialisierung der Windows-Sockets ist
    // fehlgeschlagen" when it cannot.
    explicit THttpFetch(THttpClientState state);
    ~THttpFetch();
    THttpFetch(const THttpFetch &) = delete;
    THttpFetch &operator=(const THttpFetch &) = delete;

    // Raises Exception (URL errors, the response bounds) or ESockError
    // (resolving, connecting, sending, receiving). What arrived before a
    // failure stays in State.
    void Get(const QByteArray &url);

    THttpClientState State;
    // The socket the first connection uses; a new one when there is none.
    TSocketHandle Prepared;
    // How long a wait may see no progress, and the whole fetch may take.
    std::chrono::milliseconds NoProgressTimeout = ::NoProgressTimeout;
    std::chrono::milliseconds Deadline = FetchDeadline;
    // Where each exchange gets its byte stream (a TCP connection unless
    // set). It is handed the prepared socket, which it may drop.
    using TStreamMaker = std::function<std::unique_ptr<THttpStream>(TSocketHandle prepared)>;
    TStreamMaker MakeStream;

private:
    struct TExchange {
        int Status = 0;
        QByteArray Cookie;
    };
    TExchange Exchange(const QByteArray &url, QDeadlineTimer deadline);
};
