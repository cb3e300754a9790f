#include "app/messages.h"
#include "platform/Exception.h"
#include "tests/support/formfixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Text that a rich-text widget would show as a bold "x" and an image.
const QString Markup = QStringLiteral("<b>x</b><img src=\"/etc/passwd\">&amp;");

// A text far wider than half the screen, as a long socket error or server
// page makes it.
QString LongText()
{
    return Markup + QStringLiteral(" Die Verbindung zum Server wurde unerwartet getrennt").repeated(24);
}

enum MessageDisplay { Simple, Error, ExceptionDisplay, Fatal };

void Show(MessageDisplay display, const QString &text)
{
    switch (display) {
    case Simple: ShowMessage(text); break;
    case Error: ShowErrorMessage(text); break;
    case ExceptionDisplay: ShowException(Exception(text)); break;
    case Fatal: Messages().ShowFatal(text); break;
    }
}

} // namespace

// The four real message displays, each checked while it is up and closed
// with the key the user would press.
class TestMessageBoxes : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxes_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("longText");
        QTest::addColumn<int>("closeKey");
        const QString title = ApplicationTitle();
        const struct {
            const char *name;
            MessageDisplay display;
            QString caption;
            QMessageBox::Icon icon;
        } displays[] = {
            {"simple message", Simple, title, QMessageBox::NoIcon},
            {"error message", Error, QStringLiteral("Fehler"), QMessageBox::Critical},
            {"exception display", ExceptionDisplay, title, QMessageBox::Critical},
            {"fatal box", Fatal, QStringLiteral("Anwendungsfehler"), QMessageBox::Critical},
        };
        for (const auto &d : displays) {
            QTest::addRow("%s, short, Enter", d.name)
                << int(d.display) << d.caption << int(d.icon) << false << int(Qt::Key_Return);
            QTest::addRow("%s, long, Esc", d.name)
                << int(d.display) << d.caption << int(d.icon) << true << int(Qt::Key_Escape);
        }
    }
    void messageBoxes()
    {
        QFETCH(int, display);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(bool, longText);
        QFETCH(int, closeKey);
        SetMessageDisplays(nullptr);
        const QString text = longText ? LongText() : Markup;
        // The exception display adds its period.
        const QString shownText = display == ExceptionDisplay ? ExceptionDisplayText(text) : text;
        bool seen = false;
        const auto check = [&](QMessageBox *box) {
            QCOMPARE(box->windowTitle(), caption);
            QCOMPARE(int(box->icon()), icon);
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);

            // One button, "OK", both the default and the escape button.
            const QList<QAbstractButton *> buttons = box->buttons();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(box->standardButton(buttons.first()), QMessageBox::Ok);
            QCOMPARE(buttons.first()->text(), QStringLiteral("OK"));
            QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), buttons.first());
            QCOMPARE(box->escapeButton(), buttons.first());

            // Outside text shows as its characters, never as markup.
            QCOMPARE(box->textFormat(), Qt::PlainText);
            const auto labels = box->findChildren<QLabel *>();
            const auto shown = std::find_if(labels.begin(), labels.end(),
                                            [&](const QLabel *l) { return l->text() == shownText; });
            QVERIFY(shown != labels.end());
            QCOMPARE((*shown)->textFormat(), Qt::PlainText);

            // Centred on the screen with the size it is shown in.
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            const QRect frame = box->frameGeometry();
            QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                            .arg(frame.x())
                                                            .arg(frame.y())
                                                            .arg(frame.width())
                                                            .arg(frame.height())));
            QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 1 &&
                         qAbs(frame.center().y() - screen.center().y()) <= 1,
                     qPrintable(QStringLiteral("centre %1,%2 on a screen centred at %3,%4")
                                    .arg(frame.center().x())
                                    .arg(frame.center().y())
                                    .arg(screen.center().x())
                                    .arg(screen.center().y())));
            // The simple box wraps its text to half the screen's width.
            if (display == Simple)
                QVERIFY((*shown)->width() <= screen.width() / 2);
        };
        QTimer::singleShot(0, [&] {
            const QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            seen = true;
            check(box);
            QTest::keyClick(box, Qt::Key(closeKey));
            // A box that the key did not close fails the test, but must not
            // hang it.
            if (box && box->isVisible()) {
                box->done(0);
                QFAIL("the key did not close the box");
            }
        });
        Show(MessageDisplay(display), text);
        QVERIFY(seen);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // A text of more lines than the screen holds: the box keeps its top on
    // the screen and stays centred across.
    void boxTallerThanTheScreen()
    {
        SetMessageDisplays(nullptr);
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("Zeile %1\n").arg(i);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            const QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            seen = true;
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            const QRect frame = box->frameGeometry();
            box->done(0);
            QVERIFY(frame.height() > screen.height());
            QCOMPARE(frame.top(), screen.top());
            QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
        });
        ShowErrorMessage(text);
        QVERIFY(seen);
    }
};

TAVREL_GUI_TEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
