/*
 * Closes a handle's descriptor, and waits within a time limit for one to become readable or
 * writable.
 */
#include "platform/sockethandle.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

void TSocketHandle::Close()
{
    if (const int fd = winsock::SocketFd(Release()); fd >= 0)
        ::close(fd);
}

bool TSocketHandle::WaitReady(TWait what, std::chrono::milliseconds timeout) const
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    // poll, not select: a descriptor past FD_SETSIZE would not fit a set.
    pollfd waiting{Fd(), static_cast<short>(what == TWait::Read ? POLLIN : POLLOUT), 0};
    for (;;) {
        // Rounded up, so 0.4 ms left polls for 1 ms rather than 0, and computed afresh after EINTR
        // so that signals cannot stretch the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF)));
        if (ready < 0 && errno == EINTR)
            continue;
        // Only a timeout gives false; a poll error (-1) or a hang-up also counts as ready.
        return ready != 0;
    }
}
