#pragma once

// The ICMP echo engine: one echo request per SendPing, through the raw ICMP
// socket or the echo functions, as the start-up probe found ICMP reachable.

#include "ping/echohandle.h"
#include "ping/ip_misc.h"
#include "ping/pendingrequests.h"
#include "ping/pingfigures.h"
#include "platform/Exception.h"
#include "platform/icmpdll.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QTimer;
class TRawIcmpChannel;
namespace platform {
class TBackgroundCall;
}

// Reports one outcome: status 0 for an answer (ip = who answered, roundtime
// in ms), otherwise an echo status (ip = target, roundtime 0 for a time-out).
using TPingEvent = std::function<void(QObject *sender, std::int32_t status, std::int32_t ip,
                                      std::int32_t roundtime)>;

class EICMPError : public Exception
{
public:
    using Exception::Exception;
};

// The ways of reaching ICMP that the start-up probe can find; IcmpAccess
// holds one of these numbers.
enum TIcmpWay : std::uint8_t {
    IcmpByEchoFunctions = 0,         // no raw socket; the echo functions
    IcmpByRawSocket = 1,             // raw socket
    IcmpByRawSocketOptionFailed = 2, // raw socket whose option test failed
    IcmpUnavailable = 4,             // neither
};
extern std::uint8_t IcmpAccess;
// Sequence number of the next raw echo request, shared by all engines.
extern std::uint16_t EchoSequence;

void ProbeIcmpAccess();
bool LoadIcmpDll();
void FreeIcmpDll();

// Internet checksum (RFC 1071) of `length` bytes, words in host byte order:
// stored as it is, it gives the checksum on the wire.
std::uint16_t IcmpChecksum(const void *data, int length);
// Milliseconds into the current local hour, 0 to 3,599,999.
std::int32_t HourMilliseconds();

// An answer for an engine, as a datagram from the raw socket tells it.
struct TEchoAnswer {
    std::int32_t Source = 0; // who answered, network byte order
    std::uint32_t Stamp = 0; // the stamp echoed back, ms into the hour
    std::uint16_t Sequence = 0; // the sequence number echoed back
};
// Reads a datagram as the raw socket delivered it, IPv4 header first: an
// echo reply, its header without options, to the engine whose requests
// carry `identifier`, or nothing.
// Whether it answers a request still unanswered, and from the host that
// request went to, is the engine's to know.
std::optional<TEchoAnswer> CheckEchoReply(std::span<const std::uint8_t> datagram, std::uint16_t identifier);

class TICMP : public QObject
{
    Q_OBJECT
public:
    explicit TICMP(QObject *owner);
    ~TICMP() override;
    TICMP(const TICMP &) = delete;
    TICMP &operator=(const TICMP &) = delete;

    // Starts the lookup of Hostname; AddressKnown() follows once FAddress
    // holds its answer, at once for a dotted address, else from the event
    // loop: a slow resolver never holds the caller.
    virtual void SendPing();
    // No request follows from a lookup still under way.
    virtual void Stop();

    std::uint32_t Timeout() const { return FTimeout; }
    void SetTimeout(std::uint32_t value) { FTimeout = value; }
    std::uint8_t Blocksize() const { return FBlocksize; }
    void SetBlocksize(std::uint8_t value) { FBlocksize = value; }
    std::uint8_t TimeToLive() const { return FTimeToLive; }
    void SetTimeToLive(std::uint8_t value) { FTimeToLive = value; }
    QString Hostname() const { return FHostname; }
    void SetHostname(const QString &value) { FHostname = value; }

    // The identifier of this engine's raw requests, chosen at random by the
    // raw socket's side (the helper on Linux), one per channel: nothing about
    // the process shows in it, and others cannot guess it. Known once the
    // first request's verdict has come (on Windows at the first request).
    std::optional<std::uint16_t> Identifier() const;

    // The wall clock the requests' stamps are read from, ms into the hour.
    // Round trips never come from it: they are measured on the steady clock.
    std::function<std::int32_t()> HourClock = HourMilliseconds;

    // Where an exception goes that escapes while a raw reply is handled from
    // a socket notification (OnPing raising): the owner's exception display.
    // Unassigned, it goes on to the application's event delivery.
    std::function<void(const std::exception &)> HandleException;

protected:
    // The host's address is in FAddress; nothing follows by default.
    virtual void AddressKnown() {}
    // A lookup is under way.
    bool Resolving() const { return FLookup != nullptr && !FLookup->Finished(); }
    // Runs `step` from the event loop: an exception must not unwind through
    // it, so it goes to HandleException where one is assigned.
    void Guarded(const std::function<void()> &step);
    // The raw socket has a message waiting; this reads and drops it.
    virtual void SocketReadable();
    void OpenEchoHandle();
    // Whether a raw socket is there for the next request: one ended (its
    // helper gone) gives way to a new one, and the helper is started again
    // where that may be done.
    bool OpenRawSocket();

    // Shared with a request waiting on another thread, which may outlive
    // the engine.
    std::shared_ptr<const TEchoHandle> FIcmpHandle;
    // The raw socket, opened at the first raw request; a child.
    TRawIcmpChannel *FChannel = nullptr;
    std::uint8_t FBlocksize = 64;
    std::uint32_t FTimeout = 5000;
    std::uint8_t FTimeToLive = 255;
    std::uint32_t FAddress = 0;
    QString FHostname;
    bool FStopped = false;

private:
    void Readable();

    std::unique_ptr<THostAddrLookup> FLookup;
};

class TPing : public TICMP
{
    Q_OBJECT
    Q_PROPERTY(quint32 Timeout READ Timeout WRITE SetTimeout)
    Q_PROPERTY(quint8 Blocksize READ Blocksize WRITE SetBlocksize)
    Q_PROPERTY(quint8 TimeToLive READ TimeToLive WRITE SetTimeToLive)
    Q_PROPERTY(QString Hostname READ Hostname WRITE SetHostname)
public:
    explicit TPing(QObject *owner);
    ~TPing() override;

    // One request per call, each tick's work at a time: while the host's
    // lookup, or on the echo-function way the answer, is awaited, a call
    // starts nothing (Busy), and Idle() follows when that work is over.
    // Raises EICMPError when ICMP cannot be reached at all.
    void SendPing() override;
    // Also ends the wait for the run's unanswered raw requests: from now on
    // they count as lost, until an answer still comes. A request whose
    // answer is awaited on the echo-function way still gets its outcome.
    void Stop() override;
    bool Busy() const { return Resolving() || FEchoWaiting; }

    TPingEvent OnPing;

    // Tallies of the current run: requests, and the answers reported with
    // their round trip, on either way; on the raw-socket way also the
    // repeated answers to a request, which are reported only once.
    std::int32_t Received() const { return FReceived; }
    std::int32_t Duplicates() const { return FDuplicates; }
    std::int32_t Sent() const { return FSent; }
    std::int32_t MaxTime() const { return FMaxTime; }
    std::optional<std::int32_t> MinTime() const { return FMinTime; }
    long double SumTime() const { return FSumTime; }
    // The tallies now, with the requests still awaited.
    TPingFigures Figures() const;
    // A new run: every tally back to nothing. Answers to earlier requests
    // are still reported, but count in no run's tallies.
    void ResetTallies();

signals:
    // A tally changed, or a request stopped being awaited.
    void TalliesChanged();
    // The work of a SendPing that found the engine Busy is over.
    void Idle();

protected:
    void AddressKnown() override;
    void SocketReadable() override;

private:
    enum class TWay : std::uint8_t { EchoFunctions, RawSocket };
    struct TEchoOutcome;

    TWay ChooseWay();
    void SendByEchoFunctions();
    void EchoAnswered(const TEchoOutcome &outcome);
    void SendByRawSocket();
    void SendEchoRequest();
    void ReadEchoReply(std::span<const std::uint8_t> datagram);
    void AddRoundTrip(std::int32_t t);
    void ExpirePending();
    void ScheduleExpiry();

    std::int32_t FReceived = 0;
    std::int32_t FSent = 0;
    std::int32_t FDuplicates = 0;
    std::int32_t FMaxTime = 0;
    std::optional<std::int32_t> FMinTime;
    long double FSumTime = 0;
    // Raw-socket requests sent, and the timer that tells when the oldest
    // one still awaited runs out.
    TPendingRequests FPending;
    QTimer *FExpiry = nullptr;

    TWay FWay = TWay::EchoFunctions;
    // Each run's number, so that an echo-function answer that comes after
    // a new Start counts in no run's tallies.
    std::uint32_t FRun = 0;
    // The echo-function request waiting for its answer on its own thread:
    // whether there is one, its run, and whether it is still awaited (a
    // Stop ends that, as for raw requests).
    std::unique_ptr<platform::TBackgroundCall> FEchoCall;
    bool FEchoWaiting = false;
    std::uint32_t FEchoRun = 0;
    bool FEchoAwaited = false;
};
