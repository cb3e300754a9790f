// The program as it starts, with a user who asks all three name tools at
// once and closes the window with "&Beenden" while their lookups wait. It
// prints "quit" just before, and "not waiting" should the lookups already
// be over (the test then proves nothing).
#include "app/startup.h"
#include "app/Unit1.h"
#include "app/lxbutton.h"
#include "platform/programstart.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

namespace {

void Script()
{
    QTimer::singleShot(0, qApp, [] {
        Form1->editHost->setText(QStringLiteral("slow.tavrel.test"));
        Form1->lxButton2->click();
        Form1->editIP->setText(QStringLiteral("10.9.8.7"));
        Form1->lxButton1->click();
        Form1->lxButton3->click();
        QTimer::singleShot(500, qApp, [] {
            std::puts(Form1->Waiting() ? "quit" : "not waiting");
            std::fflush(stdout);
            Form1->Beenden1->trigger();
        });
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Script)

int main(int argc, char **argv)
{
    platform::StartPlatform();
    return RunProgram(argc, argv, ProgramUnits());
}
