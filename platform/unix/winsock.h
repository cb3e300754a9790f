#pragma once

// Linux's side of winsock.h: Windows Sockets 1.1 operations, same names and
// results, over POSIX sockets and glibc's resolver. Failures leave a Winsock
// error number for WSAGetLastError(), never an errno. The names that
// <winsock2.h> makes macros (the error numbers, INVALID_SOCKET,
// SOCKET_ERROR) stand outside the namespace, as they do there.

#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

// glibc makes these macros in optimised builds, which would rewrite our own
// functions of the same names; its real functions stay available as ::htons
// and so on.
#undef htons
#undef ntohs
#undef htonl
#undef ntohl

namespace winsock {

using WORD = std::uint16_t;
using SOCKET = std::uint32_t;
using HOSTENT = ::hostent;

} // namespace winsock

inline constexpr winsock::SOCKET INVALID_SOCKET = ~winsock::SOCKET{0};
inline constexpr int SOCKET_ERROR = -1;

// Winsock error numbers: 10000 plus the BSD errno for socket errors, then
// the start-up conditions and the resolver's four answers.
enum WsaError : int {
    WSABASEERR = 10000,
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEPFNOSUPPORT = 10046,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETOOMANYREFS = 10059,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAELOOP = 10062,
    WSAENAMETOOLONG = 10063,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSAENOTEMPTY = 10066,
    WSAEPROCLIM = 10067,
    WSAEUSERS = 10068,
    WSAEDQUOT = 10069,
    WSAESTALE = 10070,
    WSAEREMOTE = 10071,
    WSASYSNOTREADY = 10091,
    WSAVERNOTSUPPORTED = 10092,
    WSANOTINITIALISED = 10093,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

namespace winsock {

inline constexpr std::uint32_t INADDR_NONE_VALUE = 0xFFFFFFFFu;

// A SOCKET is the POSIX descriptor it stands for; all bits set, or any
// value no descriptor can have, is no descriptor (-1).
inline int SocketFd(SOCKET s) { return s > 0x7FFFFFFFu ? -1 : static_cast<int>(s); }
inline SOCKET FdSocket(int fd) { return fd < 0 ? INVALID_SOCKET : static_cast<SOCKET>(fd); }

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion = 0;
    WORD wHighVersion = 0;
    char szDescription[WSADESCRIPTION_LEN + 1] = {};
    char szSystemStatus[WSASYS_STATUS_LEN + 1] = {};
    unsigned short iMaxSockets = 0;
    unsigned short iMaxUdpDg = 0;
};


// Start-up and clean-up are counted per process: each clean-up ends one
// start-up, and the library works while at least one is in force.
int WSAStartup(WORD versionRequested, WSADATA *data);
int WSACleanup();
int WSACancelBlockingCall();
int WSAGetLastError();
void WSASetLastError(int error);

int gethostname(char *name, int namelen);
HOSTENT *gethostbyname(const char *name);
HOSTENT *gethostbyaddr(const char *addr, int len, int type);
std::uint32_t inet_addr(const char *text);
char *inet_ntoa(in_addr address);
std::uint16_t htons(std::uint16_t value);
std::uint16_t ntohs(std::uint16_t value);

// getaddrinfo and getnameinfo as Windows has them: the result is 0 or a
// Winsock number (11001 for EAI_NONAME, 11002 EAI_AGAIN, 11003 EAI_FAIL,
// 11004 for a name without data).
int getaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result);
void freeaddrinfo(addrinfo *list);
int getnameinfo(const sockaddr *address, int length, char *host, int hostlen, char *serv, int servlen,
                int flags);
// The zone of a scoped IPv6 address as text: the interface's name, or its
// number when there is none by that index.
std::string ZoneName(std::uint32_t scopeId);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int connect(SOCKET s, const sockaddr *name, int namelen);
int bind(SOCKET s, const sockaddr *name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr *addr, int *addrlen);
int recv(SOCKET s, char *buf, int len, int flags);
int recvfrom(SOCKET s, char *buf, int len, int flags, sockaddr *from, int *fromlen);
int send(SOCKET s, const char *buf, int len, int flags);
int sendto(SOCKET s, const char *buf, int len, int flags, const sockaddr *to, int tolen);
int setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen);
int select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, const timeval *timeout);

// The Winsock number for a POSIX errno value, and for a failed resolver call
// (h_errno, with errno for NETDB_INTERNAL).
int WsaErrorFromErrno(int error);
int WsaErrorFromResolver(int herror, int error);
int WsaErrorFromAddrInfo(int eai, int error);
// Records the Winsock number for errno after a failed POSIX call; returns
// SOCKET_ERROR.
int FailWithErrno();

// Test seam: while non-zero, every WSAStartup fails with this number.
void SetStartupFailureForTesting(int wsaError);

} // namespace winsock
