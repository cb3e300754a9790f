/*
 * Makes a socket non-blocking and returns a read notifier for it, or null with the error set.
 */
#include "asyncselect.h"

#include <fcntl.h>

namespace winsock {

std::unique_ptr<QSocketNotifier> WSAAsyncSelect(SOCKET s)
{
    const int fd = SocketFd(s);
    const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
    // The other status flags are kept.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        WSASetLastError(WSAENOTSOCK);
        return nullptr;
    }
    return std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
}

} // namespace winsock
