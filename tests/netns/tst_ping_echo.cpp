#include "ping/icmp.h"
#include "platform/icmpdll.h"
#include "tests/netns/pingnet.h"

#include <QTest>

#include <cstring>
#include <vector>

using pingnet::Events;
using pingnet::Net;

// The echo-function way: no CAP_NET_RAW, ping sockets opened to every group
// in this namespace. Each request waits for its one outcome off the
// caller's thread. What it does alike with the raw way is in tst_ping_ways.
class TestPingEcho : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(pingnet::Way::PingSocket)); }
    void cleanupTestCase() { FUnits.Stop(); }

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

};

TAVREL_PING_TEST_MAIN(TestPingEcho, pingnet::Way::PingSocket)
#include "tst_ping_echo.moc"
