/*
 * Lists the machine's IPv4 addresses, in network byte order, from interfaces that are up and not
 * loopback. They are ordered by interface index, and the list is empty if the system cannot be
 * asked.
 */
#include "platform/ownaddresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace platform {
namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs *list) const { freeifaddrs(list); }
};

// An address entry is named after its label ("eth0:1"), which starts with
// its interface's name.
unsigned InterfaceIndex(const char *name)
{
    if (name == nullptr)
        return 0;
    if (const unsigned index = if_nametoindex(name); index != 0)
        return index;
    // For "eth0:1" strcspn() gives 4, leaving "eth0" to look up. A name without a colon is simply
    // tried again whole.
    const std::string device(name, std::strcspn(name, ":"));
    return if_nametoindex(device.c_str());
}

} // namespace

std::vector<std::uint32_t> OwnIPv4Addresses()
{
    ifaddrs *raw = nullptr;
    if (getifaddrs(&raw) != 0)
        return {};
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);

    std::vector<std::pair<unsigned, std::uint32_t>> found;
    for (const ifaddrs *entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs() returns entries with a null address for some interfaces, so that test must
        // come before the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        // An interface that vanished meanwhile sorts last rather than first.
        unsigned index = InterfaceIndex(entry->ifa_name);
        if (index == 0)
            index = ~0u;
        found.emplace_back(index, address.sin_addr.s_addr);
    }
    // Stability keeps several addresses of one interface in the order getifaddrs() listed them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    std::vector<std::uint32_t> addresses;
    addresses.reserve(found.size());
    for (const auto &entry : found)
        addresses.push_back(entry.second);
    return addresses;
}

} // namespace platform
