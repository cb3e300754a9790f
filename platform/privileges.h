#pragma once

// The Debian package gives the program file cap_net_raw, so that a normal
// user gets the raw-socket ping. A capability from the file holds for the
// whole process, including every library and plugin it loads, and Qt loads
// plugins from directories the user names (QT_PLUGIN_PATH). So first thing,
// before Qt is set up, the raw ICMP socket goes to a small helper process
// of its own (icmphelper.h), and the window's process gives up every
// capability for good. To the ping engine, a raw ICMP socket from socket()
// is a channel to that helper.

#include <optional>

namespace winsock {

// Call first in main(). Starts the raw-ICMP helper if a raw ICMP socket can
// be opened (with the file's capability, or as root). When the kernel
// raised the process's privileges at exec (file capabilities), then clears
// every capability and makes the process non-dumpable; ends the process if
// the capabilities cannot be cleared. A process started by root keeps what
// it has.
void StartRawIcmpHelperAndDropCapabilities();

// The raw way, as the start-up probe asks for it: nothing when no helper
// serves a raw ICMP socket, else whether setting an option on the socket
// worked. A process that did not start the helper at its beginning (tests)
// starts it here, once.
std::optional<bool> RawIcmpOptionTest();

} // namespace winsock
