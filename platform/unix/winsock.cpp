/*
 * Offers the Winsock 1.1 calls on top of the POSIX ones. WSAStartup and WSACleanup keep a
 * process-wide count, and most other calls refuse to run while it is zero. A socket call turns its
 * SOCKET into a descriptor, makes the system call and, on failure, stores a translated error for
 * WSAGetLastError on the same thread. The address-info calls return their error code instead of
 * storing it. Both older host lookups share one result entry per thread.
 */
#include "platform/winsock.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace winsock {
namespace {

constexpr WORD SupportedVersion = 0x0101;
constexpr char Description[] = "Linux sockets behind Windows Sockets 1.1";

// The count belongs to the whole process, while the last error below is kept per thread: one
// thread's failure never shows in another's WSAGetLastError.
std::atomic<int> startupCount{0};
std::atomic<int> forcedStartupFailure{0};
thread_local int lastError = 0;

// Writes the last error only on refusal, so a successful check leaves an earlier error readable.
bool started()
{
    if (startupCount.load() > 0)
        return true;
    lastError = WSANOTINITIALISED;
    return false;
}

unsigned short maxSockets()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0xFFFF;
    // Capped to fit the 16-bit field: a limit of 1024 is reported as is, 1048576 as 65535.
    return static_cast<unsigned short>(std::min<rlim_t>(limit.rlim_cur, 0xFFFF));
}

// The host entry of the calling thread's last lookup, valid until its
// next one, as Windows keeps one per thread: lookups run on threads of
// their own, and glibc's gethostbyname shares one entry among all threads.
struct TThreadEntry {
    hostent Entry{};
    // The entry's name and address pointers lead into this buffer, so the next lookup, by name or
    // by address, overwrites what an earlier result pointed to.
    std::vector<char> Buffer = std::vector<char>(1024);
};
thread_local TThreadEntry threadEntry;

// Calls a glibc *_r lookup into the thread's entry, growing its buffer as
// the lookup asks.
template <typename Lookup>
HOSTENT *ThreadEntry(Lookup lookup)
{
    // Doubling from 1024 bytes reaches this 1 MiB limit after ten rounds; an ERANGE after that is
    // reported as a failure instead of retried.
    constexpr std::size_t MaxBuffer = std::size_t(1) << 20;
    for (;;) {
        hostent *result = nullptr;
        int herror = 0;
        // Cleared for each try, since a lookup that fails without setting errno would otherwise be
        // reported with a stale value.
        errno = 0;
        const int failed = lookup(&threadEntry.Entry, threadEntry.Buffer.data(), threadEntry.Buffer.size(),
                                  &result, &herror);
        const int error = failed != 0 ? failed : errno;
        if (failed == ERANGE && threadEntry.Buffer.size() < MaxBuffer) {
            threadEntry.Buffer.resize(threadEntry.Buffer.size() * 2);
            continue;
        }
        // The lookup may return 0 and still find nothing; the null result, not the return value,
        // decides, and herror then carries the reason.
        if (result == nullptr)
            lastError = WsaErrorFromResolver(herror, error);
        return result;
    }
}

} // namespace

// Must directly follow the failed call, before anything else can change errno.
int FailWithErrno()
{
    lastError = WsaErrorFromErrno(errno);
    return SOCKET_ERROR;
}

// Errors are returned, not stored for WSAGetLastError. Each success adds one to the count and
// needs its own WSACleanup.
int WSAStartup(WORD versionRequested, WSADATA *data)
{
    if (const int forced = forcedStartupFailure.load())
        return forced;
    if (data == nullptr)
        return WSAEFAULT;
    // Version 1.0 and below are not offered; anything from 1.1 on gets 1.1.
    const int major = versionRequested & 0xFF;
    // The major version is the low byte: 0x0001 is 1.0 and refused, 0x0101 is 1.1, and 0x0002 is
    // 2.0, accepted but answered with 1.1.
    const int minor = versionRequested >> 8;
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;

    *data = WSADATA{};
    data->wVersion = SupportedVersion;
    data->wHighVersion = SupportedVersion;
    std::strncpy(data->szDescription, Description, WSADESCRIPTION_LEN);
    std::strncpy(data->szSystemStatus, "Running", WSASYS_STATUS_LEN);
    data->iMaxSockets = maxSockets();
    data->iMaxUdpDg = 65507; // 65535 less the IPv4 and UDP headers
    // Counted last, so a refused start-up needs no clean-up.
    ++startupCount;
    return 0;
}

int WSACleanup()
{
    int count = startupCount.load();
    // A failed exchange reloads count, so the test against zero is repeated. With the count at 1
    // and two threads here, one takes it to 0 and the other fails; it never goes negative.
    while (count > 0 && !startupCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0) {
        lastError = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    return 0;
}

int WSACancelBlockingCall()
{
    // Nothing here ever blocks in the Winsock 1.1 sense, so there is never a
    // call to cancel.
    lastError = started() ? WSAEINVAL : WSANOTINITIALISED;
    return SOCKET_ERROR;
}

int WSAGetLastError() { return lastError; }
void WSASetLastError(int error) { lastError = error; }

int gethostname(char *name, int namelen)
{
    if (!started())
        return SOCKET_ERROR;
    utsname host{};
    if (name == nullptr || namelen <= 0 || ::uname(&host) != 0) {
        lastError = WSAEFAULT;
        return SOCKET_ERROR;
    }
    const std::size_t length = ::strnlen(host.nodename, sizeof host.nodename);
    // The terminator needs room too: "host" fits in 5 bytes but not in 4. A short buffer is an
    // error, and no cut-off name is written.
    if (length + 1 > static_cast<std::size_t>(namelen)) {
        lastError = WSAEFAULT;
        return SOCKET_ERROR;
    }
    std::memcpy(name, host.nodename, length);
    name[length] = '\0';
    return 0;
}

HOSTENT *gethostbyname(const char *name)
{
    if (!started())
        return nullptr;
    if (name == nullptr) {
        lastError = WSAEFAULT;
        return nullptr;
    }
    return ThreadEntry([name](hostent *entry, char *buffer, std::size_t size, hostent **result, int *herror) {
        return ::gethostbyname_r(name, entry, buffer, size, result, herror);
    });
}

int getaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result)
{
    if (!started())
        return WSANOTINITIALISED;
    // The resolver's system-error code leaves the detail in errno, so an old value must not be
    // mistaken for it.
    errno = 0;
    const int failed = ::getaddrinfo(node, service, hints, result);
    return failed == 0 ? 0 : WsaErrorFromAddrInfo(failed, errno);
}

// Works without the start-up check, so a list can still be freed after the last WSACleanup.
void freeaddrinfo(addrinfo *list)
{
    if (list != nullptr)
        ::freeaddrinfo(list);
}

int getnameinfo(const sockaddr *address, int length, char *host, int hostlen, char *serv, int servlen, int flags)
{
    if (!started())
        return WSANOTINITIALISED;
    // A negative length would become a huge unsigned socklen_t in the casts below.
    if (length < 0 || hostlen < 0 || servlen < 0)
        return WSAEFAULT;
    errno = 0;
    const int failed = ::getnameinfo(address, static_cast<socklen_t>(length), host, static_cast<socklen_t>(hostlen),
                                     serv, static_cast<socklen_t>(servlen), flags);
    return failed == 0 ? 0 : WsaErrorFromAddrInfo(failed, errno);
}

std::string ZoneName(std::uint32_t scopeId)
{
    char name[IF_NAMESIZE] = {};
    if (::if_indextoname(scopeId, name) != nullptr)
        return name;
    // No interface has this index, so the number itself serves as the zone: 7 gives "7".
    return std::to_string(scopeId);
}

HOSTENT *gethostbyaddr(const char *addr, int len, int type)
{
    if (!started())
        return nullptr;
    if (addr == nullptr || len < 0) {
        lastError = WSAEFAULT;
        return nullptr;
    }
    return ThreadEntry([=](hostent *entry, char *buffer, std::size_t size, hostent **result, int *herror) {
        return ::gethostbyaddr_r(addr, static_cast<socklen_t>(len), type, entry, buffer, size, result, herror);
    });
}

std::uint32_t inet_addr(const char *text)
{
    return text == nullptr ? INADDR_NONE_VALUE : ::inet_addr(text);
}

// The text stands in a buffer the C library reuses, so copy it before the next call.
char *inet_ntoa(in_addr address) { return ::inet_ntoa(address); }
std::uint16_t htons(std::uint16_t value) { return ::htons(value); }
std::uint16_t ntohs(std::uint16_t value) { return ::ntohs(value); }

SOCKET socket(int af, int type, int protocol)
{
    if (!started())
        return INVALID_SOCKET;
    // Close-on-exec keeps the socket out of programs this process starts, such as the ICMP helper.
    const int s = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (s < 0) {
        FailWithErrno();
        return INVALID_SOCKET;
    }
    return FdSocket(s);
}

int closesocket(SOCKET s)
{
    if (!started())
        return SOCKET_ERROR;
    return ::close(SocketFd(s)) == 0 ? 0 : FailWithErrno();
}

int connect(SOCKET s, const sockaddr *name, int namelen)
{
    if (!started())
        return SOCKET_ERROR;
    return ::connect(SocketFd(s), name, static_cast<socklen_t>(namelen)) == 0 ? 0 : FailWithErrno();
}

int bind(SOCKET s, const sockaddr *name, int namelen)
{
    if (!started())
        return SOCKET_ERROR;
    return ::bind(SocketFd(s), name, static_cast<socklen_t>(namelen)) == 0 ? 0 : FailWithErrno();
}

int listen(SOCKET s, int backlog)
{
    if (!started())
        return SOCKET_ERROR;
    return ::listen(SocketFd(s), backlog) == 0 ? 0 : FailWithErrno();
}

SOCKET accept(SOCKET s, sockaddr *addr, int *addrlen)
{
    if (!started())
        return INVALID_SOCKET;
    // Winsock counts the address length in int and POSIX in socklen_t, so a copy is passed; the
    // caller's value is updated only on success.
    socklen_t length = addrlen != nullptr ? static_cast<socklen_t>(*addrlen) : 0;
    // An accepted socket does not inherit close-on-exec from the listening one, so it is asked for
    // here.
    const int client = ::accept4(SocketFd(s), addr, addrlen != nullptr ? &length : nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        FailWithErrno();
        return INVALID_SOCKET;
    }
    if (addrlen != nullptr)
        *addrlen = static_cast<int>(length);
    return FdSocket(client);
}

int recv(SOCKET s, char *buf, int len, int flags)
{
    if (!started())
        return SOCKET_ERROR;
    // A negative length becomes 0; cast directly it would turn into an enormous size.
    const ssize_t n = ::recv(SocketFd(s), buf, static_cast<std::size_t>(std::max(len, 0)), flags);
    return n < 0 ? FailWithErrno() : static_cast<int>(n);
}

int recvfrom(SOCKET s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
    if (!started())
        return SOCKET_ERROR;
    socklen_t length = fromlen != nullptr ? static_cast<socklen_t>(*fromlen) : 0;
    const ssize_t n = ::recvfrom(SocketFd(s), buf, static_cast<std::size_t>(std::max(len, 0)), flags, from,
                                 fromlen != nullptr ? &length : nullptr);
    if (n < 0)
        return FailWithErrno();
    if (fromlen != nullptr)
        *fromlen = static_cast<int>(length);
    return static_cast<int>(n);
}

int send(SOCKET s, const char *buf, int len, int flags)
{
    if (!started())
        return SOCKET_ERROR;
    // Without MSG_NOSIGNAL, writing to a stream whose peer has gone would raise SIGPIPE, which by
    // default ends the process; with it the call fails with EPIPE.
    const ssize_t n =
        ::send(SocketFd(s), buf, static_cast<std::size_t>(std::max(len, 0)), flags | MSG_NOSIGNAL);
    return n < 0 ? FailWithErrno() : static_cast<int>(n);
}

int sendto(SOCKET s, const char *buf, int len, int flags, const sockaddr *to, int tolen)
{
    if (!started())
        return SOCKET_ERROR;
    const ssize_t n = ::sendto(SocketFd(s), buf, static_cast<std::size_t>(std::max(len, 0)),
                               flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(tolen));
    return n < 0 ? FailWithErrno() : static_cast<int>(n);
}

int setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen)
{
    if (!started())
        return SOCKET_ERROR;
    // Level, name and value pass through untranslated, so callers must use Linux's constants and
    // layouts: SO_RCVTIMEO takes a timeval here, not a count of milliseconds.
    return ::setsockopt(SocketFd(s), level, optname, optval, static_cast<socklen_t>(optlen)) == 0
               ? 0
               : FailWithErrno();
}

int select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, const timeval *timeout)
{
    if (!started())
        return SOCKET_ERROR;
    // POSIX select may change the time limit; Winsock's does not.
    timeval limit{};
    if (timeout != nullptr)
        limit = *timeout;
    // Unlike in Winsock, nfds matters here: it must be the highest descriptor plus one, or the
    // sockets above it are not watched.
    const int n = ::select(nfds, readfds, writefds, exceptfds, timeout != nullptr ? &limit : nullptr);
    return n < 0 ? FailWithErrno() : n;
}

// A non-zero value is what each later WSAStartup returns, without counting; 0 restores normal
// start-up. Start-ups already counted stay valid.
void SetStartupFailureForTesting(int wsaError) { forcedStartupFailure = wsaError; }

} // namespace winsock
