#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The public-address service's host: a run-time setting, key "ServiceHost"
// in tavrel/tavrel.conf under the XDG configuration directories (the user's
// over the system's), else the host the program was built with.

// A settings file larger than this is not read at all: the file holds one
// short line, and a click must not wait for or hold a huge one.
inline constexpr qint64 MaxServiceHostFileSize = 16 * 1024;

// True for a host name or a dotted IPv4 address, optionally followed by
// ":port" (1 to 65535): what may stand between "http://" and the path
// without changing anything else of the request.
bool ValidServiceHost(QStringView value);

// The settings files to look in, first one first: the user's
// (XDG_CONFIG_HOME, else ~/.config), then each of XDG_CONFIG_DIRS (else
// /etc/xdg). Relative directories count as unset, as XDG says.
QStringList ServiceHostFiles(const QString &configHome, const QString &home, const QString &configDirs);

// The service host for this click: the first valid setting found in those
// files, else `builtIn`. Reads the files afresh each time; never writes.
QString ServiceHost(const QString &builtIn);
