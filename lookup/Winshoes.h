#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Host and address resolution through GWinsockIntf. Only class-level
// operations; nothing ever makes a TWinshoe.
class TWinshoe
{
public:
    TWinshoe() = delete;

    // The IPv4 address (network byte order) of a host name or numeric
    // address text. AIPAddress receives its dotted quad, or AHost itself when
    // AHost already is an address or the lookup failed with error number 0.
    // Raises EWinshoeSocketError when the lookup fails otherwise.
    static std::uint32_t HostToIP(const QString &AHost, QString &AIPAddress);

    // The official name of an address text; empty when the resolver has a
    // valid name without data (11004). Raises EWinshoeSocketError otherwise.
    static QString IPToHost(const QString &AIPAddress);

    // False when AResult is not the socket failure value; true when the last
    // error is one of AIgnore; raises EWinshoeSocketError otherwise.
    static bool CheckSocketResult(std::int32_t AResult,
                                  const std::vector<std::int32_t> &AIgnore = {0});

    [[noreturn]] static void RaiseSocketError(std::int32_t AErr);

    // The four bytes of an address in network byte order, first byte first.
    static QString FormatDottedQuad(std::uint32_t AAddress);
};
