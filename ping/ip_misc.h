#pragma once

#include <QString>

#include <cstdint>

// The ping engine's own start-up of the socket library, made once per process.
extern bool SocketsStarted;
void StartupSockets();
void CleanupSockets();

// The IPv4 address (network byte order) of a host name or dotted address,
// or 255.255.255.255 on any failure. The name is used exactly as given.
std::uint32_t ResolveHostAddr(const QString &name);
