/*
 * Closes the owned socket through Winsock, skipping an empty handle.
 */
#include "platform/sockethandle.h"

void TSocketHandle::Close()
{
    if (const winsock::SOCKET s = Release(); s != INVALID_SOCKET)
        ::closesocket(s);
}
