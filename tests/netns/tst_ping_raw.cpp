#include "app/linelist.h"
#include "app/lxbutton.h"
#include "ping/icmp.h"
#include "tests/netns/pingnet.h"
#include "tests/support/formfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>

using pingnet::Events;
using pingnet::Datagram;
using pingnet::Icmp;
using pingnet::Net;

// The raw-socket way, as root: requests built byte by byte, answers read
// from the socket's notifications. What it does alike with the echo way is
// in tst_ping_ways.
class TestPingRaw : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(pingnet::Way::RawSocket)); }
    void cleanupTestCase() { FUnits.Stop(); }
    // Each function gets a helper of its own, as a new start of the program
    // would: its own allowance of requests, whatever ran before.
    void init() { QVERIFY(pingnet::FreshRawIcmpHelper()); }

    // The raw request's own fields: the channel's identifier, the shared
    // sequence number and the stamp, ms into the hour as the request left.
    void requestCarriesItsIdentifierSequenceAndStamp()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(-1);
        TPing ping(nullptr);
        ping.SetHostname(pingnet::PeerAddress);
        const std::uint16_t sequence = EchoSequence;
        const std::int32_t before = HourMilliseconds();
        ping.SendPing();
        const std::int32_t after = HourMilliseconds();
        QTRY_COMPARE(Net::Requests(log).size(), 1);
        QTRY_VERIFY(ping.Identifier().has_value()); // told with the verdict

        const QByteArray m = QByteArray::fromHex(Net::Requests(log)[0].split(' ')[2]);
        QCOMPARE(qFromLittleEndian<std::uint16_t>(m.constData() + 4), *ping.Identifier());
        QCOMPARE(qFromLittleEndian<std::uint16_t>(m.constData() + 6), sequence);
        QCOMPARE(EchoSequence, std::uint16_t(sequence + 1));
        const std::int32_t stamp = qFromLittleEndian<std::int32_t>(m.constData() + 8);
        QVERIFY2(before <= after ? stamp >= before && stamp <= after : stamp >= before || stamp <= after,
                 qPrintable(QString::number(stamp)));
    }

    void sequenceIsSharedAndWraps()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(-1);
        TPing first(nullptr);
        TPing second(nullptr);
        first.SetHostname(pingnet::PeerAddress);
        second.SetHostname(pingnet::PeerAddress);
        EchoSequence = 65535;
        first.SendPing();
        second.SendPing();
        first.SendPing();
        QTRY_COMPARE(Net::Requests(log).size(), 3);
        QTRY_VERIFY(first.Identifier() && second.Identifier());
        // Each engine's requests leave in the order it made them; those of
        // two engines may interleave either way.
        QList<QPair<std::uint16_t, std::uint16_t>> sent; // identifier, sequence
        for (const QByteArray &line : Net::Requests(log)) {
            const QByteArray m = QByteArray::fromHex(line.split(' ')[2]);
            sent.append({qFromLittleEndian<std::uint16_t>(m.constData() + 4),
                         qFromLittleEndian<std::uint16_t>(m.constData() + 6)});
        }
        const auto of = [&](const TPing &engine) {
            QList<std::uint16_t> sequences;
            for (const auto &[identifier, sequence] : sent) {
                if (identifier == engine.Identifier())
                    sequences << sequence;
            }
            return sequences;
        };
        if (first.Identifier() == second.Identifier())
            QSKIP("both engines drew the same identifier");
        QCOMPARE(of(first), (QList<std::uint16_t>{65535, 1}));
        QCOMPARE(of(second), (QList<std::uint16_t>{0}));
    }

    void strayAndForgedDatagramsAreNotAnswers()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(pingnet::PeerAddress);
        EchoSequence = 0; // the sequence number the forged answers echo
        QElapsedTimer sinceSend;
        sinceSend.start();
        ping.SendPing(); // opens the socket; the peer stays silent
        QTRY_VERIFY(ping.Identifier().has_value());
        const std::uint16_t id = *ping.Identifier();
        const std::uint32_t now = std::uint32_t(HourMilliseconds());
        const QString to = QString::fromLatin1(pingnet::Here);

        // Too short for what is read: 20 + 8 and 20 + 4 bytes.
        QVERIFY(net.SendFromPeer(to, Datagram(Icmp(0, id, now, 0).left(8))));
        QVERIFY(net.SendFromPeer(to, Datagram(QByteArray::fromHex("00000000"))));
        // An IP header with options.
        QVERIFY(net.SendFromPeer(to, Datagram(Icmp(0, id, now), 6, 4)));
        // Someone else's identifier.
        QVERIFY(net.SendFromPeer(to, Datagram(Icmp(0, std::uint16_t(id ^ 0x0101), now))));
        // A request that happens to carry our identifier.
        QVERIFY(net.SendFromPeer(to, Datagram(Icmp(8, id, now))));
        // A stamp that no request of ours ever carried.
        QVERIFY(net.SendFromPeer(to, Datagram(Icmp(0, id, 3'600'000))));
        QVERIFY(net.SendFromPeer(to, Datagram(Icmp(0, id, 0xFFFFFFFF))));
        // In due form, but from a host that was not pinged.
        QByteArray elsewhere = Datagram(Icmp(0, id, now));
        elsewhere[15] = char(3); // from 10.7.0.3
        QVERIFY(net.SendFromPeer(to, elsewhere));
        // An answer in due form, stamped 250 ms ago: its round trip is the
        // time since the request left, whatever the stamp says.
        const std::uint32_t stamp = (std::uint32_t(HourMilliseconds()) + 3'600'000 - 250) % 3'600'000;
        QVERIFY(net.SendFromPeer(to, Datagram(Icmp(0, id, stamp))));

        QTRY_COMPARE(events.All.size(), std::size_t(1));
        const qint64 elapsed = sinceSend.elapsed();
        QTest::qWait(200);
        QCOMPARE(events.All.size(), std::size_t(1));
        QCOMPARE(events.All[0].status, 0);
        QCOMPARE(events.All[0].ip, QStringLiteral("10.7.0.2"));
        QVERIFY2(events.All[0].roundtime >= 0 && events.All[0].roundtime <= elapsed,
                 qPrintable(QStringLiteral("%1 after %2").arg(events.All[0].roundtime).arg(elapsed)));
    }

    // The wall clock set while a request is out (by hand, by the time
    // service, or the turn of the hour): the round trip is still the time
    // the answer took. The request's stamp stays as it always was.
    void roundTripIgnoresTheWallClock_data()
    {
        QTest::addColumn<int>("sentAt");     // the wall clock as the request leaves, ms into the hour
        QTest::addColumn<int>("answeredAt"); // and from then on
        QTest::newRow("set back a second") << 1'800'000 << 1'799'000;
        QTest::newRow("set back ten minutes") << 1'800'000 << 1'200'000;
        QTest::newRow("set forward ten minutes") << 1'800'000 << 2'400'000;
        QTest::newRow("turn of the hour") << 3'599'990 << 10;
    }
    void roundTripIgnoresTheWallClock()
    {
        QFETCH(int, sentAt);
        QFETCH(int, answeredAt);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(0);
        Events events;
        TPing ping(nullptr);
        std::int32_t wallClock = sentAt;
        ping.HourClock = [&] { return wallClock; };
        ping.OnPing = events.Handler();
        ping.SetHostname(pingnet::PeerAddress);
        QElapsedTimer took;
        took.start();
        ping.SendPing();
        wallClock = answeredAt;
        QTRY_COMPARE(events.All.size(), std::size_t(1));
        const qint64 elapsed = took.elapsed();
        const QByteArray request = QByteArray::fromHex(Net::Requests(log).value(0).split(' ').value(2));
        QCOMPARE(qFromLittleEndian<std::int32_t>(request.constData() + 8), sentAt);
        QCOMPARE(events.All[0].status, 0);
        QVERIFY2(events.All[0].roundtime >= 0 && events.All[0].roundtime <= elapsed,
                 qPrintable(QStringLiteral("%1 ms, after %2 ms").arg(events.All[0].roundtime).arg(elapsed)));
        QCOMPARE(ping.MaxTime(), events.All[0].roundtime);
    }

    // The helper ends in the middle of a continuous ping (killed, out of
    // memory): the next tick starts a new one and the lines go on. One that
    // ends again within the minute is not started again: the ping takes
    // the ping socket where it may open one, else says "No ICMP available"
    // once and stops, as without either way.
    void helperEndingInTheMiddleOfAPing_data()
    {
        QTest::addColumn<bool>("pingSockets");
        QTest::newRow("ping sockets closed") << false;
        QTest::newRow("ping sockets open") << true;
    }
    void helperEndingInTheMiddleOfAPing()
    {
        QFETCH(bool, pingSockets);
        Net net;
        QVERIFY(net.Ok);
        FormFixture f;
        TForm1 &form = *f.Form;
        form.edt_hostname->setText(QStringLiteral("10.7.0.2"));
        f.Click(form.xping);
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 1, 5000);
        const std::optional<std::uint16_t> first = form.Ping->Identifier();
        QVERIFY(first);

        // Started before the restart can happen, so it runs at least as
        // long as the restarted helper.
        QElapsedTimer sinceRestart;
        sinceRestart.start();
        const int helper = ServingHelper();
        QVERIFY(helper > 0);
        QCOMPARE(::kill(helper, SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 3, 8000);
        const int restarted = ServingHelper();
        QVERIFY(restarted > 0 && restarted != helper);
        QVERIFY(form.Ping->Identifier().has_value());
        QVERIFY(f.Messages.All.empty());

        // Ends again, within the minute.
        const auto restoreRange = qScopeGuard([] { pingnet::SetPingGroupRange("1 0"); });
        if (pingSockets)
            QVERIFY(pingnet::SetPingGroupRange("0 2147483647"));
        const int lines = form.mem_out->Count();
        QCOMPARE(::kill(restarted, SIGKILL), 0);
        if (pingSockets) {
            QTRY_VERIFY_WITH_TIMEOUT(form.mem_out->Count() >= lines + 2, 8000);
            QVERIFY(f.Messages.All.empty());
            QVERIFY(form.Timer->isActive());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.Messages.Texts(RecordingMessages::Kind::Exception),
                                      QStringList{QStringLiteral("No ICMP available.")}, 5000);
            QVERIFY(!form.Timer->isActive());
        }
        if (sinceRestart.elapsed() >= 60000)
            QSKIP("a minute went by: a second restart was allowed");
        QCOMPARE(ServingHelper(), 0);
        const QRegularExpression answer(QStringLiteral("^(\\d+)\\.   \\d+ms$"));
        for (int i = 0; i < form.mem_out->Count(); ++i) {
            const auto match = answer.match(form.mem_out->Line(i));
            QVERIFY2(match.hasMatch(), qPrintable(form.mem_out->Line(i)));
            QCOMPARE(match.captured(1).toInt(), i + 1);
        }
        f.Click(form.xpingstop);
    }

private:
    // The helper that serves this process: the child under a system-call
    // filter, still running; 0 when there is none.
    static int ServingHelper()
    {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(QCoreApplication::applicationPid()));
        if (!children.open(QIODevice::ReadOnly))
            return 0;
        int helper = 0;
        for (const QByteArray &pid : children.readAll().trimmed().split(' ')) {
            QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(pid)));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = status.readAll();
            if (text.contains("\nSeccomp:\t2\n") && !text.contains("\nState:\tZ"))
                helper = pid.toInt();
        }
        return helper;
    }
};

TAVREL_PING_TEST_MAIN(TestPingRaw, pingnet::Way::RawSocket)
#include "tst_ping_raw.moc"
