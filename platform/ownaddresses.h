#pragma once

// The computer's own IPv4 addresses as its interfaces carry them, where the
// Windows original's resolver answered its own name with its adapters'
// addresses.

#include <cstdint>
#include <vector>

namespace platform {

// IPv4 addresses (network byte order, as in_addr holds them) of the
// interfaces that are up and not the loopback, in interface-index order and,
// within one interface, in the order the kernel lists them. Empty when there
// is none or the interfaces cannot be read.
std::vector<std::uint32_t> OwnIPv4Addresses();

} // namespace platform
