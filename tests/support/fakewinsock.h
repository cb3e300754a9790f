#pragma once

#include "lookup/WinsockIntf.h"
#include "platform/hostlookup.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

// A host entry built by a test, laid out as the library lays one out.
class FakeHostEntry
{
public:
    explicit FakeHostEntry(std::string name, std::vector<std::array<unsigned char, 4>> addresses = {},
                           int length = 4, int family = AF_INET)
        : FName(std::move(name))
    {
        // Every address gets room for `length` bytes, so a test that claims
        // a longer address does not make the reader overrun.
        for (const auto &address : addresses) {
            FBytes.emplace_back(static_cast<std::size_t>(std::max(length, 4)), '\0');
            std::memcpy(FBytes.back().data(), address.data(), address.size());
        }
        for (std::string &bytes : FBytes)
            FList.push_back(bytes.data());
        FList.push_back(nullptr);
        FAliases.push_back(nullptr);
        Entry.h_name = FName.data();
        Entry.h_aliases = FAliases.data();
        Entry.h_addrtype = family;
        Entry.h_length = length;
        Entry.h_addr_list = FList.data();
    }
    FakeHostEntry(const FakeHostEntry &) = delete;
    FakeHostEntry &operator=(const FakeHostEntry &) = delete;

    winsock::HOSTENT Entry{};

private:
    std::string FName;
    std::vector<std::string> FBytes;
    std::vector<char *> FList;
    std::vector<char *> FAliases{};
};

// The real socket interface with chosen operations answered by the test.
// Every call of the lookups' operations is recorded.
class FakeWinsock final : public TWinsockIntf11
{
public:
    std::function<HOSTENT *(const char *name)> OnGetHostByName;
    std::function<HOSTENT *(const char *addr, int len, int type)> OnGetHostByAddr;
    std::optional<int> ErrorNumber; // what LastError reports, when set

    QList<QByteArray> InetAddrAsked;
    QList<QByteArray> NamesAsked;
    QList<QByteArray> AddressesAsked; // the bytes passed
    QList<std::pair<int, int>> AddressLengthAndFamily;
    int LastErrorCalls = 0;
    // Called in the middle of each lookup, to look at the world meanwhile.
    std::function<void()> DuringLookup;

    std::uint32_t InetAddr(const char *cp) override
    {
        InetAddrAsked << QByteArray(cp);
        return TWinsockIntf11::InetAddr(cp);
    }
    HOSTENT *GetHostByName(const char *name) override
    {
        NamesAsked << QByteArray(name);
        if (DuringLookup)
            DuringLookup();
        return OnGetHostByName ? OnGetHostByName(name) : TWinsockIntf11::GetHostByName(name);
    }
    HOSTENT *GetHostByAddr(const char *addr, int len, int type) override
    {
        AddressesAsked << QByteArray(addr, len);
        AddressLengthAndFamily << std::pair{len, type};
        if (DuringLookup)
            DuringLookup();
        return OnGetHostByAddr ? OnGetHostByAddr(addr, len, type)
                               : TWinsockIntf11::GetHostByAddr(addr, len, type);
    }
    int LastError() override
    {
        ++LastErrorCalls;
        return ErrorNumber ? *ErrorNumber : TWinsockIntf11::LastError();
    }

    // A name's IPv6 addresses as the test gives them, or a Winsock number.
    // Without it, a test that gives the IPv4 answers has no IPv6 ones (11001).
    std::function<int(const char *name, std::vector<TIPv6Address> &addresses)> OnGetAddrInfo;
    QList<QByteArray> IPv6NamesAsked;
    int GetAddrInfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result) override
    {
        // Reading address text stays the library's.
        if (hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0)
            return TWinsockIntf11::GetAddrInfo(node, service, hints, result);
        IPv6NamesAsked << QByteArray(node);
        if (!OnGetAddrInfo)
            return OnGetHostByName ? int(WSAHOST_NOT_FOUND) : TWinsockIntf11::GetAddrInfo(node, service, hints, result);
        std::vector<TIPv6Address> addresses;
        if (const int error = OnGetAddrInfo(node, addresses); error != 0)
            return error;
        TAddrInfoList &list = FAddrInfoLists.emplace_back();
        list.Addresses.resize(addresses.size());
        list.Entries.resize(addresses.size());
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            sockaddr_in6 &in6 = list.Addresses[i];
            in6.sin6_family = AF_INET6;
            std::memcpy(&in6.sin6_addr, addresses[i].Bytes.data(), 16);
            in6.sin6_scope_id = addresses[i].ScopeId;
            addrinfo &entry = list.Entries[i];
            entry.ai_family = AF_INET6;
            entry.ai_socktype = SOCK_STREAM;
            entry.ai_addrlen = sizeof in6;
            entry.ai_addr = reinterpret_cast<sockaddr *>(&in6);
            entry.ai_next = i + 1 < addresses.size() ? &list.Entries[i + 1] : nullptr;
        }
        *result = list.Entries.empty() ? nullptr : list.Entries.data();
        return 0;
    }
    void FreeAddrInfo(addrinfo *list) override
    {
        for (auto it = FAddrInfoLists.begin(); it != FAddrInfoLists.end(); ++it) {
            if (!it->Entries.empty() && it->Entries.data() == list) {
                FAddrInfoLists.erase(it);
                return;
            }
        }
        TWinsockIntf11::FreeAddrInfo(list);
    }
    // The number of lists given out and not yet freed.
    std::size_t AddrInfoListsHeld() const { return FAddrInfoLists.size(); }

    // An IPv6 address's name as the test gives it (a name, or a Winsock number).
    std::function<int(const TIPv6Address &address, std::string &name)> OnGetNameInfo;
    QList<TIPv6Address> IPv6AddressesAsked;
    int GetNameInfo(const sockaddr *address, int length, char *host, int hostlen, char *serv, int servlen,
                    int flags) override
    {
        if (!OnGetNameInfo || address == nullptr || address->sa_family != AF_INET6)
            return TWinsockIntf11::GetNameInfo(address, length, host, hostlen, serv, servlen, flags);
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        TIPv6Address asked;
        std::memcpy(asked.Bytes.data(), &in6.sin6_addr, 16);
        asked.ScopeId = in6.sin6_scope_id;
        IPv6AddressesAsked << asked;
        std::string name;
        if (const int error = OnGetNameInfo(asked, name); error != 0)
            return error;
        if (int(name.size()) >= hostlen)
            return WSAEFAULT;
        std::memcpy(host, name.c_str(), name.size() + 1);
        return 0;
    }

private:
    struct TAddrInfoList {
        std::vector<sockaddr_in6> Addresses;
        std::vector<addrinfo> Entries;
    };
    std::list<TAddrInfoList> FAddrInfoLists;
};

// Puts a FakeWinsock in place of GWinsockIntf for as long as it lives.
class ScopedFakeWinsock
{
public:
    ScopedFakeWinsock() : FSaved(std::move(GWinsockIntf))
    {
        auto fake = std::make_unique<FakeWinsock>();
        Fake = fake.get();
        GWinsockIntf = std::move(fake);
    }
    ~ScopedFakeWinsock() { GWinsockIntf = std::move(FSaved); }
    ScopedFakeWinsock(const ScopedFakeWinsock &) = delete;
    ScopedFakeWinsock &operator=(const ScopedFakeWinsock &) = delete;

    FakeWinsock *operator->() const { return Fake; }
    FakeWinsock *Fake;

private:
    std::shared_ptr<TWinsockIntfBase> FSaved;
};
