#include "platform/unix/routetables.h"

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

template <typename T>
T ReadAt(const std::uint8_t *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Calls visit(type, payload, payloadLength) for each attribute in a block of
// netlink attributes; stops at the first one that does not fit.
template <typename Visit>
void ForEachAttribute(const std::uint8_t *data, std::size_t length, Visit visit)
{
    std::size_t offset = 0;
    while (offset + sizeof(rtattr) <= length) {
        const auto attribute = ReadAt<rtattr>(data + offset);
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > length - offset)
            return;
        const std::size_t header = Align4(sizeof(rtattr));
        if (attribute.rta_len >= header)
            visit(attribute.rta_type, data + offset + header, attribute.rta_len - header);
        offset += Align4(attribute.rta_len);
    }
}

struct Tables {
    std::set<int> usableLinks;       // up, with carrier, not the loopback
    std::set<int> globalIpv6Links;   // with a global IPv6 address in use
    std::vector<int> ipv4Exits;      // where IPv4 default routes leave
    std::vector<int> ipv6Exits;      // where IPv6 default routes leave
};

void ReadLink(const std::uint8_t *body, std::size_t length, Tables &tables)
{
    if (length < sizeof(ifinfomsg))
        return;
    const auto link = ReadAt<ifinfomsg>(body);
    const unsigned wanted = IFF_UP | IFF_RUNNING;
    if ((link.ifi_flags & wanted) == wanted && (link.ifi_flags & IFF_LOOPBACK) == 0)
        tables.usableLinks.insert(link.ifi_index);
}

// An IPv6 link needs a global address to reach beyond itself: link-local
// alone reaches only the neighbours. An address still being checked for
// duplicates (tentative) or found a duplicate is not used as a source by
// the kernel, so it does not count; an optimistic one is used at once, and
// a deprecated one is still used when nothing better is there. The address
// becoming usable is announced, so the watch follows.
void ReadAddress(const std::uint8_t *body, std::size_t length, Tables &tables)
{
    if (length < sizeof(ifaddrmsg))
        return;
    const auto address = ReadAt<ifaddrmsg>(body);
    if (address.ifa_family != AF_INET6 || address.ifa_scope != RT_SCOPE_UNIVERSE)
        return;
    std::uint32_t flags = address.ifa_flags;
    const std::size_t start = Align4(sizeof(ifaddrmsg));
    if (length < start)
        return;
    ForEachAttribute(body + start, length - start,
                     [&](unsigned short type, const std::uint8_t *data, std::size_t size) {
                         // The full flags; the header's byte holds only the low ones.
                         if (type == IFA_FLAGS && size >= sizeof(std::uint32_t))
                             flags = ReadAt<std::uint32_t>(data);
                     });
    if ((flags & IFA_F_DADFAILED) != 0)
        return;
    if ((flags & IFA_F_TENTATIVE) != 0 && (flags & IFA_F_OPTIMISTIC) == 0)
        return;
    tables.globalIpv6Links.insert(static_cast<int>(address.ifa_index));
}

void ReadRoute(const std::uint8_t *body, std::size_t length, Tables &tables)
{
    if (length < sizeof(rtmsg))
        return;
    const auto route = ReadAt<rtmsg>(body);
    if ((route.rtm_family != AF_INET && route.rtm_family != AF_INET6) || route.rtm_dst_len != 0 ||
        route.rtm_type != RTN_UNICAST)
        return;
    std::uint32_t table = route.rtm_table;
    std::vector<int> links;
    const std::size_t start = Align4(sizeof(rtmsg));
    if (length < start)
        return;
    ForEachAttribute(body + start, length - start,
                     [&](unsigned short type, const std::uint8_t *data, std::size_t size) {
                         if (type == RTA_TABLE && size >= sizeof(std::uint32_t)) {
                             table = ReadAt<std::uint32_t>(data);
                         } else if (type == RTA_OIF && size >= sizeof(std::uint32_t)) {
                             links.push_back(static_cast<int>(ReadAt<std::uint32_t>(data)));
                         } else if (type == RTA_MULTIPATH) {
                             std::size_t offset = 0;
                             while (offset + sizeof(rtnexthop) <= size) {
                                 const auto hop = ReadAt<rtnexthop>(data + offset);
                                 if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > size - offset)
                                     break;
                                 links.push_back(hop.rtnh_ifindex);
                                 offset += Align4(hop.rtnh_len);
                             }
                         }
                     });
    // The local table holds the computer's own addresses, never a way out.
    if (table == RT_TABLE_LOCAL)
        return;
    std::vector<int> &exits = route.rtm_family == AF_INET ? tables.ipv4Exits : tables.ipv6Exits;
    exits.insert(exits.end(), links.begin(), links.end());
}

// Sends one dump request and reads its answer; false on any failure.
bool Dump(int fd, std::uint16_t type, unsigned char family, std::uint32_t sequence, Tables &tables)
{
    struct Request {
        nlmsghdr header;
        union {
            ifinfomsg link;
            ifaddrmsg address;
            rtmsg route;
        } body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    // The family is the first byte of each of these bodies.
    request.body.route.rtm_family = family;
    if (::send(fd, &request, sizeof request, 0) != static_cast<ssize_t>(sizeof request))
        return false;

    // The kernel fills each part of a dump up to the reader's buffer size,
    // at most 32 KiB; twice that can never be cut short.
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0 || static_cast<std::size_t>(received) > buffer.size())
            return false;
        const auto length = static_cast<std::size_t>(received);
        std::size_t offset = 0;
        while (offset + sizeof(nlmsghdr) <= length) {
            const auto header = ReadAt<nlmsghdr>(buffer.data() + offset);
            if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > length - offset)
                return false;
            if (header.nlmsg_seq == sequence) {
                if (header.nlmsg_type == NLMSG_DONE)
                    return true;
                if (header.nlmsg_type == NLMSG_ERROR)
                    return false;
                const std::size_t bodyStart = Align4(sizeof(nlmsghdr));
                if (header.nlmsg_len >= bodyStart) {
                    const std::uint8_t *body = buffer.data() + offset + bodyStart;
                    const std::size_t bodyLength = header.nlmsg_len - bodyStart;
                    if (header.nlmsg_type == RTM_NEWLINK)
                        ReadLink(body, bodyLength, tables);
                    else if (header.nlmsg_type == RTM_NEWADDR)
                        ReadAddress(body, bodyLength, tables);
                    else if (header.nlmsg_type == RTM_NEWROUTE)
                        ReadRoute(body, bodyLength, tables);
                }
            }
            offset += Align4(header.nlmsg_len);
        }
    }
}

} // namespace

TSocketHandle OpenRouteSocket(std::uint32_t groups, int extraType)
{
    TSocketHandle fd(winsock::FdSocket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | extraType, NETLINK_ROUTE)));
    if (!fd.Valid())
        return fd;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (::bind(fd.Fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return {};
    return fd;
}

std::optional<bool> ReadRouteTables(const TSocketHandle &fd)
{
    // Never wait long for the kernel's answer.
    timeval timeout{1, 0};
    ::setsockopt(fd.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Tables tables;
    // Routes of both versions in one dump. A kernel without IPv6 answers
    // the address dump with its IPv4 addresses, which are passed over.
    if (!Dump(fd.Fd(), RTM_GETLINK, AF_UNSPEC, 1, tables) || !Dump(fd.Fd(), RTM_GETADDR, AF_INET6, 2, tables) ||
        !Dump(fd.Fd(), RTM_GETROUTE, AF_UNSPEC, 3, tables))
        return std::nullopt;
    for (const int link : tables.ipv4Exits) {
        if (tables.usableLinks.count(link) != 0)
            return true;
    }
    for (const int link : tables.ipv6Exits) {
        if (tables.usableLinks.count(link) != 0 && tables.globalIpv6Links.count(link) != 0)
            return true;
    }
    return false;
}

} // namespace platform
