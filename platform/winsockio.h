#pragma once

// The Winsock 1.1 calls that non-blocking sockets need, beside winsock.h:
// ioctlsocket (FIONBIO, FIONREAD) and getsockopt (SO_ERROR after a
// connect). Same names and results as there; failures leave a Winsock
// error number for WSAGetLastError().

#include "platform/winsock.h"

// Windows' own are declared in <winsock2.h>.
#ifndef _WIN32
#include <sys/ioctl.h>

namespace winsock {

using u_long = unsigned long;

// FIONBIO: *argp non-zero makes the socket non-blocking, zero blocking.
// FIONREAD: *argp receives the number of bytes waiting to be read.
int ioctlsocket(SOCKET s, long cmd, u_long *argp);
int getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen);

} // namespace winsock
#endif
