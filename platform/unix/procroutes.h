#pragma once

// The connection state without netlink (a sandbox may forbid its sockets):
// the routes and IPv6 addresses as /proc lists them, and each link's flags.

#include <functional>
#include <istream>
#include <string>

namespace platform {

// True when /proc/net/route lists an IPv4 default route, or
// /proc/net/ipv6_route an IPv6 one, over an interface that is up, has its
// carrier and is not the loopback (for IPv6: and has a global address in
// use, as /proc/net/if_inet6 lists it). What cannot be read counts as no
// route.
bool ReadProcRoutes();

// The same reading over the texts of /proc/net/route, /proc/net/ipv6_route
// (null: none, no IPv6 in the kernel) and /proc/net/if_inet6, with
// `linkUsable` telling whether an interface is up, has its carrier and is
// not the loopback.
bool ProcRoutesLeadOut(std::istream &routes, std::istream *ipv6Routes, std::istream &ipv6Addresses,
                       const std::function<bool(const std::string &)> &linkUsable);

} // namespace platform
