#pragma once

// Where the program's settings files are: where each system's programs
// keep theirs, the user's first, then the computer's.
// Linux: tavrel/tavrel.conf under the XDG configuration directories
// (platform/unix/settingsplaces.*). Windows: Tavrel\tavrel.conf under
// %APPDATA%, then under %PROGRAMDATA% (platform/windows/settingsplaces.*).

#include <QString>
#include <QStringList>

namespace platform {

// The settings files to look in, first one first, as the environment
// names their folders now.
QStringList SettingsFiles();

// The user's settings file as a hint names it for this system's users:
// "~/.config/tavrel/tavrel.conf", on Windows "%APPDATA%\Tavrel\tavrel.conf".
QString UserSettingsFileHint();

} // namespace platform
