#include "privileges.h"

#include "privileges_internal.h"

#include <linux/capability.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace winsock {
namespace {

// One for the start-up probe, one for the window's ping engine. Further
// requests meet the kernel's refusal, as without the capability.
constexpr int ReserveSize = 2;
std::array<int, ReserveSize> reserve{-1, -1};
int reserved = 0;

// Held sockets would queue every ICMP datagram the host receives; the filter
// keeps them empty until they are handed out.
bool SetIcmpFilter(int s, std::uint32_t blockedTypes)
{
    icmp_filter filter{blockedTypes};
    return ::setsockopt(s, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
}

bool DropAllCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    return ::syscall(SYS_capset, &header, data.data()) == 0;
}

} // namespace

void ReserveRawIcmpSocketsAndDropCapabilities()
{
    if (::getauxval(AT_SECURE) == 0)
        return;
    while (reserved < ReserveSize) {
        const int s = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (s < 0)
            break;
        if (!SetIcmpFilter(s, ~0u)) {
            ::close(s);
            break;
        }
        reserve[static_cast<std::size_t>(reserved++)] = s;
    }
    if (!DropAllCapabilities()) {
        std::fputs("tavrel: cannot give up the program file's capabilities\n", stderr);
        std::_Exit(1);
    }
}

int ReservedRawIcmpSockets() { return reserved; }

int TakeReservedRawIcmpSocket()
{
    while (reserved > 0) {
        const int s = reserve[static_cast<std::size_t>(--reserved)];
        reserve[static_cast<std::size_t>(reserved)] = -1;
        if (SetIcmpFilter(s, 0))
            return s;
        ::close(s);
    }
    return -1;
}

} // namespace winsock
