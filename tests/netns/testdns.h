#pragma once

// The names both lookup tests resolve: a hosts file and a dnsmasq on a veth
// peer, answering for tavrel.test and for every reverse name. Some names
// have IPv6 addresses too (dual stack), some only IPv6 ones.

#include "tests/support/netns.h"

#include <QTest>

#include <memory>

namespace testdns {

inline constexpr char ServerAddress[] = "10.53.0.2";
// On the link, but nobody there: queries to it are never answered.
inline constexpr char SilentServerAddress[] = "10.53.0.99";

inline const QByteArray Hosts = "127.0.0.1 loop.hosts.test\n"
                                "10.7.7.7 localhost\n"
                                "10.50.0.1 several.hosts.test\n"
                                "10.50.0.2 several.hosts.test\n"
                                "10.50.0.3 several.hosts.test\n"
                                "10.50.0.9 named.hosts.test\n"
                                "10.50.0.4 dual.hosts.test\n"
                                "2001:db8::4 dual.hosts.test\n"
                                "2001:db8::50 six.hosts.test\n"
                                "fe80::9 linklocal.hosts.test\n";

// Where the server of an IPv6-only link listens, and that link's own end.
inline constexpr char ServerAddress6[] = "fd53::2";
inline constexpr char LinkAddress6[] = "fd53::1";

// Starts the server in a peer and waits until it listens. Keep the peer for
// as long as the server is needed. With `ipv6Only` the link between the two
// has IPv6 addresses only, and the server listens on ServerAddress6.
inline std::unique_ptr<netns::Peer> StartServer(bool ipv6Only = false)
{
    auto peer = std::make_unique<netns::Peer>();
    // nodad: the addresses are usable at once, not tentative for a while.
    const bool linked =
        ipv6Only ? peer->Link(QStringLiteral("dns0"), QStringLiteral("%1/64 nodad").arg(QLatin1String(LinkAddress6)),
                              QStringLiteral("eth0"), QStringLiteral("%1/64 nodad").arg(QLatin1String(ServerAddress6)))
                 : peer->Link(QStringLiteral("dns0"), QStringLiteral("10.53.0.1/24"), QStringLiteral("eth0"),
                              QStringLiteral("%1/24").arg(QLatin1String(ServerAddress)));
    if (!linked)
        return nullptr;
    const QString listen = QLatin1String(ipv6Only ? ServerAddress6 : ServerAddress);
    const QStringList argv = {
        QStringLiteral("dnsmasq"),
        QStringLiteral("--keep-in-foreground"),
        QStringLiteral("--conf-file=/dev/null"),
        QStringLiteral("--no-resolv"),
        QStringLiteral("--no-hosts"),
        QStringLiteral("--pid-file="),
        QStringLiteral("--user=root"),
        QStringLiteral("--bind-interfaces"),
        QStringLiteral("--listen-address=%1").arg(listen),
        QStringLiteral("--log-facility=%1/dnsmasq.log").arg(netns::ScratchDir()),
        QStringLiteral("--local=/tavrel.test/"),
        QStringLiteral("--local=/in-addr.arpa/"),
        QStringLiteral("--local=/ip6.arpa/"),
        // Names of the hosts file are unknown here, not refused, so that the
        // resolver goes on to the file's IPv6 lines.
        QStringLiteral("--local=/hosts.test/"),
        // A forward name with its reverse name.
        QStringLiteral("--host-record=dns.tavrel.test,10.60.0.5"),
        QStringLiteral("--host-record=dual.tavrel.test,10.60.0.6,2001:db8::6"),
        QStringLiteral("--host-record=six.tavrel.test,2001:db8:0:1::60"),
        // Names that exist with a text record only: no address, no PTR.
        QStringLiteral("--txt-record=textonly.tavrel.test,no address here"),
        QStringLiteral("--txt-record=7.0.60.10.in-addr.arpa,no name here"),
    };
    if (peer->Spawn(argv) <= 0)
        return nullptr;
    for (int i = 0; i < 100; ++i) {
        const QString where = ipv6Only ? QStringLiteral("[%1]").arg(listen) : listen;
        if (peer->Run(QStringLiteral("ss -ulnH src %1:53 | grep -q .").arg(where)) == 0)
            return peer;
        QTest::qWait(50);
    }
    return nullptr;
}

} // namespace testdns
