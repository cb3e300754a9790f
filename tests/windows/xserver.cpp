/*
 * Starts Xvfb and waits until it reports its display number, then ends it with the object.
 */
#include "tests/windows/xserver.h"

#include <QDeadlineTimer>

TXServer::TXServer(int width, int height)
{
    // -displayfd: the server picks a free display and says which on stdout.
    FServer.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-dpi"), QStringLiteral("96")});
    QByteArray said;
    const QDeadlineTimer deadline(30000);
    // The number may arrive in pieces, so only the newline marks it complete. A server that failed
    // to start or has exited ends the wait early.
    while (!said.contains('\n') && !deadline.hasExpired() && FServer.state() != QProcess::NotRunning) {
        FServer.waitForReadyRead(200);
        said += FServer.readAllStandardOutput();
    }
    const QByteArray number = said.trimmed();
    // "99" and a newline become ":99"; with no answer the display stays empty and Running() is
    // false.
    if (!number.isEmpty())
        FDisplay = QStringLiteral(":") + QString::fromLatin1(number);
}

TXServer::~TXServer()
{
    FServer.terminate();
    if (!FServer.waitForFinished(5000)) {
        FServer.kill();
        FServer.waitForFinished();
    }
}
