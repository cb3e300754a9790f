#include "platform/unix/procroutes.h"

#include "platform/sockethandle.h"

#include <linux/if_addr.h>
#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace platform {
namespace {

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

// The main table, as /proc/net/route lists it.
bool Ipv4DefaultRoute(std::istream &routes, const std::function<bool(const std::string &)> &linkUsable)
{
    std::string line;
    if (!routes || !std::getline(routes, line)) // the heading
        return false;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name;
        unsigned long destination = 1, gateway = 0, flags = 0, mask = 1;
        int references = 0, use = 0, metric = 0;
        fields >> name >> std::hex >> destination >> gateway >> flags >> std::dec >> references >> use >>
            metric >> std::hex >> mask;
        if (fields && destination == 0 && mask == 0 && (flags & RTF_UP) != 0 && linkUsable(name))
            return true;
    }
    return false;
}

// The interfaces with a global IPv6 address in use, by name: not one still
// being checked for duplicates (unless optimistic) or found a duplicate, as
// the netlink reading decides. The file's scope 0 is global.
std::set<std::string> GlobalIpv6Links(std::istream &addresses)
{
    std::set<std::string> links;
    std::string line;
    while (std::getline(addresses, line)) {
        std::istringstream fields(line);
        std::string address, name;
        unsigned index = 0, prefix = 0, scope = 1, flags = 0;
        fields >> address >> std::hex >> index >> prefix >> scope >> flags >> name;
        if (!fields || scope != 0 || (flags & IFA_F_DADFAILED) != 0 ||
            ((flags & IFA_F_TENTATIVE) != 0 && (flags & IFA_F_OPTIMISTIC) == 0))
            continue;
        links.insert(name);
    }
    return links;
}

// Every table, as /proc/net/ipv6_route lists them; the kernel's own
// "no route" entry and unreachable, blackhole and prohibit routes carry
// RTF_REJECT.
bool Ipv6DefaultRoute(std::istream &routes, std::istream &addresses,
                      const std::function<bool(const std::string &)> &linkUsable)
{
    const std::set<std::string> global = GlobalIpv6Links(addresses);
    const std::string anywhere(32, '0');
    std::string line;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string destination, source, gateway, name;
        unsigned destinationLength = 1, sourceLength = 0, metric = 0, references = 0, use = 0, flags = 0;
        fields >> destination >> std::hex >> destinationLength >> source >> sourceLength >> gateway >> metric >>
            references >> use >> flags >> name;
        if (fields && destination == anywhere && destinationLength == 0 && (flags & RTF_UP) != 0 &&
            (flags & RTF_REJECT) == 0 && global.count(name) != 0 && linkUsable(name))
            return true;
    }
    return false;
}

} // namespace

bool ProcRoutesLeadOut(std::istream &routes, std::istream *ipv6Routes, std::istream &ipv6Addresses,
                       const std::function<bool(const std::string &)> &linkUsable)
{
    return Ipv4DefaultRoute(routes, linkUsable) ||
           (ipv6Routes != nullptr && Ipv6DefaultRoute(*ipv6Routes, ipv6Addresses, linkUsable));
}

bool ReadProcRoutes()
{
    // Any socket serves for the interface ioctl.
    const TSocketHandle fd(winsock::FdSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)));
    if (!fd.Valid())
        return false;
    std::ifstream routes("/proc/net/route");
    std::ifstream ipv6Routes("/proc/net/ipv6_route"); // none: no IPv6 in this kernel
    std::ifstream ipv6Addresses("/proc/net/if_inet6");
    return ProcRoutesLeadOut(routes, ipv6Routes ? &ipv6Routes : nullptr, ipv6Addresses,
                             [&](const std::string &name) { return LinkUsable(fd.Fd(), name); });
}

} // namespace platform
