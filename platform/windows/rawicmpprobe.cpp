/*
 * Finds out whether a raw ICMP socket takes a TTL, by setting one on a socket it closes again.
 */
#include "platform/rawicmpprobe.h"

#include "platform/winsock.h"

#include <ws2tcpip.h>

namespace rawicmp {

std::optional<bool> OptionTest()
{
    WSADATA data;
    if (::WSAStartup(0x0101, &data) != 0)
        return std::nullopt;
    // Stays empty when no socket opens; false means the option was refused.
    std::optional<bool> result;
    // Only an administrator may open one.
    const SOCKET raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (raw != INVALID_SOCKET) {
        const DWORD ttl = 64;
        result = ::setsockopt(raw, IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&ttl), sizeof ttl) == 0;
        ::closesocket(raw);
    }
    ::WSACleanup();
    return result;
}

} // namespace rawicmp
