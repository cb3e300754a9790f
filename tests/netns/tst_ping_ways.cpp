#include "app/linelist.h"
#include "app/lxbutton.h"
#include "ping/icmp.h"
#include "tests/netns/pingnet.h"
#include "tests/support/formfixture.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <functional>

using pingnet::Events;
using pingnet::Net;
using pingnet::Way;
using pingnet::WayTaken;

Q_DECLARE_METATYPE(pingnet::Way)

namespace {

// One row per way: "echo: NAME" and "raw: NAME", each with the way first.
void ForBothWays(const char *name, const std::function<void(QTestData &, Way)> &columns)
{
    for (const auto &[way, label] : {std::pair{Way::PingSocket, "echo"}, std::pair{Way::RawSocket, "raw"}}) {
        QTestData &row = QTest::addRow("%s: %s", label, name) << way;
        columns(row, way);
    }
}

// A row per way for a case that needs nothing else: the way column only.
void WayRows(const char *name)
{
    QTest::addColumn<Way>("way");
    ForBothWays(name, [](QTestData &, Way) {});
}

} // namespace

// What the ping does alike on both ways, and where the ways differ on the
// same case: the echo functions over ping sockets, whose every request has
// one outcome, and the raw socket through the helper, which reports answers
// only. As root, with ping sockets open: each row takes its way.
class TestPingWays : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(Way::Both)); }
    void cleanupTestCase() { FUnits.Stop(); }
    // Each function gets a helper of its own, as a new start of the program
    // would: its own allowance of requests, whatever ran before.
    void init() { QVERIFY(pingnet::FreshRawIcmpHelper()); }

    void answerIsReportedAndCounted_data()
    {
        WayRows("peer");
    }
    void answerIsReportedAndCounted()
    {
        QFETCH(Way, way);
        const WayTaken taken(way);
        Net net;
        QVERIFY(net.Ok);
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(pingnet::PeerAddress);
        ping.SendPing();
        QVERIFY(events.All.empty()); // never from SendPing itself
        QTRY_COMPARE(events.All.size(), std::size_t(1));
        QVERIFY(pingnet::SendAndSettle(ping));
        QTRY_COMPARE(events.All.size(), std::size_t(2));
        for (const auto &e : events.All) {
            QCOMPARE(e.sender, &ping);
            QCOMPARE(e.status, 0);
            QCOMPARE(e.ip, QStringLiteral("10.7.0.2"));
            QVERIFY(e.roundtime >= 0 && e.roundtime < 100);
        }
        QCOMPARE(ping.Sent(), 2);
        QCOMPARE(ping.Received(), 2);
        QCOMPARE(ping.MinTime(), std::min(events.All[0].roundtime, events.All[1].roundtime));
        QCOMPARE(ping.MaxTime(), std::max(events.All[0].roundtime, events.All[1].roundtime));
        QCOMPARE(double(ping.SumTime()), double(events.All[0].roundtime + events.All[1].roundtime));
    }

    // A request without an answer: the echo way reports each with its
    // status and the address it concerns; the raw way reports nothing, as
    // it numbers answers only.
    void requestsWithoutAnAnswer_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("timeToLive");
        QTest::addColumn<int>("status"); // on the echo way
        QTest::addColumn<QString>("ip"); // on the echo way
        const auto rows = [](const char *name, const QString &host, int timeToLive, int status, const char *ip) {
            ForBothWays(name, [&](QTestData &row, Way) { row << host << timeToLive << status << QString::fromLatin1(ip); });
        };
        rows("silent peer", pingnet::PeerAddress, 255, 11010, "10.7.0.2");
        rows("dropped on the way", pingnet::Blackhole, 255, 11010, "10.8.3.1");
        rows("host unreachable", pingnet::HostUnreachable, 255, 11003, "10.7.0.2");
        rows("net unreachable", pingnet::NetUnreachable, 255, 11002, "10.7.0.2");
        rows("time-to-live expires", pingnet::TtlExpires, 1, 11013, "10.7.0.2");
        rows("unknown name", QStringLiteral("no-such-host.invalid"), 255, 11010, "255.255.255.255");
        rows("empty", QString(), 255, 11010, "255.255.255.255");
        rows("no route here", QStringLiteral("192.0.2.1"), 255, 11010, "192.0.2.1");
    }
    void requestsWithoutAnAnswer()
    {
        QFETCH(Way, way);
        QFETCH(QString, host);
        QFETCH(int, timeToLive);
        QFETCH(int, status);
        QFETCH(QString, ip);
        const WayTaken taken(way);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(host);
        ping.SetTimeout(400);
        ping.SetTimeToLive(std::uint8_t(timeToLive));
        QVERIFY(pingnet::SendAndSettle(ping));
        QVERIFY(pingnet::SendAndSettle(ping));
        QTest::qWait(700);
        if (way == Way::RawSocket) {
            QVERIFY(events.All.empty());
        } else {
            QCOMPARE(events.All.size(), std::size_t(2));
            for (const auto &e : events.All) {
                QCOMPARE(e.status, status);
                QCOMPARE(e.ip, ip);
                if (status == 11010)
                    QCOMPARE(e.roundtime, 0);
            }
        }
        QCOMPARE(ping.Sent(), 2);
        QCOMPARE(ping.Received(), 0);
        QCOMPARE(ping.MaxTime(), 0);
        QVERIFY(!ping.MinTime());
    }

    // The request as the peer receives it. The echo way's header is the
    // kernel's (8 bytes) and its time-to-live the engine's; the raw way's
    // header carries a 4-byte stamp after the 8, and the raw socket leaves
    // the time-to-live at the system's default.
    void requestAsThePeerSeesIt_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<int>("blocksize");
        QTest::addColumn<int>("timeToLive");
        QTest::addColumn<int>("seenTimeToLive");
        QTest::addColumn<int>("dataAt");
        const auto rows = [](const char *name, int blocksize, int timeToLive) {
            ForBothWays(name, [&](QTestData &row, Way way) {
                const bool raw = way == Way::RawSocket;
                row << blocksize << timeToLive << (raw ? 64 : timeToLive) << (raw ? 12 : 8);
            });
        };
        rows("defaults", 64, 255);
        rows("odd size, low TTL", 7, 17);
        rows("largest", 255, 255);
        rows("no data", 0, 255);
    }
    void requestAsThePeerSeesIt()
    {
        QFETCH(Way, way);
        QFETCH(int, blocksize);
        QFETCH(int, timeToLive);
        QFETCH(int, seenTimeToLive);
        QFETCH(int, dataAt);
        const WayTaken taken(way);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(0);
        TPing ping(nullptr);
        ping.SetHostname(pingnet::PeerAddress);
        ping.SetBlocksize(std::uint8_t(blocksize));
        ping.SetTimeToLive(std::uint8_t(timeToLive));
        QVERIFY(pingnet::SendAndSettle(ping));
        QTRY_COMPARE(Net::Requests(log).size(), 1);
        const QList<QByteArray> fields = Net::Requests(log)[0].split(' ');
        QCOMPARE(fields[0], QByteArray("10.7.0.1"));
        QCOMPARE(fields[1].toInt(), seenTimeToLive);
        const QByteArray m = QByteArray::fromHex(fields[2]);
        QCOMPARE(m.size(), dataAt + blocksize);
        QCOMPARE(int(std::uint8_t(m[0])), 8);
        QCOMPARE(int(m[1]), 0);
        QVERIFY(pingnet::ChecksumHolds(m));
        QCOMPARE(m.mid(dataAt), QByteArray(blocksize, char(0xA7)));
    }

    void roundTripOfADelayedAnswer_data()
    {
        WayRows("300 ms");
    }
    void roundTripOfADelayedAnswer()
    {
        QFETCH(Way, way);
        const WayTaken taken(way);
        // No netem here: a user-space answerer in the peer waits 300 ms.
        Net net;
        QVERIFY(net.Ok && net.Silence());
        net.StartAnswerer(300);
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(pingnet::PeerAddress);
        ping.SendPing();
        QTRY_COMPARE(events.All.size(), std::size_t(1));
        QCOMPARE(events.All[0].status, 0);
        QVERIFY2(events.All[0].roundtime >= 300 && events.All[0].roundtime < 450,
                 qPrintable(QString::number(events.All[0].roundtime)));
        QCOMPARE(ping.MaxTime(), events.All[0].roundtime);
    }

    // Pinging an own address, the raw socket also sees the request itself
    // go out: still one event per ping.
    void ownAddressGivesOneEventPerPing_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("host");
        ForBothWays("loopback", [](QTestData &row, Way) { row << QStringLiteral("127.0.0.1"); });
        ForBothWays("own veth address", [](QTestData &row, Way) { row << QStringLiteral("10.7.0.1"); });
    }
    void ownAddressGivesOneEventPerPing()
    {
        QFETCH(Way, way);
        QFETCH(QString, host);
        const WayTaken taken(way);
        Net net;
        QVERIFY(net.Ok);
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(host);
        for (int i = 0; i < 3; ++i)
            QVERIFY(pingnet::SendAndSettle(ping));
        QTRY_COMPARE(events.All.size(), std::size_t(3));
        QTest::qWait(300);
        QCOMPARE(events.All.size(), std::size_t(3));
        for (const auto &e : events.All) {
            QCOMPARE(e.status, 0);
            QCOMPARE(e.ip, host);
        }
    }

    void tallyWithoutAHandlerAndAfterStop_data()
    {
        WayRows("loopback");
    }
    void tallyWithoutAHandlerAndAfterStop()
    {
        QFETCH(Way, way);
        const WayTaken taken(way);
        TPing ping(nullptr);
        ping.SetHostname(QStringLiteral("127.0.0.1"));
        ping.Stop();
        QVERIFY(pingnet::SendAndSettle(ping)); // a Stop before does not hold back the next ping
        QCOMPARE(ping.Sent(), 1);
        QTRY_COMPARE(ping.Received(), 1);
    }

    // An exception from OnPing reaches the window's exception display, and
    // the engine goes on. The request is no longer awaited either way; the
    // echo way counts an answer after reporting it, so the exception skips
    // its count, the raw way before.
    void exceptionFromOnPingReachesTheExceptionDisplay_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<int>("received");
        ForBothWays("loopback", [](QTestData &row, Way way) { row << (way == Way::RawSocket ? 1 : 0); });
    }
    void exceptionFromOnPingReachesTheExceptionDisplay()
    {
        QFETCH(Way, way);
        QFETCH(int, received);
        FormFixture f;
        const WayTaken taken(way); // after the fixture's start, which probes
        TPing &ping = *f.Form->Ping;
        int calls = 0;
        ping.OnPing = [&](QObject *, std::int32_t, std::int32_t, std::int32_t) {
            ++calls;
            throw EICMPError(QStringLiteral("raised in OnPing"));
        };
        ping.SetHostname(QStringLiteral("127.0.0.1"));
        ping.SendPing();
        QTRY_COMPARE(calls, 1);
        QCOMPARE(f.Messages.Texts(RecordingMessages::Kind::Exception),
                 QStringList{QStringLiteral("raised in OnPing.")});
        QCOMPARE(ping.Sent(), 1);
        QCOMPARE(ping.Received(), received);
        QCOMPARE(ping.Figures().Pending, 0);
        QVERIFY(QTest::qWaitFor([&] { return !ping.Busy(); }));
        ping.SendPing();
        QTRY_COMPARE(calls, 2);
    }

    // The continuous ping: the first request a second after Start, one line
    // per answer, numbered, nothing after Stop. Then a new run to a silent
    // peer: the echo way lists each request's failure, numbered; the raw way
    // numbers answers only and adds no line.
    void continuousPing_data()
    {
        WayRows("answered, then silent");
    }
    void continuousPing()
    {
        QFETCH(Way, way);
        Net net;
        QVERIFY(net.Ok);
        FormFixture f;
        const WayTaken taken(way);
        TForm1 &form = *f.Form;
        form.Ping->SetTimeout(300);
        form.edt_hostname->setText(QStringLiteral("10.7.0.2"));
        f.Click(form.xping);
        QTest::qWait(500);
        QCOMPARE(form.mem_out->Count(), 0); // the first ping goes out after a second
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 3, 15000);
        f.Click(form.xpingstop);
        QVERIFY(!form.Timer->isActive());
        QTest::qWait(1300);
        QCOMPARE(form.mem_out->Count(), 3);
        const QRegularExpression answer(QStringLiteral("^(\\d+)\\.   \\d+ms$"));
        for (int i = 0; i < 3; ++i) {
            const auto match = answer.match(form.mem_out->Line(i));
            QVERIFY2(match.hasMatch(), qPrintable(form.mem_out->Line(i)));
            QCOMPARE(match.captured(1).toInt(), i + 1);
        }

        QVERIFY(net.Silence());
        f.Click(form.xping);
        QCOMPARE(form.mem_out->Count(), 0);
        if (way == Way::PingSocket) {
            QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 2, 15000);
            f.Click(form.xpingstop);
            QCOMPARE(form.mem_out->Line(0), QStringLiteral("1. ...gescheitert"));
            QCOMPARE(form.mem_out->Line(1), QStringLiteral("2. ...gescheitert"));
            QCOMPARE(form.Ping->Sent(), PingCount); // one line per request on this way
        } else {
            QTest::qWait(2300);
            f.Click(form.xpingstop);
            QCOMPARE(form.mem_out->Count(), 0); // unanswered requests leave no line
            QCOMPARE(form.Ping->Sent(), 2);     // this run's requests only
        }
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_PING_TEST_MAIN(TestPingWays, pingnet::Way::Both)
#include "tst_ping_ways.moc"
