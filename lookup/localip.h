#pragma once

#include <QString>

// The local host's IPv4 address at position `index` of its resolver entry,
// as dotted-quad text. Where that entry holds only loopback addresses, the
// addresses of the up, non-loopback interfaces (in interface-index order)
// take its place, if there are any. "127.0.0.1" when the host's own name does
// not resolve, empty when the socket library cannot start or no address is
// at `index`. Every call asks afresh; it never raises.
QString GetLocalIP(int index);
