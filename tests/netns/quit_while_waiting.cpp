// The program as it starts, with a user who asks all three name tools at
// once and closes the window with "&Beenden" while their lookups wait. It
// prints "quit" just before, and "not waiting" should the lookups already
// be over (the test then proves nothing). With TAVREL_TEST_WAIT_FOR=ping
// the user pings TAVREL_TEST_PING_HOST instead, and closes the window while
// the first request waits for its answer (up to 60 s).
#include "app/startup.h"
#include "app/Unit1.h"
#include "app/lxbutton.h"
#include "ping/icmp.h"
#include "platform/programstart.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

namespace {

void Quit(bool waiting)
{
    std::puts(waiting ? "quit" : "not waiting");
    std::fflush(stdout);
    Form1->Beenden1->trigger();
}

void PingScript()
{
    QTimer::singleShot(0, qApp, [] {
        Form1->Ping->SetTimeout(60000);
        Form1->edt_hostname->setText(qEnvironmentVariable("TAVREL_TEST_PING_HOST"));
        Form1->xping->click();
        // The first request leaves a second after Start.
        QTimer::singleShot(2000, qApp, [] { Quit(Form1->Ping->Busy() && Form1->Ping->Sent() == 1); });
    });
}

void Script()
{
    if (qEnvironmentVariable("TAVREL_TEST_WAIT_FOR") == QLatin1String("ping")) {
        PingScript();
        return;
    }
    QTimer::singleShot(0, qApp, [] {
        Form1->editHost->setText(QStringLiteral("slow.tavrel.test"));
        Form1->lxButton2->click();
        Form1->editIP->setText(QStringLiteral("10.9.8.7"));
        Form1->lxButton1->click();
        Form1->lxButton3->click();
        QTimer::singleShot(500, qApp, [] { Quit(Form1->Waiting()); });
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Script)

int main(int argc, char **argv)
{
    platform::StartPlatform();
    return RunProgram(argc, argv, ProgramUnits());
}
