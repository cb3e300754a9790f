// A settings file's value of "ServiceHost" or "StunServers", whatever a
// file holds: a service host taken must stand between "http://" and the
// path without changing anything else of the request, and a STUN server
// list taken holds at most MaxStunServers such hosts, each with its port,
// and reads the same again when written back.
#include "fuzz/fuzzcheck.h"
#include "platform/Exception.h"
#include "public_address/settings.h"
#include "public_address/urlsplit.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// Only what a host name or a dotted address is made of, and a port.
bool PlainHost(const QString &value)
{
    for (const QChar c : value)
        if (!(c.isDigit() && c.unicode() < 128) && !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z') &&
            c != u'-' && c != u'.' && c != u':')
            return false;
    return value.count(u':') <= 1;
}

void CheckServiceHost(const QString &value)
{
    if (!ValidServiceHost(value))
        return;
    FUZZ_CHECK(PlainHost(value));
    // The request's host and port are what the setting says, its path the service's.
    const qsizetype colon = value.indexOf(u':');
    QByteArray host = "before.example";
    int port = 8080;
    try {
        const TUrlParts parts = SplitUrl("http://" + value.toLatin1() + "/hcounter/ip.php", host, port);
        FUZZ_CHECK(parts.Path == "/hcounter/ip.php");
    } catch (const Exception &) {
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(host == (colon < 0 ? value : value.left(colon)).toLatin1());
    FUZZ_CHECK(port == (colon < 0 ? 80 : value.mid(colon + 1).toInt()));
    FUZZ_CHECK(port >= 1 && port <= 65535);
}

void CheckStunServers(const QString &value)
{
    const std::optional<QList<TStunServer>> servers = ParseStunServers(value);
    if (value.trimmed().isEmpty()) {
        FUZZ_CHECK(servers && servers->isEmpty());
        return;
    }
    if (!servers)
        return;
    FUZZ_CHECK(!servers->isEmpty() && servers->size() <= MaxStunServers);
    // One entry for each comma-separated part.
    FUZZ_CHECK(servers->size() == value.count(u',') + 1);
    QStringList written;
    for (const TStunServer &server : *servers) {
        FUZZ_CHECK(server.Port >= 1);
        FUZZ_CHECK(!server.Host.contains(':'));
        const QString entry = QString::fromLatin1(server.Host) + u':' + QString::number(server.Port);
        FUZZ_CHECK(ValidServiceHost(entry));
        written << entry;
    }
    FUZZ_CHECK(ParseStunServers(written.join(u", ")) == servers);
}

} // namespace

// The value as a settings file's text (UTF-8), both ways.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CheckServiceHost(value);
    CheckStunServers(value);
    return 0;
}
