#include "app/linelist.h"
#include "app/lxbutton.h"
#include "ping/icmp.h"
#include "platform/icmpdll.h"
#include "tests/netns/pingnet.h"
#include "tests/support/formfixture.h"

#include <QLineEdit>
#include <QTimer>

using pingnet::Events;
using pingnet::Net;

// The echo-function way: no CAP_NET_RAW, ping sockets opened to every group
// in this namespace. Each request waits for its one outcome off the
// caller's thread.
class TestPingEcho : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(pingnet::Way::PingSocket)); }
    void cleanupTestCase() { FUnits.Stop(); }

    void answerIsReportedAndCounted()
    {
        Net net;
        QVERIFY(net.Ok);
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(pingnet::PeerAddress);
        QVERIFY(pingnet::SendAndSettle(ping));
        QVERIFY(pingnet::SendAndSettle(ping));
        QCOMPARE(events.All.size(), std::size_t(2));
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

    void failuresAreReportedWithTheirStatus_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("timeToLive");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("ip");
        QTest::newRow("silent peer") << pingnet::PeerAddress << 255 << 11010 << "10.7.0.2";
        QTest::newRow("dropped on the way") << pingnet::Blackhole << 255 << 11010 << "10.8.3.1";
        QTest::newRow("host unreachable") << pingnet::HostUnreachable << 255 << 11003 << "10.7.0.2";
        QTest::newRow("net unreachable") << pingnet::NetUnreachable << 255 << 11002 << "10.7.0.2";
        QTest::newRow("time-to-live expires") << pingnet::TtlExpires << 1 << 11013 << "10.7.0.2";
        QTest::newRow("unknown name") << "no-such-host.invalid" << 255 << 11010 << "255.255.255.255";
        QTest::newRow("empty") << "" << 255 << 11010 << "255.255.255.255";
        QTest::newRow("no route here") << "192.0.2.1" << 255 << 11010 << "192.0.2.1";
    }
    void failuresAreReportedWithTheirStatus()
    {
        QFETCH(QString, host);
        QFETCH(int, timeToLive);
        QFETCH(int, status);
        QFETCH(QString, ip);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(host);
        ping.SetTimeout(400);
        ping.SetTimeToLive(std::uint8_t(timeToLive));
        QVERIFY(pingnet::SendAndSettle(ping));
        QCOMPARE(events.All.size(), std::size_t(1));
        QCOMPARE(events.All[0].status, status);
        QCOMPARE(events.All[0].ip, ip);
        if (status == 11010)
            QCOMPARE(events.All[0].roundtime, 0);
        QCOMPARE(ping.Sent(), 1);
        QCOMPARE(ping.Received(), 0);
        QCOMPARE(ping.MaxTime(), 0);
        QVERIFY(!ping.MinTime());
    }

    void requestAsThePeerSeesIt_data()
    {
        QTest::addColumn<int>("blocksize");
        QTest::addColumn<int>("timeToLive");
        QTest::newRow("defaults") << 64 << 255;
        QTest::newRow("odd size, low TTL") << 7 << 17;
        QTest::newRow("no data") << 0 << 255;
    }
    void requestAsThePeerSeesIt()
    {
        QFETCH(int, blocksize);
        QFETCH(int, timeToLive);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(0);
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(pingnet::PeerAddress);
        ping.SetBlocksize(std::uint8_t(blocksize));
        ping.SetTimeToLive(std::uint8_t(timeToLive));
        QVERIFY(pingnet::SendAndSettle(ping));
        QCOMPARE(events.All.size(), std::size_t(1));
        QCOMPARE(events.All[0].status, 0);
        const QList<QByteArray> requests = Net::Requests(log);
        QCOMPARE(requests.size(), 1);
        const QList<QByteArray> fields = requests[0].split(' ');
        QCOMPARE(fields[1].toInt(), timeToLive);
        const QByteArray m = QByteArray::fromHex(fields[2]);
        QCOMPARE(m.size(), 8 + blocksize);
        QCOMPARE(int(std::uint8_t(m[0])), 8);
        QVERIFY(pingnet::ChecksumHolds(m));
        QCOMPARE(m.mid(8), QByteArray(blocksize, char(0xA7)));
    }

    void roundTripOfADelayedAnswer()
    {
        // No netem here: a user-space answerer in the peer waits 300 ms.
        Net net;
        QVERIFY(net.Ok && net.Silence());
        net.StartAnswerer(300);
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(pingnet::PeerAddress);
        QVERIFY(pingnet::SendAndSettle(ping));
        QCOMPARE(events.All.size(), std::size_t(1));
        QCOMPARE(events.All[0].status, 0);
        QVERIFY2(events.All[0].roundtime >= 300 && events.All[0].roundtime < 450,
                 qPrintable(QString::number(events.All[0].roundtime)));
        QCOMPARE(ping.MaxTime(), events.All[0].roundtime);
    }

    void answerLaterThanTheTimeoutIsATimeout()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        net.StartAnswerer(600);
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(pingnet::PeerAddress);
        ping.SetTimeout(300);
        QVERIFY(pingnet::SendAndSettle(ping));
        QCOMPARE(events.All.back().status, 11010);
        // The late answer to the first request is not taken for the second's.
        QTest::qWait(400);
        ping.SetTimeout(1000);
        QVERIFY(pingnet::SendAndSettle(ping));
        QCOMPARE(events.All.size(), std::size_t(2));
        QCOMPARE(events.All[1].status, 0);
        QVERIFY2(events.All[1].roundtime >= 600, qPrintable(QString::number(events.All[1].roundtime)));
    }

    void ownAddressGivesOneEventPerPing()
    {
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(QStringLiteral("127.0.0.1"));
        QVERIFY(pingnet::SendAndSettle(ping));
        QVERIFY(pingnet::SendAndSettle(ping));
        QTest::qWait(200);
        QCOMPARE(events.All.size(), std::size_t(2));
        QCOMPARE(events.All[1].status, 0);
        QCOMPARE(events.All[1].ip, QStringLiteral("127.0.0.1"));
    }

    void tallyWithoutAHandlerAndAfterStop()
    {
        TPing ping(nullptr);
        ping.SetHostname(QStringLiteral("127.0.0.1"));
        ping.Stop();
        QVERIFY(pingnet::SendAndSettle(ping)); // a Stop before does not hold back the next ping
        QCOMPARE(ping.Sent(), 1);
        QCOMPARE(ping.Received(), 1);
    }

    void exceptionFromOnPingGoesToTheHandler()
    {
        TPing ping(nullptr);
        ping.SetHostname(QStringLiteral("127.0.0.1"));
        ping.OnPing = [](QObject *, std::int32_t, std::int32_t, std::int32_t) {
            throw EICMPError(QStringLiteral("raised in OnPing"));
        };
        QStringList raised;
        ping.HandleException = [&](const std::exception &e) { raised << QString::fromUtf8(e.what()); };
        QVERIFY(pingnet::SendAndSettle(ping));
        QCOMPARE(raised, QStringList{QStringLiteral("raised in OnPing")});
        QCOMPARE(ping.Sent(), 1);
        QCOMPARE(ping.Received(), 0); // the tally comes after the event
        QCOMPARE(ping.Figures().Pending, 0);
    }

    void echoFunctionsRefuseWhatDoesNotFit()
    {
        using namespace icmpdll;
        const HANDLE handle = IcmpCreateFile();
        QVERIFY(handle != INVALID_HANDLE_VALUE);
        const QByteArray data(64, char(0xA7));
        std::vector<std::uint8_t> reply(28 + 64 + 8);
        const IPAddr loopback = qToBigEndian<std::uint32_t>(0x7F000001);
        QCOMPARE(IcmpSendEcho(handle, loopback, data.constData(), 64, nullptr, reply.data(), DWORD(reply.size() - 1), 1000), DWORD(0));
        QCOMPARE(GetLastError(), DWORD(IP_BUF_TOO_SMALL));
        IP_OPTION_INFORMATION options;
        options.Ttl = 64;
        options.OptionsSize = 4;
        QCOMPARE(IcmpSendEcho(handle, loopback, data.constData(), 64, &options, reply.data(), DWORD(reply.size()), 1000), DWORD(0));
        QCOMPARE(GetLastError(), DWORD(IP_BAD_OPTION));
        // Just big enough: the record, then the echoed data.
        QCOMPARE(IcmpSendEcho(handle, loopback, data.constData(), 64, nullptr, reply.data(), DWORD(reply.size()), 1000), DWORD(1));
        ICMP_ECHO_REPLY record;
        std::memcpy(&record, reply.data(), sizeof record);
        QCOMPARE(record.Status, DWORD(IP_SUCCESS));
        QCOMPARE(record.Address, loopback);
        QCOMPARE(int(record.DataSize), 64);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(reply.data()) + record.Data, 64), data);
        QVERIFY(IcmpCloseHandle(handle));
        QCOMPARE(IcmpSendEcho(handle, loopback, data.constData(), 64, nullptr, reply.data(), DWORD(reply.size()), 1000), DWORD(0));
    }

    void continuousPingListsEveryOutcome()
    {
        Net net;
        QVERIFY(net.Ok);
        FormFixture f;
        TForm1 &form = *f.Form;
        form.Ping->SetTimeout(300);
        form.edt_hostname->setText(QStringLiteral("10.7.0.2"));
        f.Click(form.xping);
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 2, 15000);
        QVERIFY(net.Silence());
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 4, 15000);
        f.Click(form.xpingstop);
        QCOMPARE(form.mem_out->Line(0).left(5), QStringLiteral("1.   "));
        QVERIFY(form.mem_out->Line(1).startsWith(QStringLiteral("2.   ")));
        QVERIFY(form.mem_out->Line(1).endsWith(QStringLiteral("ms")));
        QCOMPARE(form.mem_out->Line(3), QStringLiteral("4. ...gescheitert"));
        QCOMPARE(form.Ping->Sent(), PingCount); // one line per request on this way
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_PING_TEST_MAIN(TestPingEcho, pingnet::Way::PingSocket)
#include "tst_ping_echo.moc"
