#include "app/linelist.h"
#include "app/lxbutton.h"
#include "ping/icmp.h"
#include "tests/support/formfixture.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

// The "Ping" group's handlers as the user drives them; the lines come
// from calling PingPing the way the engine does.
class TestPingWindow : public QObject
{
    Q_OBJECT
private slots:
    void emptyHostFieldOnlyShowsTheHint()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        form.PingPing(form.Ping, 0, 0, 5);
        f.Click(form.xping);
        QCOMPARE(f.Messages.Texts(RecordingMessages::Kind::Simple),
                 QStringList{QStringLiteral("Erst eine IP eintragen, z.B. 192.168.0.1")});
        QCOMPARE(QApplication::focusWidget(), form.edt_hostname);
        QVERIFY(!form.Timer->isActive());
        QCOMPARE(form.mem_out->Count(), 1);
        QCOMPARE(PingCount, 1);
        // No run, no summary.
        QCOMPARE(form.mem_out->toolTip(), QString());
        QCOMPARE(form.mem_out->accessibleDescription(), QString());
    }

    void startTakesTheHostAsTypedAndStartsAfresh()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        form.PingPing(form.Ping, 0, 0, 5);
        form.edt_hostname->setText(QStringLiteral("  "));
        f.Click(form.xping);
        QCOMPARE(form.Ping->Hostname(), QStringLiteral("  "));
        QCOMPARE(form.mem_out->Count(), 0);
        QCOMPARE(PingCount, 0);
        QCOMPARE(form.mem_out->toolTip(), QStringLiteral("0 gesendet, 0 empfangen, 0 % Verlust"));
        QCOMPARE(form.mem_out->accessibleDescription(), form.mem_out->toolTip());
        QVERIFY(form.Timer->isActive());
        QCOMPARE(form.Timer->interval(), 1000);
        // The first request leaves a whole interval after Start, not up to
        // 5 % early as a coarse timer may fire.
        QCOMPARE(form.Timer->timerType(), Qt::PreciseTimer);
        QVERIFY(form.Timer->remainingTime() > 950);
        QVERIFY(f.Messages.All.empty());
        f.Click(form.xpingstop);
    }

    void startWhileRunningKeepsTheRhythm()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        form.edt_hostname->setText(QStringLiteral("192.0.2.1"));
        f.Click(form.xping);
        // Part of the interval goes by; a Start now must not begin a new one.
        QTRY_VERIFY(form.Timer->remainingTime() < 500);
        form.PingPing(form.Ping, 0, 0, 1);
        form.edt_hostname->setText(QStringLiteral("192.0.2.2"));
        const int remaining = form.Timer->remainingTime();
        f.Click(form.xping); // handled at once: no event runs in between
        QVERIFY2(form.Timer->remainingTime() <= remaining,
                 qPrintable(QStringLiteral("%1 ms left, %2 before").arg(form.Timer->remainingTime()).arg(remaining)));
        QCOMPARE(form.Ping->Hostname(), QStringLiteral("192.0.2.2"));
        QCOMPARE(form.mem_out->Count(), 0);
        form.edt_hostname->clear();
        f.Click(form.xping); // the hint; the ping goes on with the host it has
        QVERIFY(form.Timer->isActive());
        QCOMPARE(form.Ping->Hostname(), QStringLiteral("192.0.2.2"));
        f.Click(form.xpingstop);
    }

    void stopKeepsTheLines()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        form.edt_hostname->setText(QStringLiteral("192.0.2.1"));
        f.Click(form.xping);
        form.PingPing(form.Ping, 0, 0, 3);
        form.PingPing(form.Ping, 11010, 0, 0);
        f.Click(form.xpingstop);
        QVERIFY(!form.Timer->isActive());
        QCOMPARE(form.mem_out->Count(), 2);
        // Answers arriving after Stop still count on.
        form.PingPing(form.Ping, 0, 0, 4);
        QCOMPARE(form.mem_out->Line(2), QStringLiteral("3.   4ms"));
        f.Click(form.xping);
        QCOMPARE(form.mem_out->Count(), 0);
        form.PingPing(form.Ping, 0, 0, 4);
        QCOMPARE(form.mem_out->Line(0), QStringLiteral("1.   4ms"));
        f.Click(form.xpingstop);
    }

    void resultLines_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("roundtime");
        QTest::addColumn<QString>("line");
        QTest::newRow("answer") << 0 << 23 << "1.   23ms";
        QTest::newRow("answer in no time") << 0 << 0 << "1.   0ms";
        QTest::newRow("long answer") << 0 << 3599000 << "1.   3599000ms";
        QTest::newRow("time-out") << 11010 << 0 << "1. ...gescheitert";
        QTest::newRow("unreachable") << 11003 << 2 << "1. ...gescheitert";
        QTest::newRow("negative status") << -1 << 2 << "1. ...gescheitert";
    }
    void resultLines()
    {
        QFETCH(int, status);
        QFETCH(int, roundtime);
        QFETCH(QString, line);
        FormFixture f;
        PingCount = 0;
        f.Form->mem_out->Clear();
        f.Form->PingPing(f.Form->Ping, status, 0x0100007F, roundtime);
        QCOMPARE(f.Form->mem_out->Text(), line + QLatin1Char('\n'));
    }

    void numbersHaveNoSeparators()
    {
        FormFixture f;
        PingCount = 12344;
        f.Form->PingPing(f.Form->Ping, 0, 0, 1234);
        QCOMPARE(f.Form->mem_out->Line(f.Form->mem_out->Count() - 1), QStringLiteral("12345.   1234ms"));
    }

    void listFollowsTheNewestLineUnlessScrolledBack()
    {
        FormFixture f;
        TLineList &list = *f.Form->mem_out;
        QCOMPARE(list.font().family(), QStringLiteral("Arial"));
        QCOMPARE(list.font().pixelSize(), 12);
        QCOMPARE(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        for (int i = 0; i < 100; ++i)
            list.Add(QString::number(i));
        QScrollBar *bar = list.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(list.FirstVisibleLine() + list.VisibleLines(), 100);
        bar->setValue(10);
        list.Add(QStringLiteral("more"));
        QCOMPARE(bar->value(), 10);
        QTest::keyClick(&list, Qt::Key_End);
        list.Add(QStringLiteral("last"));
        QCOMPARE(bar->value(), bar->maximum());
        // What is drawn: the last line at the bottom.
        const QImage shot = list.viewport()->grab().toImage();
        bool inked = false;
        const int y = (list.VisibleLines() - 1) * list.LineHeight() + list.LineHeight() / 2;
        for (int x = 0; x < 30 && !inked; ++x)
            inked = shot.pixelColor(x, y).lightness() < 128;
        QVERIFY(inked);
    }

    void assistiveTechnologyReadsTheLines()
    {
        FormFixture f;
        TLineList &list = *f.Form->mem_out;
        list.Add(QStringLiteral("1.   3ms"));
        list.Add(QStringLiteral("2. ...gescheitert"));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&list);
        QVERIFY(a != nullptr);
        QCOMPARE(a->role(), QAccessible::EditableText);
        QVERIFY(a->state().readOnly && a->state().multiLine);
        QAccessibleTextInterface *text = a->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), int(list.Text().size()));
        int start = 0, end = 0;
        QCOMPARE(text->textAtOffset(10, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("2. ...gescheitert\n"));
        QCOMPARE(start, 9);
        QCOMPARE(text->textBeforeOffset(10, QAccessible::LineBoundary, &start, &end), QStringLiteral("1.   3ms\n"));
        QCOMPARE(text->text(0, 8), QStringLiteral("1.   3ms"));
        QVERIFY(text->characterRect(0).isValid());
        QCOMPARE(text->offsetAtPoint(text->characterRect(10).center()), 10);
    }
};

TAVREL_GUI_TEST_MAIN(TestPingWindow)
#include "tst_ping_window.moc"
