// Drives the ping engine's echo-function way ("ICMP.DLL") once against the
// host in argv[1], which is not to answer, and writes to the file argv[2]
// whether the program's thread kept running its events while IcmpSendEcho
// waited: "status S waited MS ticks N longest-gap MS", or "no echo
// functions". Run by the Windows end-to-end test in its namespace, where the
// host is silent and Wine's IcmpSendEcho does wait.
#include "ping/icmp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QFile report(QString::fromLocal8Bit(argv[2]));
    if (!report.open(QIODevice::WriteOnly))
        return 2;
    if (!LoadIcmpDll()) {
        report.write("no echo functions\n");
        return 1;
    }
    IcmpAccess = IcmpByEchoFunctions;

    TPing ping(nullptr);
    ping.SetHostname(QString::fromLocal8Bit(argv[1]));
    ping.SetTimeout(3000);
    QElapsedTimer sent;
    QElapsedTimer sinceTick;
    int ticks = 0;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    int status = -1;
    qint64 waited = -1;
    ping.OnPing = [&](QObject *, std::int32_t s, std::int32_t, std::int32_t) {
        status = s;
        waited = sent.elapsed();
        app.quit();
    };
    QTimer::singleShot(0, &app, [&] {
        tick.start(50);
        sinceTick.start();
        sent.start();
        ping.SendPing();
    });
    QTimer::singleShot(30000, &app, &QCoreApplication::quit); // never hang the test
    app.exec();
    report.write(QStringLiteral("status %1 waited %2 ticks %3 longest-gap %4\n")
                     .arg(status)
                     .arg(waited)
                     .arg(ticks)
                     .arg(std::max(longestGap, sinceTick.elapsed()))
                     .toUtf8());
    return status == -1 ? 1 : 0;
}
