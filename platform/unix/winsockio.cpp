#include "platform/unix/winsockio.h"

#include <cstring>

namespace winsock {
int ioctlsocket(SOCKET s, long cmd, u_long *argp)
{
    if (argp == nullptr) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    // Winsock's commands take an unsigned long, Linux's an int.
    switch (cmd) {
    case FIONBIO: {
        int on = *argp != 0 ? 1 : 0;
        return ::ioctl(SocketFd(s), FIONBIO, &on) == 0 ? 0 : FailWithErrno();
    }
    case FIONREAD: {
        int waiting = 0;
        if (::ioctl(SocketFd(s), FIONREAD, &waiting) != 0)
            return FailWithErrno();
        *argp = static_cast<u_long>(waiting);
        return 0;
    }
    default:
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
}

int getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen)
{
    if (optlen == nullptr || *optlen < 0) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    socklen_t length = static_cast<socklen_t>(*optlen);
    if (::getsockopt(SocketFd(s), level, optname, optval, &length) != 0)
        return FailWithErrno();
    *optlen = static_cast<int>(length);
    // SO_ERROR hands back an errno; the caller expects a Winsock number.
    if (level == SOL_SOCKET && optname == SO_ERROR && optval != nullptr &&
        length >= sizeof(int)) {
        int error = 0;
        std::memcpy(&error, optval, sizeof error);
        error = WsaErrorFromErrno(error);
        std::memcpy(optval, &error, sizeof error);
    }
    return 0;
}

} // namespace winsock
