/*
 * Closes the owned descriptor; Release() empties the handle first.
 */
#include "platform/sockethandle.h"

#include <unistd.h>

void TSocketHandle::Close()
{
    if (const int fd = winsock::SocketFd(Release()); fd >= 0)
        ::close(fd);
}
