/*
 * Lists the six-byte link-layer addresses of the interfaces that are not loopback, ordered by
 * interface index. The result is empty when the interfaces cannot be read.
 */
#include "platform/adapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {
namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs *list) const { freeifaddrs(list); }
};

} // namespace

std::vector<HardwareAddress> AdapterAddresses()
{
    ifaddrs *raw = nullptr;
    if (getifaddrs(&raw) != 0)
        return {};
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);

    // One AF_PACKET entry per interface carries its link-layer address.
    std::vector<std::pair<int, HardwareAddress>> found;
    for (const ifaddrs *entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        // Copied out rather than cast, so the read does not rest on the alignment of the list's
        // generic sockaddr.
        sockaddr_ll link{};
        std::memcpy(&link, entry->ifa_addr, sizeof link);
        // A link with another address length, such as a tunnel with 0, is left out.
        if (link.sll_halen != 6)
            continue;
        HardwareAddress address{};
        std::memcpy(address.data(), link.sll_addr, address.size());
        found.emplace_back(link.sll_ifindex, address);
    }
    // Indexes 3, 1, 2 come out as 1, 2, 3; entries sharing an index keep the order they were
    // listed in.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    std::vector<HardwareAddress> addresses;
    addresses.reserve(found.size());
    for (const auto &entry : found)
        addresses.push_back(entry.second);
    return addresses;
}

} // namespace platform
