#include "platform/rawicmpchannel.h"

#include "icmpwire/icmpwire.h"
#include "platform/releasenotifier.h"
#include "platform/winsock.h"

#include <QMetaObject>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// Requests at once whose verdict is not yet read; the engine reads each
// at once, so more means nobody reads.
constexpr std::size_t MaxUnread = 64;

} // namespace

TRawIcmpChannel::TRawIcmpChannel(QObject *parent) : QObject(parent)
{
    // Counted: the socket needs the library started while it lives.
    WSADATA data;
    if (::WSAStartup(0x0101, &data) != 0)
        return;
    const SOCKET raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (raw == INVALID_SOCKET) {
        // Not an administrator: the echo functions are the way.
        ::WSACleanup();
        return;
    }
    FHandle = static_cast<std::intptr_t>(raw);
    // Every raw ICMP socket on the machine sees every echo reply: an
    // identifier others cannot guess keeps theirs apart from ours.
    FIdentifier = static_cast<std::uint16_t>(QRandomGenerator::system()->generate());
    // Qt watches it with WSAAsyncSelect, which also makes it non-blocking.
    FNotifier = new QSocketNotifier(static_cast<qintptr>(raw), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TRawIcmpChannel::Readable);
}

TRawIcmpChannel::~TRawIcmpChannel() { End(); }

bool TRawIcmpChannel::Send(std::uint32_t tag, std::uint32_t address, std::span<const std::uint8_t> icmp)
{
    if (FHandle < 0 || icmp.size() > BufferSize || FVerdicts.size() >= MaxUnread)
        return false;
    std::vector<std::uint8_t> request(icmp.begin(), icmp.end());
    std::uint8_t identifier[2];
    qToLittleEndian(*FIdentifier, identifier);
    icmpwire::WriteIdentifier(request, identifier);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    const int sent = ::sendto(static_cast<SOCKET>(FHandle), reinterpret_cast<const char *>(request.data()),
                              static_cast<int>(request.size()), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    const bool left = sent == static_cast<int>(request.size());
    if (left)
        FDestinations.Sent(address, icmpwire::TRecentDestinations::Clock::now());
    FVerdicts.push_back({tag, left});
    // Told as the helper's verdicts are on Linux: later, by the event loop.
    QMetaObject::invokeMethod(this, &TRawIcmpChannel::Readable, Qt::QueuedConnection);
    return true;
}

TRawIcmpChannel::TIncoming TRawIcmpChannel::Receive()
{
    using TKind = TIncoming::TKind;
    TIncoming incoming;
    if (FHandle < 0) {
        incoming.Kind = TKind::Ended;
        return incoming;
    }
    if (!FVerdicts.empty()) {
        incoming.Kind = TKind::Verdict;
        incoming.Tag = FVerdicts.front().Tag;
        incoming.Sent = FVerdicts.front().Sent;
        FVerdicts.pop_front();
        return incoming;
    }
    // Each read takes one datagram; what is no answer of ours reads as
    // nothing, and the notifier comes again for the next.
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int n = ::recvfrom(static_cast<SOCKET>(FHandle), reinterpret_cast<char *>(FBuffer.data()),
                             static_cast<int>(FBuffer.size()), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
    // Nothing waiting, a datagram too long to be an answer of ours
    // (WSAEMSGSIZE), or a passing error: nothing to hand on, and the socket
    // stays, as Windows keeps it usable.
    if (n <= 0)
        return incoming;
    const auto datagram = std::span<const std::uint8_t>(FBuffer).first(static_cast<std::size_t>(n));
    // As the helper does on Linux: only an echo reply with our identifier,
    // from a host we sent a request to lately.
    const std::optional<icmpwire::TEchoReplyView> reply = icmpwire::FindEchoReply(datagram);
    if (!reply || qFromLittleEndian<std::uint16_t>(&reply->Message[icmpwire::IdentifierAt]) != *FIdentifier)
        return incoming;
    std::uint32_t source;
    std::memcpy(&source, &datagram[icmpwire::IpSourceAt], sizeof source);
    if (!FDestinations.Answers(source, icmpwire::TRecentDestinations::Clock::now()))
        return incoming;
    incoming.Kind = TKind::Reply;
    incoming.Datagram = datagram;
    return incoming;
}

void TRawIcmpChannel::End()
{
    platform::ReleaseNotifier(FNotifier); // this may run inside the notifier's own signal
    if (FHandle >= 0) {
        ::closesocket(static_cast<SOCKET>(FHandle));
        ::WSACleanup();
    }
    FHandle = -1;
    FVerdicts.clear();
}
