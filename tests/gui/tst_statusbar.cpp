#include "Unit1.h"
#include "formfixture.h"
#include "statusbar.h"

#include <QDateTime>
#include <QTimer>

// The clock in the status bar under the regional settings, and how often
// the status bar is drawn while its two timers run.
class TestStatusBar : public QObject
{
    Q_OBJECT
private:
    // The panel must show the time of one of the seconds around the check.
    static bool ShowsCurrentTime(const TStatusBar &bar, const TLongTimeFormat &format)
    {
        const QTime now = QTime::currentTime();
        const QString shown = bar.PanelText(1);
        for (int delta : {0, -1, 1}) {
            if (shown == FormatLongTime(format, now.addSecs(delta)))
                return true;
        }
        qWarning("panel shows '%s' at %s", qPrintable(shown), qPrintable(now.toString()));
        return false;
    }

    // Counts the paint events of one widget.
    struct PaintCounter : QObject {
        int Count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++Count;
            return false;
        }
    };

private slots:
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void timers()
    {
        FormFixture f;
        // Asked for 1 ms, they tick as often as a window timer may: every 10 ms.
        for (platform::TWindowTimer *timer : {f.Form->Timer1, f.Form->Timer2}) {
            QVERIFY(timer->isActive());
            QCOMPARE(timer->interval(), 10);
            QCOMPARE(timer->timerType(), Qt::CoarseTimer);
        }
        QVERIFY(!f.Form->Timer->isActive());
        QCOMPARE(f.Form->Timer->interval(), 1000);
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
        QTRY_VERIFY(ShowsCurrentTime(*f.Form->StatusBar1, format));
        QCOMPARE(f.Form->StatusBar1->PanelText(2), QString());
    }

    void regionalSettingsReadAgainWhenAnnounced()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QTRY_VERIFY(ShowsCurrentTime(bar, ReadRegionalFormats(QLocale(QStringLiteral("de_DE"))).LongTime));

        // Without an announcement the formats stay as they were read.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QTest::qWait(1100);
        QVERIFY(!bar.PanelText(1).endsWith(QStringLiteral("M")));

        QEvent announcement(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &announcement);
        QTRY_VERIFY(ShowsCurrentTime(bar, ReadRegionalFormats(QLocale(QStringLiteral("en_US"))).LongTime));
    }

    void panelsAreDrawnOnlyWhenTheirTextChanges()
    {
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QTRY_VERIFY(!bar.PanelText(1).isEmpty());
        QTest::qWait(50);
        PaintCounter state, clock, empty;
        bar.Panel(0)->installEventFilter(&state);
        bar.Panel(1)->installEventFilter(&clock);
        bar.Panel(2)->installEventFilter(&empty);
        const QString before = bar.PanelText(1);
        QTest::qWait(2500); // some 250 ticks of each timer
        QCOMPARE(state.Count, 0);
        // At most one repaint a second; none once its new texts are painted
        // in place, which happens without a paint event.
        QVERIFY(bar.PanelText(1) != before);
        QVERIFY2(clock.Count <= 3, qPrintable(QString::number(clock.Count)));
        QCOMPARE(empty.Count, 0);
    }
};

TAVREL_GUI_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
