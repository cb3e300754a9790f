#pragma once

// The socket library as the program's network code expects it: Windows
// Sockets 1.1, named in namespace winsock (the calls and types) and, for what
// <winsock2.h> makes macros (the error numbers, INVALID_SOCKET, SOCKET_ERROR),
// unqualified. On Windows the real library; on Linux a stand-in over POSIX
// sockets.

#ifdef _WIN32
#include "platform/windows/winsock.h"
#else
#include "platform/unix/winsock.h"
#endif
