#pragma once

// Whether the computer has a network connection that could reach the
// Internet, where the Windows original asked WinInet.

namespace platform {

// True when an IPv4 default route leaves through an interface that is up,
// has its link (carrier) and is not the loopback. Any failure answers false.
// On the application's thread the answer is remembered and kept current by
// the kernel's routing and link announcements, which a thread of the watch
// waits for: a question costs nothing while nothing changes, and a change is
// seen at the first question after that thread took it in (it is woken by
// the announcement, well before the next timer tick).
bool InternetConnected();

// The same question answered from a fresh read of the routing table and the
// interfaces, without remembering anything.
bool ReadInternetConnected();

} // namespace platform
