#pragma once

namespace winsock {

// A reserved raw ICMP socket, now receiving every ICMP type, or -1 when
// none is left. The caller owns it.
int TakeReservedRawIcmpSocket();

} // namespace winsock
