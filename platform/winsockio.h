#pragma once

// The Winsock 1.1 calls that non-blocking sockets need, beside winsock.h:
// ioctlsocket (FIONBIO, FIONREAD) and getsockopt (SO_ERROR after a
// connect). Same names and results as there; failures leave a Winsock
// error number for WSAGetLastError(). Windows declares its own in
// <winsock2.h> (platform/windows/winsock.h names them); Linux's are in
// platform/unix/winsockio.h.

#include "platform/winsock.h"

#ifndef _WIN32
#include "platform/unix/winsockio.h"
#endif
