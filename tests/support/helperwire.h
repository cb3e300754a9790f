#pragma once

// The raw-ICMP helper's protocol spoken by hand, as the tests (and a
// hostile plugin) speak it, without the window's client.

#include "icmphelper/protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace helperwire {

// Hands the helper a new channel over `control` (TAddChannel with the
// descriptor); our end (close-on-exec), or -1 when it could not be handed.
inline int HandOverChannel(int control)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    icmphelper::TAddChannel message;
    iovec part{&message, sizeof message};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = space;
    header.msg_controllen = sizeof space;
    cmsghdr *c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pair[1], sizeof(int));
    const bool handed = ::sendmsg(control, &header, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof message);
    ::close(pair[1]);
    if (!handed) {
        ::close(pair[0]);
        return -1;
    }
    return pair[0];
}

} // namespace helperwire
