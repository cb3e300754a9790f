/*
 * Fetches a URL by repeating Exchange() until a status asks for no further request. Each exchange
 * builds its request from State, sends it over a stream of its own and writes what arrived back
 * into State, where the next round finds the host, cookie and redirect target. Failures leave as
 * exceptions.
 */
#include "public_address/httpfetch.h"

#include "public_address/httpconnection.h"
#include "public_address/httperrors.h"
#include "public_address/httpresponse.h"
#include "public_address/httpstatus.h"
#include "public_address/urlsplit.h"

#include <QScopeGuard>

#include <array>

namespace {

constexpr winsock::WORD SocketVersion = 0x0101;

} // namespace

THttpFetch::THttpFetch(THttpClientState state) : State(std::move(state))
{
    winsock::WSADATA data;
    if (winsock::WSAStartup(SocketVersion, &data) != 0)
        throw ESockError(HttpMessage::StartupFailed);
}

THttpFetch::~THttpFetch()
{
    // Closed by hand because members are destroyed only after this body, when the socket library
    // is already released.
    Prepared.Close();
    winsock::WSACleanup();
}

void THttpFetch::Get(const QByteArray &url)
{
    // Started once, so all redirects share the same time.
    const QDeadlineTimer deadline(Deadline);
    QByteArray next = url;
    for (int redirects = 0;; ++redirects) {
        const TExchange answer = Exchange(next, deadline);
        if (KeepsCookie(answer.Status) && !answer.Cookie.isEmpty()) {
            if (HasControlCharacters(answer.Cookie))
                throw Exception(HttpMessage::BadCookie);
            State.HeaderInfo.Cookie = answer.Cookie;
        }
        if (StatusAction(answer.Status) == TStatusAction::Done)
            return;
        // Checked after the exchange: the first request and 20 redirects may run, and a redirect
        // in the 21st answer fails.
        if (redirects == MaxRedirects)
            throw Exception(HttpMessage::TooManyRedirects);
        // Location may stem from an earlier response, since Exchange() replaces it only when a new
        // one arrived.
        next = RedirectUrl(State.Location, State.Host);
    }
}

THttpFetch::TExchange THttpFetch::Exchange(const QByteArray &url, QDeadlineTimer deadline)
{
    const TUrlParts parts = SplitUrl(url, State.Host, State.Port);
    const bool viaProxy = !State.Proxy.isEmpty();
    const THttpRequest request =
        BuildRequest(viaProxy ? parts.Url : parts.Path, State.Host, State.HeaderInfo, viaProxy);

    // The move hands the prepared socket to the first exchange; later connections open their own.
    const std::unique_ptr<THttpStream> stream =
        MakeStream ? MakeStream(std::move(Prepared))
                   : std::make_unique<THttpConnection>(NoProgressTimeout, deadline, std::move(Prepared));
    THttpStream &connection = *stream;
    const quint32 address = connection.Resolve(viaProxy ? State.Proxy : State.Host);
    connection.Connect(address, viaProxy ? State.ProxyPort : State.Port);
    // A false result means the server has reset the connection; its response may still be
    // readable, so reading goes on either way.
    if (connection.Send(request.Head))
        connection.Send(request.End);

    // A failure to resolve, connect or send throws before this line and leaves the previous
    // response in place.
    State.Header.clear();
    THttpResponseParser response;
    // What has arrived counts also when the exchange fails halfway.
    const auto keep = qScopeGuard([this, &response] {
        State.Header = response.Header();
        // If the exchange ends before the body begins, the previous Body stays.
        if (response.InBody())
            State.Body = response.Body();
        if (response.Location())
            State.Location = *response.Location();
    });
    std::array<char, ReceiveChunk> buffer;
    while (const qsizetype n = connection.Receive(buffer.data(), buffer.size()))
        response.Feed(buffer.data(), n);
    response.Finish();
    return {response.StatusCode(), response.Cookie()};
}
