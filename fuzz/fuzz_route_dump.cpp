// The connection state read from the kernel's netlink dumps of links, IPv6
// addresses and routes: the whole reading (requests, framing, attributes)
// over a socket pair on which the input plays the kernel. Its answer must
// be what the tables it was told say: a default route of either version
// leading out over a usable link (for IPv6: one with a global address in
// use), none when a dump is cut short or answers with an error.
#include "fuzz/fuzzcheck.h"
#include "platform/unix/routetables.h"
#include "platform/sockethandle.h"

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace {

class TInput
{
public:
    TInput(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}
    bool More() const { return FAt < FSize; }
    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

void Append(std::vector<std::uint8_t> &out, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    out.insert(out.end(), bytes, bytes + size);
}

void Pad(std::vector<std::uint8_t> &out) { out.resize((out.size() + 3) & ~std::size_t{3}); }

void Attribute(std::vector<std::uint8_t> &out, std::uint16_t type, const void *value, std::size_t size)
{
    const rtattr header{static_cast<unsigned short>(sizeof(rtattr) + size), type};
    Append(out, &header, sizeof header);
    Append(out, value, size);
    Pad(out);
}

void U32Attribute(std::vector<std::uint8_t> &out, std::uint16_t type, std::uint32_t value)
{
    Attribute(out, type, &value, sizeof value);
}

// One netlink message: header, body (already padded where it has to be).
void Message(std::vector<std::uint8_t> &out, std::uint16_t type, std::uint32_t sequence,
             const std::vector<std::uint8_t> &body)
{
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(sizeof header + body.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_MULTI;
    header.nlmsg_seq = sequence;
    Append(out, &header, sizeof header);
    Append(out, body.data(), body.size());
    Pad(out);
}

// What the tables told say, kept apart from the bytes that tell it.
struct TModel {
    std::set<int> usable;
    std::set<int> global6;
    std::vector<int> exits4, exits6;
    bool failed = false;

    bool Answer() const
    {
        for (const int link : exits4)
            if (usable.count(link) != 0)
                return true;
        for (const int link : exits6)
            if (usable.count(link) != 0 && global6.count(link) != 0)
                return true;
        return false;
    }
};

void LinkMessage(TInput &in, std::uint32_t sequence, std::vector<std::uint8_t> &out, TModel &model)
{
    ifinfomsg link{};
    link.ifi_index = in.Byte();
    const std::uint8_t bits = in.Byte();
    link.ifi_flags = (bits & 1 ? IFF_UP : 0) | (bits & 2 ? IFF_RUNNING : 0) | (bits & 4 ? IFF_LOOPBACK : 0) |
                     (bits & 8 ? IFF_MULTICAST | IFF_BROADCAST : 0) | (bits & 16 ? IFF_POINTOPOINT : 0);
    std::vector<std::uint8_t> body;
    Append(body, &link, sizeof link);
    if (bits & 32)
        Attribute(body, IFLA_IFNAME, "eth0", 5);
    Message(out, RTM_NEWLINK, sequence, body);
    if ((bits & 7) == 3)
        model.usable.insert(link.ifi_index);
}

void AddressMessage(TInput &in, std::uint8_t op, std::uint32_t sequence, std::vector<std::uint8_t> &out,
                    TModel &model)
{
    ifaddrmsg address{};
    address.ifa_family = op & 16 ? AF_INET : AF_INET6;
    address.ifa_index = in.Byte();
    const std::uint8_t scope = in.Byte();
    address.ifa_scope = scope & 1 ? RT_SCOPE_LINK : scope >> 1 ? RT_SCOPE_HOST : RT_SCOPE_UNIVERSE;
    address.ifa_flags = in.Byte();
    std::uint32_t flags = address.ifa_flags;
    std::vector<std::uint8_t> body;
    Append(body, &address, sizeof address);
    const std::array<std::uint8_t, 16> where{0x20, 0x01, 0x0d, 0xb8};
    Attribute(body, IFA_ADDRESS, where.data(), where.size());
    if (op & 8) {
        // The full flags, beyond the header's byte.
        flags = in.Byte() | std::uint32_t{in.Byte()} << 8;
        U32Attribute(body, IFA_FLAGS, flags);
    }
    Message(out, RTM_NEWADDR, sequence, body);
    const bool inUse = (flags & IFA_F_DADFAILED) == 0 &&
                       ((flags & IFA_F_TENTATIVE) == 0 || (flags & IFA_F_OPTIMISTIC) != 0);
    if (address.ifa_family == AF_INET6 && address.ifa_scope == RT_SCOPE_UNIVERSE && inUse)
        model.global6.insert(static_cast<int>(address.ifa_index));
}

void RouteMessage(TInput &in, std::uint32_t sequence, std::vector<std::uint8_t> &out, TModel &model)
{
    const std::uint8_t shape = in.Byte();
    rtmsg route{};
    constexpr std::array<unsigned char, 4> families{AF_INET, AF_INET6, AF_UNSPEC, AF_BRIDGE};
    route.rtm_family = families[shape & 3];
    route.rtm_dst_len = shape & 4 ? (route.rtm_family == AF_INET ? 8 : 64) : 0;
    route.rtm_type = shape & 8 ? in.Byte() : std::uint8_t{RTN_UNICAST};
    route.rtm_table = shape & 16 ? RT_TABLE_LOCAL : RT_TABLE_MAIN;
    route.rtm_protocol = RTPROT_BOOT;
    std::uint32_t table = route.rtm_table;
    std::vector<int> links;
    std::vector<std::uint8_t> body;
    Append(body, &route, sizeof route);
    bool readable = true; // no attribute so far that stops the reading
    const int attributes = in.Byte() & 7;
    for (int i = 0; i < attributes; ++i) {
        const std::uint8_t kind = in.Byte();
        switch (kind & 3) {
        case 0: {
            const std::uint8_t link = in.Byte();
            U32Attribute(body, RTA_OIF, link);
            if (readable)
                links.push_back(link);
            break;
        }
        case 1: {
            const std::uint32_t value = kind & 4   ? std::uint32_t{RT_TABLE_LOCAL}
                                       : kind & 8 ? 1000u + in.Byte()
                                                  : std::uint32_t{RT_TABLE_MAIN};
            U32Attribute(body, RTA_TABLE, value);
            if (readable)
                table = value;
            break;
        }
        case 2: {
            std::vector<std::uint8_t> hops;
            bool hopsReadable = true;
            const int count = in.Byte() & 3;
            for (int h = 0; h < count; ++h) {
                const std::uint8_t hopBits = in.Byte();
                rtnexthop hop{};
                hop.rtnh_ifindex = in.Byte();
                std::vector<std::uint8_t> nested;
                if (hopBits & 1) {
                    const std::array<std::uint8_t, 4> gateway{192, 0, 2, 1};
                    Attribute(nested, RTA_GATEWAY, gateway.data(), gateway.size());
                }
                // A length too short for a hop ends the list.
                hop.rtnh_len = hopBits & 2 ? hopBits >> 5 : static_cast<unsigned short>(sizeof hop + nested.size());
                Append(hops, &hop, sizeof hop);
                Append(hops, nested.data(), nested.size());
                if (hop.rtnh_len < sizeof hop)
                    hopsReadable = false;
                if (readable && hopsReadable)
                    links.push_back(hop.rtnh_ifindex);
            }
            Attribute(body, RTA_MULTIPATH, hops.data(), hops.size());
            break;
        }
        default: {
            // Something not read, or a length that does not fit: the
            // attributes after it are not read.
            std::vector<std::uint8_t> value(in.Byte() & 15, 0xA5);
            if (kind & 4) {
                const rtattr header{static_cast<unsigned short>(kind & 8 ? kind >> 6 : 0xFFF0), RTA_OIF};
                Append(body, &header, sizeof header);
                readable = false;
            } else {
                Attribute(body, static_cast<std::uint16_t>(0x7F00 + (kind >> 4)), value.data(), value.size());
            }
            break;
        }
        }
    }
    Message(out, RTM_NEWROUTE, sequence, body);
    if ((route.rtm_family == AF_INET || route.rtm_family == AF_INET6) && route.rtm_dst_len == 0 &&
        route.rtm_type == RTN_UNICAST && table != RT_TABLE_LOCAL) {
        std::vector<int> &exits = route.rtm_family == AF_INET ? model.exits4 : model.exits6;
        exits.insert(exits.end(), links.begin(), links.end());
    }
}

} // namespace

// A list of steps, each one byte (its low three bits the kind) and its
// arguments: 0 a link, 1 an address, 2 a route, 3 a message of another
// dump, 4 the datagram ends here, 5 the current dump is done, 6 an error
// answer, 7 a message of a type not read (or a header too short).
// Messages go out in the current dump, which the model then reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    TInput in(data, size);
    int pair[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0);
    TSocketHandle reader(winsock::FdSocket(pair[0]));
    const int kernel = pair[1];

    TModel model;
    std::vector<std::uint8_t> datagram;
    std::uint32_t dump = 1; // the dump's number is its request's sequence
    int datagrams = 0;
    auto flush = [&]() {
        ++datagrams;
        if (!datagram.empty())
            FUZZ_CHECK(::send(kernel, datagram.data(), datagram.size(), MSG_DONTWAIT) ==
                       static_cast<ssize_t>(datagram.size()));
        datagram.clear();
    };
    while (in.More() && dump <= 3) {
        const std::uint8_t op = in.Byte();
        switch (op & 7) {
        case 0: LinkMessage(in, dump, datagram, model); break;
        case 1: AddressMessage(in, op, dump, datagram, model); break;
        case 2: RouteMessage(in, dump, datagram, model); break;
        case 3: {
            // An earlier dump's or nobody's: passed over, whatever it holds.
            std::vector<std::uint8_t> body(in.Byte() & 31, in.Byte());
            const std::uint16_t type = op & 16 ? RTM_NEWROUTE : NLMSG_ERROR;
            Message(datagram, type, op & 8 ? dump - 1 : dump + 100, body);
            break;
        }
        case 4:
            // Not so many that the socket's buffer runs full.
            if (datagrams < 64)
                flush();
            break;
        case 5:
            Message(datagram, NLMSG_DONE, dump, std::vector<std::uint8_t>(4));
            // The rest of a datagram with the end of a dump is never read.
            flush();
            ++dump;
            break;
        case 6: {
            nlmsgerr error{};
            error.error = -EPERM;
            std::vector<std::uint8_t> body;
            Append(body, &error, sizeof error);
            Message(datagram, NLMSG_ERROR, dump, body);
            model.failed = true;
            break;
        }
        default:
            if (op & 8) {
                nlmsghdr header{};
                header.nlmsg_len = op >> 4; // shorter than a header
                header.nlmsg_seq = dump;
                Append(datagram, &header, sizeof header);
                model.failed = true;
            } else {
                std::vector<std::uint8_t> body(sizeof(rtmsg) + (in.Byte() & 7), 0);
                body[0] = AF_INET; // a default route, were it one
                Message(datagram, op & 16 ? RTM_DELROUTE : RTM_NEWNEIGH, dump, body);
            }
            break;
        }
        if (model.failed)
            break;
        // The kernel's datagrams are at most 32 KiB.
        if (datagram.size() > 16 * 1024)
            flush();
    }
    flush();
    // No more from the kernel: a dump not done by now is cut short.
    ::shutdown(kernel, SHUT_WR);

    const std::optional<bool> answer = platform::ReadRouteTables(reader);
    if (model.failed || dump <= 3)
        FUZZ_CHECK(!answer.has_value());
    else
        FUZZ_CHECK(answer == model.Answer());

    // Each dump was asked for once, each a request of its own.
    int requests = 0;
    std::array<std::uint8_t, 128> request{};
    while (::recv(kernel, request.data(), request.size(), MSG_DONTWAIT) > 0)
        ++requests;
    FUZZ_CHECK(requests >= 1 && requests <= 3);
    ::close(kernel);
    return 0;
}
