#pragma once

// The Debian package gives the program file cap_net_raw, so that a normal
// user gets the raw-socket ping. A capability from the file holds for the
// whole process, including every library and plugin it loads, and Qt loads
// plugins from directories the user names (QT_PLUGIN_PATH). So the raw ICMP
// sockets the ping needs are opened first thing, before Qt is set up, and
// then every capability is dropped for good; socket() hands them out.

namespace winsock {

// Call first in main(). Acts only when the kernel raised the process's
// privileges at exec (file capabilities): reserves the raw ICMP sockets it
// can, then clears all capabilities; ends the process if they cannot be
// cleared. A process started by root keeps what it has.
void ReserveRawIcmpSocketsAndDropCapabilities();

// How many raw ICMP sockets are held for socket() (tests).
int ReservedRawIcmpSockets();

} // namespace winsock
