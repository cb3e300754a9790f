#pragma once

#include "tests/windows/wineprefix.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

// answerprobe.exe run in a Wine prefix beside the program: it asks the
// program's window whether it answers, from a process of its own, the way
// Windows itself asks a window before it calls it "not responding".
class TProbeProcess
{
public:
    struct TResult {
        int Answers = 0;
        int Timeouts = 0; // asks not answered within the probe's 2 s cap
        int Hung = 0;     // asks after which IsHungAppWindow said yes
        double WorstMs = 0;
        double MedianMs = 0;
        double Seconds = 0;
        QString Until; // "box", "time" or "gone"
        QString Line;  // as the probe printed it
    };

    // Starts the probe (its Unix path) on the window titled `title`, for at
    // most `seconds`, or until a window titled `until` shows up.
    TProbeProcess(const TWinePrefix &prefix, const QString &probe, const QString &title, int seconds,
                  const QString &until = {});
    ~TProbeProcess();
    TProbeProcess(const TProbeProcess &) = delete;
    TProbeProcess &operator=(const TProbeProcess &) = delete;

    // Whether the probe found the window and asks it now.
    bool WaitProbing(int timeoutMs = 60000);
    // Once the probe has ended: what it measured; empty when it printed
    // no result (Output() says why).
    std::optional<TResult> WaitResult(int timeoutMs);
    QString Output() const { return QString::fromLocal8Bit(FOutput); }

private:
    std::unique_ptr<QProcess> FProcess;
    QByteArray FOutput;
};
