#pragma once

// The connection state without netlink (a sandbox may forbid its sockets):
// the routes and IPv6 addresses as /proc lists them, and each link's flags.

namespace platform {

// True when /proc/net/route lists an IPv4 default route, or
// /proc/net/ipv6_route an IPv6 one, over an interface that is up, has its
// carrier and is not the loopback (for IPv6: and has a global address in
// use, as /proc/net/if_inet6 lists it). What cannot be read counts as no
// route.
bool ReadProcRoutes();

} // namespace platform
