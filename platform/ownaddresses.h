#pragma once

// The computer's own IPv4 addresses as its interfaces carry them: what
// "Lokale IP" shows where the resolver knows only loopback addresses for
// the computer's own name (Debian's 127.0.1.1 line).

#include <cstdint>
#include <vector>

namespace platform {

// Linux: the IPv4 addresses (network byte order, as in_addr holds them) of
// the interfaces that are up and not the loopback, in interface-index order
// and, within one interface, in the order the kernel lists them. Empty when
// there is none or the interfaces cannot be read.
// Windows: always empty; its resolver answers the computer's own name with
// the adapters' addresses itself.
std::vector<std::uint32_t> OwnIPv4Addresses();

} // namespace platform
