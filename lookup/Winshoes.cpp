#include "lookup/Winshoes.h"

#include "lookup/WinsockIntf.h"
#include "platform/hostentry.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint32_t Loopback = 0x0100007F; // 127.0.0.1 in network byte order
constexpr int AF_INET_WINSOCK = 2;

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

std::uint32_t TWinshoe::HostToIP(const QString &AHost, QString &AIPAddress)
{
    AIPAddress = AHost;
    if (SameTextAscii(AHost, QLatin1StringView("LOCALHOST"))) {
        AIPAddress = QStringLiteral("127.0.0.1");
        return Loopback;
    }

    // No host has a NUL in its name.
    if (HasNul(AHost))
        RaiseSocketError(WSAHOST_NOT_FOUND);

    const QByteArray host = LibraryText(AHost);
    const std::uint32_t address = GWinsockIntf->InetAddr(host.constData());
    if (address != winsock::INADDR_NONE_VALUE)
        return address;

    const winsock::HOSTENT *entry = GWinsockIntf->GetHostByName(host.constData());
    if (entry == nullptr) {
        CheckSocketResult(SOCKET_ERROR);
        return winsock::INADDR_NONE_VALUE;
    }
    // An entry without a single address of four bytes: the name exists, but
    // not with an IPv4 address.
    const std::vector<std::uint32_t> addresses = winsock::HostEntryAddresses(entry);
    if (addresses.empty())
        RaiseSocketError(WSANO_DATA);

    AIPAddress = FormatDottedQuad(addresses.front());
    return addresses.front();
}

QString TWinshoe::IPToHost(const QString &AIPAddress)
{
    QString result;
    if (SameTextAscii(AIPAddress, QLatin1StringView("127.0.0.1")))
        return QStringLiteral("LOCALHOST");

    // Text that is no address gives all one bits, and that is looked up.
    const std::uint32_t address = HasNul(AIPAddress)
                                      ? winsock::INADDR_NONE_VALUE
                                      : GWinsockIntf->InetAddr(LibraryText(AIPAddress).constData());
    std::array<char, 4> bytes{};
    std::memcpy(bytes.data(), &address, bytes.size());

    const winsock::HOSTENT *entry =
        GWinsockIntf->GetHostByAddr(bytes.data(), static_cast<int>(bytes.size()), AF_INET_WINSOCK);
    if (entry != nullptr) {
        if (entry->h_name != nullptr)
            result = QString::fromLocal8Bit(entry->h_name);
    } else {
        CheckSocketResult(SOCKET_ERROR, {WSANO_DATA});
    }
    return result;
}

bool TWinshoe::CheckSocketResult(std::int32_t AResult, const std::vector<std::int32_t> &AIgnore)
{
    if (AResult != SOCKET_ERROR)
        return false;
    const std::int32_t error = GWinsockIntf->LastError();
    if (std::find(AIgnore.begin(), AIgnore.end(), error) != AIgnore.end())
        return true;
    RaiseSocketError(error);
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
