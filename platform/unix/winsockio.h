#pragma once

// Linux's side of winsockio.h: ioctlsocket and getsockopt over the POSIX
// calls, with Winsock's argument types.

#include "platform/unix/winsock.h"

#include <sys/ioctl.h>

namespace winsock {

using u_long = unsigned long;

// FIONBIO: *argp non-zero makes the socket non-blocking, zero blocking.
// FIONREAD: *argp receives the number of bytes waiting to be read.
int ioctlsocket(SOCKET s, long cmd, u_long *argp);
int getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen);

} // namespace winsock
