#include "platform/rawicmpchannel.h"

#include "icmphelper/protocol.h"
#include "platform/unix/rawicmphelper.h"
#include "platform/releasenotifier.h"

#include <QSocketNotifier>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// Requests at once whose verdict is outstanding; the helper answers each
// at once, so more means it has stopped answering.
constexpr std::size_t MaxAwaited = 64;


} // namespace

static_assert(icmphelper::MaxMessage < TRawIcmpChannel::BufferSize);

TRawIcmpChannel::TRawIcmpChannel(QObject *parent) : TRawIcmpChannel(parent, rawicmp::OpenChannel()) {}

TRawIcmpChannel::TRawIcmpChannel(QObject *parent, int fd) : QObject(parent), FHandle(fd)
{
    if (FHandle < 0)
        return;
    FNotifier = new QSocketNotifier(static_cast<qintptr>(FHandle), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TRawIcmpChannel::Readable);
}

TRawIcmpChannel::~TRawIcmpChannel() { End(); }

bool TRawIcmpChannel::Send(std::uint32_t tag, std::uint32_t address, std::span<const std::uint8_t> icmp)
{
    if (FHandle < 0 || icmp.size() > icmphelper::MaxEchoRequest || FAwaited.size() >= MaxAwaited)
        return false;
    icmphelper::TEchoRequest request;
    request.Length = static_cast<std::uint16_t>(icmp.size());
    request.Tag = tag;
    request.Address = address;
    // Not memcpy: an empty span may have no data pointer at all.
    std::copy(icmp.begin(), icmp.end(), request.Icmp);
    const std::size_t size = icmphelper::EchoRequestHeader + icmp.size();
    if (::send(static_cast<int>(FHandle), &request, size, MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t>(size))
        return false;
    FAwaited.push_back(tag);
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
    // MSG_TRUNC: the whole length, also of a message longer than the buffer.
    const ssize_t n = ::recv(static_cast<int>(FHandle), FBuffer.data(), FBuffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return incoming;
    const auto size = static_cast<std::size_t>(n < 0 ? 0 : n);
    if (n > 0 && size <= FBuffer.size()) {
        switch (static_cast<icmphelper::TMessage>(FBuffer[0])) {
        case icmphelper::TMessage::Verdict: {
            icmphelper::TVerdict verdict;
            if (size != sizeof verdict)
                break;
            std::memcpy(&verdict, FBuffer.data(), sizeof verdict);
            // Verdicts come in the order the requests went.
            if (FAwaited.empty() || FAwaited.front() != verdict.Tag)
                break;
            FAwaited.pop_front();
            // The helper's choice for this channel; it never changes.
            const auto identifier = qFromLittleEndian<std::uint16_t>(verdict.Identifier);
            if (FIdentifier && *FIdentifier != identifier)
                break;
            FIdentifier = identifier;
            incoming.Kind = TKind::Verdict;
            incoming.Tag = verdict.Tag;
            incoming.Sent = verdict.Sent != 0;
            return incoming;
        }
        case icmphelper::TMessage::EchoReply: {
            std::uint16_t length = 0;
            if (size < icmphelper::EchoReplyHeader)
                break;
            std::memcpy(&length, FBuffer.data() + offsetof(icmphelper::TEchoReply, Length), sizeof length);
            if (length > icmphelper::MaxEchoReply || size != icmphelper::EchoReplyHeader + length)
                break;
            incoming.Kind = TKind::Reply;
            incoming.Datagram = std::span<const std::uint8_t>(FBuffer).subspan(icmphelper::EchoReplyHeader, length);
            return incoming;
        }
        default:
            break;
        }
    }
    // Read 0 bytes, failed, or not what the protocol allows.
    End();
    incoming.Kind = TKind::Ended;
    return incoming;
}

void TRawIcmpChannel::End()
{
    platform::ReleaseNotifier(FNotifier); // this may run inside the notifier's own signal
    if (FHandle >= 0)
        ::close(static_cast<int>(FHandle));
    FHandle = -1;
    FAwaited.clear();
}
