#pragma once

#include <QDir>
#include <QString>
#include <QtGlobal>

// Points the desktop's look-ups (GIO's default handlers, XDG MIME
// associations) at folders under `root` only, so nothing of the machine's
// own associations counts: `root`/config and `root`/data hold the user's,
// and no system directory exists.
inline void UsePrivateDesktop(const QString &root)
{
    const QDir dir(root);
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
    qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
}
