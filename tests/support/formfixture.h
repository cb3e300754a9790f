#pragma once

#include "app/startup.h"
#include "app/Unit1.h"
#include "tests/support/recordingmessages.h"

#include <QTest>

#include <memory>

// A main window built offscreen as the program builds it, after the units
// have started, with the message displays recorded instead of shown.
class FormFixture
{
public:
    explicit FormFixture(std::vector<UnitStep> units = ProgramUnits()) : FUnits(std::move(units))
    {
        FUnits.Start();
        Form = std::make_unique<TForm1>();
        Form1 = Form.get();
        Form->ShowCentered();
        (void)QTest::qWaitForWindowExposed(Form.get());
    }
    ~FormFixture()
    {
        Form1 = nullptr;
        Form.reset();
    }

    // A mouse click on a control, pressed and released over its centre. A
    // tool's answer comes once its lookup (or adapter query) is done: that
    // is waited for.
    static void Click(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton);
        if (const auto *form = qobject_cast<const TForm1 *>(widget->window()))
            (void)QTest::qWaitFor([form] { return !form->Waiting(); }, 60000);
    }

    RecordingMessages Messages;

private:
    UnitsStarted FUnits;

public:
    std::unique_ptr<TForm1> Form;
};

#include "app/Application.h"
#include "app/programlook.h"
#include "platform/unix/rawicmphelper.h"
#include "tests/support/netns.h"

#include <cstdio>

// The raw-ICMP helper, started as the program starts it (it reaches raw ICMP
// where the test runs as root). Says nothing of whether it serves.
inline bool StartRawIcmpHelper(QString *)
{
    (void)rawicmp::StartHelper(TAVREL_ICMP_HELPER_PROGRAM);
    return true;
}
// Private namespaces first, then the helper, so that its raw socket is in them.
inline bool EnterNamespacesAndStartRawIcmpHelper(QString *whyNot)
{
    return netns::EnterPrivateNamespaces(whyNot) && StartRawIcmpHelper(whyNot);
}

// main() for tests of the window: the program's application object (so that
// exceptions escaping handlers reach the exception display), style and fonts.
#define TAVREL_GUI_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        StartRawIcmpHelper(nullptr);                                                               \
        TApplication app(argc, argv);                                                              \
        ApplyProgramLook();                                                                        \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The same for window tests in private namespaces, which are entered first,
// before any thread exists.
#define TAVREL_NETNS_GUI_TEST_MAIN(TestObject)                                                     \
    TAVREL_PREPARED_TEST_MAIN(TestObject, EnterNamespacesAndStartRawIcmpHelper, TApplication, ApplyProgramLook();)
