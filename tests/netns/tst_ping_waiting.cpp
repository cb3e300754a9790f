#include "app/Unit1.h"
#include "app/linelist.h"
#include "app/lxbutton.h"
#include "app/statusbar.h"
#include "ping/icmp.h"
#include "tests/netns/pingnet.h"
#include "tests/netns/quitwhilewaiting.h"
#include "tests/netns/silentdns.h"
#include "tests/support/formfixture.h"
#include "tests/support/windowprobe.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using pingnet::Net;

namespace {

// How long the window's thread may take to answer, at worst.
constexpr auto AnswerBound = 100ms;

QString Failed(int n) { return QStringLiteral("%1. ...gescheitert").arg(n); }

} // namespace

// The continuous ping on the echo-function way (ping sockets) while the
// answer, or the host's name, is awaited: the window's thread stays free,
// one request is out at a time, Stop and "&Beenden" act at once.
class TestPingWaiting : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

    // Samples the window every 20 ms: the clock's texts as they changed,
    // and the most requests ever out at once (sent, without a line yet).
    struct TWatch {
        QStringList Clock;
        int MostOut = 0;
        QTimer Sampler;

        explicit TWatch(TForm1 &form)
        {
            QObject::connect(&Sampler, &QTimer::timeout, [this, &form] {
                const QString time = form.StatusBar1->PanelText(1);
                if (Clock.isEmpty() || Clock.back() != time)
                    Clock << time;
                MostOut = std::max(MostOut, form.Ping->Sent() - form.mem_out->Count());
            });
            Sampler.start(20);
        }
    };

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(pingnet::Way::PingSocket)); }
    void cleanupTestCase() { FUnits.Stop(); }

    void windowStaysFreeWhileTheAnswerIsAwaited()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(-1); // sees every request, answers none
        FormFixture f;
        TForm1 &form = *f.Form;
        form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        TWatch watch(form);
        TProbe probe(&form);
        QElapsedTimer waited;
        waited.start();
        f.Click(form.xping);
        // Each request waits its whole 5 s time-out.
        QVERIFY(QTest::qWaitFor([&] { return form.mem_out->Count() >= 2; }, 30000));
        const qint64 seconds = waited.elapsed() / 1000;
        f.Click(form.xpingstop);
        probe.Stop();
        watch.Sampler.stop();

        qInfo("worst answer %.1f ms of %d, over %lld s", probe.Worst().count() / 1000.0, probe.Answers(), seconds);
        QVERIFY2(seconds >= 10, qPrintable(QString::number(seconds)));
        QVERIFY2(probe.Worst() <= AnswerBound,
                 qPrintable(QStringLiteral("worst answer %1 ms").arg(probe.Worst().count() / 1000.0)));
        QVERIFY2(watch.Clock.size() >= seconds, qPrintable(watch.Clock.join(QLatin1Char(' '))));
        // One request out at a time, each tick's in its turn: the lines
        // are those of a window that waited on each request.
        QCOMPARE(watch.MostOut, 1);
        QCOMPARE(form.mem_out->Line(0), Failed(1));
        QCOMPARE(form.mem_out->Line(1), Failed(2));
        QVERIFY(net.Requests(log).size() <= form.mem_out->Count() + 1);
        QVERIFY(f.Messages.All.empty());
    }

    // Stop while a request waits: no request more, and the one out gets its
    // line when its time runs out; it is no longer awaited meanwhile.
    void stopDuringTheWait()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(-1);
        FormFixture f;
        TForm1 &form = *f.Form;
        form.Ping->SetTimeout(3000);
        form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        f.Click(form.xping);
        QTRY_COMPARE_WITH_TIMEOUT(form.Ping->Sent(), 1, 5000);
        QVERIFY(form.Ping->Busy());
        QCOMPARE(form.Ping->Figures().Pending, 1);
        f.Click(form.xpingstop);
        QVERIFY(!form.Timer->isActive());
        QCOMPARE(form.Ping->Figures().Pending, 0);
        QCOMPARE(form.mem_out->Count(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 1, 10000);
        QCOMPARE(form.mem_out->Line(0), Failed(1));
        QTest::qWait(1500);
        QCOMPARE(form.Ping->Sent(), 1);
        QCOMPARE(form.mem_out->Count(), 1);
        QCOMPARE(net.Requests(log).size(), 1);
        QCOMPARE(form.mem_out->toolTip(), QStringLiteral("1 gesendet, 0 empfangen, 100 % Verlust"));
    }

    // Start again while the last run's request waits: it gets its line, but
    // the new run's tallies count only the new run's requests.
    void startAgainDuringTheWait()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        net.StartAnswerer(2000);
        FormFixture f;
        TForm1 &form = *f.Form;
        form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        f.Click(form.xping);
        QTRY_COMPARE_WITH_TIMEOUT(form.Ping->Sent(), 1, 5000);
        f.Click(form.xpingstop);
        f.Click(form.xping);
        QCOMPARE(form.Ping->Sent(), 0);
        // The old request's answer, then the new run's first one.
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 2, 15000);
        f.Click(form.xpingstop);
        QVERIFY(form.mem_out->Line(0).startsWith(QStringLiteral("1.   ")));
        QVERIFY(form.mem_out->Line(1).startsWith(QStringLiteral("2.   ")));
        // The new run's first answer counts, the old run's does not (its
        // second request may be out already).
        QCOMPARE(form.Ping->Received(), 1);
        QVERIFY(form.Ping->Sent() >= 1);
    }

    // The host's name waits on a DNS server that never answers: the window
    // stays free, and one lookup is out at a time; once the resolver gives
    // up, the request fails as for an unknown name.
    void windowStaysFreeWhileTheNameIsLookedUp()
    {
        silentdns::Server dns;
        QVERIFY2(dns.Listening(), "cannot bind the silent DNS server");
        silentdns::Use("options timeout:2 attempts:2\n");
        netns::SetHosts("127.0.0.1 localhost\n");
        FormFixture f;
        TForm1 &form = *f.Form;
        form.Ping->SetTimeout(300);
        form.edt_hostname->setText(QStringLiteral("slow.tavrel.test"));
        TWatch watch(form);
        TProbe probe(&form);
        f.Click(form.xping);
        QVERIFY(QTest::qWaitFor([&] { return form.mem_out->Count() >= 1; }, 30000));
        const int asked = int(dns.TakeQuestions().size());
        f.Click(form.xpingstop);
        probe.Stop();
        watch.Sampler.stop();

        qInfo("worst answer %.1f ms of %d", probe.Worst().count() / 1000.0, probe.Answers());
        QVERIFY2(probe.Worst() <= AnswerBound,
                 qPrintable(QStringLiteral("worst answer %1 ms").arg(probe.Worst().count() / 1000.0)));
        QVERIFY2(watch.Clock.size() >= 3, qPrintable(watch.Clock.join(QLatin1Char(' '))));
        QCOMPARE(form.mem_out->Line(0), Failed(1));
        // The first lookup's two tries, and at most the next one's first.
        QVERIFY2(asked >= 2 && asked <= 3, qPrintable(QString::number(asked)));
        QVERIFY(f.Messages.All.empty());
    }

    // The window closed ("&Beenden") while a request waits for its answer:
    // the program ends at once with exit code 0, with no sanitizer report
    // (the sanitizer build runs this too).
    void beendenDuringTheWaitEndsAtOnce()
    {
        Net net;
        QVERIFY(net.Ok && net.Silence());
        // The request would wait 60 s; the program must not wait for it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVREL_TEST_WAIT_FOR"), QStringLiteral("ping"));
        environment.insert(QStringLiteral("TAVREL_TEST_PING_HOST"), QString::fromLatin1(pingnet::PeerAddress));
        ExpectQuitWhileWaiting(environment);
    }
};

TAVREL_PING_TEST_MAIN(TestPingWaiting, pingnet::Way::PingSocket)
#include "tst_ping_waiting.moc"
