/*
 * Builds a real TForm1 through FormFixture and compares what Qt reports about it, such as
 * geometry, focus, rendered pixels and accessible names, with fixed expected values. The _data
 * functions supply rows to the function of the same name, which finds its widget by object name,
 * so a renamed control fails at the lookup. Input is simulated with QTest keys and mouse events,
 * and messages that the program would display are read back from the fixture's recorder. The tests
 * share no members; the process-wide default locale is changed in one of them and put back by
 * cleanup.
 */
#include "app/groupbox.h"
#include "app/linelist.h"
#include "app/lxbutton.h"
#include "app/statusbar.h"
#include "app/Unit1.h"
#include "platform/Exception.h"
#include "tests/support/formfixture.h"

#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

// The main window as the user meets it: layout, captions, keyboard, menu and
// what happens when a handler fails.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a check has
    // returned early. The locale set in statusBarPanels therefore cannot leak into the next test,
    // which a reset at the end of that function would not ensure.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void clientAreaAndFrame()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Tavrel 1.4"));
        QCOMPARE(form.Scale(), 1.0); // Liberation Sans measures as Arial does
        QCOMPARE(form.centralWidget()->size(), QSize(399, 364));
        // Equal minimum and maximum sizes are what keep the user from resizing the window; the
        // missing maximize button below closes the other way to a different size.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(form.font().family(), QStringLiteral("Arial"));
        QCOMPARE(form.font().pixelSize(), 12);
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of tolerance is needed because QRect::center() rounds to whole pixels: a width
        // of 400 starting at 0 has its centre at 199, and so does a width of 399.
        QVERIFY2(qAbs(form.frameGeometry().center().x() - screen.center().x()) <= 1,
                 qPrintable(QStringLiteral("%1 in %2").arg(form.frameGeometry().center().x()).arg(screen.center().x())));
        QVERIFY(qAbs(form.frameGeometry().center().y() - screen.center().y()) <= 1);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        // Geometry is relative to the widget in the parent column, not to the window: editIP at
        // (9, 21) inside GroupBox1 at (11, 9) lies at (20, 30) of the client area.
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("GroupBox1") << "GroupBox1" << "ClientArea" << QRect(11, 9, 185, 73) << "IP to Host";
        QTest::newRow("GroupBox2") << "GroupBox2" << "ClientArea" << QRect(11, 89, 185, 73) << "Host to IP";
        QTest::newRow("GroupBox3") << "GroupBox3" << "ClientArea" << QRect(11, 177, 185, 73) << "Lokale IP";
        QTest::newRow("GroupBox4") << "GroupBox4" << "ClientArea" << QRect(11, 265, 185, 73) << "Mac-Adresse";
        QTest::newRow("GroupBox5") << "GroupBox5" << "ClientArea" << QRect(203, 9, 185, 73)
                                   << "IP Adresse hinter router/proxy";
        QTest::newRow("GroupBoxping") << "GroupBoxping" << "ClientArea" << QRect(203, 89, 185, 249) << "Ping";
        QTest::newRow("editIP") << "editIP" << "GroupBox1" << QRect(9, 21, 168, 23) << "";
        QTest::newRow("lxButton1") << "lxButton1" << "GroupBox1" << QRect(104, 45, 65, 20) << "OK";
        QTest::newRow("editHost") << "editHost" << "GroupBox2" << QRect(9, 21, 168, 23) << "";
        QTest::newRow("lxButton2") << "lxButton2" << "GroupBox2" << QRect(104, 45, 65, 20) << "OK";
        QTest::newRow("Edit1") << "Edit1" << "GroupBox3" << QRect(9, 21, 168, 23) << "";
        QTest::newRow("lxButton3") << "lxButton3" << "GroupBox3" << QRect(104, 45, 65, 20) << "OK";
        QTest::newRow("iphinter") << "iphinter" << "GroupBox4" << QRect(9, 21, 168, 23) << "";
        QTest::newRow("lxButton4") << "lxButton4" << "GroupBox4" << QRect(104, 45, 65, 20) << "OK";
        QTest::newRow("Edit10") << "Edit10" << "GroupBox5" << QRect(9, 21, 168, 23) << "";
        QTest::newRow("lxButton6") << "lxButton6" << "GroupBox5" << QRect(104, 45, 65, 20) << "OK";
        QTest::newRow("edt_hostname") << "edt_hostname" << "GroupBoxping" << QRect(8, 21, 168, 23) << "";
        QTest::newRow("mem_out") << "mem_out" << "GroupBoxping" << QRect(9, 56, 168, 145) << "";
        QTest::newRow("xping") << "xping" << "GroupBoxping" << QRect(32, 221, 65, 20) << "Start";
        QTest::newRow("xpingstop") << "xpingstop" << "GroupBoxping" << QRect(104, 221, 65, 20) << "Stop";
        // The bar fills the bottom of the client area that clientAreaAndFrame expects: 348 + 16 =
        // 364 high and 399 wide. A change to one of these sizes needs the other changed too.
        QTest::newRow("StatusBar1") << "StatusBar1" << "ClientArea" << QRect(0, 348, 399, 16) << "";
        // At y = 576 the memo lies wholly below the 364 pixel high client area;
        // memo1IsNeverVisible checks that it is hidden as well.
        QTest::newRow("Memo1") << "Memo1" << "ClientArea" << QRect(56, 576, 945, 89) << "Memo1";
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        FormFixture f;
        auto *widget = f.Form->findChild<QWidget *>(name);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), geometry);
        // The widget's type decides how the caption is read. A widget that matches none of the
        // branches is checked for its parent and geometry alone.
        if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            QCOMPARE(box->title(), caption);
            // Samples the box's fill at a spot free of child controls. For GroupBox1 that is (92,
            // 68): the button ends at 45 + 20 = 65, so row 68 shows the background. Moving a
            // control down over this spot would break the check.
            QCOMPARE(box->grab().toImage().pixelColor(box->width() / 2, box->height() - 5),
                     QColor(240, 240, 240));
        } else if (auto *button = qobject_cast<TlxButton *>(widget)) {
            QCOMPARE(button->text(), caption);
            // ClickFocus lets the mouse give a button the focus but keeps it out of the Tab
            // sequence, which is why tabVisitsTheSevenTextControls meets no buttons.
            QCOMPARE(button->focusPolicy(), Qt::ClickFocus);
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            QVERIFY(edit->text().isEmpty());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
            QCOMPARE(memo->toPlainText(), caption);
        } else if (auto *list = qobject_cast<TLineList *>(widget)) {
            QCOMPARE(list->Text(), caption);
        }
    }

    void tabVisitsTheSevenTextControls()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        // Focus may arrive only after the window has been activated, so this waits for it; the
        // first Tab must start from editIP for the order below to hold.
        QTRY_COMPARE(QApplication::focusWidget(), form.editIP);
        // The list ends with the control the walk started from, so the seventh Tab proves that the
        // sequence wraps round. It also shows that mem_out passes Tab on instead of keeping it.
        const QList<QWidget *> order = {form.editHost, form.Edit1,   form.iphinter, form.Edit10,
                                        form.edt_hostname, form.mem_out, form.editIP};
        for (QWidget *expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
    }

    void buttonTakesFocusWhenClicked()
    {
        FormFixture f;
        f.Click(f.Form->lxButton3);
        QCOMPARE(QApplication::focusWidget(), f.Form->lxButton3);
    }

    // After a click, Tab and Shift+Tab move on from the button's own place in
    // the window's tab order (group by group, each group in its own order).
    void tabAfterAButtonClick_data()
    {
        // The buttons are not tab stops themselves, so both directions skip them. From lxButton2,
        // Tab reaches editHost in the same group, while Shift+Tab passes over lxButton1 and lands
        // on editIP. lxButton1 has the same two neighbours because it also lies between editIP and
        // editHost.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        QTest::newRow("lxButton1") << "lxButton1" << "editHost" << "editIP";
        QTest::newRow("lxButton2") << "lxButton2" << "editHost" << "editIP";
        QTest::newRow("lxButton3") << "lxButton3" << "Edit1" << "editHost";
        QTest::newRow("lxButton4") << "lxButton4" << "iphinter" << "Edit1";
        QTest::newRow("lxButton6") << "lxButton6" << "Edit10" << "iphinter";
        QTest::newRow("xping") << "xping" << "edt_hostname" << "Edit10";
        QTest::newRow("xpingstop") << "xpingstop" << "edt_hostname" << "Edit10";
    }
    void tabAfterAButtonClick()
    {
        QFETCH(QString, button);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        FormFixture f;
        TForm1 &form = *f.Form;
        auto *clicked = form.findChild<TlxButton *>(button);
        QVERIFY(clicked != nullptr);
        struct Step {
            Qt::KeyboardModifiers modifiers;
            QString expected;
        };
        for (const Step &step : {Step{Qt::NoModifier, next}, Step{Qt::ShiftModifier, previous}}) {
            // Both passes start from the same known focus. Without this, the second pass would
            // begin wherever the first Tab had led.
            form.editIP->setFocus(Qt::OtherFocusReason);
            // Pressing gives the focus; released off the button, so that no
            // handler runs (the public address and the ping would go out).
            QTest::mousePress(clicked, Qt::LeftButton);
            QTest::mouseRelease(clicked, Qt::LeftButton, {}, QPoint(-20, -20));
            QCOMPARE(QApplication::focusWidget(), clicked);
            QTest::keyClick(clicked, Qt::Key_Tab, step.modifiers);
            // Guards the next line, which would dereference a null pointer if Tab had left no
            // widget with the focus.
            QVERIFY(QApplication::focusWidget() != nullptr);
            QCOMPARE(QApplication::focusWidget()->objectName(), step.expected);
        }
    }

    void memo1IsNeverVisible()
    {
        FormFixture f;
        QVERIFY(!f.Form->Memo1->isVisible());
        QCOMPARE(f.Form->Memo1->focusPolicy(), Qt::NoFocus);
        // Showing a parent also shows its children unless they were hidden explicitly, so
        // minimizing and restoring is a chance for the memo to appear by accident.
        f.Form->showMinimized();
        f.Form->showNormal();
        QVERIFY(!f.Form->Memo1->isVisible());
    }

    // The designed panels, in a 24-hour regional format: a 12-hour one may
    // widen the clock's and move the panel after it.
    void statusBarPanels()
    {
        // Has to come before the fixture, so that the window is already built under the 24-hour
        // format.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QCOMPARE(bar.PanelCount(), 3);
        // The panels adjoin without gaps: each left edge is the sum of the widths before it, 50
        // and then 50 + 70 = 120. Widening one panel moves those to its right.
        QCOMPARE(bar.Panel(0)->geometry(), QRect(0, 0, 50, 16));
        QCOMPARE(bar.Panel(1)->geometry(), QRect(50, 0, 70, 16));
        QCOMPARE(bar.Panel(2)->geometry(), QRect(120, 0, 70, 16));
        QCOMPARE(bar.PanelText(2), QString());
    }

    void menuHasTwoCommands()
    {
        FormFixture f;
        const QList<QAction *> actions = f.Form->MainMenu1->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("&Beenden"));
        QCOMPARE(actions[1]->text(), QStringLiteral("&Info"));
        // Neither entry has a submenu, so choosing it on the menu bar fires its action directly.
        QVERIFY(actions[0]->menu() == nullptr && actions[1]->menu() == nullptr);
        QCOMPARE(f.Form->MainMenu1->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(f.Form->MainMenu1->font().pixelSize(), 11);
    }

    void accessKeysTriggerTheMenuCommands()
    {
        FormFixture f;
        bool info = false;
        // Connected without a receiver object, so the disconnect below, which drops only the
        // connections to the form, leaves this one in place.
        QObject::connect(f.Form->Info1, &QAction::triggered, [&] { info = true; });
        // Info1 would open the modal about box; only its trigger is observed here.
        f.Form->Info1->disconnect(f.Form.get());
        QTest::keyClick(f.Form.get(), Qt::Key_I, Qt::AltModifier);
        QVERIFY(info);
        QTest::keyClick(f.Form.get(), Qt::Key_B, Qt::AltModifier);
        // Polls while events are processed, so the window may also close after the key press has
        // been handled.
        QTRY_VERIFY(!f.Form->isVisible());
    }

    void assistiveTechnologySeesNamesAndTexts()
    {
        FormFixture f;
        // The leading blank is deliberate test input: the panel's accessible name must give the
        // text unchanged, not trimmed.
        f.Form->StatusBar1->SetPanelText(0, QStringLiteral(" Online"));
        // The interfaces belong to Qt's accessibility cache, so the test must not delete them.
        auto iface = [](QObject *o) { return QAccessible::queryAccessibleInterface(o); };
        QAccessibleInterface *button = iface(f.Form->lxButton6);
        QVERIFY(button != nullptr);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("OK"));
        QAccessibleInterface *group = iface(f.Form->GroupBox5);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("IP Adresse hinter router/proxy"));
        QAccessibleInterface *panel = iface(f.Form->StatusBar1->Panel(0));
        QCOMPARE(panel->text(QAccessible::Name), QStringLiteral(" Online"));
        QCOMPARE(iface(f.Form->StatusBar1)->role(), QAccessible::StatusBar);
    }

    void beendenClosesTheWindow()
    {
        FormFixture f;
        f.Form->Timer->start(); // also while a ping is running
        f.Form->Beenden1->trigger();
        QVERIFY(!f.Form->isVisible());
        // An empty record shows that closing asked for no confirmation and reported no error, even
        // with the timer running.
        QVERIFY(f.Messages.All.empty());
    }

    void buttonShapeIsAHexagon()
    {
        FormFixture f;
        TlxButton &button = *f.Form->lxButton1;
        // Grabs the group box rather than the button, so that the parent's background appears
        // where the button does not paint. button.geometry() is in the group box's coordinates,
        // and the 65 x 20 image has pixels (0, 0) to (64, 19).
        const QImage face = f.Form->GroupBox1->grab(button.geometry()).toImage();
        // The cut corners show the group box; the square corners show the border.
        QCOMPARE(face.pixelColor(1, 1), QColor(240, 240, 240));
        // Only the top left and bottom right corners are cut. Each cut replaces one corner with
        // two, so the shape has 2 + 2 * 2 = 6 corners.
        QCOMPARE(face.pixelColor(63, 18), QColor(240, 240, 240));
        QCOMPARE(face.pixelColor(64, 0), QColor(Qt::black));  // square corners: dark side
        QCOMPARE(face.pixelColor(0, 19), QColor(Qt::black));
        QCOMPARE(face.pixelColor(32, 0), QColor(Qt::white));  // top edge, outer line
        QCOMPARE(face.pixelColor(0, 10), QColor(Qt::white));  // left edge, outer line
        QCOMPARE(face.pixelColor(32, 19), QColor(Qt::black)); // bottom edge, outer line
        QCOMPARE(face.pixelColor(20, 10), QColor(Qt::white)); // face

        // Held down, the sides swap.
        QTest::mousePress(&button, Qt::LeftButton);
        // The picture has to be taken between press and release, since the swapped sides are
        // expected only while the button is held down.
        const QImage pressed = f.Form->GroupBox1->grab(button.geometry()).toImage();
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(pressed.pixelColor(32, 0), QColor(Qt::black));
        QCOMPARE(pressed.pixelColor(32, 19), QColor(Qt::white));
        // The clickable area follows the drawn shape: a point in the cut corner misses the button
        // although it lies inside its rectangle, and the middle hits.
        QVERIFY(!button.hitButton(QPoint(1, 1)));
        QVERIFY(button.hitButton(QPoint(32, 10)));
    }

    void exceptionInAHandlerIsShownAndTheWindowCarriesOn()
    {
        FormFixture f;
        bool changedBeforeRaising = false;
        auto connection = QObject::connect(f.Form->lxButton1, &QAbstractButton::clicked, [&] {
            // CallHandler has to stop the exception before it leaves the slot and pass it to the
            // message display. The flag shows that the handler's work before the throw has been
            // done and is kept.
            CallHandler([&] {
                changedBeforeRaising = true;
                throw Exception(QStringLiteral("Socket Error #11001\r\nHost not found"));
            });
        });
        f.Click(f.Form->lxButton1);
        // The lambda refers to a local variable, so it is detached as soon as its single click is
        // over.
        QObject::disconnect(connection);
        QVERIFY(changedBeforeRaising);
        // Only the Exception kind is compared, because the form's own handler for lxButton1 also
        // runs and, with editIP empty, records its hint as a simple message. The text gains a full
        // stop after "found".
        QCOMPARE(f.Messages.Texts(RecordingMessages::Kind::Exception),
                 QStringList{QStringLiteral("Socket Error #11001\r\nHost not found.")});

        // The window still works.
        f.Click(f.Form->lxButton3);
        QVERIFY(!f.Form->Edit1->text().isEmpty());
    }

    void exceptionEscapingAnyEventReachesTheDisplay()
    {
        // The last line of defence: an event whose receiver raises.
        struct Raising : QObject {
            bool event(QEvent *e) override
            {
                // Only the posted User event raises; other events take the normal path.
                if (e->type() == QEvent::User)
                    throw std::runtime_error("unexpected");
                return QObject::event(e);
            }
        } receiver;
        RecordingMessages messages;
        // postEvent takes ownership of the event, so it must be allocated with new and not deleted
        // here. processEvents then delivers it, and the check below is reached only if the
        // exception was caught on the way.
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(messages.Texts(RecordingMessages::Kind::Exception), QStringList{QStringLiteral("unexpected.")});
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
TAVREL_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
