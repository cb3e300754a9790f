#include "public_address/NMHTTP.h"

#include "platform/backgroundcall.h"
#include "public_address/httperrors.h"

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

// A fetch still running goes on alone, with a start-up of the socket
// library of its own.
TNMHTTP::~TNMHTTP()
{
    FCall.reset();
    FPrepared.Close();
    winsock::WSACleanup();
}

THttpClientState TNMHTTP::State() const
{
    return {Port, Proxy, ProxyPort, Body, Header, HeaderInfo, Host, FLocation};
}

void TNMHTTP::Take(const THttpClientState &state)
{
    Port = state.Port;
    Proxy = state.Proxy;
    ProxyPort = state.ProxyPort;
    Body = state.Body;
    Header = state.Header;
    HeaderInfo = state.HeaderInfo;
    Host = state.Host;
    FLocation = state.Location;
}

void TNMHTTP::Get(const QString &url)
{
    if (Busy())
        throw ESockError(HttpMessage::AlreadyConnected);
    // The fetch holds all it uses, so that it may outlive this client.
    auto fetch = std::make_shared<THttpFetch>(State());
    fetch->Prepared = std::move(FPrepared);
    fetch->NoProgressTimeout = FTimeout;
    fetch->Deadline = FDeadlineTime;
    fetch->MakeStream = FMakeStream;
    auto error = std::make_shared<std::exception_ptr>();
    // A child as well: let go below, it goes with the client at the latest.
    FCall = std::make_unique<platform::TBackgroundCall>(
        [fetch, error, url = url.toUtf8()] {
            try {
                fetch->Get(url);
            } catch (...) {
                *error = std::current_exception();
            }
        },
        this);
    connect(FCall.get(), &platform::TBackgroundCall::Done, this, [this, fetch, error] {
        Take(fetch->State);
        FError = *error;
        // Done() is still being delivered: the call goes once it is back.
        FCall.release()->deleteLater();
        emit Finished();
    });
}

void TNMHTTP::Abandon() { FCall.reset(); }
