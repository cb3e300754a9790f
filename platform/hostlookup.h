#pragma once

#include "platform/winsock.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class TBackgroundCall;
}

// An IPv6 address: its sixteen bytes in network order and, for a scoped
// one, the interface's number (0 for none).
struct TIPv6Address {
    std::array<std::uint8_t, 16> Bytes{};
    std::uint32_t ScopeId = 0;
    bool operator==(const TIPv6Address &) const = default;
};

// One question to the system's resolver: a name's addresses, or an IPv4 or
// IPv6 address's name.
struct THostQuery {
    enum class TKind { Name, Address, Address6 };
    TKind Kind = TKind::Name;
    std::string Name;              // for Name
    std::uint32_t Address = 0;     // for Address, network byte order
    // For Name: where the IPv4 way finds no address, ask for IPv6 ones too.
    bool IPv6 = false;
    TIPv6Address Address6;         // for Address6

    static THostQuery ByName(std::string name) { return {TKind::Name, std::move(name), 0, false, {}}; }
    static THostQuery ByNameBothFamilies(std::string name)
    {
        return {TKind::Name, std::move(name), 0, true, {}};
    }
    static THostQuery ByAddress(std::uint32_t address) { return {TKind::Address, {}, address, false, {}}; }
    static THostQuery ByAddress6(TIPv6Address address) { return {TKind::Address6, {}, 0, false, address}; }
};

// What the resolver answered. IPv6 answers come as a field of their own,
// asked for by the query, so callers that want IPv4 stay as they are.
struct THostAnswer {
    // The resolver gave a host entry; when not, Error says why (a Winsock
    // number, 11001 to 11004 for the resolver's conditions; 0 is possible).
    bool Found = false;
    std::int32_t Error = 0;
    // The entry's official name, as the library gave it (empty when none).
    std::string Name;
    // Its IPv4 addresses in the resolver's order, network byte order.
    std::vector<std::uint32_t> IPv4;
    // For a query that asks for IPv6 too: the name's IPv6 addresses in the
    // resolver's order, asked only when the IPv4 way found none (Found and
    // Error stay what that way said).
    std::vector<TIPv6Address> IPv6;
};

// Asks a question and answers it; runs on the lookup's thread, never on
// the window's. The error number is read on that thread, right after the
// failing call.
using THostResolver = std::function<THostAnswer(const THostQuery &)>;

// The socket library's own calls (gethostbyname, gethostbyaddr; getaddrinfo
// and getnameinfo for IPv6), under a start-up of their own.
THostAnswer ResolveWithSocketLibrary(const THostQuery &query);
// A host entry read at once into an answer; `error` counts when there is none.
THostAnswer AnswerFromEntry(const winsock::HOSTENT *entry, std::int32_t error);

// The same lookup for a thread that may wait (a worker, never the
// window's): the resolver runs on a thread of its own, and the caller waits
// for its answer at most `timeout`. Nothing when it did not come in time;
// the resolver's thread then finishes alone. A name no resolver could read
// is answered at once, as by THostLookup.
std::optional<THostAnswer> ResolveWithin(THostQuery query, std::chrono::milliseconds timeout,
                                         THostResolver resolver = ResolveWithSocketLibrary);

// The one asynchronous lookup, in the manner of WSAAsyncGetHostByName: the
// resolver runs off the calling thread (platform::TBackgroundCall) and the
// answer is announced by Done(), delivered through the event loop of the
// thread the lookup lives on. Every lookup asks afresh; nothing is cached.
//
// Destroying the lookup before the answer is in abandons it: the resolver's
// thread finishes on its own with what it shares, so no one ever waits for
// a slow resolver, the program's end included.
class THostLookup final : public QObject
{
    Q_OBJECT
public:
    explicit THostLookup(THostQuery query, THostResolver resolver = ResolveWithSocketLibrary);
    // A name's IPv4 addresses.
    explicit THostLookup(const std::string &name);
    ~THostLookup() override;
    THostLookup(const THostLookup &) = delete;
    THostLookup &operator=(const THostLookup &) = delete;

    // Whether the answer is in. A name no resolver could read (empty, or
    // with a NUL, which the library would cut short into another name) is
    // answered at once, as not found.
    bool Finished() const { return FFinished; }
    // The answer; meaningful once Finished().
    const THostAnswer &Answer() const { return *FAnswer; }
    // The addresses in the resolver's order, each in network byte order;
    // empty for an unknown name, a failed lookup, or before Finished().
    std::vector<std::uint32_t> Addresses() const;

signals:
    // Once, when the answer comes in after the constructor returned (a
    // lookup finished at once has nothing to announce).
    void Done();

private:
    // Written by the resolver's thread until its call is done, then only
    // read here.
    std::shared_ptr<THostAnswer> FAnswer;
    std::unique_ptr<platform::TBackgroundCall> FCall;
    bool FFinished = false;
};
