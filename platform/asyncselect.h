#pragma once

// WSAAsyncSelect for reading, the Qt way: in place of a window message, a
// notifier that fires on the calling thread's event loop whenever a
// datagram waits on the socket.

#include "winsock.h"

#include <QSocketNotifier>

#include <memory>

namespace winsock {

// As with Winsock, the socket becomes non-blocking. Returns nullptr (and
// WSAENOTSOCK for WSAGetLastError) for a socket that is not open.
std::unique_ptr<QSocketNotifier> WSAAsyncSelect(SOCKET s);

} // namespace winsock
