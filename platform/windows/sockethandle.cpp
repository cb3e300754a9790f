#include "platform/sockethandle.h"

#include <algorithm>

void TSocketHandle::Close()
{
    if (const winsock::SOCKET s = Release(); s != INVALID_SOCKET)
        ::closesocket(s);
}

bool TSocketHandle::WaitReady(TWait what, std::chrono::milliseconds timeout) const
{
    // Windows' sets hold socket handles, not descriptor numbers: one fits.
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(FSocket, &ready);
    // A connect that fails is told in the exception set.
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(FSocket, &failed);
    const long long ms = std::clamp<long long>(timeout.count(), 0, 0x7FFFFFFF);
    timeval wait{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
    const int n = ::select(0, what == TWait::Read ? &ready : nullptr, what == TWait::Write ? &ready : nullptr,
                           what == TWait::Write ? &failed : nullptr, &wait);
    return n != 0;
}
