#include "ping/icmp.h"

#include "icmpwire/icmpwire.h"
#include "ping/ip_misc.h"
#include "platform/backgroundcall.h"
#include "platform/icmpdll.h"
#include "platform/rawicmpchannel.h"
#include "platform/rawicmpprobe.h"
#include "platform/winsock.h"

#include <QTime>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

// Nothing is known before the probe has run.
std::uint8_t IcmpAccess = IcmpUnavailable;
std::uint16_t EchoSequence = 0;

namespace {

constexpr std::uint32_t HourLength = 3'600'000;
constexpr std::int32_t TimedOut = IP_REQ_TIMED_OUT;
constexpr std::uint8_t Fill = 0xA7;

// A raw request's data begin with its stamp, ms into the hour. The engine's
// own fields (identifier, sequence number, stamp) go least significant byte
// first; the answer echoes them unread.
constexpr std::size_t StampAt = icmpwire::EchoHeaderSize;
constexpr std::size_t StampSize = 4;

// A raw request with `blocksize` data bytes after the stamp.
std::size_t EchoRequestSize(std::uint8_t blocksize) { return StampAt + StampSize + blocksize; }

// How much of a reply each way takes in:
// - the echo functions: room for their answer, the record, the echoed data
//   and 8 bytes more. 44 bytes more than the data held the 32-bit record;
//   64-bit Windows' record is larger and needs more, or every echo fails;
std::size_t EchoReplyBufferSize(std::uint8_t blocksize)
{
    return std::max<std::size_t>(blocksize + 44u, sizeof(icmpdll::ICMP_ECHO_REPLY) + blocksize + 8u);
}
// - the raw socket: the answer to a request of this size behind a plain
//   IPv4 header; what a datagram has beyond that is not read.
std::size_t RawReplyReadSize(std::uint8_t blocksize) { return icmpwire::IpHeaderMin + EchoRequestSize(blocksize); }

} // namespace

void ProbeIcmpAccess()
{
    // The raw ICMP socket is the helper program's; it made the option test
    // when it opened it.
    const std::optional<bool> optionTestPassed = rawicmp::OptionTest();
    if (!optionTestPassed) {
        IcmpAccess = LoadIcmpDll() ? IcmpByEchoFunctions : IcmpUnavailable;
        return;
    }
    // Either way the raw socket is used; the echo functions are loaded only
    // where a tick finds no raw socket after all.
    IcmpAccess = *optionTestPassed ? IcmpByRawSocket : IcmpByRawSocketOptionFailed;
}

bool LoadIcmpDll() { return icmpdll::IcmpLibraryAvailable(); }

// The library, once loaded, stays for the process: nothing to undo here.
void FreeIcmpDll() {}

std::uint16_t IcmpChecksum(const void *data, int length)
{
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t *>(data),
                                              static_cast<std::size_t>(std::max(length, 0)));
    // The sum is the same whichever byte order the words are read in; this
    // one is stored as it is, so it is the wire's number in memory order.
    return qToBigEndian(icmpwire::Checksum(bytes));
}

std::int32_t HourMilliseconds()
{
    const QTime now = QTime::currentTime();
    return now.minute() * 60000 + now.second() * 1000 + now.msec();
}

// --- TICMP -------------------------------------------------------------

TICMP::TICMP(QObject *owner) : QObject(owner) {}

TICMP::~TICMP() = default;

void TICMP::SendPing()
{
    FStopped = false;
    FLookup = ResolveHostAddr(FHostname);
    if (FLookup->Finished()) {
        FAddress = FLookup->Address();
        AddressKnown();
        return;
    }
    connect(FLookup.get(), &THostAddrLookup::Done, this, [this] {
        FAddress = FLookup->Address();
        Guarded([this] { AddressKnown(); });
    });
}

void TICMP::Stop()
{
    FStopped = true;
    // Its answer would lead to no request: let it go.
    if (Resolving())
        FLookup.reset();
}

void TICMP::OpenEchoHandle()
{
    if (!FIcmpHandle || FIcmpHandle->Get() == INVALID_HANDLE_VALUE)
        FIcmpHandle = std::make_shared<const TEchoHandle>();
}

bool TICMP::OpenRawSocket()
{
    if (FChannel != nullptr && FChannel->IsOpen())
        return true;
    // Its requests' answers can no longer come; a new channel has an
    // identifier of its own.
    if (FChannel != nullptr) {
        FChannel->disconnect(this);
        FChannel->deleteLater();
    }
    FChannel = new TRawIcmpChannel(this);
    connect(FChannel, &TRawIcmpChannel::Readable, this, &TICMP::Readable);
    return FChannel->IsOpen();
}

std::optional<std::uint16_t> TICMP::Identifier() const
{
    return FChannel != nullptr ? FChannel->Identifier() : std::nullopt;
}

void TICMP::Readable()
{
    Guarded([this] { SocketReadable(); });
}

void TICMP::Guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &e) {
        if (!HandleException)
            throw;
        HandleException(e);
    }
}

void TICMP::SocketReadable() { (void)FChannel->Receive(); }

// --- TPing -------------------------------------------------------------

TPing::TPing(QObject *owner) : TICMP(owner), FExpiry(new QTimer(this))
{
    FBlocksize = 64;
    FExpiry->setSingleShot(true);
    // Precise: a coarse timer may fire early and find nothing run out yet.
    FExpiry->setTimerType(Qt::PreciseTimer);
    connect(FExpiry, &QTimer::timeout, this, &TPing::ExpirePending);
}

// What an echo-function request came to, written by its waiting thread.
struct TPing::TEchoOutcome {
    icmpdll::IPAddr Address = 0; // where the request went
    icmpdll::DWORD Replies = 0;
    icmpdll::ICMP_ECHO_REPLY Record{};
};

// A request still waiting goes on alone, with what it holds.
TPing::~TPing() = default;

void TPing::SendPing()
{
    if (Busy())
        return;
    FWay = ChooseWay();
    TICMP::SendPing();
}

TPing::TWay TPing::ChooseWay()
{
    switch (IcmpAccess) {
    case IcmpByEchoFunctions:
        return TWay::EchoFunctions;
    case IcmpByRawSocket:
    case IcmpByRawSocketOptionFailed:
        if (OpenRawSocket())
            return TWay::RawSocket;
        // The helper has ended and no new one serves (it is started again
        // at most once a minute): the ping socket, where it may be opened.
        if (LoadIcmpDll())
            return TWay::EchoFunctions;
        break;
    default:
        break;
    }
    throw EICMPError(QStringLiteral("No ICMP available"));
}

void TPing::AddressKnown()
{
    if (!FStopped) {
        if (FWay == TWay::EchoFunctions)
            SendByEchoFunctions();
        else
            SendByRawSocket();
    }
    if (!Busy())
        emit Idle();
}

void TPing::SendByEchoFunctions()
{
    OpenEchoHandle();
    ++FSent;
    FEchoWaiting = true;
    FEchoAwaited = true;
    FEchoRun = FRun;
    // IcmpSendEcho waits for the answer on the calling thread: it gets a
    // thread of its own, holding all it needs, the handle included.
    auto outcome = std::make_shared<TEchoOutcome>();
    outcome->Address = FAddress;
    FEchoCall = std::make_unique<platform::TBackgroundCall>(
        [outcome, handle = FIcmpHandle, address = outcome->Address, blocksize = FBlocksize, ttl = FTimeToLive,
         timeout = FTimeout, replySize = EchoReplyBufferSize(FBlocksize)] {
            const std::vector<std::uint8_t> request(blocksize, Fill);
            std::vector<std::uint8_t> reply(replySize);
            icmpdll::IP_OPTION_INFORMATION options{};
            options.Ttl = ttl;
            outcome->Replies = icmpdll::IcmpSendEcho(handle->Get(), address, request.data(), blocksize, &options,
                                                     reply.data(), static_cast<icmpdll::DWORD>(reply.size()),
                                                     timeout);
            if (outcome->Replies == 1)
                std::memcpy(&outcome->Record, reply.data(), sizeof outcome->Record);
        });
    connect(FEchoCall.get(), &platform::TBackgroundCall::Done, this, [this, outcome] {
        FEchoWaiting = false;
        Guarded([this, outcome] { EchoAnswered(*outcome); });
        emit TalliesChanged();
        emit Idle();
    });
    emit TalliesChanged();
}

void TPing::EchoAnswered(const TEchoOutcome &outcome)
{
    FEchoAwaited = false;
    if (outcome.Replies != 1) {
        if (OnPing)
            OnPing(this, TimedOut, static_cast<std::int32_t>(outcome.Address), 0);
        return;
    }
    const icmpdll::ICMP_ECHO_REPLY &record = outcome.Record;
    if (OnPing)
        OnPing(this, static_cast<std::int32_t>(record.Status), static_cast<std::int32_t>(record.Address),
               static_cast<std::int32_t>(record.RoundTripTime));
    // Every answer that got its round-trip line counts, whoever sent it; one
    // to a request of an earlier run gets its line only.
    if (record.Status == IP_SUCCESS && FEchoRun == FRun) {
        ++FReceived;
        AddRoundTrip(static_cast<std::int32_t>(record.RoundTripTime));
    }
}

void TPing::SendByRawSocket()
{
    ++FSent;
    SendEchoRequest();
    ScheduleExpiry();
    emit TalliesChanged();
}

void TPing::SendEchoRequest()
{
    std::vector<std::uint8_t> request(EchoRequestSize(FBlocksize), Fill);
    request[icmpwire::TypeAt] = icmpwire::EchoRequest;
    request[icmpwire::CodeAt] = 0;
    // The channel writes its own identifier over this.
    request[icmpwire::IdentifierAt] = request[icmpwire::IdentifierAt + 1] = 0;
    const std::uint16_t sequence = EchoSequence;
    qToLittleEndian(sequence, &request[icmpwire::SequenceAt]);
    ++EchoSequence;
    qToLittleEndian(static_cast<std::uint32_t>(HourClock()), &request[StampAt]);
    icmpwire::WriteChecksum(request);

    // A request that could not be handed over never leaves; one the helper
    // then refuses is taken back when its verdict comes.
    if (!FChannel->Send(sequence, FAddress, request))
        return;
    FPending.Sent(sequence, FAddress, TPendingRequests::Clock::now());
}

void TPing::SocketReadable()
{
    const TRawIcmpChannel::TIncoming incoming = FChannel->Receive();
    switch (incoming.Kind) {
    case TRawIcmpChannel::TIncoming::TKind::Verdict:
        if (!incoming.Sent) {
            FPending.Refused(static_cast<std::uint16_t>(incoming.Tag));
            ScheduleExpiry();
            emit TalliesChanged();
        }
        break;
    case TRawIcmpChannel::TIncoming::TKind::Reply:
        ReadEchoReply(incoming.Datagram);
        break;
    case TRawIcmpChannel::TIncoming::TKind::Nothing:
    case TRawIcmpChannel::TIncoming::TKind::Ended:
        break;
    }
}

void TPing::ReadEchoReply(std::span<const std::uint8_t> datagram)
{
    const std::optional<std::uint16_t> identifier = Identifier();
    if (!identifier)
        return;
    const std::optional<TEchoAnswer> answer =
        CheckEchoReply(datagram.first(std::min(datagram.size(), RawReplyReadSize(FBlocksize))), *identifier);
    if (!answer)
        return;
    // Only the first answer to a request we sent, from the host it went
    // to, is reported: a host may answer twice, and the channel's side lets
    // through any host we pinged lately.
    std::uint32_t source;
    std::memcpy(&source, &answer->Source, sizeof source);
    const TPendingRequests::TMatch match = FPending.Answered(answer->Sequence, source);
    switch (match.Answer) {
    case TPendingRequests::TAnswer::Unknown:
        return;
    case TPendingRequests::TAnswer::Repeat:
        // A flood of them stops the count at its top, never wraps it.
        if (match.InRun && FDuplicates < INT32_MAX) {
            ++FDuplicates;
            emit TalliesChanged();
        }
        return;
    case TPendingRequests::TAnswer::First:
        break;
    }
    // From the steady clock: setting the wall clock, or the turn of the
    // hour, cannot bend it.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(TPendingRequests::Clock::now() - match.SentAt).count();
    const auto roundtime = static_cast<std::int32_t>(std::clamp<decltype(elapsed)>(elapsed, 0, INT32_MAX));
    // Also a late answer, after its request ran out of time or the run
    // stopped, counts; one to a request of an earlier run gets its line only.
    if (match.InRun) {
        ++FReceived;
        AddRoundTrip(roundtime);
        ScheduleExpiry();
        emit TalliesChanged();
    }
    if (OnPing)
        OnPing(this, 0, answer->Source, roundtime);
}

std::optional<TEchoAnswer> CheckEchoReply(std::span<const std::uint8_t> datagram, std::uint16_t identifier)
{
    // Only an echo reply answers: pinging an own address, the raw socket also
    // gets our own outgoing request, and an ICMP error may hold our
    // identifier where an echo message has it.
    const std::optional<icmpwire::TEchoReplyView> reply = icmpwire::FindEchoReply(datagram);
    if (!reply)
        return std::nullopt;
    // Nor does one behind an IPv4 header with options (longer than 20
    // bytes): our requests carry none for a host to echo, so an answer to one
    // of ours comes without. The helper finds the identifier past options and
    // hands such a reply on all the same; here, on either platform, it ends.
    if (reply->IpHeaderLength != icmpwire::IpHeaderMin)
        return std::nullopt;
    if (reply->Message.size() < StampAt + StampSize)
        return std::nullopt;
    const std::uint8_t *message = reply->Message.data();
    if (qFromLittleEndian<std::uint16_t>(message + icmpwire::IdentifierAt) != identifier)
        return std::nullopt;
    // No request of ours was ever stamped with a value beyond the hour.
    const auto stamp = qFromLittleEndian<std::uint32_t>(message + StampAt);
    if (stamp >= HourLength)
        return std::nullopt;
    TEchoAnswer answer;
    std::memcpy(&answer.Source, &datagram[icmpwire::IpSourceAt], sizeof answer.Source);
    answer.Stamp = stamp;
    answer.Sequence = qFromLittleEndian<std::uint16_t>(message + icmpwire::SequenceAt);
    return answer;
}

void TPing::AddRoundTrip(std::int32_t t)
{
    if (!FMinTime || t < *FMinTime)
        FMinTime = t;
    if (t > FMaxTime)
        FMaxTime = t;
    FSumTime += t;
}

TPingFigures TPing::Figures() const
{
    TPingFigures figures;
    figures.Sent = FSent;
    figures.Received = FReceived;
    figures.Pending = FPending.Waiting(TPendingRequests::Clock::now(), std::chrono::milliseconds(FTimeout));
    if (FEchoWaiting && FEchoAwaited)
        ++figures.Pending;
    figures.Duplicates = FDuplicates;
    figures.MinTime = FMinTime;
    figures.MaxTime = FMaxTime;
    figures.SumTime = FSumTime;
    return figures;
}

void TPing::ResetTallies()
{
    FReceived = 0;
    FSent = 0;
    FDuplicates = 0;
    FMaxTime = 0;
    FMinTime.reset();
    FSumTime = 0;
    ++FRun;
    FEchoAwaited = false;
    FPending.StartRun();
    FExpiry->stop();
    emit TalliesChanged();
}

void TPing::Stop()
{
    TICMP::Stop();
    FEchoAwaited = false;
    FPending.StopWaiting();
    FExpiry->stop();
    emit TalliesChanged();
}

void TPing::ExpirePending()
{
    ScheduleExpiry();
    emit TalliesChanged();
}

void TPing::ScheduleExpiry()
{
    const std::optional<TPendingRequests::Clock::time_point> next =
        FPending.NextExpiry(TPendingRequests::Clock::now(), std::chrono::milliseconds(FTimeout));
    if (!next) {
        FExpiry->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - TPendingRequests::Clock::now()).count();
    FExpiry->start(static_cast<int>(std::clamp<decltype(wait)>(wait, 0, INT_MAX)));
}
