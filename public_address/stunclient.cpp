#include "public_address/stunclient.h"

#include "platform/hostlookup.h"
#include "platform/sockethandle.h"
#include "platform/winsockio.h"
#include "public_address/eventwait.h"
#include "public_address/httperrors.h"
#include "public_address/stunmessage.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using std::chrono::milliseconds;

// A lost datagram is sent again this long after the last one, within the
// server's time.
constexpr milliseconds Resend{250};
// Datagrams read in one go before the window's events get their turn: a
// flood of strangers' datagrams must not hold the window.
constexpr int ReadsPerWake = 64;

// A server's address: given as a dotted quad, or being looked up.
class TServerAddress
{
public:
    explicit TServerAddress(const QByteArray &host)
    {
        FDotted = winsock::inet_addr(host.constData());
        if (FDotted == winsock::INADDR_NONE_VALUE)
            FLookup = std::make_unique<THostLookup>(host.toStdString());
    }
    // Waits until the address is known, at most until `deadline`. Nothing
    // when there is none (unknown name, no time left); raises EHTTPAborted
    // when the program ends meanwhile.
    std::optional<quint32> Get(const QDeadlineTimer &deadline) const
    {
        if (!FLookup)
            return FDotted;
        if (!FLookup->Finished()) {
            const std::optional<bool> done = WaitForLookup(*FLookup, milliseconds(deadline.remainingTime()));
            if (!done.has_value())
                throw EHTTPAborted();
            if (!*done)
                return std::nullopt;
        }
        const std::vector<std::uint32_t> addresses = FLookup->Addresses();
        if (addresses.empty())
            return std::nullopt;
        return addresses.front();
    }

private:
    quint32 FDotted = winsock::INADDR_NONE_VALUE;
    std::unique_ptr<THostLookup> FLookup;
};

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
            if (error == WSAECONNREFUSED)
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

TStunClient::TStunClient(QObject *owner) : QObject(owner)
{
    winsock::WSADATA data;
    FStarted = winsock::WSAStartup(0x0101, &data) == 0;
}

TStunClient::~TStunClient()
{
    if (FStarted)
        winsock::WSACleanup();
}

std::optional<quint32> TStunClient::Ask(const QList<TStunServer> &servers)
{
    if (FBusy || !FStarted)
        return std::nullopt;
    FBusy = true;
    const QPointer<TStunClient> self(this);
    const auto idle = qScopeGuard([self] {
        if (TStunClient *client = self.data())
            client->FBusy = false;
    });
    const auto checkClient = [&self] {
        if (self.isNull())
            throw EHTTPAborted();
    };

    const QDeadlineTimer search(FSearchTimeout);
    const milliseconds serverTimeout = FServerTimeout;
    std::vector<std::unique_ptr<TServerAddress>> addresses;
    for (const TStunServer &server : servers)
        addresses.push_back(std::make_unique<TServerAddress>(server.Host));

    for (qsizetype i = 0; i < servers.size() && !search.hasExpired(); ++i) {
        const std::optional<quint32> ip = addresses[std::size_t(i)]->Get(search);
        checkClient();
        if (!ip)
            continue;

        TSocketHandle socket(winsock::socket(AF_INET, SOCK_DGRAM, 0));
        winsock::u_long nonBlocking = 1;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = winsock::htons(servers[i].Port);
        to.sin_addr.s_addr = *ip;
        if (!socket.Valid() || winsock::ioctlsocket(socket.Get(), FIONBIO, &nonBlocking) != 0 ||
            winsock::connect(socket.Get(), reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
            continue;

        const TStunTransactionId id = NewTransactionId();
        const auto request = StunBindingRequest(id);
        const QDeadlineTimer serverDeadline = std::min(QDeadlineTimer(serverTimeout), search);
        for (;;) {
            // The kernel may report an earlier port unreachable on the send;
            // any other failure counts as a lost datagram.
            if (winsock::send(socket.Get(), reinterpret_cast<const char *>(request.data()), int(request.size()),
                              0) < 0 &&
                winsock::WSAGetLastError() == WSAECONNREFUSED)
                break;
            const QDeadlineTimer resend = std::min(QDeadlineTimer(Resend), serverDeadline);
            TTurn turn = TTurn::Wait;
            quint32 mapped = 0;
            while (turn == TTurn::Wait && !resend.hasExpired()) {
                const std::optional<bool> ready = WaitForDescriptor(socket.Native(), QSocketNotifier::Read,
                                                                    milliseconds(resend.remainingTime()));
                if (!ready.has_value())
                    throw EHTTPAborted();
                checkClient();
                if (*ready)
                    turn = ReadDatagrams(socket, to, id, mapped);
            }
            if (turn == TTurn::Answer)
                return mapped;
            if (turn == TTurn::GiveWay || serverDeadline.hasExpired())
                break;
        }
    }
    return std::nullopt;
}
