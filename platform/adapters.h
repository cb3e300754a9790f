#pragma once

// The computer's network adapters, as the program lists them where the
// Windows original enumerated NetBIOS adapter numbers.

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

using HardwareAddress = std::array<std::uint8_t, 6>;

// Hardware addresses of the interfaces that are not the loopback and carry a
// six-byte hardware address, in interface-index order. Empty when there is
// none or the interfaces cannot be read.
// On Windows, as the original did it: the hardware address of the first
// NetBIOS adapter number (NCBENUM, then NCBRESET and NCBASTAT on it), so
// one address at most; empty when NetBIOS cannot tell.
std::vector<HardwareAddress> AdapterAddresses();

} // namespace platform
