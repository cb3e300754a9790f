#include "platform/hostlookup.h"

#include "platform/backgroundcall.h"
#include "platform/hostentry.h"

#include <array>
#include <cstring>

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

THostAnswer ResolveWithSocketLibrary(const THostQuery &query)
{
    winsock::WSADATA data;
    if (const int failed = winsock::WSAStartup(0x0101, &data); failed != 0)
        return AnswerFromEntry(nullptr, failed);
    const winsock::HOSTENT *entry = nullptr;
    if (query.Kind == THostQuery::TKind::Name) {
        entry = winsock::gethostbyname(query.Name.c_str());
    } else {
        std::array<char, 4> bytes{};
        std::memcpy(bytes.data(), &query.Address, bytes.size());
        entry = winsock::gethostbyaddr(bytes.data(), int(bytes.size()), AF_INET);
    }
    THostAnswer answer = AnswerFromEntry(entry, entry == nullptr ? winsock::WSAGetLastError() : 0);
    winsock::WSACleanup();
    return answer;
}

THostLookup::THostLookup(THostQuery query, THostResolver resolver) : FAnswer(std::make_shared<THostAnswer>())
{
    if (query.Kind == THostQuery::TKind::Name &&
        (query.Name.empty() || query.Name.find('\0') != std::string::npos)) {
        FAnswer->Error = WSAHOST_NOT_FOUND;
        FFinished = true;
        return;
    }
    // What stays when the resolver cannot run at all (no thread, no memory).
    FAnswer->Error = WSAENOBUFS;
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

THostLookup::~THostLookup() = default;

std::vector<std::uint32_t> THostLookup::Addresses() const
{
    if (!FFinished)
        return {};
    return FAnswer->IPv4;
}
