/*
 * Turns one host query into one answer through blocking library calls, kept away from threads that
 * must not wait. ResolveWithSocketLibrary does the lookup; ResolveWithin and THostLookup run it,
 * or another resolver handed in, in the background. The first blocks its caller up to a time
 * limit, the second reports by signal. Both hold the result in shared ownership with the running
 * resolver, so either side may leave first, and both turn away unreadable names before starting
 * anything.
 */
#include "platform/hostlookup.h"

#include "platform/backgroundcall.h"
#include "platform/hostentry.h"
#include "platform/ipv6lookup.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

THostAnswer AnswerFromEntry(const winsock::HOSTENT *entry, std::int32_t error)
{
    THostAnswer answer;
    if (entry == nullptr) {
        answer.Error = error;
        return answer;
    }
    answer.Found = true;
    if (entry->h_name != nullptr)
        answer.Name = entry->h_name;
    answer.IPv4 = winsock::HostEntryAddresses(entry);
    return answer;
}

namespace {

struct TLibraryCalls {
    int GetAddrInfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result)
    {
        return winsock::getaddrinfo(node, service, hints, result);
    }
    void FreeAddrInfo(addrinfo *list) { winsock::freeaddrinfo(list); }
    int GetNameInfo(const sockaddr *address, int length, char *host, int hostlen, char *serv, int servlen,
                    int flags)
    {
        return winsock::getnameinfo(address, length, host, hostlen, serv, servlen, flags);
    }
};

} // namespace

THostAnswer ResolveWithSocketLibrary(const THostQuery &query)
{
    winsock::WSADATA data;
    if (const int failed = winsock::WSAStartup(0x0101, &data); failed != 0)
        return AnswerFromEntry(nullptr, failed);
    TLibraryCalls calls;
    if (query.Kind == THostQuery::TKind::Address6) {
        THostAnswer answer = ipv6lookup::Name(calls, query.Address6);
        winsock::WSACleanup();
        return answer;
    }
    const winsock::HOSTENT *entry = nullptr;
    if (query.Kind == THostQuery::TKind::Name) {
        entry = winsock::gethostbyname(query.Name.c_str());
    } else {
        std::array<char, 4> bytes{};
        std::memcpy(bytes.data(), &query.Address, bytes.size());
        entry = winsock::gethostbyaddr(bytes.data(), int(bytes.size()), AF_INET);
    }
    // The entry is the library's own storage, so it is copied, and the error number read, before
    // the calls below can disturb either.
    THostAnswer answer = AnswerFromEntry(entry, entry == nullptr ? winsock::WSAGetLastError() : 0);
    ipv6lookup::Complete(calls, query, answer);
    winsock::WSACleanup();
    return answer;
}

namespace {

// A name the C calls would cut short into another, or none at all.
bool Unreadable(const THostQuery &query)
{
    return query.Kind == THostQuery::TKind::Name &&
           (query.Name.empty() || query.Name.find('\0') != std::string::npos);
}

THostAnswer NotFound()
{
    THostAnswer answer;
    answer.Error = WSAHOST_NOT_FOUND;
    return answer;
}

} // namespace

std::optional<THostAnswer> ResolveWithin(THostQuery query, std::chrono::milliseconds timeout, THostResolver resolver)
{
    if (Unreadable(query))
        return NotFound();
    // What the waiting caller and the resolver's thread share; whichever
    // lets go last frees it.
    struct TShared {
        std::mutex Guard;
        std::condition_variable Answered;
        std::optional<THostAnswer> Answer;
    };
    auto shared = std::make_shared<TShared>();
    try {
        // Detached because a blocked resolver cannot be stopped; the thread owns its query and
        // resolver and keeps the shared state alive by its own reference.
        std::thread([shared, query = std::move(query), resolver = std::move(resolver)] {
            THostAnswer answer;
            try {
                answer = resolver(query);
            } catch (...) {
                // An exception leaving the thread's function would end the program.
                answer.Error = WSAENOBUFS;
            }
            // Taken only once the resolver has returned; held during the lookup, it would keep the
            // caller from returning at its timeout.
            const std::lock_guard lock(shared->Guard);
            shared->Answer = std::move(answer);
            shared->Answered.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    std::unique_lock lock(shared->Guard);
    // The predicate catches an answer stored before the wait began, and ignores spurious wake-ups.
    shared->Answered.wait_for(lock, timeout, [&] { return shared->Answer.has_value(); });
    return shared->Answer;
}

THostLookup::THostLookup(THostQuery query, THostResolver resolver) : FAnswer(std::make_shared<THostAnswer>())
{
    if (Unreadable(query)) {
        *FAnswer = NotFound();
        FFinished = true;
        return;
    }
    // What stays when the resolver cannot run at all (no thread, no memory).
    FAnswer->Error = WSAENOBUFS;
    // The call captures the answer's pointer, not this, so it never touches a destroyed lookup.
    FCall = std::make_unique<platform::TBackgroundCall>(
        [answer = FAnswer, query = std::move(query), resolver = std::move(resolver)] {
            *answer = resolver(query);
        });
    connect(FCall.get(), &platform::TBackgroundCall::Done, this, [this] {
        FFinished = true;
        emit Done();
    });
}

THostLookup::THostLookup(const std::string &name) : THostLookup(THostQuery::ByName(name)) {}

// Defined here because the unique_ptr needs the complete TBackgroundCall to delete it.
THostLookup::~THostLookup() = default;

std::vector<std::uint32_t> THostLookup::Addresses() const
{
    // Until then the resolver's thread may still be writing the answer.
    if (!FFinished)
        return {};
    return FAnswer->IPv4;
}
