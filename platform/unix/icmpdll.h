#pragma once

// Linux's side of icmpdll.h: the three echo functions over a ping socket
// (SOCK_DGRAM/IPPROTO_ICMP). The kernel lets any process whose group lies in
// net.ipv4.ping_group_range open one; no capability is needed. Each call
// sends one echo request and waits for its answer or an ICMP error about it.

#include <cstdint>

namespace icmpdll {

using HANDLE = std::uint32_t;
using IPAddr = std::uint32_t; // IPv4 address, network byte order
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BOOL = int;

} // namespace icmpdll

// Outside the namespace, as <windows.h> and <ipexport.h> make them macros.
inline constexpr icmpdll::HANDLE INVALID_HANDLE_VALUE = ~icmpdll::HANDLE{0};

// Echo statuses, numbered as the Windows echo functions number them.
enum IpStatus : icmpdll::DWORD {
    IP_SUCCESS = 0,
    IP_BUF_TOO_SMALL = 11001,
    IP_DEST_NET_UNREACHABLE = 11002,
    IP_DEST_HOST_UNREACHABLE = 11003,
    IP_DEST_PROT_UNREACHABLE = 11004,
    IP_DEST_PORT_UNREACHABLE = 11005,
    IP_NO_RESOURCES = 11006,
    IP_BAD_OPTION = 11007,
    IP_HW_ERROR = 11008,
    IP_PACKET_TOO_BIG = 11009,
    IP_REQ_TIMED_OUT = 11010,
    IP_BAD_REQ = 11011,
    IP_BAD_ROUTE = 11012,
    IP_TTL_EXPIRED_TRANSIT = 11013,
    IP_TTL_EXPIRED_REASSEM = 11014,
    IP_PARAM_PROBLEM = 11015,
    IP_SOURCE_QUENCH = 11016,
    IP_BAD_DESTINATION = 11018,
    IP_GENERAL_FAILURE = 11050,
};

namespace icmpdll {

// Flags of IP_OPTION_INFORMATION.
inline constexpr std::uint8_t IP_FLAG_DF = 0x2;

// The request's IP settings; the 8-byte record of the 32-bit interface.
// IP options (OptionsSize, OptionsData) are not offered and must be 0.
struct IP_OPTION_INFORMATION {
    std::uint8_t Ttl = 0;
    std::uint8_t Tos = 0;
    std::uint8_t Flags = 0;
    std::uint8_t OptionsSize = 0;
    std::uint32_t OptionsData = 0;
};
static_assert(sizeof(IP_OPTION_INFORMATION) == 8);

// The 28-byte reply record at the start of the reply buffer. `Data` is the
// offset of the echoed data from the start of the buffer (32 bits hold no
// pointer here); `Options.Ttl` is the answer's time-to-live when known.
struct ICMP_ECHO_REPLY {
    IPAddr Address = 0;
    DWORD Status = 0;
    DWORD RoundTripTime = 0;
    WORD DataSize = 0;
    WORD Reserved = 0;
    std::uint32_t Data = 0;
    IP_OPTION_INFORMATION Options;
};
static_assert(sizeof(ICMP_ECHO_REPLY) == 28);

// "Loading the library": true when this process may open a ping socket.
bool IcmpLibraryAvailable();

// A ping socket as an echo handle, or INVALID_HANDLE_VALUE.
HANDLE IcmpCreateFile();
BOOL IcmpCloseHandle(HANDLE icmpHandle);

// Sends one echo request of `requestSize` data bytes to `destination` and
// waits up to `timeout` ms. Returns 1 with the reply record (status 0 for an
// answer, another IP status for an ICMP error about the request) at the
// start of `replyBuffer`, or 0 with the reason in GetLastError(). The reply
// buffer must hold the record, the data and 8 bytes more.
DWORD IcmpSendEcho(HANDLE icmpHandle, IPAddr destination, const void *requestData, WORD requestSize,
                   const IP_OPTION_INFORMATION *requestOptions, void *replyBuffer, DWORD replySize,
                   DWORD timeout);

// The IP status of the calling thread's last failed call.
DWORD GetLastError();

} // namespace icmpdll
