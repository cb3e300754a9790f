#pragma once

// What the ping tests share: the way this test process may reach ICMP,
// chosen before anything probes, and a peer namespace to ping.
//
//   here tvN 10.7.0.1/24 <--veth--> tvpN 10.7.0.2/24 peer (forwarding on)
//   10.8.0.0/16 is routed into the peer, where
//     10.8.1.0/24 is unreachable  -> ICMP host unreachable
//     10.8.2.0/24 has no route    -> ICMP net unreachable
//     10.8.3.0/24 is a blackhole  -> silence
//     10.8.4.0/24 goes back here  -> TTL 1 expires in the peer

#include "app/Application.h"
#include "icmpwire/icmpwire.h"
#include "platform/unix/rawicmphelper.h"
#include "tests/support/netns.h"

#include <QFile>
#include <QTest>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace pingnet {

inline constexpr char Here[] = "10.7.0.1";
inline constexpr char PeerAddress[] = "10.7.0.2";
inline constexpr char HostUnreachable[] = "10.8.1.1";
inline constexpr char NetUnreachable[] = "10.8.2.1";
inline constexpr char Blackhole[] = "10.8.3.1";
inline constexpr char TtlExpires[] = "10.8.4.1";

// Both: raw ICMP through the helper and ping sockets alike, so that a test
// can take either way in turn (WayTaken).
enum class Way { RawSocket, PingSocket, None, Both };

// Takes CAP_NET_RAW from this process (all its threads to come), but not
// from the bounding set: programs it starts as root get it back, so peer
// helpers can still use raw sockets.
inline bool DropNetRaw(QString *whyNot)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        *whyNot = QStringLiteral("capget failed");
        return false;
    }
    const unsigned bit = 1u << CAP_NET_RAW;
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    if (syscall(SYS_capset, &header, data) != 0) {
        *whyNot = QStringLiteral("capset failed");
        return false;
    }
    return true;
}

inline bool SetPingGroupRange(const QByteArray &range)
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    return file.open(QIODevice::WriteOnly) && file.write(range) == range.size();
}

inline bool Prepare(Way way, QString *whyNot)
{
    if (!netns::EnterPrivateNamespaces(whyNot))
        return false;
    // Each new namespace starts with the range closed ("1 0").
    if ((way == Way::PingSocket || way == Way::Both) && !SetPingGroupRange("0 2147483647")) {
        *whyNot = QStringLiteral("cannot open net.ipv4.ping_group_range");
        return false;
    }
    if (way == Way::PingSocket || way == Way::None)
        return DropNetRaw(whyNot);
    (void)rawicmp::StartHelper(TAVREL_ICMP_HELPER_PROGRAM);
    return true;
}

// A raw-ICMP helper of its own for the test function about to run, as a
// new start of the program would have: its own allowance of requests, and
// no channel or identifier of an earlier function's. Call it in init().
inline bool FreshRawIcmpHelper() { return rawicmp::StartHelper(TAVREL_ICMP_HELPER_PROGRAM); }

inline QString HelperProgram() { return QStringLiteral(ICMP_PEER_PROGRAM); }

// The peer, linked and routed as drawn above; gone with the object.
class Net
{
public:
    Net()
    {
        static int serial = 0;
        FLocal = QStringLiteral("tv%1").arg(++serial);
        Ok = Peer.Link(FLocal, QStringLiteral("10.7.0.1/24"), QStringLiteral("tvp%1").arg(serial),
                       QStringLiteral("10.7.0.2/24")) &&
             // onlink: the link may not have its carrier yet.
             netns::MustRun(QStringLiteral("ip route add 10.8.0.0/16 via 10.7.0.2 dev %1 onlink").arg(FLocal)) &&
             Peer.MustRun(QStringLiteral("sysctl -qw net.ipv4.ip_forward=1 && "
                                         "ip route add unreachable 10.8.1.0/24 && "
                                         "ip route add blackhole 10.8.3.0/24 && "
                                         "ip route add 10.8.4.0/24 via 10.7.0.1 dev tvp%1 onlink").arg(serial));
    }
    ~Net() { netns::Run(QStringLiteral("ip link del %1 2>/dev/null").arg(FLocal)); }

    // The peer's kernel stops answering pings (a user-space answerer may).
    bool Silence() { return Peer.MustRun(QStringLiteral("sysctl -qw net.ipv4.icmp_echo_ignore_all=1")); }

    // Starts the helper in the peer: it logs every echo request and answers
    // it after `delayMs` (never when negative); with `every` > 1 only the
    // first request and each `every`-th after it, each answer `copies`
    // times. Returns the log's path.
    QString StartAnswerer(int delayMs, int every = 1, int copies = 1)
    {
        const QString log = QStringLiteral("%1/answerer-%2.log").arg(netns::ScratchDir()).arg(FLocal);
        QFile::remove(log);
        Peer.Spawn({HelperProgram(), QStringLiteral("answer"), log, QString::number(delayMs), QString::number(every),
                    QString::number(copies)});
        // Wait until it listens.
        for (int i = 0; i < 200 && !ReadLog(log).startsWith("ready"); ++i)
            QTest::qWait(10);
        return log;
    }

    // Requests the answerer saw: "<source> <ttl> <hex>" each.
    static QList<QByteArray> Requests(const QString &log)
    {
        QList<QByteArray> lines = ReadLog(log).split('\n');
        lines.removeAll(QByteArray());
        lines.removeAll(QByteArray("ready"));
        return lines;
    }

    // Sends a whole IPv4 datagram from the peer.
    bool SendFromPeer(const QString &to, const QByteArray &datagram)
    {
        return Peer.MustRun(QStringLiteral("%1 send %2 %3").arg(HelperProgram(), to, QString::fromLatin1(datagram.toHex())));
    }

    netns::Peer Peer;
    bool Ok = false;

private:
    static QByteArray ReadLog(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString FLocal;
};

} // namespace pingnet

// main() for a ping test in its own namespaces, with ICMP reachable as
// `way` says, and the program's application object.
#define TAVREL_PING_TEST_MAIN(TestObject, way)                                                     \
    TAVREL_PREPARED_TEST_MAIN(TestObject, ([](QString *reason) { return pingnet::Prepare(way, reason); }), \
                              TApplication)

#include "app/startup.h"
#include "ping/icmp.h"

#include <QHostAddress>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace pingnet {

// The program's units, started for a whole test as the program starts them.
class Units
{
public:
    // Starts them; says whether the probe found ICMP as `way` prepared it.
    bool Start(Way way)
    {
        FUnits = std::make_unique<UnitsStarted>(ProgramUnits());
        FUnits->Start();
        switch (way) {
        // Where both may be had, the probe takes the raw socket.
        case Way::RawSocket:
        case Way::Both: return IcmpAccess >= IcmpByRawSocket && IcmpAccess <= IcmpByRawSocketOptionFailed;
        case Way::PingSocket: return IcmpAccess == IcmpByEchoFunctions;
        case Way::None: return IcmpAccess == IcmpUnavailable;
        }
        return false;
    }
    void Stop() { FUnits.reset(); }

private:
    std::unique_ptr<UnitsStarted> FUnits;
};

// In a process prepared for Way::Both: the engines take `way` at their
// next SendPing, as if the probe had found only that one, until this goes.
class WayTaken
{
public:
    explicit WayTaken(Way way) : FProbed(IcmpAccess)
    {
        IcmpAccess = way == Way::RawSocket ? IcmpByRawSocket : IcmpByEchoFunctions;
    }
    ~WayTaken() { IcmpAccess = FProbed; }
    WayTaken(const WayTaken &) = delete;
    WayTaken &operator=(const WayTaken &) = delete;

private:
    std::uint8_t FProbed;
};

// An address in network byte order as dotted text.
inline QString Dotted(std::int32_t ip)
{
    std::uint32_t raw;
    std::memcpy(&raw, &ip, sizeof raw);
    return QHostAddress(qFromBigEndian(raw)).toString();
}

// What an engine reported through OnPing.
struct Events {
    struct Event {
        QObject *sender;
        std::int32_t status;
        QString ip;
        std::int32_t roundtime;
    };
    std::vector<Event> All;

    TPingEvent Handler()
    {
        return [this](QObject *sender, std::int32_t status, std::int32_t ip, std::int32_t roundtime) {
            All.push_back({sender, status, Dotted(ip), roundtime});
        };
    }
};

// One request, as a tick of the window sends it: SendPing, then the wait
// until the engine is ready for the next (the host's lookup, and on the
// echo-function way the answer, are over). False when it never gets there.
inline bool SendAndSettle(TPing &ping, int timeoutMs = 20000)
{
    ping.SendPing();
    return QTest::qWaitFor([&] { return !ping.Busy(); }, timeoutMs);
}

// Fills in the checksum of the ICMP message `m`.
inline void WriteChecksum(QByteArray &m)
{
    icmpwire::WriteChecksum({reinterpret_cast<std::uint8_t *>(m.data()), static_cast<std::size_t>(m.size())});
}

// An echo message as the engine writes it: fields least significant byte
// first, 0xA7 data, a valid checksum.
inline QByteArray Icmp(std::uint8_t type, std::uint16_t identifier, std::uint32_t stamp, int dataBytes = 64,
                       std::uint16_t sequence = 0)
{
    QByteArray m(12 + dataBytes, char(0xA7));
    m[0] = char(type);
    m[1] = m[2] = m[3] = 0;
    m[4] = char(identifier & 0xFF);
    m[5] = char(identifier >> 8);
    m[6] = char(sequence & 0xFF);
    m[7] = char(sequence >> 8);
    for (int i = 0; i < 4; ++i)
        m[8 + i] = char(stamp >> (8 * i));
    WriteChecksum(m);
    return m;
}

// An IPv4 datagram from the peer to us carrying `payload`, whose first byte
// says a header of `words` 32-bit words; `optionBytes` of no-operation options
// (the last one the end of the list) follow the fixed 20 bytes. The kernel
// fills in the total length, id and header checksum.
inline QByteArray Datagram(const QByteArray &payload, int words = 5, int optionBytes = 0)
{
    QByteArray ip = QByteArray(1, char(0x40 | words)) +
                    QByteArray::fromHex("00" "0000" "0000" "0000" "40" "01" "0000" "0a070002" "0a070001");
    if (optionBytes > 0)
        ip += QByteArray(optionBytes - 1, char(0x01)) + QByteArray(1, char(0x00));
    return ip + payload;
}

// Standard Internet checksum over the bytes as they are on the wire.
inline bool ChecksumHolds(const QByteArray &message)
{
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < message.size(); i += 2) {
        const auto high = static_cast<std::uint8_t>(message[i]);
        const auto low = i + 1 < message.size() ? static_cast<std::uint8_t>(message[i + 1]) : 0u;
        sum += high << 8 | low;
    }
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return sum == 0xFFFF;
}

} // namespace pingnet
