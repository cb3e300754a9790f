/*
 * Builds the candidate settings paths from two environment variables, without checking that the
 * files exist.
 */
#include "platform/settingsplaces.h"

#include "platform/windows/settingsplaces.h"

#include <QDir>

namespace platform {

QStringList WindowsSettingsFiles(const QString &appData, const QString &programData)
{
    const QString tail = QStringLiteral("/Tavrel/tavrel.conf");
    QStringList files;
    // An unset variable reads as empty, which is not absolute; without that test it would yield
    // /Tavrel/tavrel.conf.
    for (const QString &dir : {appData, programData})
        if (QDir::isAbsolutePath(dir))
            files << QDir::cleanPath(QDir::fromNativeSeparators(dir) + tail);
    return files;
}

QStringList SettingsFiles()
{
    return WindowsSettingsFiles(qEnvironmentVariable("APPDATA"), qEnvironmentVariable("PROGRAMDATA"));
}

QString UserSettingsFileHint() { return QStringLiteral("%APPDATA%\\Tavrel\\tavrel.conf"); }

} // namespace platform
