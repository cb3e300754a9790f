#include "public_address/NMHTTP.h"

#include "public_address/httpconnection.h"
#include "public_address/httperrors.h"
#include "public_address/httplimits.h"
#include "public_address/httpresponse.h"
#include "public_address/httpstatus.h"
#include "public_address/urlsplit.h"

#include <QPointer>
#include <QScopeGuard>

#include <array>

namespace {

constexpr winsock::WORD SocketVersion = 0x0101;

} // namespace

TNMHTTP::TNMHTTP(QObject *owner) : QObject(owner)
{
    winsock::WSADATA data;
    if (winsock::WSAStartup(SocketVersion, &data) != 0)
        throw ESockError(HttpMessage::StartupFailed);
    FPrepared = TSocketHandle(winsock::socket(AF_INET, SOCK_STREAM, 0));
    if (!FPrepared.Valid()) {
        winsock::WSACleanup();
        throw ESockError(HttpMessage::StartupFailed);
    }
}

TNMHTTP::~TNMHTTP()
{
    FPrepared.Close();
    winsock::WSACleanup();
}

void TNMHTTP::Get(const QString &url)
{
    if (FBusy)
        throw ESockError(HttpMessage::AlreadyConnected);
    FBusy = true;
    // The client may be gone when an aborted wait unwinds through here.
    const auto idle = qScopeGuard([self = QPointer<TNMHTTP>(this)] {
        if (TNMHTTP *client = self.data())
            client->FBusy = false;
    });

    const QDeadlineTimer deadline(FDeadlineTime);
    QByteArray next = url.toUtf8();
    for (int redirects = 0;; ++redirects) {
        const TExchange answer = Exchange(next, deadline);
        if (KeepsCookie(answer.Status) && !answer.Cookie.isEmpty()) {
            if (HasControlCharacters(answer.Cookie))
                throw Exception(HttpMessage::BadCookie);
            HeaderInfo.Cookie = answer.Cookie;
        }
        if (StatusAction(answer.Status) == TStatusAction::Done)
            return;
        if (redirects == MaxRedirects)
            throw Exception(HttpMessage::TooManyRedirects);
        next = RedirectUrl(FLocation, Host);
    }
}

TNMHTTP::TExchange TNMHTTP::Exchange(const QByteArray &url, QDeadlineTimer deadline)
{
    const TUrlParts parts = SplitUrl(url, Host, Port);
    const bool viaProxy = !Proxy.isEmpty();
    const THttpRequest request =
        BuildRequest(viaProxy ? parts.Url : parts.Path, Host, HeaderInfo, viaProxy);

    const std::unique_ptr<THttpStream> stream =
        FMakeStream ? FMakeStream(std::move(FPrepared))
                    : std::make_unique<THttpConnection>(this, FTimeout, deadline, std::move(FPrepared));
    THttpStream &connection = *stream;
    const quint32 address = connection.Resolve(viaProxy ? Proxy : Host);
    connection.Connect(address, viaProxy ? ProxyPort : Port);
    if (connection.Send(request.Head))
        connection.Send(request.End);

    Header.clear();
    THttpResponseParser response;
    // What has arrived counts also when the exchange fails halfway.
    const auto keep = qScopeGuard([&response, self = QPointer<TNMHTTP>(this)] {
        if (!self)
            return;
        self->Header = response.Header();
        if (response.InBody())
            self->Body = response.Body();
        if (response.Location())
            self->FLocation = *response.Location();
    });
    std::array<char, ReceiveChunk> buffer;
    while (const qsizetype n = connection.Receive(buffer.data(), buffer.size()))
        response.Feed(buffer.data(), n);
    response.Finish();
    return {response.StatusCode(), response.Cookie()};
}
