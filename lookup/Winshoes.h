#pragma once

#include "lookup/winshoelookup.h"
#include "platform/hostlookup.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Host and address resolution through GWinsockIntf. Only class-level
// operations; nothing ever makes a TWinshoe.
class TWinshoe
{
public:
    TWinshoe() = delete;

    // Asks for the IPv4 address of a host name or numeric address text; the
    // answer comes to the returned question. Its out text is the dotted
    // quad, or AHost itself when AHost already is an address or the lookup
    // failed with error number 0; it raises EWinshoeSocketError when the
    // lookup failed otherwise. A name with no IPv4 address but an IPv6 one,
    // or an IPv6 address text, gives that IPv6 address in its text form.
    static std::unique_ptr<TWinshoeLookup> HostToIP(const QString &AHost);

    // Asks for the official name of an address text: empty when the
    // resolver has a valid name without data (11004); raises
    // EWinshoeSocketError otherwise. IPv6 address text (with a zone, if
    // any) is asked through getnameinfo; all other text as IPv4.
    static std::unique_ptr<TWinshoeLookup> IPToHost(const QString &AIPAddress);

    // False when AResult is not the socket failure value; true when the last
    // error is one of AIgnore; raises EWinshoeSocketError otherwise.
    static bool CheckSocketResult(std::int32_t AResult,
                                  const std::vector<std::int32_t> &AIgnore = {0});
    // The same for an error number already read (a lookup's, read on the
    // thread that made the failing call).
    static bool CheckSocketError(std::int32_t AError, const std::vector<std::int32_t> &AIgnore = {0});

    [[noreturn]] static void RaiseSocketError(std::int32_t AErr);

    // The four bytes of an address in network byte order, first byte first.
    static QString FormatDottedQuad(std::uint32_t AAddress);
    // The recommended text form of an IPv6 address (RFC 5952: lower case,
    // the longest run of two or more zero groups as "::", an IPv4-mapped
    // address ending in a dotted quad), with "%zone" for a scoped one.
    static QString FormatIPv6Address(const TIPv6Address &AAddress);
    // The IPv6 address that text is in any form the library reads (a zone
    // included); nothing for all other text.
    static std::optional<TIPv6Address> ParseIPv6Address(const QString &AText);
};
