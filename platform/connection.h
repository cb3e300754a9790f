#pragma once

// Whether the computer has a network connection that could reach the
// Internet, where the Windows original asked WinInet.

namespace platform {

// True when an IPv4 default route leaves through an interface that is up,
// has its link (carrier) and is not the loopback. The kernel's routing and
// link notifications keep a remembered answer current, so a call costs one
// non-blocking read while nothing changes. Any failure answers false.
// For the window's thread only.
bool InternetConnected();

// The same question answered from a fresh read of the routing table and the
// interfaces, without remembering anything.
bool ReadInternetConnected();

} // namespace platform
