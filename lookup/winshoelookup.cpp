#include "lookup/winshoelookup.h"

#include "lookup/Winshoes.h"
#include "lookup/WinsockIntf.h"
#include "platform/hostlookup.h"
#include "platform/ipv6lookup.h"

#include <array>
#include <cstring>

namespace {

constexpr int AF_INET_WINSOCK = 2;

// The resolver reached through the socket interface layer's one
// instance, which the lookup's thread keeps alive for as long as it asks.
THostResolver ThroughWinsockIntf()
{
    return [intf = GWinsockIntf](const THostQuery &query) {
        if (query.Kind == THostQuery::TKind::Address6)
            return ipv6lookup::Name(*intf, query.Address6);
        const winsock::HOSTENT *entry = nullptr;
        if (query.Kind == THostQuery::TKind::Name) {
            entry = intf->GetHostByName(query.Name.c_str());
        } else {
            std::array<char, 4> bytes{};
            std::memcpy(bytes.data(), &query.Address, bytes.size());
            entry = intf->GetHostByAddr(bytes.data(), int(bytes.size()), AF_INET_WINSOCK);
        }
        THostAnswer answer = AnswerFromEntry(entry, entry == nullptr ? intf->LastError() : 0);
        ipv6lookup::Complete(*intf, query, answer);
        return answer;
    };
}

} // namespace

TWinshoeLookup::TWinshoeLookup(TKind kind, QString question) : FKind(kind), FQuestion(std::move(question)) {}

TWinshoeLookup::~TWinshoeLookup() = default;

QString TWinshoeLookup::Text() const
{
    if (FError)
        TWinshoe::RaiseSocketError(*FError);
    return FText;
}

void TWinshoeLookup::Finish(std::uint32_t address, QString text)
{
    FAddress = address;
    FText = std::move(text);
    FFinished = true;
}

void TWinshoeLookup::Fail(std::int32_t error)
{
    FError = error;
    // The out text stays the question.
    FText = FKind == TKind::HostToIP ? FQuestion : QString();
    FFinished = true;
}

void TWinshoeLookup::Ask(std::uint32_t address)
{
    Ask(FKind == TKind::HostToIP ? THostQuery::ByNameBothFamilies(FQuestion.toLocal8Bit().toStdString())
                                 : THostQuery::ByAddress(address));
}

void TWinshoeLookup::Ask(const TIPv6Address &address) { Ask(THostQuery::ByAddress6(address)); }

void TWinshoeLookup::Ask(const THostQuery &query)
{
    FLookup = std::make_unique<THostLookup>(query, ThroughWinsockIntf());
    if (FLookup->Finished()) {
        Answered();
        return;
    }
    connect(FLookup.get(), &THostLookup::Done, this, [this] {
        Answered();
        emit Done();
    });
}

void TWinshoeLookup::Answered()
{
    const THostAnswer &answer = FLookup->Answer();
    if (FKind == TKind::HostToIP) {
        // The IPv6 addresses were asked for only where the IPv4 way found none.
        if (answer.IPv4.empty() && !answer.IPv6.empty()) {
            Finish(winsock::INADDR_NONE_VALUE, TWinshoe::FormatIPv6Address(answer.IPv6.front()));
            return;
        }
        if (!answer.Found) {
            // Error number 0 is quiet: the out text stays the input.
            if (answer.Error == 0)
                Finish(winsock::INADDR_NONE_VALUE, FQuestion);
            else
                Fail(answer.Error);
            return;
        }
        // An entry without a single address of four bytes: the name exists,
        // but not with an IPv4 address.
        if (answer.IPv4.empty()) {
            Fail(WSANO_DATA);
            return;
        }
        Finish(answer.IPv4.front(), TWinshoe::FormatDottedQuad(answer.IPv4.front()));
        return;
    }
    if (answer.Found) {
        Finish(winsock::INADDR_NONE_VALUE, QString::fromLocal8Bit(answer.Name));
        return;
    }
    // A valid name without data leaves the result empty.
    if (answer.Error == WSANO_DATA)
        Finish(winsock::INADDR_NONE_VALUE, QString());
    else
        Fail(answer.Error);
}
