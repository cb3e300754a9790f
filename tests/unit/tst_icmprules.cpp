#include "icmphelper/identifiers.h"
#include "icmphelper/rules.h"
#include "icmpwire/icmpwire.h"
#include "icmpwire/recentdestinations.h"

#include <QSet>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <cstring>

using icmphelper::TRateLimit;
// Requests sent: the host's last octet and when, in ms.
using SentList = QList<QPair<int, int>>;

namespace {

// An ICMP message of `type` and `code` with `data` bytes after the 8-byte
// header, identifier 0x1234 as the engine writes it, and a valid checksum
// unless `breakChecksum`.
QByteArray Message(int type, int code, int data, bool breakChecksum = false)
{
    QByteArray m(8 + data, char(0xA7));
    m[0] = char(type);
    m[1] = char(code);
    m[2] = m[3] = 0;
    m[4] = char(0x34);
    m[5] = char(0x12);
    m[6] = m[7] = 0;
    icmpwire::WriteChecksum({reinterpret_cast<std::uint8_t *>(m.data()), static_cast<std::size_t>(m.size())});
    if (breakChecksum)
        m[icmpwire::ChecksumAt] = char(m[icmpwire::ChecksumAt] ^ 1);
    return m;
}

std::span<const std::uint8_t> Bytes(const QByteArray &b)
{
    return {reinterpret_cast<const std::uint8_t *>(b.constData()), static_cast<std::size_t>(b.size())};
}

} // namespace

// What the raw-ICMP helper sends for the window's process, what it hands
// back, and how often.
class TestIcmpRules : public QObject
{
    Q_OBJECT
private slots:
    void requests_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("sent");
        QTest::newRow("the engine's default, 76 bytes") << Message(8, 0, 68) << true;
        QTest::newRow("no data") << Message(8, 0, 4) << true;
        QTest::newRow("header only") << Message(8, 0, 0) << true;
        QTest::newRow("odd length") << Message(8, 0, 11) << true;
        QTest::newRow("the engine's largest, 267 bytes") << Message(8, 0, 259) << true;
        QTest::newRow("one byte more") << Message(8, 0, 260) << false;
        QTest::newRow("oversized, 1400 bytes") << Message(8, 0, 1392) << false;
        QTest::newRow("cut header") << Message(8, 0, 0).left(7) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("echo reply") << Message(0, 0, 68) << false;
        QTest::newRow("timestamp request") << Message(13, 0, 12) << false;
        QTest::newRow("address mask request") << Message(17, 0, 4) << false;
        QTest::newRow("destination unreachable") << Message(3, 1, 28) << false;
        QTest::newRow("redirect") << Message(5, 1, 28) << false;
        QTest::newRow("echo request, code 1") << Message(8, 1, 68) << false;
        QTest::newRow("bad checksum") << Message(8, 0, 68, true) << false;
        // An IPv4 header where the ICMP message belongs.
        QTest::newRow("garbage: an IPv4 header") << QByteArray::fromHex("4500001c000040004001000000000000" "7f000001") << false;
    }
    void requests()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, sent);
        QCOMPARE(icmphelper::ValidEchoRequest(Bytes(message)), sent);
    }

    void destinations_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("pingable");
        QTest::newRow("peer") << "10.7.0.2" << true;
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("public") << "192.0.2.1" << true;
        QTest::newRow("last before multicast") << "223.255.255.255" << true;
        QTest::newRow("any") << "0.0.0.0" << false;
        QTest::newRow("this network") << "0.1.2.3" << false;
        QTest::newRow("multicast all hosts") << "224.0.0.1" << false;
        QTest::newRow("multicast, last") << "239.255.255.255" << false;
        QTest::newRow("reserved") << "240.0.0.1" << false;
        // What an unknown name resolves to.
        QTest::newRow("limited broadcast") << "255.255.255.255" << false;
    }
    void destinations()
    {
        QFETCH(QString, address);
        QFETCH(bool, pingable);
        std::uint32_t networkOrder = 0;
        const QStringList parts = address.split(QLatin1Char('.'));
        std::uint8_t octets[4];
        for (int i = 0; i < 4; ++i)
            octets[i] = std::uint8_t(parts[i].toUInt());
        std::memcpy(&networkOrder, octets, 4);
        QCOMPARE(icmphelper::PingableAddress(networkOrder), pingable);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("identifier"); // -1: not handed back
        const QByteArray ip = QByteArray::fromHex("450000000000000040010000" "0a070002" "0a070001");
        const QByteArray reply = Message(0, 0, 68);
        QTest::newRow("echo reply") << ip + reply << 0x1234;
        QTest::newRow("echo reply, header only") << ip + reply.left(8) << 0x1234;
        QTest::newRow("echo reply, cut in the header") << ip + reply.left(7) << -1;
        QTest::newRow("no ICMP") << ip << -1;
        QTest::newRow("cut IPv4 header") << ip.left(19) << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        // Options: the identifier is found after them, the bytes stay as they are.
        QTest::newRow("echo reply after 4 bytes of options")
            << QByteArray(1, char(0x46)) + ip.mid(1) + QByteArray::fromHex("01010100") + reply << 0x1234;
        QTest::newRow("header length below 5 words") << QByteArray(1, char(0x44)) + ip.mid(1) + reply << -1;
        QTest::newRow("header length beyond the datagram") << QByteArray(1, char(0x4F)) + ip.mid(1) + reply.left(20) << -1;
        QTest::newRow("IPv6 version") << QByteArray(1, char(0x65)) + ip.mid(1) + reply << -1;
        QTest::newRow("echo request (own, to a local address)") << ip + Message(8, 0, 68) << -1;
        QTest::newRow("echo reply, code 1") << ip + Message(0, 1, 68) << 0x1234;
        QTest::newRow("unreachable") << ip + Message(3, 1, 28) << -1;
        QTest::newRow("time exceeded") << ip + Message(11, 0, 28) << -1;
        QTest::newRow("timestamp reply") << ip + Message(14, 0, 12) << -1;
    }
    void replies()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, identifier);
        const std::optional<std::uint16_t> found = icmphelper::EchoReplyIdentifier(Bytes(datagram));
        QCOMPARE(found.has_value(), identifier >= 0);
        if (found) {
            // As it stands in memory, the way the engine wrote it.
            std::uint16_t expected = std::uint16_t(identifier);
            expected = qFromLittleEndian(expected);
            QCOMPARE(*found, expected);
        }
    }

    void rateLimit()
    {
        using namespace std::chrono_literals;
        const TRateLimit::Clock::time_point t0{};
        TRateLimit limit(t0);
        // A burst, then nothing until time has passed.
        for (int i = 0; i < TRateLimit::Burst; ++i)
            QVERIFY2(limit.Take(t0), qPrintable(QString::number(i)));
        QVERIFY(!limit.Take(t0));
        QVERIFY(!limit.Take(t0 + 199ms));
        QVERIFY(limit.Take(t0 + 200ms));
        QVERIFY(!limit.Take(t0 + 250ms));
        // Many small steps add up as one long one (no credit lost to rounding).
        for (int ms = 251; ms < 400; ++ms)
            QVERIFY(!limit.Take(t0 + std::chrono::milliseconds(ms)));
        QVERIFY(limit.Take(t0 + 400ms));
        // A long pause gives no more than a burst.
        int taken = 0;
        while (limit.Take(t0 + 1h))
            ++taken;
        QCOMPARE(taken, TRateLimit::Burst);
        // Steady: one a second always goes, as the window sends them; a
        // flood gets through at PerSecond.
        TRateLimit steady(t0);
        for (int s = 0; s < 100; ++s)
            QVERIFY(steady.Take(t0 + std::chrono::seconds(s)));
        TRateLimit flood(t0);
        int sent = 0;
        for (int ms = 0; ms < 10000; ++ms)
            sent += flood.Take(t0 + std::chrono::milliseconds(ms)) ? 1 : 0;
        QCOMPARE(sent, TRateLimit::Burst + 10 * TRateLimit::PerSecond - 1);
    }

    // The helper's identifiers are SipHash-2-4 under its random key: the
    // reference vectors (key 00..0f, message 00..n-1) show the function is
    // that one, not something that merely looks random.
    void identifierFunction_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<quint64>("hash");
        QTest::newRow("empty") << 0 << quint64(0x726fdb47dd0e0e31ull);
        QTest::newRow("7 bytes") << 7 << quint64(0xab0200f58b01d137ull);
        QTest::newRow("one block") << 8 << quint64(0x93f5f5799a932462ull);
        QTest::newRow("15 bytes") << 15 << quint64(0xa129ca6149be45e5ull);
    }
    void identifierFunction()
    {
        QFETCH(int, length);
        QFETCH(quint64, hash);
        std::array<std::uint8_t, 16> key{};
        std::array<std::uint8_t, 15> message{};
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = std::uint8_t(i);
        for (std::size_t i = 0; i < message.size(); ++i)
            message[i] = std::uint8_t(i);
        QCOMPARE(quint64(icmphelper::SipHash24(key, message.data(), std::size_t(length))), hash);
    }

    // Each key gives its own run of identifiers, spread over the range.
    void identifiersDependOnTheKey()
    {
        icmphelper::TIdentifierSource::TKey one{}, other{};
        other[15] = 1;
        icmphelper::TIdentifierSource a(one), b(other);
        QSet<int> seen;
        int same = 0;
        for (int i = 0; i < 1000; ++i) {
            const std::array<std::uint8_t, 2> x = a.Next();
            const std::array<std::uint8_t, 2> y = b.Next();
            same += x == y;
            seen.insert(x[0] | x[1] << 8);
        }
        QVERIFY2(same < 10, qPrintable(QString::number(same)));
        QVERIFY2(seen.size() > 980, qPrintable(QString::number(seen.size()))); // ~992 expected of 65,536
    }

    // The identifier written over the window's own, the checksum made good.
    void identifierWrittenIntoARequest()
    {
        QByteArray m = Message(8, 0, 16);
        auto bytes = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t *>(m.data()), std::size_t(m.size()));
        const std::uint8_t identifier[2] = {0xAB, 0xCD};
        icmpwire::WriteIdentifier(bytes, identifier);
        QCOMPARE(std::uint8_t(m[4]), std::uint8_t(0xAB));
        QCOMPARE(std::uint8_t(m[5]), std::uint8_t(0xCD));
        QCOMPARE(icmpwire::Checksum(bytes), std::uint16_t(0));
        QVERIFY(icmphelper::ValidEchoRequest(bytes));
    }

    // Which hosts' replies a sender takes: those it sent a request to, for
    // the answer window after its latest request there; the oldest of more
    // than it can keep falls out.
    void recentDestinations_data()
    {
        QTest::addColumn<SentList>("sent"); // to 10.0.0.x
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("at"); // ms
        QTest::addColumn<bool>("answers");
        using Sent = SentList;
        QTest::newRow("nothing sent") << Sent{} << 1 << 0 << false;
        QTest::newRow("the host pinged") << Sent{{1, 0}} << 1 << 100 << true;
        QTest::newRow("another host") << Sent{{1, 0}} << 2 << 100 << false;
        QTest::newRow("at the window's end") << Sent{{1, 0}} << 1 << 10000 << true;
        QTest::newRow("after the window") << Sent{{1, 0}} << 1 << 10001 << false;
        QTest::newRow("window counts from the latest") << Sent{{1, 0}, {1, 5000}} << 1 << 14000 << true;
        QTest::newRow("before the request") << Sent{{1, 5000}} << 1 << 4000 << false;
        QTest::newRow("two hosts, the first") << Sent{{1, 0}, {2, 10}} << 1 << 100 << true;
        Sent nine;
        for (int i = 1; i <= 9; ++i)
            nine << qMakePair(i, i);
        QTest::newRow("ninth pushes out the oldest") << nine << 1 << 100 << false;
        QTest::newRow("ninth keeps the second") << nine << 2 << 100 << true;
        QTest::newRow("ninth is kept") << nine << 9 << 100 << true;
    }
    void recentDestinations()
    {
        QFETCH(SentList, sent);
        QFETCH(int, source);
        QFETCH(int, at);
        QFETCH(bool, answers);
        using Clock = icmpwire::TRecentDestinations::Clock;
        const auto address = [](int last) { return qToBigEndian(std::uint32_t(0x0A000000 | last)); };
        const Clock::time_point t0{};
        icmpwire::TRecentDestinations destinations;
        for (const auto &[host, ms] : sent)
            destinations.Sent(address(host), t0 + std::chrono::milliseconds(ms));
        QCOMPARE(destinations.Answers(address(source), t0 + std::chrono::milliseconds(at)), answers);
    }
};

QTEST_GUILESS_MAIN(TestIcmpRules)
#include "tst_icmprules.moc"
