#include "public_address/stunsearch.h"

#include "platform/releasenotifier.h"
#include "platform/winsockio.h"
#include "public_address/addresslookup.h"

#include <QRandomGenerator>
#include <QSocketNotifier>

#include <algorithm>
#include <cstring>

namespace {

using std::chrono::milliseconds;

// A lost datagram is sent again this long after the last one, within the
// server's time.
constexpr milliseconds ResendInterval{250};
// Datagrams read in one go before the window's events get their turn: a
// flood of strangers' datagrams must not hold the window.
constexpr int ReadsPerWake = 64;

TStunTransactionId NewTransactionId()
{
    quint32 words[3];
    QRandomGenerator::system()->fillRange(words);
    TStunTransactionId id;
    std::memcpy(id.data(), words, id.size());
    return id;
}

enum class TTurn { Answer, GiveWay, Wait };

// Reads what has arrived on `socket`: the mapped address of a response
// that counts, GiveWay when the server's port is unreachable, else Wait.
TTurn ReadDatagrams(const TSocketHandle &socket, const sockaddr_in &server, const TStunTransactionId &id,
                    quint32 &address)
{
    std::uint8_t buffer[StunMaxDatagram];
    for (int i = 0; i < ReadsPerWake; ++i) {
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int n = winsock::recvfrom(socket.Get(), reinterpret_cast<char *>(buffer), sizeof buffer, 0,
                                        reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 0) {
            const int error = winsock::WSAGetLastError();
            if (error == WSAEINTR)
                continue;
            // ICMP port unreachable: nobody serves there.
            if (StunServerRefused(error))
                return TTurn::GiveWay;
            return TTurn::Wait;
        }
        // The socket is connected, so the kernel already drops datagrams
        // from elsewhere; the check stays as the rule it is.
        if (fromLength < int(sizeof from) || from.sin_family != AF_INET ||
            from.sin_addr.s_addr != server.sin_addr.s_addr || from.sin_port != server.sin_port)
            continue;
        if (const std::optional<quint32> mapped = StunMappedAddress(buffer, std::size_t(n), id)) {
            address = *mapped;
            return TTurn::Answer;
        }
    }
    return TTurn::Wait;
}

} // namespace

bool StunServerRefused(int winsockError) { return winsockError == WSAECONNREFUSED || winsockError == WSAECONNRESET; }

TStunSearch::TStunSearch(const QList<TStunServer> &servers, milliseconds serverTimeout, milliseconds searchTimeout)
    : FServers(servers), FServerTimeout(serverTimeout), FSearchTimeout(searchTimeout)
{
    for (QTimer *timer : {&FSearchTimer, &FResendTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&FSearchTimer, &QTimer::timeout, this, [this] { Finish(std::nullopt); });
    connect(&FResendTimer, &QTimer::timeout, this, &TStunSearch::Resend);
}

// The notifier stops watching before its socket is closed, also for a
// search abandoned halfway.
TStunSearch::~TStunSearch() { CloseSocket(); }

void TStunSearch::Start()
{
    FSearchDeadline = QDeadlineTimer(FSearchTimeout);
    FSearchTimer.start(FSearchTimeout);
    for (qsizetype i = 0; i < FServers.size(); ++i) {
        FLookups.push_back(std::make_unique<TAddressLookup>(FServers[i].Host, FSearchDeadline));
        connect(FLookups.back().get(), &TAddressLookup::Finished, this, [this, i] { Resolved(i); });
    }
    NextServer();
}

// Moves on to the next server whose address is known, or waits for the
// next one's lookup.
void TStunSearch::NextServer()
{
    while (++FServer < FServers.size() && !FSearchDeadline.hasExpired()) {
        CloseSocket();
        const TAddressLookup &lookup = *FLookups[std::size_t(FServer)];
        if (!lookup.IsFinished()) {
            FState = TState::Resolving;
            return;
        }
        if (AskServer(lookup.Address()))
            return;
    }
    Finish(std::nullopt);
}

void TStunSearch::Resolved(qsizetype server)
{
    if (FState == TState::Resolving && server == FServer && !AskServer(FLookups[std::size_t(server)]->Address()))
        NextServer();
}

// Sends the request to the current server; false when that cannot be done.
bool TStunSearch::AskServer(std::optional<quint32> address)
{
    if (!address)
        return false;
    FTo = {};
    FTo.sin_family = AF_INET;
    FTo.sin_port = winsock::htons(FServers[FServer].Port);
    FTo.sin_addr.s_addr = *address;
    FSocket = TSocketHandle(winsock::socket(AF_INET, SOCK_DGRAM, 0));
    winsock::u_long nonBlocking = 1;
    if (!FSocket.Valid() || winsock::ioctlsocket(FSocket.Get(), FIONBIO, &nonBlocking) != 0 ||
        winsock::connect(FSocket.Get(), reinterpret_cast<const sockaddr *>(&FTo), sizeof FTo) != 0)
        return false;
    FNotifier = new QSocketNotifier(FSocket.Native(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TStunSearch::Read);
    FId = NewTransactionId();
    FServerDeadline = std::min(QDeadlineTimer(FServerTimeout), FSearchDeadline);
    FState = TState::Waiting;
    return Send();
}

// Sends the request (again) and sets the time for the next one; false when
// the server is known not to listen.
bool TStunSearch::Send()
{
    const auto request = StunBindingRequest(FId);
    // The kernel may report an earlier port unreachable on the send; any
    // other failure counts as a lost datagram.
    if (winsock::send(FSocket.Get(), reinterpret_cast<const char *>(request.data()), int(request.size()), 0) < 0 &&
        StunServerRefused(winsock::WSAGetLastError()))
        return false;
    FResendTimer.start(std::min(ResendInterval, milliseconds(FServerDeadline.remainingTime())));
    return true;
}

void TStunSearch::Resend()
{
    if (FState == TState::Waiting && (FServerDeadline.hasExpired() || !Send()))
        NextServer();
}

void TStunSearch::Read()
{
    if (FState != TState::Waiting)
        return;
    quint32 mapped = 0;
    switch (ReadDatagrams(FSocket, FTo, FId, mapped)) {
    case TTurn::Answer:
        Finish(mapped);
        break;
    case TTurn::GiveWay:
        NextServer();
        break;
    case TTurn::Wait:
        break;
    }
}

void TStunSearch::Finish(std::optional<quint32> address)
{
    if (FState == TState::Done)
        return;
    FState = TState::Done;
    FSearchTimer.stop();
    CloseSocket();
    emit Finished(address);
}

void TStunSearch::CloseSocket()
{
    FResendTimer.stop();
    platform::ReleaseNotifier(FNotifier); // may run inside the notifier's own signal
    FSocket.Close();
}
