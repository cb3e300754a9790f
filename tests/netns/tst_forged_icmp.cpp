#include "app/linelist.h"
#include "app/lxbutton.h"
#include "ping/icmp.h"
#include "tests/netns/pingnet.h"
#include "tests/support/formfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <thread>

using pingnet::Events;
using pingnet::Datagram;
using pingnet::Icmp;
using pingnet::Net;

namespace {

constexpr std::uint32_t Hour = 3'600'000;

QString ForgeProgram() { return QStringLiteral(ICMP_FORGE_PROGRAM); }

#if FORGED_RAW

// An ICMP error of `type` whose four "unused" bytes begin with `rest` and
// which quotes `quoted`.
QByteArray IcmpError(std::uint8_t type, const QByteArray &rest, const QByteArray &quoted)
{
    QByteArray m = QByteArray(1, char(type)) + QByteArray(3, '\0') + rest.leftJustified(4, '\0', true) + quoted;
    pingnet::WriteChecksum(m);
    return m;
}

// The echo message `m` with another code, its checksum made good.
QByteArray WithCode(QByteArray m, std::uint8_t code)
{
    m[1] = char(code);
    pingnet::WriteChecksum(m);
    return m;
}

std::uint32_t StampAgo(std::uint32_t ms) { return (std::uint32_t(HourMilliseconds()) + Hour - ms) % Hour; }

// Writes the datagrams, one hex line each, for the forging helper.
QString WriteDatagrams(const QList<QByteArray> &datagrams)
{
    static int serial = 0;
    const QString path = QStringLiteral("%1/forged-%2.hex").arg(netns::ScratchDir()).arg(++serial);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (const QByteArray &d : datagrams)
        file.write(d.toHex() + '\n');
    return path;
}

bool SendFromPeer(Net &net, const QList<QByteArray> &datagrams, int repeat = 1)
{
    const QString file = WriteDatagrams(datagrams);
    return !file.isEmpty() &&
           net.Peer.MustRun(QStringLiteral("%1 send %2 %3 %4").arg(ForgeProgram(), QLatin1String(pingnet::Here), file).arg(repeat));
}
#endif

} // namespace

#if FORGED_RAW

// The raw-socket way while the window's continuous ping runs: whatever the
// peer sends, only answers in due form become lines, and the window keeps
// going through a flood.
class TestForgedIcmp : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

    // A running ping in the window against the silenced peer, its raw socket
    // open.
    static bool StartPing(FormFixture &f)
    {
        f.Form->edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        f.Click(f.Form->xping);
        // The sequence number the forged answers echo.
        EchoSequence = 0;
        // The first tick at once, rather than a second from now.
        CallHandler([&] { f.Form->TimerTimer(f.Form->Timer); });
        // The identifier the forged answers carry comes with the verdict.
        return f.Form->Ping->Sent() >= 1 &&
               QTest::qWaitFor([&] { return f.Form->Ping->Identifier().has_value(); }, 5000);
    }

    static QList<QByteArray> NoAnswers(std::uint16_t id)
    {
        const QByteArray good = Icmp(0, id, StampAgo(100));
        QList<QByteArray> all;
        for (int words = 0; words < 16; ++words) {
            if (words == 5)
                continue;
            all << Datagram(good, words);
            if (words > 5)
                all << Datagram(good, words, (words - 5) * 4);
        }
        all << Datagram(QByteArray()) << Datagram(good.left(4)) << Datagram(good.left(8)) << Datagram(good.left(11))
            << Datagram(Icmp(0, id, 0xFFFFFFFF)) << Datagram(Icmp(0, id, Hour))
            << Datagram(Icmp(0, std::uint16_t(id ^ 0x8001), StampAgo(100)))
            << Datagram(Icmp(8, id, StampAgo(100)));
        // ICMP errors quoting a request of ours, whole, cut short, with
        // options, or not at all; one with our identifier where an error
        // has its unused bytes but too short to hold a stamp.
        const QByteArray request = Datagram(Icmp(8, id, StampAgo(100)));
        for (const int quote : {0, 4, 20, 28, int(request.size())}) {
            all << Datagram(IcmpError(3, QByteArray(), request.left(quote)));
            all << Datagram(IcmpError(11, QByteArray(), request.left(quote)));
        }
        all << Datagram(IcmpError(3, QByteArray(), Datagram(Icmp(8, id, StampAgo(100)), 6, 4)));
        all << Datagram(IcmpError(3, QByteArray(1, char(id & 0xFF)) + char(id >> 8), QByteArray()));
        return all;
    }

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(pingnet::Way::RawSocket)); }
    void cleanupTestCase() { FUnits.Stop(); }
    void init() { QVERIFY(pingnet::FreshRawIcmpHelper()); }

    void forgedDatagrams_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("line");
        QTest::newRow("answer in due form") << 0 << true;
        QTest::newRow("answer with no data") << 1 << true;
        QTest::newRow("stamp 0") << 2 << true;
        QTest::newRow("stamp 0xFFFFFFFF") << 3 << false;
        QTest::newRow("stamp of the next hour") << 4 << false;
        for (int words = 0; words < 16; ++words) {
            if (words != 5) {
                QTest::addRow("header length %d", words) << 100 + words << false;
                if (words > 5)
                    QTest::addRow("header length %d with options", words) << 200 + words << false;
            }
        }
        QTest::newRow("no ICMP at all") << 5 << false;
        QTest::newRow("cut after 4 bytes") << 6 << false;
        QTest::newRow("cut after 11 bytes") << 7 << false;
        QTest::newRow("someone else's identifier") << 8 << false;
        QTest::newRow("a request with our identifier") << 9 << false;
        QTest::newRow("error quoting nothing, our identifier") << 10 << false;
        QTest::newRow("error quoting a cut request") << 11 << false;
        // Where an echo reply has its identifier and stamp, an error has its
        // unused bytes and the start of the header it quotes: only the type
        // tells it from an answer (the raw socket's helper hands on echo
        // replies only).
        QTest::newRow("error with our identifier, quoting a header") << 12 << false;
        QTest::newRow("answer to a sequence number never sent") << 13 << false;
        QTest::newRow("answer with a code other than 0") << 14 << true;
        QTest::newRow("answer from a host not pinged") << 15 << false;
    }
    void forgedDatagrams()
    {
        QFETCH(int, kind);
        QFETCH(bool, line);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        FormFixture f;
        QVERIFY(StartPing(f));
        const std::uint16_t id = *f.Form->Ping->Identifier();
        const QByteArray idBytes = QByteArray(1, char(id & 0xFF)) + char(id >> 8);
        const QByteArray good = Icmp(0, id, StampAgo(100));
        QByteArray datagram;
        switch (kind) {
        case 0: datagram = Datagram(good); break;
        case 1: datagram = Datagram(Icmp(0, id, StampAgo(100), 0)); break;
        case 2: datagram = Datagram(Icmp(0, id, 0)); break;
        case 3: datagram = Datagram(Icmp(0, id, 0xFFFFFFFF)); break;
        case 4: datagram = Datagram(Icmp(0, id, Hour)); break;
        case 5: datagram = Datagram(QByteArray()); break;
        case 6: datagram = Datagram(good.left(4)); break;
        case 7: datagram = Datagram(good.left(11)); break;
        case 8: datagram = Datagram(Icmp(0, std::uint16_t(id ^ 0x8001), StampAgo(100))); break;
        case 9: datagram = Datagram(Icmp(8, id, StampAgo(100))); break;
        case 10: datagram = Datagram(IcmpError(3, idBytes, QByteArray())); break;
        case 11: datagram = Datagram(IcmpError(3, QByteArray(), Datagram(Icmp(8, id, StampAgo(100))).left(24))); break;
        case 12: datagram = Datagram(IcmpError(3, idBytes, Datagram(Icmp(8, id, StampAgo(100)), 6, 4))); break;
        case 13: datagram = Datagram(Icmp(0, id, StampAgo(100), 64, 1)); break;
        case 14: datagram = Datagram(WithCode(good, 1)); break;
        case 15:
            datagram = Datagram(good);
            datagram[15] = char(3); // from 10.7.0.3
            break;
        default: datagram = Datagram(good, kind % 100, kind >= 200 ? (kind % 100 - 5) * 4 : 0); break;
        }
        QVERIFY(SendFromPeer(net, {datagram}));
        if (line) {
            QTRY_COMPARE(f.Form->mem_out->Count(), 1);
            QVERIFY2(f.Form->mem_out->Line(0).startsWith(QStringLiteral("1.   ")) &&
                         f.Form->mem_out->Line(0).endsWith(QStringLiteral("ms")),
                     qPrintable(f.Form->mem_out->Line(0)));
        } else {
            QTest::qWait(300);
            QCOMPARE(f.Form->mem_out->Count(), 0);
        }
        QVERIFY(f.Messages.All.empty());
    }

    // Answers in due form after Stop, to an engine that sent 500 and 501
    // and got an answer to 500 only: a line only for a request not answered
    // yet, repeated answers counted apart, only the current run's counted.
    void repliesAfterStop_data()
    {
        QTest::addColumn<bool>("restart");        // a new run before the answers come
        QTest::addColumn<QList<int>>("sequences"); // of the answers, in order
        QTest::addColumn<int>("lines");            // events in all, the real answer's included
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("duplicates");
        QTest::newRow("repeat of the answered one") << false << QList<int>{500} << 1 << 1 << 1;
        QTest::newRow("the unanswered one") << false << QList<int>{501} << 2 << 2 << 0;
        QTest::newRow("the unanswered one, three times") << false << QList<int>{501, 501, 501} << 2 << 2 << 2;
        QTest::newRow("never sent") << false << QList<int>{502, 499, 0, 65535} << 1 << 1 << 0;
        QTest::newRow("the unanswered one, after a new Start") << true << QList<int>{501} << 2 << 0 << 0;
        QTest::newRow("repeats, after a new Start") << true << QList<int>{500, 501, 501} << 2 << 0 << 0;
    }
    void repliesAfterStop()
    {
        QFETCH(bool, restart);
        QFETCH(QList<int>, sequences);
        QFETCH(int, lines);
        QFETCH(int, received);
        QFETCH(int, duplicates);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        net.StartAnswerer(0, 2); // the first of every two
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(QString::fromLatin1(pingnet::PeerAddress));
        ping.ResetTallies();
        EchoSequence = 500;
        ping.SendPing();
        ping.SendPing();
        QTRY_COMPARE(events.All.size(), std::size_t(1));
        ping.Stop();
        QCOMPARE(ping.Figures().Pending, 0);
        QCOMPARE(ping.Received(), 1);
        if (restart)
            ping.ResetTallies();

        QList<QByteArray> answers;
        for (const int sequence : sequences)
            answers << Datagram(Icmp(0, *ping.Identifier(), StampAgo(100), 64, std::uint16_t(sequence)));
        QVERIFY(SendFromPeer(net, answers));
        QTRY_COMPARE(int(events.All.size()), lines);
        QTRY_COMPARE(ping.Duplicates(), duplicates);
        QTest::qWait(300);
        QCOMPARE(int(events.All.size()), lines);
        QCOMPARE(ping.Received(), received);
        QCOMPARE(ping.Duplicates(), duplicates);
        QCOMPARE(ping.Sent(), restart ? 0 : 2);
        QCOMPARE(ping.Figures().Pending, 0);
    }

    // 100,000 forged answers after Stop, every request answered: no line,
    // whichever requests they name.
    void floodAfterStop()
    {
        Net net;
        QVERIFY(net.Ok);
        FormFixture f;
        f.Form->edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        EchoSequence = 100;
        f.Click(f.Form->xping);
        QTRY_COMPARE_WITH_TIMEOUT(f.Form->mem_out->Count(), 2, 5000);
        f.Click(f.Form->xpingstop);
        QTest::qWait(200);
        const int sent = f.Form->Ping->Sent();
        QCOMPARE(f.Form->mem_out->Count(), sent);
        const QString before = f.Form->mem_out->toolTip();
        QVERIFY(before.startsWith(QStringLiteral("%1 gesendet, %1 empfangen, 0 % Verlust\n").arg(sent)));

        // Sequence numbers 0 to 49,999, ours among them, twice over.
        const std::uint16_t id = *f.Form->Ping->Identifier();
        QList<QByteArray> forged;
        for (int sequence = 0; sequence < 50000; ++sequence)
            forged << Datagram(Icmp(0, id, StampAgo(100), 0, std::uint16_t(sequence)));
        QElapsedTimer took;
        took.start();
        QVERIFY(SendFromPeer(net, forged, 2));
        // Until the socket's queue is empty again.
        QTest::qWait(1500);
        const int duplicates = f.Form->Ping->Duplicates();
        qInfo("100,000 forged answers sent in %lld ms; %d of them read as repeated answers", took.elapsed(),
              duplicates);
        QCOMPARE(f.Form->mem_out->Count(), sent);
        QCOMPARE(f.Form->Ping->Received(), sent);
        QVERIFY(duplicates <= 2 * sent);
        QCOMPARE(f.Form->mem_out->toolTip(),
                 duplicates == 0 ? before
                                 : QString(before).replace(QStringLiteral("0 % Verlust"),
                                                           QStringLiteral("0 % Verlust, +%1 Duplikate").arg(duplicates)));
        QVERIFY(f.Messages.All.empty());
    }

    // 10,000 datagrams that are no answers, while the ping runs: no line,
    // the window's timers keep ticking, and the next real answer is seen.
    void flood()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        FormFixture f;
        QVERIFY(StartPing(f));
        const std::uint16_t id = *f.Form->Ping->Identifier();
        const QList<QByteArray> noAnswers = NoAnswers(id);
        const int rounds = (10000 + int(noAnswers.size()) - 1) / int(noAnswers.size());
        const QString file = WriteDatagrams(noAnswers);

        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        const int sentBefore = f.Form->Ping->Sent();
        std::atomic<bool> done = false;
        std::atomic<int> status = -1;
        std::thread flood([&] {
            status = net.Peer.Run(QStringLiteral("%1 send %2 %3 %4")
                                      .arg(ForgeProgram(), QLatin1String(pingnet::Here), file)
                                      .arg(rounds));
            done = true;
        });
        QElapsedTimer took;
        took.start();
        while (!done)
            QTest::qWait(5);
        flood.join();
        // Until the socket's queue is empty again.
        QTest::qWait(1500);
        ticker.stop();
        QCOMPARE(int(status), 0);
        qInfo("flood of %d datagrams took %lld ms; %d ticks of a 10 ms timer meanwhile",
              rounds * int(noAnswers.size()), took.elapsed(), ticks);
        QVERIFY(ticks > 0);
        QVERIFY(f.Form->Ping->Sent() > sentBefore); // the ping's own timer ticked on
        QCOMPARE(f.Form->mem_out->Count(), 0);

        QVERIFY(SendFromPeer(net, {Datagram(Icmp(0, id, StampAgo(100)))}));
        QTRY_COMPARE(f.Form->mem_out->Count(), 1);
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_PING_TEST_MAIN(TestForgedIcmp, pingnet::Way::RawSocket)

#else

// The echo-function way: a helper in the peer reads each request and sends
// back hand-made answers and ICMP errors built from it. Each SendPing
// reports exactly the outcome its one request had, or a time-out.
class TestForgedIcmp : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(pingnet::Way::PingSocket)); }
    void cleanupTestCase() { FUnits.Stop(); }

    void forgedAnswers_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        // error: type, code, bytes of the request's datagram quoted, options
        QTest::newRow("answer to another request") << "reply 1 64" << 11010;
        QTest::newRow("answer with someone else's identifier") << "stray 0 64" << 11010;
        QTest::newRow("answer with no data") << "reply 0 0" << 0;
        QTest::newRow("answer with more data than asked") << "reply 0 300" << 0;
        QTest::newRow("answer after others") << "reply 7 64\nreply 65535 0\nreply 0 64" << 0;
        QTest::newRow("host unreachable quoting all") << "error 3 1 104" << 11003;
        QTest::newRow("host unreachable quoting 28 bytes") << "error 3 1 28" << 11003;
        QTest::newRow("quote of a header with options") << "error 3 1 112 1" << 11003;
        QTest::newRow("quote of a header with options, cut") << "error 3 1 30 1" << 11010;
        QTest::newRow("quote shorter than the ICMP header") << "error 3 1 24" << 11010;
        QTest::newRow("quote of the IP header only") << "error 3 1 20" << 11010;
        QTest::newRow("quote of nothing") << "error 3 1 0" << 11010;
        QTest::newRow("time exceeded") << "error 11 0 28" << 11013;
        QTest::newRow("unreachable code 15") << "error 3 15 28" << 11003;
        // The kernel drops unreachable codes it does not know.
        QTest::newRow("unreachable code 99") << "error 3 99 28" << 11010;
        QTest::newRow("parameter problem") << "error 12 0 28" << 11015;
        QTest::newRow("source quench") << "error 4 0 28" << 11016;
        QTest::newRow("flood of answers to another request") << "reply 1 64 10000" << 11010;
    }
    void forgedAnswers()
    {
        QFETCH(QString, script);
        QFETCH(int, status);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString scriptFile = QStringLiteral("%1/script-%2").arg(netns::ScratchDir()).arg(QTest::currentDataTag());
        {
            QFile file(scriptFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(script.toUtf8() + '\n');
        }
        const QString log = scriptFile + QStringLiteral(".log");
        net.Peer.Spawn({ForgeProgram(), QStringLiteral("react"), scriptFile, log});
        QVERIFY(QTest::qWaitFor([&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().startsWith("ready");
        }, 3000));

        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(QString::fromLatin1(pingnet::PeerAddress));
        ping.SetTimeout(1500);
        QElapsedTimer took;
        took.start();
        QVERIFY(pingnet::SendAndSettle(ping));
        QCOMPARE(events.All.size(), std::size_t(1));
        QCOMPARE(events.All[0].status, status);
        QCOMPARE(events.All[0].ip, QString::fromLatin1(pingnet::PeerAddress));
        if (status == 11010) {
            QCOMPARE(events.All[0].roundtime, 0);
            QVERIFY2(took.elapsed() < 1500 + 1000, qPrintable(QString::number(took.elapsed())));
        }
        QCOMPARE(ping.Received(), status == 0 ? 1 : 0);
    }
};

TAVREL_PING_TEST_MAIN(TestForgedIcmp, pingnet::Way::PingSocket)

#endif

#include "tst_forged_icmp.moc"
