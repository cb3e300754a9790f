#pragma once

#include "lookup/WinsockIntf.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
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
