#include "app/statusbar.h"
#include "app/Unit1.h"
#include "platform/connection.h"
#include "platform/secondtimer.h"
#include "tests/support/formfixture.h"

#include <QDateTime>
#include <QSignalSpy>

#include <algorithm>

// The clock in the status bar under the regional settings, and how often
// the status bar is drawn.
class TestStatusBar : public QObject
{
    Q_OBJECT
private:
    // The panel must show the time as read at the clock's last tick or
    // since: a second from the one its timer last woke in (the turn it armed
    // for then, less one) to the one read here, which a busy machine may
    // already have moved on from.
    static bool ShowsTheTime(const TForm1 &form, const TLongTimeFormat &format)
    {
        const qint64 woken = qint64{form.Timer1->ArmedFor().tv_sec} - 1;
        const qint64 now = platform::ReadWallClock().tv_sec;
        const QString shown = form.StatusBar1->PanelText(1);
        for (qint64 second = std::min(woken, now); second <= std::max(woken, now); ++second) {
            if (shown == FormatLongTime(format, QDateTime::fromSecsSinceEpoch(second).time()))
                return true;
        }
        qWarning("panel shows '%s' at %s", qPrintable(shown), qPrintable(QTime::currentTime().toString()));
        return false;
    }

    // The panel must show the date of `before` or of now: midnight may
    // pass while the window is made.
    static bool ShowsDateAround(const TStatusBar &bar, const TRegionalFormats &formats, QDate before)
    {
        const QDate after = QDate::currentDate();
        const QString shown = bar.PanelText(1);
        if (shown == FormatShortDate(formats, before) || shown == FormatShortDate(formats, after))
            return true;
        qWarning("panel shows '%s' between %s and %s", qPrintable(shown), qPrintable(before.toString(Qt::ISODate)),
                 qPrintable(after.toString(Qt::ISODate)));
        return false;
    }

    // Counts the paint events of one widget, and what the panel showed at
    // each.
    struct PaintCounter : QObject {
        const TStatusBar *Bar = nullptr;
        int PanelIndex = 0;
        int Count = 0;
        QStringList Shown;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                ++Count;
                if (Bar != nullptr)
                    Shown << Bar->PanelText(PanelIndex);
            }
            return false;
        }
    };

private slots:
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // Created, the window shows the connection state (and, offline, the
    // date); the clock's first tick comes as soon as the loop runs, and then
    // the timers sleep: the clock's until the next turn of the second.
    void firstStateAtCreation()
    {
        UnitsStarted units(ProgramUnits());
        units.Start();
        const QDate before = QDate::currentDate();
        TForm1 form;
        TStatusBar &bar = *form.StatusBar1;
        const bool online = IsOnline();
        QCOMPARE(bar.PanelText(0), online ? QStringLiteral(" Online") : QStringLiteral(" Offline"));
        const TRegionalFormats formats = ReadRegionalFormats(QLocale());
        if (online)
            QCOMPARE(bar.PanelText(1), QString());
        else
            QVERIFY(ShowsDateAround(bar, formats, before));
        QCOMPARE(bar.PanelText(2), QString());
        QVERIFY(form.Timer1->Sleeping());
        QVERIFY(!form.Timer->isActive());

        QSignalSpy clock(form.Timer1, &platform::TSecondTimer::timeout);
        QSignalSpy state(form.Timer2, &platform::TConnectionWatch::Changed);
        form.show();
        // The first tick comes from the loop's first round, whatever the
        // time: one round that does not wait delivers it.
        QCoreApplication::processEvents();
        QVERIFY(clock.count() >= 1);
        QTRY_VERIFY(state.count() >= 1);
        QVERIFY(ShowsTheTime(form, formats.LongTime));
    }

    // Each tick shows the second it came for: the panel's text is the time
    // as read right after the tick.
    void clockShowsTheNewSecondAtItsTurn()
    {
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        const TLongTimeFormat format = ReadRegionalFormats(QLocale()).LongTime;
        QStringList wrong;
        int ticks = 0;
        connect(f.Form->Timer1, &platform::TSecondTimer::timeout, this, [&] {
            ++ticks;
            if (!ShowsTheTime(*f.Form, format))
                wrong << bar.PanelText(1) + QStringLiteral(" at ") + FormatLongTime(format, QTime::currentTime());
        });
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 15000);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }

    void clockFollowsTheRegionalSettings_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("24-hour") << "de_DE";
        QTest::newRow("24-hour without leading zero") << "fi_FI";
        QTest::newRow("12-hour, designator after") << "en_US";
        QTest::newRow("12-hour, designator before") << "ko_KR";
    }
    void clockFollowsTheRegionalSettings()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        FormFixture f;
        const TLongTimeFormat format = ReadRegionalFormats(QLocale(locale)).LongTime;
        QTRY_VERIFY(ShowsTheTime(*f.Form, format));
        QCOMPARE(f.Form->StatusBar1->PanelText(2), QString());
    }

    // Every time of the day fits the clock's panel whole, frame and indent
    // on both sides, in 24- and 12-hour formats; 24-hour formats keep the
    // designed width (that of the empty panel beside it), and the other
    // panels keep theirs and their places.
    void clockPanelHoldsEveryTime_data() { clockFollowsTheRegionalSettings_data(); }
    void clockPanelHoldsEveryTime()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        const QLabel &clock = *bar.Panel(1);
        const TLongTimeFormat format = ReadRegionalFormats(QLocale(locale)).LongTime;
        const QFontMetrics metrics(clock.font());
        const int room = clock.width() - 2 * (clock.frameWidth() + clock.indent());
        for (int hour = 0; hour < 24; ++hour) {
            for (int minute = 0; minute < 60; ++minute) {
                const QString text = FormatLongTime(format, QTime(hour, minute, minute));
                QVERIFY2(metrics.horizontalAdvance(text) <= room,
                         qPrintable(QStringLiteral("'%1' in %2 px").arg(text).arg(clock.width())));
            }
        }
        const int designed = bar.Panel(2)->width();
        if (!format.TwelveHour)
            QCOMPARE(clock.width(), designed);
        QCOMPARE(bar.Panel(0)->x(), 0);
        QCOMPARE(clock.x(), bar.Panel(0)->width());
        QCOMPARE(bar.Panel(2)->x(), clock.x() + clock.width());
        QVERIFY(bar.Panel(2)->geometry().right() < bar.width());
        QCOMPARE(bar.width(), FormFixture().Form->StatusBar1->width());
    }

    // A 12-hour format that needs more room than the designed width: the
    // panel grows when the new format is announced and shrinks back with a
    // 24-hour one.
    void clockPanelFollowsAnnouncedFormats()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        const int designed = bar.Panel(1)->width();
        QCOMPARE(designed, bar.Panel(2)->width());

        // English: "12:00:00 AM" is wider than the designed width in the
        // window's font.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        TLongTimeFormat wide = ReadRegionalFormats(QLocale()).LongTime;
        QVERIFY(wide.TwelveHour);
        QEvent announcement(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &announcement);
        const QFontMetrics metrics(bar.Panel(1)->font());
        const int needed = metrics.horizontalAdvance(FormatLongTime(wide, QTime(23, 59, 59)))
                           + 2 * (bar.Panel(1)->frameWidth() + bar.Panel(1)->indent());
        QCOMPARE(bar.Panel(1)->width(), std::max(designed, needed));
        QCOMPARE(bar.Panel(2)->x(), bar.Panel(1)->x() + bar.Panel(1)->width());
        QCOMPARE(bar.Panel(2)->width(), designed);

        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCoreApplication::sendEvent(qApp, &announcement);
        QCOMPARE(bar.Panel(1)->width(), designed);
        QCOMPARE(bar.Panel(2)->x(), bar.Panel(1)->x() + designed);
    }

    void regionalSettingsReadAgainWhenAnnounced()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QTRY_VERIFY(ShowsTheTime(*f.Form, ReadRegionalFormats(QLocale(QStringLiteral("de_DE"))).LongTime));

        // Without an announcement the formats stay as they were read: the
        // clock's next second is still written the German way.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        const QString before = bar.PanelText(1);
        QTRY_VERIFY_WITH_TIMEOUT(bar.PanelText(1) != before, 10000);
        QVERIFY(!bar.PanelText(1).endsWith(QStringLiteral("M")));

        QEvent announcement(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &announcement);
        QTRY_VERIFY(ShowsTheTime(*f.Form, ReadRegionalFormats(QLocale(QStringLiteral("en_US"))).LongTime));
    }

    void panelsAreDrawnOnlyWhenTheirTextChanges()
    {
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QTRY_VERIFY(!bar.PanelText(1).isEmpty());
        // The window's first paints are done before counting starts.
        QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
        QCoreApplication::processEvents();
        PaintCounter state, clock, empty;
        clock.Bar = &bar;
        clock.PanelIndex = 1;
        bar.Panel(0)->installEventFilter(&state);
        bar.Panel(1)->installEventFilter(&clock);
        bar.Panel(2)->installEventFilter(&empty);
        // Two turns of the second, however long the machine takes for them.
        QStringList seen{bar.PanelText(1)};
        const bool twoTurns = QTest::qWaitFor([&] {
            if (bar.PanelText(1) != seen.last())
                seen << bar.PanelText(1);
            return seen.size() >= 3;
        }, 15000);
        QVERIFY2(twoTurns, qPrintable(seen.join(QLatin1Char(' '))));
        QCoreApplication::processEvents(); // the paint of the last new text
        QCOMPARE(state.Count, 0);
        QCOMPARE(empty.Count, 0);
        // The clock's panel: drawn at its changes, never twice for one text.
        QVERIFY2(clock.Count >= 2, qPrintable(clock.Shown.join(QLatin1Char(' '))));
        for (int i = 1; i < clock.Shown.size(); ++i)
            QVERIFY2(clock.Shown[i] != clock.Shown[i - 1], qPrintable(clock.Shown.join(QLatin1Char(' '))));
    }
};

TAVREL_GUI_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
