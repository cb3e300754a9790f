#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The settings files where Windows programs keep theirs, first one first:
// Tavrel/tavrel.conf under the user's application data (%APPDATA%), then
// under the computer's (%PROGRAMDATA%). An unset or relative directory is
// left out.
QStringList WindowsSettingsFiles(const QString &appData, const QString &programData);

} // namespace platform
