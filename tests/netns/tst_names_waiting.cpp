#include "app/Unit1.h"
#include "app/lxbutton.h"
#include "app/statusbar.h"
#include "tests/netns/quitwhilewaiting.h"
#include "tests/netns/silentdns.h"
#include "tests/support/formfixture.h"
#include "tests/support/netns.h"
#include "tests/support/ownprocess.h"
#include "tests/support/windowprobe.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// How long the window's thread may take to answer, at worst.
constexpr auto AnswerBound = 100ms;

} // namespace

// The name tools while the DNS server never answers: the window's thread
// stays free throughout (it answers, the clock turns, the connection state
// follows the kernel), a second click starts nothing, the answers in the
// end are those of a resolver that gave up, and closing the window during
// the wait ends the program at once.
class TestNamesWaiting : public QObject
{
    Q_OBJECT

    using Kind = RecordingMessages::Kind;

    silentdns::Server FDns;
    netns::Peer FPeer;

private slots:
    void initTestCase()
    {
        QVERIFY2(FDns.Listening(), "cannot bind the silent DNS server");
        // A way out that the test can open and close: a veth link to a peer.
        QVERIFY(FPeer.Link(QStringLiteral("out0"), QStringLiteral("10.1.0.1/24"), QStringLiteral("eth0"),
                           QStringLiteral("10.1.0.2/24")));
        netns::SetHosts("127.0.0.1 localhost\n");
    }
    void init()
    {
        silentdns::Use();
        FDns.TakeQuestions();
        netns::Run(QStringLiteral("ip route del default 2>/dev/null"));
    }

    void windowStaysFreeWhileAllThreeWait()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        form.editHost->setText(QStringLiteral("slow.tavrel.test"));
        form.editIP->setText(QStringLiteral("10.9.8.7"));
        form.Edit1->setText(QStringLiteral("before"));
        QStringList clock;
        QStringList online;
        const auto sample = [&] {
            const QString time = form.StatusBar1->PanelText(1);
            if (clock.isEmpty() || clock.back() != time)
                clock << time;
            const QString state = form.StatusBar1->PanelText(0);
            if (online.isEmpty() || online.back() != state)
                online << state;
        };
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, sample);
        sampler.start(20);

        TProbe probe(&form);
        QElapsedTimer waited;
        waited.start();
        QTest::mouseClick(form.lxButton2, Qt::LeftButton);
        QTest::mouseClick(form.lxButton1, Qt::LeftButton);
        QTest::mouseClick(form.lxButton3, Qt::LeftButton);
        QVERIFY(form.Waiting());
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1, int(Qt::WaitCursor));

        // A second click on each tool meanwhile starts nothing new.
        QTest::qWait(500);
        QTest::mouseClick(form.lxButton2, Qt::LeftButton);
        QTest::mouseClick(form.lxButton1, Qt::LeftButton);
        QTest::mouseClick(form.lxButton3, Qt::LeftButton);
        // The connection state follows the kernel throughout.
        QTest::qWait(1000);
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        QTRY_COMPARE_WITH_TIMEOUT(form.StatusBar1->PanelText(0), QStringLiteral(" Online"), 3000);
        netns::MustRun(QStringLiteral("ip route del default"));
        QTRY_COMPARE_WITH_TIMEOUT(form.StatusBar1->PanelText(0), QStringLiteral(" Offline"), 3000);
        QVERIFY2(form.Waiting(), "the resolver answered sooner than it was set up to");

        QVERIFY(QTest::qWaitFor([&] { return !form.Waiting(); }, 60000));
        const qint64 seconds = waited.elapsed() / 1000;
        sampler.stop();
        probe.Stop();

        qInfo("worst answer %.1f ms of %d, over %lld s", probe.Worst().count() / 1000.0, probe.Answers(), seconds);
        // Two tries of 5 s each: the window waited for the resolver, not on it.
        QVERIFY2(seconds >= 9, qPrintable(QString::number(seconds)));
        QVERIFY2(probe.Answers() >= 100, qPrintable(QString::number(probe.Answers())));
        QVERIFY2(probe.Worst() <= AnswerBound,
                 qPrintable(QStringLiteral("worst answer %1 ms").arg(probe.Worst().count() / 1000.0)));
        // The clock turned every second.
        QVERIFY2(clock.size() >= seconds, qPrintable(clock.join(QLatin1Char(' '))));
        QCOMPARE(online, (QStringList{QStringLiteral(" Offline"), QStringLiteral(" Online"), QStringLiteral(" Offline")}));

        // The answers of a resolver that gave up, as they were when the
        // window waited on it; the fields keep what was typed.
        QStringList shown = f.Messages.Texts(Kind::Exception);
        shown.sort();
        const QString tryAgain =
            QStringLiteral("Socket Error #11002\r\nNon-authoritative response (try again or check DNS setup).");
        QCOMPARE(shown, (QStringList{tryAgain, tryAgain}));
        QCOMPARE(f.Messages.All.size(), std::size_t{2});
        QCOMPARE(form.editHost->text(), QStringLiteral("slow.tavrel.test"));
        QCOMPARE(form.editIP->text(), QStringLiteral("10.9.8.7"));
        QCOMPARE(form.Edit1->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // Each tool asked once: two tries of one question each.
        const QList<QByteArray> questions = FDns.TakeQuestions();
        const auto asked = [&](const QByteArray &name) {
            return std::count_if(questions.begin(), questions.end(),
                                 [&](const QByteArray &q) { return q.contains(silentdns::WireName(name)); });
        };
        QCOMPARE(asked("slow.tavrel.test"), 2);
        QCOMPARE(asked("7.8.9.10.in-addr.arpa"), 2);
        QCOMPARE(asked("tavrel-test"), 2);
    }

    // The window closed ("&Beenden") while the lookups wait: the program
    // ends with exit code 0 long before the resolver would give up, with no
    // sanitizer report (the sanitizer build runs this too).
    void beendenDuringTheWaitEndsAtOnce()
    {
        // The resolver would need 60 s; the program must not wait for it.
        silentdns::Use("options timeout:30 attempts:2\n");
        ExpectQuitWhileWaiting();
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(TestNamesWaiting)
#include "tst_names_waiting.moc"
