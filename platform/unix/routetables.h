#pragma once

// The connection state as the kernel's tables tell it, read over netlink.

#include "platform/sockethandle.h"

#include <cstdint>
#include <optional>

namespace platform {

// A route socket (NETLINK_ROUTE) joined to the given announcement groups;
// invalid where none can be had (a sandbox may forbid the address family).
TSocketHandle OpenRouteSocket(std::uint32_t groups, int extraType = 0);

// Reads links, IPv6 addresses and routes afresh over `fd`: is there a
// default route of either IP version that leads out? No answer when the
// tables cannot be read.
std::optional<bool> ReadRouteTables(const TSocketHandle &fd);

} // namespace platform
