#include "app/linelist.h"
#include "app/lxbutton.h"
#include "ping/icmp.h"
#include "tests/netns/pingnet.h"
#include "tests/support/formfixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

using pingnet::Net;

// The ping's tallies as the result list's tooltip, against peers that
// answer, stay silent, answer every second request or answer late; built
// once per way (TALLIES_RAW 1: raw socket, 0: echo functions).
namespace {

constexpr bool Raw = TALLIES_RAW;

// The figures the list's own lines give: answers, and their round trips.
struct LineFigures {
    int Answers = 0;
    int Failures = 0;
    int Min = 0, Max = 0, Sum = 0;
};

// From line `first` on.
LineFigures FiguresOfLines(const TLineList &list, int first = 0)
{
    static const QRegularExpression answer(QStringLiteral("^\\d+\\.   (\\d+)ms$"));
    static const QRegularExpression failure(QStringLiteral("^\\d+\\. \\.\\.\\.gescheitert$"));
    LineFigures f;
    for (int i = first; i < list.Count(); ++i) {
        const auto match = answer.match(list.Line(i));
        if (!match.hasMatch()) {
            f.Failures += failure.match(list.Line(i)).hasMatch() ? 1 : 0;
            continue;
        }
        const int ms = match.captured(1).toInt();
        f.Min = f.Answers == 0 ? ms : std::min(f.Min, ms);
        f.Max = std::max(f.Max, ms);
        f.Sum += ms;
        ++f.Answers;
    }
    return f;
}

QString Counts(int sent, int received, int loss)
{
    return QStringLiteral("%1 gesendet, %2 empfangen, %3 % Verlust").arg(sent).arg(received).arg(loss);
}

// What the tooltip must say for these lines, worked out by hand.
QString Expected(int sent, int loss, const LineFigures &f, int duplicates = 0)
{
    QString text = Counts(sent, f.Answers, loss);
    if (duplicates > 0)
        text += QStringLiteral(", +%1 Duplikate").arg(duplicates);
    if (f.Answers > 0)
        text += QStringLiteral("\nAntwortzeit min/\u00D8/max %1/%2/%3 ms")
                    .arg(f.Min)
                    .arg(qRound(double(f.Sum) / f.Answers))
                    .arg(f.Max);
    return text;
}

QString Description(QWidget *widget)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Description) : QStringLiteral("(no interface)");
}

} // namespace

class TestPingTallies : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(Raw ? pingnet::Way::RawSocket : pingnet::Way::PingSocket)); }
    void cleanupTestCase() { FUnits.Stop(); }
    void init() { QVERIFY(!Raw || pingnet::FreshRawIcmpHelper()); }

    void tooltipAfterARun_data()
    {
        // Four requests, a time-out of 600 ms; the answerer waits `delay`
        // (never when negative) and answers the first and every `every`-th.
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("loss");
        QTest::newRow("answering peer") << 0 << 1 << 4 << 0;
        QTest::newRow("silent peer") << -1 << 1 << 0 << 100;
        QTest::newRow("every second request answered") << 0 << 2 << 2 << 50;
        // After the time-out: the raw way still lists the answer and counts
        // it; the echo functions have given up on it.
        QTest::newRow("late answer") << 900 << 1 << (Raw ? 4 : 0) << (Raw ? 0 : 100);
    }
    void tooltipAfterARun()
    {
        QFETCH(int, delay);
        QFETCH(int, every);
        QFETCH(int, answers);
        QFETCH(int, loss);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(delay, every);
        FormFixture f;
        TForm1 &form = *f.Form;
        form.Ping->SetTimeout(600);
        form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        f.Click(form.xping);
        QTRY_COMPARE_WITH_TIMEOUT(form.Ping->Sent(), 4, 8000);
        f.Click(form.xpingstop);
        // Every answer in, every time-out passed.
        QTest::qWait(600 + std::max(delay, 0) + 400);
        QCOMPARE(Net::Requests(log).size(), 4);

        const LineFigures lines = FiguresOfLines(*form.mem_out);
        QCOMPARE(lines.Answers, answers);
        QCOMPARE(lines.Failures, Raw ? 0 : 4 - answers);
        QCOMPARE(form.Ping->Figures().Pending, 0);
        QCOMPARE(form.mem_out->toolTip(), Expected(4, loss, lines));
        QCOMPARE(form.mem_out->accessibleDescription(), form.mem_out->toolTip());
        QCOMPARE(Description(form.mem_out), form.mem_out->toolTip());
        QVERIFY(f.Messages.All.empty());
    }

    // The request just sent, against a silent peer and one that answers
    // after a second: not lost while it is awaited; lost once its time-out
    // passed, or at Stop, until its answer still comes.
    void requestJustSent_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("timeout");
        QTest::newRow("silent peer") << -1 << 600;
        QTest::newRow("answer after a second") << 1000 << 1500;
    }
    void requestJustSent()
    {
        QFETCH(int, delay);
        QFETCH(int, timeout);
        Net net;
        QVERIFY(net.Ok && net.Silence());
        net.StartAnswerer(delay);
        FormFixture f;
        TForm1 &form = *f.Form;
        form.Ping->SetTimeout(std::uint32_t(timeout));
        form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        f.Click(form.xping);
        QTRY_COMPARE_WITH_TIMEOUT(form.Ping->Sent(), 1, 3000);
        if (Raw) {
            // Within its time-out it may still be answered.
            QCOMPARE(form.mem_out->toolTip(), Counts(1, 0, 0));
            if (delay < 0) {
                // Then it is lost, before the next request tells.
                QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->toolTip(), Counts(1, 0, 100), 900);
                QCOMPARE(form.Ping->Sent(), 1);
            }
        }
        f.Click(form.xpingstop);
        if (Raw) {
            // Stopped, nothing is awaited: what has no answer yet is lost,
            // as ping counts it when stopped.
            QCOMPARE(form.mem_out->toolTip(), Counts(1, 0, 100));
            QCOMPARE(form.mem_out->accessibleDescription(), Counts(1, 0, 100));
        }
        if (delay < 0) {
            QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->toolTip(), Counts(1, 0, 100), 2000);
            QTest::qWait(timeout + 200); // past the time-out: nothing changes
            QCOMPARE(form.mem_out->toolTip(), Counts(1, 0, 100));
        } else {
            // The answer that still comes moves the request back to received.
            QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 1, 2000);
            QCOMPARE(FiguresOfLines(*form.mem_out).Answers, 1);
            QCOMPARE(form.mem_out->toolTip(), Expected(1, 0, FiguresOfLines(*form.mem_out)));
        }
        QCOMPARE(form.mem_out->accessibleDescription(), form.mem_out->toolTip());
        QVERIFY(f.Messages.All.empty());
    }

    // A peer that answers the first and the third of four requests twice:
    // one line per answered request, the second answers counted apart.
    void duplicatesAreCountedApart()
    {
        if (!Raw)
            QSKIP("the echo functions report one outcome per request");
        Net net;
        QVERIFY(net.Ok && net.Silence());
        const QString log = net.StartAnswerer(0, 2, 2);
        FormFixture f;
        TForm1 &form = *f.Form;
        form.Ping->SetTimeout(600);
        form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        f.Click(form.xping);
        QTRY_COMPARE_WITH_TIMEOUT(form.Ping->Sent(), 4, 8000);
        f.Click(form.xpingstop);
        QTest::qWait(500);
        QCOMPARE(Net::Requests(log).size(), 4);
        QCOMPARE(form.mem_out->Count(), 2);
        const LineFigures lines = FiguresOfLines(*form.mem_out);
        QCOMPARE(lines.Answers, 2);
        QCOMPARE(form.Ping->Duplicates(), 2);
        QCOMPARE(form.mem_out->toolTip(), Expected(4, 50, lines, 2));
        QCOMPARE(Description(form.mem_out), form.mem_out->toolTip());
    }

    // An answer to a request sent before the latest Start gets its line but
    // counts in none of the new run's figures.
    void lateAnswerOfAnEarlierRun()
    {
        if (!Raw)
            QSKIP("the echo functions wait for their answer within the request");
        Net net;
        QVERIFY(net.Ok && net.Silence());
        net.StartAnswerer(400);
        FormFixture f;
        TForm1 &form = *f.Form;
        form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        f.Click(form.xping);
        // A request at once, rather than a second from now; then stopped and
        // started again before its answer comes.
        CallHandler([&] { form.TimerTimer(form.Timer); });
        QCOMPARE(form.Ping->Sent(), 1);
        f.Click(form.xpingstop);
        QCOMPARE(form.mem_out->toolTip(), Counts(1, 0, 100));
        f.Click(form.xping);
        QCOMPARE(form.mem_out->toolTip(), Counts(0, 0, 0));

        // The new run's first request goes out a second after its Start.
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 1, 1000);
        QCOMPARE(FiguresOfLines(*form.mem_out).Answers, 1);
        QCOMPARE(form.Ping->Sent(), 0);
        QCOMPARE(form.Ping->Received(), 0);
        QCOMPARE(form.mem_out->toolTip(), Counts(0, 0, 0));

        // The new run's own answers count.
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 3, 5000);
        f.Click(form.xpingstop);
        QCOMPARE(form.Ping->Sent(), 2);
        QCOMPARE(form.mem_out->toolTip(), Expected(2, 0, FiguresOfLines(*form.mem_out, 1)));
        QVERIFY(f.Messages.All.empty());
    }

    void tooltipAfterStartStopStart()
    {
        Net net;
        QVERIFY(net.Ok);
        FormFixture f;
        TForm1 &form = *f.Form;
        QCOMPARE(form.mem_out->toolTip(), QString());
        QCOMPARE(form.mem_out->accessibleDescription(), QString());
        // An empty field starts nothing, so still no summary.
        f.Click(form.xping);
        QCOMPARE(form.mem_out->toolTip(), QString());
        f.Messages.All.clear();

        form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
        f.Click(form.xping);
        QCOMPARE(form.mem_out->toolTip(), Counts(0, 0, 0));
        QCOMPARE(Description(form.mem_out), Counts(0, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 2, 5000);
        f.Click(form.xpingstop);
        QTRY_COMPARE(form.Ping->Figures().Pending, 0);
        const QString afterRun = Expected(2, 0, FiguresOfLines(*form.mem_out));
        QCOMPARE(form.mem_out->toolTip(), afterRun);
        // Stop keeps the figures.
        QTest::qWait(1300);
        QCOMPARE(form.mem_out->toolTip(), afterRun);
        QCOMPARE(Description(form.mem_out), afterRun);

        // A new Start counts afresh.
        f.Click(form.xping);
        QCOMPARE(form.mem_out->toolTip(), Counts(0, 0, 0));
        QCOMPARE(form.mem_out->accessibleDescription(), Counts(0, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(form.mem_out->Count(), 1, 3000);
        f.Click(form.xpingstop);
        QTRY_COMPARE(form.mem_out->toolTip(), Expected(1, 0, FiguresOfLines(*form.mem_out)));
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_PING_TEST_MAIN(TestPingTallies, Raw ? pingnet::Way::RawSocket : pingnet::Way::PingSocket)
#include "tst_ping_tallies.moc"
