#include "lookup/Winshoes.h"

#include "lookup/WinsockIntf.h"
#include "platform/ipv6lookup.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint32_t Loopback = 0x0100007F; // 127.0.0.1 in network byte order

// Only ASCII letters compare without regard to case; "localhoſt" is not
// "LOCALHOST" even though Unicode case folding would say so.
bool SameTextAscii(const QString &text, QLatin1StringView word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t w = static_cast<unsigned char>(word[i].toLatin1());
        auto upper = [](char16_t x) -> char16_t { return x >= u'a' && x <= u'z' ? x - 32 : x; };
        if (upper(c) != upper(w))
            return false;
    }
    return true;
}

QByteArray LibraryText(const QString &text) { return text.toLocal8Bit(); }

// The library takes NUL-terminated text: a text with a NUL in it (pasted,
// say) would reach it cut short and be answered for a different name.
bool HasNul(const QString &text) { return text.contains(QChar(u'\0')); }

} // namespace

std::unique_ptr<TWinshoeLookup> TWinshoe::HostToIP(const QString &AHost)
{
    auto question = std::make_unique<TWinshoeLookup>(TWinshoeLookup::TKind::HostToIP, AHost);
    if (SameTextAscii(AHost, QLatin1StringView("LOCALHOST"))) {
        question->Finish(Loopback, QStringLiteral("127.0.0.1"));
        return question;
    }

    // No host has a NUL in its name.
    if (HasNul(AHost)) {
        question->Fail(WSAHOST_NOT_FOUND);
        return question;
    }

    const std::uint32_t address = GWinsockIntf->InetAddr(LibraryText(AHost).constData());
    if (address != winsock::INADDR_NONE_VALUE) {
        question->Finish(address, AHost);
        return question;
    }
    if (const auto ipv6 = ParseIPv6Address(AHost)) {
        question->Finish(address, FormatIPv6Address(*ipv6));
        return question;
    }
    question->Ask(address);
    return question;
}

std::unique_ptr<TWinshoeLookup> TWinshoe::IPToHost(const QString &AIPAddress)
{
    auto question = std::make_unique<TWinshoeLookup>(TWinshoeLookup::TKind::IPToHost, AIPAddress);
    if (SameTextAscii(AIPAddress, QLatin1StringView("127.0.0.1"))) {
        question->Finish(Loopback, QStringLiteral("LOCALHOST"));
        return question;
    }

    if (const auto ipv6 = ParseIPv6Address(AIPAddress)) {
        question->Ask(*ipv6);
        return question;
    }

    // Text that is no address gives all one bits, and that is looked up.
    const std::uint32_t address = HasNul(AIPAddress)
                                      ? winsock::INADDR_NONE_VALUE
                                      : GWinsockIntf->InetAddr(LibraryText(AIPAddress).constData());
    question->Ask(address);
    return question;
}

bool TWinshoe::CheckSocketResult(std::int32_t AResult, const std::vector<std::int32_t> &AIgnore)
{
    if (AResult != SOCKET_ERROR)
        return false;
    return CheckSocketError(GWinsockIntf->LastError(), AIgnore);
}

bool TWinshoe::CheckSocketError(std::int32_t AError, const std::vector<std::int32_t> &AIgnore)
{
    if (std::find(AIgnore.begin(), AIgnore.end(), AError) != AIgnore.end())
        return true;
    RaiseSocketError(AError);
}

void TWinshoe::RaiseSocketError(std::int32_t AErr)
{
    throw EWinshoeSocketError(GWinsockIntf->SocketErrorText(AErr), AErr);
}

QString TWinshoe::FormatDottedQuad(std::uint32_t AAddress)
{
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), &AAddress, bytes.size());
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

QString TWinshoe::FormatIPv6Address(const TIPv6Address &AAddress)
{
    const auto &b = AAddress.Bytes;
    std::array<unsigned, 8> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] = unsigned(b[2 * i]) << 8 | b[2 * i + 1];
    // ::ffff:a.b.c.d
    const bool mapped = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; }) &&
                        b[10] == 0xff && b[11] == 0xff;
    const std::size_t hexGroups = mapped ? 6 : 8;
    // The first longest run of at least two zero groups.
    std::size_t runStart = hexGroups, runLength = 0;
    for (std::size_t i = 0; i < hexGroups;) {
        std::size_t j = i;
        while (j < hexGroups && groups[j] == 0)
            ++j;
        if (j - i > runLength && j - i >= 2) {
            runStart = i;
            runLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    QString text;
    for (std::size_t i = 0; i < hexGroups; ++i) {
        if (i == runStart) {
            text += QStringLiteral("::");
            i += runLength - 1;
            continue;
        }
        if (!text.isEmpty() && !text.endsWith(QLatin1Char(':')))
            text += QLatin1Char(':');
        text += QString::number(groups[i], 16);
    }
    if (mapped) {
        if (!text.endsWith(QLatin1Char(':')))
            text += QLatin1Char(':');
        text += QStringLiteral("%1.%2.%3.%4").arg(b[12]).arg(b[13]).arg(b[14]).arg(b[15]);
    }
    if (AAddress.ScopeId != 0)
        text += QLatin1Char('%') + QString::fromStdString(winsock::ZoneName(AAddress.ScopeId));
    return text;
}

std::optional<TIPv6Address> TWinshoe::ParseIPv6Address(const QString &AText)
{
    // Only text with a colon can be one; other text never reaches the library
    // here, so what goes the IPv4 way is asked exactly as before.
    if (HasNul(AText) || !AText.contains(QLatin1Char(':')))
        return std::nullopt;
    return ipv6lookup::Numeric(*GWinsockIntf, LibraryText(AText).constData());
}
