#pragma once

// The IPv6 half of a host lookup, over whichever calls a resolver makes
// (the library's own, or those of the socket interface layer): `Calls`
// has GetAddrInfo, FreeAddrInfo and GetNameInfo in the library's shape,
// each failure a Winsock number.

#include "platform/hostlookup.h"
#include "platform/winsock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace ipv6lookup {

// The IPv6 addresses getaddrinfo gives for `node`, in its order; `error`
// is its Winsock number (0 when it answered).
template <typename Calls>
std::vector<TIPv6Address> Addresses(Calls &calls, const char *node, int flags, int &error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    hints.ai_flags = flags;
    addrinfo *list = nullptr;
    error = calls.GetAddrInfo(node, nullptr, &hints, &list);
    const auto release = [&calls](addrinfo *l) { calls.FreeAddrInfo(l); };
    const std::unique_ptr<addrinfo, decltype(release)> owned(error == 0 ? list : nullptr, release);
    std::vector<TIPv6Address> found;
    for (const addrinfo *entry = owned.get(); entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET6 || entry->ai_addr == nullptr ||
            entry->ai_addrlen < static_cast<decltype(entry->ai_addrlen)>(sizeof(sockaddr_in6)))
            continue;
        sockaddr_in6 in6{};
        std::memcpy(&in6, entry->ai_addr, sizeof in6);
        TIPv6Address address;
        std::memcpy(address.Bytes.data(), &in6.sin6_addr, address.Bytes.size());
        address.ScopeId = in6.sin6_scope_id;
        if (std::find(found.begin(), found.end(), address) == found.end())
            found.push_back(address);
    }
    return found;
}

// An IPv6 address in any text form the library reads (a zone included);
// nothing for any other text. Never asks the network.
template <typename Calls>
std::optional<TIPv6Address> Numeric(Calls &calls, const char *text)
{
    int error = 0;
    const std::vector<TIPv6Address> found = Addresses(calls, text, AI_NUMERICHOST, error);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

// The name of an IPv6 address (getnameinfo, a name required).
template <typename Calls>
THostAnswer Name(Calls &calls, const TIPv6Address &address)
{
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    std::memcpy(&in6.sin6_addr, address.Bytes.data(), address.Bytes.size());
    in6.sin6_scope_id = address.ScopeId;
    char host[NI_MAXHOST] = {};
    THostAnswer answer;
    answer.Error = calls.GetNameInfo(reinterpret_cast<const sockaddr *>(&in6), int(sizeof in6), host,
                                     int(sizeof host), nullptr, 0, NI_NAMEREQD);
    if (answer.Error == 0) {
        answer.Found = true;
        answer.Name = host;
    }
    return answer;
}

// Completes the IPv4 way's answer to a name: its IPv6 addresses where that
// way found no address. A resolver that did not answer in time is not
// asked a second time.
template <typename Calls>
void Complete(Calls &calls, const THostQuery &query, THostAnswer &answer)
{
    if (query.Kind != THostQuery::TKind::Name || !query.IPv6 || !answer.IPv4.empty() ||
        answer.Error == WSATRY_AGAIN)
        return;
    int error = 0;
    answer.IPv6 = Addresses(calls, query.Name.c_str(), 0, error);
}

} // namespace ipv6lookup
