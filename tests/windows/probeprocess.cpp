/*
 * Starts the probe and collects its output in FOutput, which both waiting methods add to.
 * WaitProbing looks there for the first line and WaitResult for the last, so text read early by
 * one is still there for the other.
 */
#include "tests/windows/probeprocess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

TProbeProcess::TProbeProcess(const TWinePrefix &prefix, const QString &probe, const QString &title, int seconds,
                             const QString &until)
{
    QStringList command{probe, title, QString::number(seconds)};
    if (!until.isEmpty())
        command << until;
    FProcess = prefix.Start(command);
}

TProbeProcess::~TProbeProcess()
{
    // A probe still running is killed and waited for, since it could otherwise go on for its full
    // time.
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->kill();
        FProcess->waitForFinished(30000);
    }
}

bool TProbeProcess::WaitProbing(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!FOutput.contains("probing\n")) {
        // A probe that has ended may have left unread output, so waiting stops only when that is
        // used up too.
        if (deadline.hasExpired() || (FProcess->state() == QProcess::NotRunning && !FProcess->bytesAvailable()))
            return false;
        FProcess->waitForReadyRead(200);
        // The C run-time writes its lines with "\r\n".
        FOutput += FProcess->readAll().replace('\r', "");
    }
    return true;
}

std::optional<TProbeProcess::TResult> TProbeProcess::WaitResult(int timeoutMs)
{
    // The return value is ignored because it is also false for a probe that had already ended; the
    // printed line decides.
    FProcess->waitForFinished(timeoutMs);
    FOutput += FProcess->readAll().replace('\r', "");
    static const QRegularExpression line(QStringLiteral(
        "answers (\\d+) timeouts (\\d+) hung (\\d+) worst ([\\d.]+) ms median ([\\d.]+) ms over ([\\d.]+) s until (\\w+)"));
    const QRegularExpressionMatch m = line.match(QString::fromLocal8Bit(FOutput));
    if (!m.hasMatch())
        return std::nullopt;
    return TResult{m.captured(1).toInt(),    m.captured(2).toInt(),    m.captured(3).toInt(),
                   m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble(),
                   m.captured(7),            m.captured(0)};
}
