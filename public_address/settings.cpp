#include "public_address/settings.h"

#include "platform/boundedfile.h"
#include "platform/settingsplaces.h"
#include "public_address/inivalue.h"

#include <optional>

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool AllDigits(QStringView text)
{
    for (const QChar c : text)
        if (!IsAsciiDigit(c))
            return false;
    return !text.isEmpty();
}

// One label of a host name: letters, digits and inner hyphens.
bool ValidLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    for (const QChar c : label)
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'-')
            return false;
    return true;
}

// Four decimal numbers 0-255 without leading zeros: the one numeric form
// every resolver reads the same way (no octal "010", no "127.1").
bool ValidDottedQuad(QStringView text)
{
    int parts = 0;
    for (const QStringView part : text.split(u'.')) {
        if (++parts > 4 || !AllDigits(part) || part.size() > 3 || (part.size() > 1 && part.front() == u'0') ||
            part.toInt() > 255)
            return false;
    }
    return parts == 4;
}

bool ValidPort(QStringView digits)
{
    if (!AllDigits(digits) || digits.size() > 5)
        return false;
    const int port = digits.toInt();
    return port >= 1 && port <= 65535;
}

} // namespace

bool ValidServiceHost(QStringView value)
{
    QStringView host = value;
    if (const qsizetype colon = value.lastIndexOf(u':'); colon >= 0) {
        if (!ValidPort(value.mid(colon + 1)))
            return false;
        host = value.left(colon);
    }
    if (host.isEmpty() || host.size() > 253)
        return false;
    QStringView last;
    for (const QStringView label : host.split(u'.')) {
        if (!ValidLabel(label))
            return false;
        last = label;
    }
    // A name whose last part is a number can only be an address; anything
    // but a plain dotted quad would be read differently by different
    // resolvers.
    return !AllDigits(last) || ValidDottedQuad(host);
}

namespace {

// The first value of `key` in the settings files that `accept` takes, in
// the files' order; nothing when no file holds one.
template <typename Accept>
auto FirstSetting(QStringView key, Accept &&accept) -> decltype(accept(QString()))
{
    const QStringList files = platform::SettingsFiles();
    for (const QString &file : files) {
        // A plain file of sane size only, checked and read through one
        // handle: a FIFO would block the click, a device or a huge file
        // would be read without end.
        const std::optional<QByteArray> content = platform::ReadBoundedFile(file, MaxSettingsFileSize);
        if (!content)
            continue;
        if (const std::optional<QString> value = IniValue(*content, key))
            if (auto taken = accept(*value))
                return taken;
    }
    return {};
}

} // namespace

QString ServiceHost(const QString &builtIn)
{
    const std::optional<QString> host = FirstSetting(u"ServiceHost", [](const QString &value) {
        return ValidServiceHost(value) ? std::optional<QString>(value) : std::nullopt;
    });
    return host.value_or(builtIn);
}

std::optional<QList<TStunServer>> ParseStunServers(QStringView value)
{
    QList<TStunServer> servers;
    if (value.trimmed().isEmpty())
        return servers;
    for (const QStringView item : value.split(u',')) {
        const QStringView entry = item.trimmed();
        if (!ValidServiceHost(entry) || servers.size() == MaxStunServers)
            return std::nullopt;
        const qsizetype colon = entry.lastIndexOf(u':');
        TStunServer server;
        server.Host = (colon < 0 ? entry : entry.left(colon)).toLatin1();
        server.Port = colon < 0 ? DefaultStunPort : static_cast<quint16>(entry.mid(colon + 1).toUInt());
        servers.append(server);
    }
    return servers;
}

QList<TStunServer> StunServers(const QString &builtIn)
{
    const auto servers = FirstSetting(u"StunServers", [](const QString &value) { return ParseStunServers(value); });
    if (servers)
        return *servers;
    return ParseStunServers(builtIn).value_or(QList<TStunServer>());
}
