#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The settings files as XDG places them, first one first: the user's
// (XDG_CONFIG_HOME, else ~/.config), then each of XDG_CONFIG_DIRS (else
// /etc/xdg). Relative directories count as unset, as XDG says.
QStringList XdgSettingsFiles(const QString &configHome, const QString &home, const QString &configDirs);

} // namespace platform
