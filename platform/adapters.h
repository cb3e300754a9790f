#pragma once

// The computer's network adapters' hardware addresses, for "Mac-Adresse".

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

using HardwareAddress = std::array<std::uint8_t, 6>;

// Linux: the hardware addresses of the interfaces that are not the loopback
// and carry a six-byte hardware address, in interface-index order. Empty
// when there is none or the interfaces cannot be read.
// Windows: the hardware address NetBIOS gives for its first adapter number
// (NCBENUM, then NCBRESET and NCBASTAT on it), so one address at most;
// empty when NetBIOS cannot tell.
std::vector<HardwareAddress> AdapterAddresses();

} // namespace platform
