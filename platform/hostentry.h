#pragma once

#include "platform/winsock.h"

#include <cstdint>
#include <vector>

namespace winsock {

// The IPv4 addresses of a resolver's host entry, in its order, each in
// network byte order. Empty for no entry, no address list, or an entry whose
// addresses are shorter than four bytes, so no caller reads past one.
std::vector<std::uint32_t> HostEntryAddresses(const HOSTENT *entry);

} // namespace winsock
