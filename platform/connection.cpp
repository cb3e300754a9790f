#include "connection.h"

#include "sockethandle.h"

#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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
    std::set<int> usableLinks;          // up, with carrier, not the loopback
    std::vector<int> defaultRouteLinks; // where IPv4 default routes leave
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

void ReadRoute(const std::uint8_t *body, std::size_t length, Tables &tables)
{
    if (length < sizeof(rtmsg))
        return;
    const auto route = ReadAt<rtmsg>(body);
    if (route.rtm_family != AF_INET || route.rtm_dst_len != 0 || route.rtm_type != RTN_UNICAST)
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
    tables.defaultRouteLinks.insert(tables.defaultRouteLinks.end(), links.begin(), links.end());
}

// Sends one dump request and reads its answer; false on any failure.
bool Dump(int fd, std::uint16_t type, std::uint32_t sequence, Tables &tables)
{
    struct Request {
        nlmsghdr header;
        union {
            ifinfomsg link;
            rtmsg route;
        } body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    if (type == RTM_GETROUTE)
        request.body.route.rtm_family = AF_INET;
    else
        request.body.link.ifi_family = AF_UNSPEC;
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
                    else if (header.nlmsg_type == RTM_NEWROUTE)
                        ReadRoute(body, bodyLength, tables);
                }
            }
            offset += Align4(header.nlmsg_len);
        }
    }
}

TSocketHandle OpenRouteSocket(std::uint32_t groups, int extraType = 0)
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

// Reads links and routes afresh: is there a usable default route? No
// answer when the tables cannot be read.
std::optional<bool> ReadTables(const TSocketHandle &fd)
{
    // Never wait long for the kernel's answer.
    timeval timeout{1, 0};
    ::setsockopt(fd.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Tables tables;
    if (!Dump(fd.Fd(), RTM_GETLINK, 1, tables) || !Dump(fd.Fd(), RTM_GETROUTE, 2, tables))
        return std::nullopt;
    for (const int link : tables.defaultRouteLinks) {
        if (tables.usableLinks.count(link) != 0)
            return true;
    }
    return false;
}

// Up, with its link (the kernel's IFF_RUNNING) and not the loopback, as an
// interface ioctl tells it.
bool LinkUsable(int fd, const std::string &name)
{
    ifreq request{};
    if (name.empty() || name.size() >= sizeof request.ifr_name)
        return false;
    std::memcpy(request.ifr_name, name.data(), name.size());
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        return false;
    const unsigned flags = static_cast<unsigned short>(request.ifr_flags);
    const unsigned wanted = IFF_UP | IFF_RUNNING;
    return (flags & wanted) == wanted && (flags & IFF_LOOPBACK) == 0;
}

// The same answer without netlink (a sandbox may forbid its sockets): the
// main routing table as /proc/net/route lists it, and each link's flags.
std::optional<bool> ReadProcRoutes()
{
    std::ifstream routes("/proc/net/route");
    const TSocketHandle fd(winsock::FdSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)));
    std::string line;
    if (!routes || !fd.Valid() || !std::getline(routes, line)) // the heading
        return std::nullopt;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name;
        unsigned long destination = 1, gateway = 0, flags = 0, mask = 1;
        int references = 0, use = 0, metric = 0;
        fields >> name >> std::hex >> destination >> gateway >> flags >> std::dec >> references >> use >>
            metric >> std::hex >> mask;
        if (fields && destination == 0 && mask == 0 && (flags & RTF_UP) != 0 && LinkUsable(fd.Fd(), name))
            return true;
    }
    return false;
}

} // namespace

bool InternetConnected()
{
    const TSocketHandle fd = OpenRouteSocket(0);
    const std::optional<bool> read = fd.Valid() ? ReadTables(fd) : ReadProcRoutes();
    return read.value_or(false);
}

TConnectionWatch::TConnectionWatch(QObject *parent) : QObject(parent)
{
    FGather.setSingleShot(true);
    FGather.setTimerType(Qt::PreciseTimer);
    connect(&FGather, &QTimer::timeout, this, [this] {
        FSinceRead.start();
        emit Changed();
    });
    FRetry.setSingleShot(true);
    connect(&FRetry, &QTimer::timeout, this, [this] {
        Listen();
        emit Changed();
    });
    Listen();
    // The state is read once as soon as the event loop runs.
    QTimer::singleShot(0, this, [this] {
        FSinceRead.start();
        emit Changed();
    });
}

TConnectionWatch::~TConnectionWatch() { Unwatch(); }

bool TConnectionWatch::Watching() const { return FSocket.Valid(); }

void TConnectionWatch::Unwatch()
{
    // Also called from the notifier's own signal: it goes once that returned.
    if (FNotifier != nullptr) {
        FNotifier->setEnabled(false);
        std::exchange(FNotifier, nullptr)->deleteLater();
    }
    FSocket.Close();
}

void TConnectionWatch::Listen()
{
    Unwatch();
    FSocket = OpenRouteSocket(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE, SOCK_NONBLOCK);
    if (!FSocket.Valid()) {
        // Tried again later, ever more rarely; each try reads the state too.
        FRetry.start(FRetryDelay);
        FRetryDelay = std::min(FRetryDelay * 2, MaxRetryDelay);
        return;
    }
    FRetryDelay = FirstRetryDelay;
    FNotifier = new QSocketNotifier(FSocket.Fd(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TConnectionWatch::Announced);
}

void TConnectionWatch::Announced()
{
    // The announcements themselves are not looked at: the state is read
    // whole afterwards. A bounded number per wake-up, so a flood cannot hold
    // the thread; the notifier comes back for the rest.
    std::uint8_t sink[8192];
    for (int i = 0; i < 256; ++i) {
        const ssize_t received = ::recv(FSocket.Fd(), sink, sizeof sink, MSG_DONTWAIT);
        if (received >= 0 || errno == EINTR || errno == ENOBUFS) // ENOBUFS: some were lost, the read covers them
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        // A socket that broke is opened again, as one that could not be had.
        Unwatch();
        FRetry.start(0);
        return;
    }
    if (FGather.isActive())
        return; // the read already due covers this one
    // A moment for the rest of a burst to come; reads at most every
    // MinReadSpacing however busy the tables are.
    const qint64 sinceRead = FSinceRead.isValid() ? FSinceRead.elapsed() : MinReadSpacing;
    FGather.start(static_cast<int>(std::max<qint64>(GatherDelay, MinReadSpacing - sinceRead)));
}

} // namespace platform
