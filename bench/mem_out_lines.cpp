// Appends result lines to the main window's mem_out the way PingPing does
// and prints the time per line for the first and the last 10,000 lines and
// the memory each line costs.
#include "app/Application.h"
#include "app/fonts.h"
#include "app/linelist.h"
#include "app/startup.h"
#include "app/Unit1.h"
#include "ping/icmp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

long ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLong() * 4096;
}

} // namespace

int main(int argc, char **argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int window = 10000;
    TApplication app(argc, argv);
    LoadWindowFonts();
    UnitsStarted units(ProgramUnits());
    units.Start();
    TForm1 form;
    Form1 = &form;
    form.show();
    // The status bar's 1 ms timers have nothing to do with the list.
    form.Timer1->stop();
    form.Timer2->stop();
    QApplication::processEvents();

    malloc_trim(0);
    const long before = ResidentBytes();
    QElapsedTimer timer;
    qint64 firstNs = 0;
    qint64 lastNs = 0;
    for (int i = 0; i < lines; ++i) {
        if (i == 0 || i == lines - window)
            timer.start();
        form.PingPing(form.Ping, i % 7 == 0 ? 11010 : 0, 0, i % 40);
        // The window draws between ticks; let it, as the program would.
        if (i % 100 == 99)
            QApplication::processEvents();
        if (i == window - 1)
            firstNs = timer.nsecsElapsed();
        if (i == lines - 1)
            lastNs = timer.nsecsElapsed();
    }
    malloc_trim(0);
    const long after = ResidentBytes();
    std::printf("lines appended:            %d (%d in mem_out)\n", lines, form.mem_out->Count());
    std::printf("first %d lines:        %.2f us per line\n", window, firstNs / 1e3 / window);
    std::printf("last %d lines:         %.2f us per line\n", window, lastNs / 1e3 / window);
    std::printf("memory:                    %.1f bytes per line\n", double(after - before) / lines);
    Form1 = nullptr;
    return 0;
}
