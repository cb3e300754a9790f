#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Where the public-address group asks: run-time settings in the settings
// files (platform/settingsplaces.h: the user's over the computer's), else
// what the program was built with. "ServiceHost" names a web service;
// without one, "StunServers" lists STUN servers.

// A settings file larger than this is not read at all: the file holds one
// short line, and a click must not wait for or hold a huge one.
inline constexpr qint64 MaxSettingsFileSize = 16 * 1024;

// True for a host name or a dotted IPv4 address, optionally followed by
// ":port" (1 to 65535): what may stand between "http://" and the path
// without changing anything else of the request.
bool ValidServiceHost(QStringView value);

// The service host for this click: the first valid setting found in those
// files, else `builtIn`. Reads the files afresh each time; never writes.
QString ServiceHost(const QString &builtIn);

// One STUN server as the settings name it.
struct TStunServer {
    QByteArray Host;
    quint16 Port = 0;
    bool operator==(const TStunServer &) const = default;
};

inline constexpr quint16 DefaultStunPort = 3478;
// More servers than this could never all be asked within the search's
// time; such a list is taken for a mistake.
inline constexpr qsizetype MaxStunServers = 16;

// A "StunServers" value: comma-separated host[:port] entries (blanks
// around them allowed, port 3478 when left out), each valid as a
// ServiceHost is. An empty or blank value is an empty list: STUN off.
// Nothing when any entry is invalid or there are too many.
std::optional<QList<TStunServer>> ParseStunServers(QStringView value);

// The STUN servers for this click: the first valid "StunServers" setting
// found in the settings files, else `builtIn` read the same way. Reads the
// files afresh each time; never writes.
QList<TStunServer> StunServers(const QString &builtIn);
