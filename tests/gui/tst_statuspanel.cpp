#include "formfixture.h"
#include "regional.h"
#include "statuspanel.h"

#include <QDir>
#include <QScreen>
#include <QEvent>
#include <QLabel>
#include <QTime>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A status-bar panel draws every text with the very pixels of a plain label
// set up alike, whether it draws from remembered glyphs or as the label;
// checked in the window's backing store (on an X server: read back from the
// server), after the repaints the texts cause.
class TestStatusPanel : public QObject
{
    Q_OBJECT

    // A panel and, below it, a plain label with the panels' look; both
    // shown in one window.
    struct SideBySide {
        QWidget Window;
        TStatusPanel *Panel;
        QLabel *Label;

        SideBySide()
        {
            auto *layout = new QVBoxLayout(&Window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            Panel = new TStatusPanel(&Window);
            Label = new QLabel(&Window);
            for (QLabel *label : {static_cast<QLabel *>(Panel), Label}) {
                TStatusPanel::GivePanelLook(*label);
                label->setFixedSize(90, 18);
                layout->addWidget(label);
            }
            Window.show();
            (void)QTest::qWaitForWindowExposed(&Window);
        }

        void Show(const QString &text)
        {
            Panel->SetText(text);
            Label->setText(text);
            QCoreApplication::sendPostedEvents(); // the repaints
            QCoreApplication::processEvents();
        }

        // The pixels of a child as the window holds them (on the offscreen
        // platform: its backing store, after the partial repaints). Under a
        // scale factor the offscreen platform hands out a part of the
        // window only: there the child draws itself afresh.
        QImage Pixels(QWidget *child) const
        {
            const qreal ratio = Window.devicePixelRatioF();
            if (ratio != 1)
                return child->grab().toImage();
            const QImage all = Window.screen()->grabWindow(Window.winId()).toImage();
            return all.copy(QRect(child->mapTo(&Window, QPoint(0, 0)), child->size()));
        }

        bool Same() const
        {
            const QImage panel = Pixels(Panel);
            const QImage label = Pixels(Label);
            if (panel.isNull() || panel.pixel(0, 0) == panel.pixel(panel.width() / 2, panel.height() / 2)) {
                qWarning("no picture of the panel");
                return false;
            }
            if (panel == label)
                return true;
            panel.save(QDir::temp().filePath(QStringLiteral("tst_statuspanel-panel.png")));
            label.save(QDir::temp().filePath(QStringLiteral("tst_statuspanel-label.png")));
            qWarning("'%s' differs from the label (pictures in %s)", qPrintable(Panel->text()),
                     qPrintable(QDir::tempPath()));
            return false;
        }
    };

private slots:
    // The clock's texts through a minute and a change of the hour, in the
    // formats the regional settings give; digits and separators are drawn
    // from memory.
    void clockTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("24-hour") << "de_DE";
        QTest::newRow("24-hour without leading zero") << "fi_FI";
        QTest::newRow("12-hour, designator after") << "en_US";
    }
    void clockTexts()
    {
        QFETCH(QString, locale);
        const TLongTimeFormat format = ReadRegionalFormats(QLocale(locale)).LongTime;
        SideBySide both;
        QTime time(9, 58, 50);
        for (int second = 0; second < 90; ++second, time = time.addSecs(1)) {
            both.Show(FormatLongTime(format, time));
            QVERIFY(both.Same());
        }
        both.Show(FormatLongTime(format, QTime(11, 59, 59)));
        QVERIFY(both.Same());
        QVERIFY(both.Panel->DrawsFromMemory());
    }

    // Texts that may or may not be drawn from memory: the same pixels
    // either way.
    void otherTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("online") << " Online";
        QTest::newRow("offline") << " Offline";
        QTest::newRow("date") << "16.12.26";
        QTest::newRow("designator first") << QStringLiteral("오후 2:05:09");
        QTest::newRow("right to left") << QStringLiteral("שעה 14:05");
        QTest::newRow("ligature letters") << "office fifty";
        QTest::newRow("tab") << "a\tb";
        QTest::newRow("too many characters") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghij";
        QTest::newRow("empty") << "";
    }
    void otherTexts()
    {
        QFETCH(QString, text);
        SideBySide both;
        both.Show(QStringLiteral("0"));
        both.Show(text);
        QVERIFY(both.Same());
        both.Show(QStringLiteral("12:00:00"));
        QVERIFY(both.Same());
    }

    void textsThatCannotBeDrawnFromMemory()
    {
        SideBySide both;
        both.Show(QStringLiteral("a\tb"));
        QVERIFY(!both.Panel->DrawsFromMemory());
        both.Show(QStringLiteral("שעה"));
        QVERIFY(!both.Panel->DrawsFromMemory());
        both.Panel->setEnabled(false);
        both.Label->setEnabled(false);
        both.Show(QStringLiteral("12:00:00"));
        QVERIFY(!both.Panel->DrawsFromMemory());
        QVERIFY(both.Same());
    }

    // Before the window is on the screen a panel draws as a label and
    // learns nothing; the first new text after learns.
    void learntOnceOnTheScreen()
    {
        TStatusPanel panel(nullptr);
        panel.setFixedSize(90, 18);
        panel.SetText(QStringLiteral("12:00:00"));
        QVERIFY(!panel.DrawsFromMemory());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.SetText(QStringLiteral("12:00:01"));
        QVERIFY(panel.DrawsFromMemory());
    }

    // A new font, size or palette: the memory is learnt again, the pixels
    // stay the label's.
    void changesOfLook()
    {
        SideBySide both;
        both.Show(QStringLiteral("12:00:00"));
        QVERIFY(both.Panel->DrawsFromMemory());

        QFont bigger = both.Panel->font();
        bigger.setPointSizeF(bigger.pointSizeF() * 1.5);
        bigger.setBold(true);
        for (QLabel *label : {static_cast<QLabel *>(both.Panel), both.Label})
            label->setFont(bigger);
        both.Show(QStringLiteral("12:00:01"));
        QVERIFY(both.Same());

        QPalette red = both.Panel->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        red.setColor(QPalette::Button, Qt::yellow);
        for (QLabel *label : {static_cast<QLabel *>(both.Panel), both.Label})
            label->setPalette(red);
        both.Show(QStringLiteral("12:00:02"));
        QVERIFY(both.Same());

        for (QLabel *label : {static_cast<QLabel *>(both.Panel), both.Label})
            label->setFixedSize(120, 30);
        both.Show(QStringLiteral("12:00:03"));
        QVERIFY(both.Same());
        both.Show(QStringLiteral("12:00:04"));
        QVERIFY(both.Same());
        QVERIFY(both.Panel->DrawsFromMemory());
    }

    // A new text of remembered characters is painted in place: no paint
    // event, no layout request, and the window holds the label's pixels.
    // Where it cannot be painted in place (twice the pixels) it repaints the
    // text area only.
    void newTextPaintsTheTextAreaAlone()
    {
        SideBySide both;
        both.Show(QStringLiteral("12:00:00"));
        both.Show(QStringLiteral("12:00:01")); // the first in place is checked
        QVERIFY(both.Same());
        struct Watch : QObject {
            QRegion Painted;
            int LayoutRequests = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    Painted += static_cast<QPaintEvent *>(event)->region();
                if (event->type() == QEvent::LayoutRequest)
                    ++LayoutRequests;
                return false;
            }
        } panel, window;
        both.Panel->installEventFilter(&panel);
        both.Window.installEventFilter(&window);
        QCOMPARE(both.Panel->PaintsInPlace(), both.Window.devicePixelRatioF() == 1);
        const QRegion repainted = both.Panel->PaintsInPlace() ? QRegion() : QRegion(both.Panel->contentsRect());
        for (const char *text : {"12:00:02", "12:01:10", "23:59:59"}) {
            panel.Painted = {};
            both.Show(QLatin1String(text));
            QCOMPARE(panel.Painted, repainted);
            QCOMPARE(both.Panel->text(), QLatin1String(text));
            QVERIFY(both.Same()); // (a grab under a scale factor paints)
        }
        QCOMPARE(window.LayoutRequests, 0);
    }

    // Partly hidden behind a sibling, the panel is repainted by Qt, which
    // leaves the sibling's pixels alone; once uncovered it shows the text.
    void inPlaceGivesWayToASiblingOnTop()
    {
        SideBySide both;
        both.Show(QStringLiteral("12:00:00"));
        both.Show(QStringLiteral("12:00:01"));
        QLabel cover(&both.Window);
        cover.setAutoFillBackground(true);
        cover.setGeometry(both.Panel->geometry().adjusted(0, 0, -40, 0));
        cover.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage covered = both.Pixels(&cover);
        both.Show(QStringLiteral("12:00:02"));
        QCOMPARE(both.Pixels(&cover), covered);
        cover.hide();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(both.Same());
    }
};

TAVREL_GUI_TEST_MAIN(TestStatusPanel)
#include "tst_statuspanel.moc"
