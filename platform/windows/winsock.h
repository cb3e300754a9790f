#pragma once

// Windows' side of winsock.h: the real Windows Sockets, under the names the
// program's network code uses.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <string>

namespace winsock {

using ::HOSTENT;
using ::SOCKET;
using ::u_long;
using ::WORD;
using ::WSADATA;

inline constexpr std::uint32_t INADDR_NONE_VALUE = 0xFFFFFFFFu;

using ::WSACancelBlockingCall;
using ::WSACleanup;
using ::WSAGetLastError;
using ::WSASetLastError;
using ::WSAStartup;

using ::freeaddrinfo;
using ::getaddrinfo;
using ::getnameinfo;
// Windows writes a zone as the interface's number.
inline std::string ZoneName(std::uint32_t scopeId) { return std::to_string(scopeId); }

using ::gethostbyaddr;
using ::gethostbyname;
using ::gethostname;
using ::htons;
using ::inet_addr;
using ::inet_ntoa;
using ::ntohs;

using ::accept;
using ::bind;
using ::closesocket;
using ::connect;
using ::getsockopt;
using ::ioctlsocket;
using ::listen;
using ::recv;
using ::recvfrom;
// MinGW declares the time-out without const; Windows only reads it.
inline int select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, const timeval *timeout)
{
    return ::select(nfds, readfds, writefds, exceptfds, const_cast<timeval *>(timeout));
}
using ::send;
using ::sendto;
using ::setsockopt;
using ::socket;

} // namespace winsock
