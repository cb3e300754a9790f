/*
 * Copies a host entry's addresses into a vector that outlives the library's own storage.
 */
#include "platform/hostentry.h"

#include <cstring>

namespace winsock {

std::vector<std::uint32_t> HostEntryAddresses(const HOSTENT *entry)
{
    std::vector<std::uint32_t> addresses;
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_length < 4)
        return addresses;
    for (char **item = entry->h_addr_list; *item != nullptr; ++item) {
        std::uint32_t address = 0;
        // The char pointers promise no alignment for a direct 32-bit read.
        std::memcpy(&address, *item, sizeof address);
        addresses.push_back(address);
    }
    return addresses;
}

} // namespace winsock
