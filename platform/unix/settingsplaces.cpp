/*
 * Works out, from three environment variables, where the settings files may stand, first choice
 * first; no file is opened or looked for.
 */
#include "platform/settingsplaces.h"

#include "platform/unix/settingsplaces.h"

#include <QDir>

namespace platform {

QStringList XdgSettingsFiles(const QString &configHome, const QString &home, const QString &configDirs)
{
    const QString tail = QStringLiteral("/tavrel/tavrel.conf");
    QStringList files;
    // When neither path is absolute the user's file is left out, and the list begins with a
    // system-wide one.
    if (QDir::isAbsolutePath(configHome))
        files << QDir::cleanPath(configHome + tail);
    else if (QDir::isAbsolutePath(home))
        files << QDir::cleanPath(home + QStringLiteral("/.config") + tail);

    QStringList dirs;
    for (const QString &dir : configDirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    // Also reached when each entry was relative: "a:b" gives /etc/xdg, while "/a:b" gives /a
    // alone.
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    for (const QString &dir : dirs)
        files << QDir::cleanPath(dir + tail);
    return files;
}

QStringList SettingsFiles()
{
    return XdgSettingsFiles(qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("HOME"),
                            qEnvironmentVariable("XDG_CONFIG_DIRS"));
}

QString UserSettingsFileHint() { return QStringLiteral("~/.config/tavrel/tavrel.conf"); }

} // namespace platform
