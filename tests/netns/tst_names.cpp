/*
 * Runs the two name lookups, host to address and address to host, through the system's resolver
 * against a hosts file and a DNS server set up for the test. Forward and Reverse turn each result
 * into one text, either the answer or "#" with the socket error number, so one table can hold
 * successes and failures alike. The server is started once and kept until the end, while the hosts
 * file and the choice of server are set again before each row, because several cases replace them.
 */
#include "lookup/Winshoes.h"
#include "lookup/WinsockIntf.h"
#include "tests/netns/testdns.h"
#include "tests/support/answernow.h"
#include "tests/support/netns.h"

#include <QApplication>
#include <QTest>

// "Host to IP" and "IP to Host" against the real resolver: a hosts file of
// the test's own and a DNS server on a veth peer.
class TestNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<netns::Peer> FDns;

    // The lookup's outcome as one text: the answer, or "#<number>".
    static QString Forward(const QString &host, QString *out = nullptr)
    {
        QString address;
        try {
            answernow::HostToIP(host, address);
        } catch (const EWinshoeSocketError &e) {
            // Checked on each failed lookup, so a row that expects a number also covers the
            // message. The text returned on a mismatch has no leading "#" and therefore matches no
            // expected error.
            if (e.Message() != SocketErrorText(e.ErrorNumber))
                return QStringLiteral("wrong message: ") + e.Message();
            return QStringLiteral("#%1").arg(e.ErrorNumber);
        }
        if (out != nullptr)
            *out = address;
        return address;
    }
    static QString Reverse(const QString &address)
    {
        try {
            return answernow::IPToHost(address);
        } catch (const EWinshoeSocketError &e) {
            if (e.Message() != SocketErrorText(e.ErrorNumber))
                return QStringLiteral("wrong message: ") + e.Message();
            return QStringLiteral("#%1").arg(e.ErrorNumber);
        }
    }
    static QString SocketErrorText(int number) { return GWinsockIntf->SocketErrorText(number); }

private slots:
    void initTestCase()
    {
        WinsockIntfInitialization();
        FDns = testdns::StartServer();
        // When this fails, Qt Test skips the test functions, so a missing server gives this one
        // message instead of a failure in row after row.
        QVERIFY2(FDns != nullptr, "dnsmasq did not start (is dnsmasq-base installed?)");
    }
    void cleanupTestCase()
    {
        FDns.reset();
        WinsockIntfFinalization();
    }
    // Qt Test calls this before each data row as well as each plain case, so a case may switch the
    // server or hosts file without putting them back.
    void init()
    {
        netns::SetHosts(testdns::Hosts);
        netns::UseDnsServer(QString::fromLatin1(testdns::ServerAddress));
    }

    void hostToIP_data()
    {
        QTest::addColumn<QString>("host");
        // An outcome with "#" is a Winsock error number: 11001 means the host was not found, 11002
        // that no definite answer came and a retry may help, 11004 that the name exists but has no
        // address.
        QTest::addColumn<QString>("outcome");
        // The hosts file says 10.7.7.7 for localhost: asking would show it.
        QTest::newRow("LOCALHOST") << "LOCALHOST" << "127.0.0.1";
        QTest::newRow("localhost") << "localhost" << "127.0.0.1";
        QTest::newRow("LocalHost") << "LocalHost" << "127.0.0.1";
        QTest::newRow("first of several, hosts file") << "several.hosts.test" << "10.50.0.1";
        QTest::newRow("DNS") << "dns.tavrel.test" << "10.60.0.5";
        QTest::newRow("DNS, other case") << "DNS.Tavrel.TEST" << "10.60.0.5";
        QTest::newRow("DNS, trailing dot") << "dns.tavrel.test." << "10.60.0.5";
        // Numbers are kept exactly as typed.
        QTest::newRow("dotted") << "10.60.0.5" << "10.60.0.5";
        // The classic parsers read a leading zero as octal, which would make this 8.48.0.5.
        // Getting the typed text back shows that no such conversion reaches the answer.
        QTest::newRow("leading zeros") << "010.060.000.005" << "010.060.000.005";
        QTest::newRow("short") << "127.1" << "127.1";
        QTest::newRow("hex") << "0x7f.0.0.1" << "0x7f.0.0.1";
        QTest::newRow("one number") << "2130706433" << "2130706433";
        QTest::newRow("unknown name") << "nope.tavrel.test" << "#11001";
        QTest::newRow("name without address") << "textonly.tavrel.test" << "#11004";
        QTest::newRow("outside the server's domains") << "www.example.com" << "#11002";
        // The blank is not trimmed, so the text misses the fixed answer for localhost and is
        // looked up as an unknown name.
        QTest::newRow("leading blank") << " localhost" << "#11001";
        QTest::newRow("blank") << " " << "#11001";
    }
    void hostToIP()
    {
        QFETCH(QString, host);
        QFETCH(QString, outcome);
        QCOMPARE(Forward(host), outcome);
    }

    void hostsFileOnly()
    {
        // Without DNS, a name known to the server alone is reported as not found (11001) and not
        // as a failed try (11002), for both address families and in both directions.
        netns::UseHostsFileOnly();
        QCOMPARE(Forward(QStringLiteral("several.hosts.test")), QStringLiteral("10.50.0.1"));
        QCOMPARE(Forward(QStringLiteral("dns.tavrel.test")), QStringLiteral("#11001"));
        QCOMPARE(Reverse(QStringLiteral("10.50.0.9")), QStringLiteral("named.hosts.test"));
        QCOMPARE(Reverse(QStringLiteral("10.60.0.5")), QStringLiteral("#11001"));
        QCOMPARE(Forward(QStringLiteral("six.hosts.test")), QStringLiteral("2001:db8::50"));
        QCOMPARE(Forward(QStringLiteral("six.tavrel.test")), QStringLiteral("#11001"));
        QCOMPARE(Reverse(QStringLiteral("2001:db8::50")), QStringLiteral("six.hosts.test"));
        QCOMPARE(Reverse(QStringLiteral("2001:db8::6")), QStringLiteral("#11001"));
    }

    void ipToHost_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("outcome");
        // The hosts file names 127.0.0.1 "loop.hosts.test": asking would show it.
        QTest::newRow("loopback text") << "127.0.0.1" << "LOCALHOST";
        // The fixed answer LOCALHOST belongs to the exact text 127.0.0.1. This row and the next
        // spell the same address differently, so they go to the resolver and get the name in the
        // hosts file.
        QTest::newRow("loopback, other forms") << "127.000.000.001" << "loop.hosts.test";
        QTest::newRow("loopback, short") << "127.1" << "loop.hosts.test";
        QTest::newRow("hosts file") << "10.50.0.9" << "named.hosts.test";
        QTest::newRow("hosts file, first name of several") << "10.50.0.1" << "several.hosts.test";
        QTest::newRow("DNS") << "10.60.0.5" << "dns.tavrel.test";
        // An empty outcome is a success without a name: nothing was thrown, otherwise Reverse
        // would have returned a number as in the next row.
        QTest::newRow("reverse name without PTR") << "10.60.0.7" << "";
        QTest::newRow("no reverse name") << "10.60.0.8" << "#11001";
        QTest::newRow("no address: all ones") << "kein Name" << "#11001";
        QTest::newRow("blank") << " " << "#11001";
    }
    void ipToHost()
    {
        QFETCH(QString, address);
        QFETCH(QString, outcome);
        QCOMPARE(Reverse(address), outcome);
    }

    // Names with IPv6 addresses: the IPv4 answer wherever there is one, else
    // the first IPv6 address in its text form.
    void hostToIPv6_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("dual stack, DNS") << "dual.tavrel.test" << "10.60.0.6";
        QTest::newRow("dual stack, hosts file") << "dual.hosts.test" << "10.50.0.4";
        // The "::" replaces the longest run of zero groups, here the three before 60; the single
        // zero group after db8 stays written out.
        QTest::newRow("IPv6 only, DNS") << "six.tavrel.test" << "2001:db8:0:1::60";
        QTest::newRow("IPv6 only, other case") << "SIX.Tavrel.test" << "2001:db8:0:1::60";
        QTest::newRow("IPv6 only, hosts file") << "six.hosts.test" << "2001:db8::50";
        QTest::newRow("link-local, hosts file") << "linklocal.hosts.test" << "fe80::9";
        // Address text is written in its recommended form.
        QTest::newRow("text, zero groups") << "2001:DB8:0:0::9" << "2001:db8::9";
        QTest::newRow("text, full") << "2001:0db8:0000:0000:0000:0000:0000:0009" << "2001:db8::9";
        QTest::newRow("text, mapped") << "::ffff:10.0.0.1" << "::ffff:10.0.0.1";
        QTest::newRow("text, loopback") << "0:0:0:0:0:0:0:1" << "::1";
        // The zone rows depend on the interfaces present: dns0 must exist in this namespace, and
        // index 1 is the loopback interface, which is why "%1" comes back as "%lo" in the next
        // row.
        QTest::newRow("text, zone by name") << "FE80::1%dns0" << "fe80::1%dns0";
        QTest::newRow("text, zone by number") << "fe80::1%1" << "fe80::1%lo";
        // Not an IPv6 address: a name, as before.
        QTest::newRow("bad digit") << "2001:db8::g" << "#11001";
        // "::" may appear once in an address, since with two of them nobody could tell how many
        // zero groups each one stands for.
        QTest::newRow("two runs") << "1::2::3" << "#11001";
        QTest::newRow("unknown zone") << "fe80::1%nosuch0" << "#11001";
    }
    void hostToIPv6()
    {
        QFETCH(QString, host);
        QFETCH(QString, outcome);
        QCOMPARE(Forward(host), outcome);
    }

    void ipToHostV6_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("DNS") << "2001:db8:0:1::60" << "six.tavrel.test";
        QTest::newRow("DNS, odd form") << "2001:DB8:0:1:0:0:0:60" << "six.tavrel.test";
        QTest::newRow("DNS, dual stack") << "2001:db8::6" << "dual.tavrel.test";
        QTest::newRow("hosts file") << "2001:db8::50" << "six.hosts.test";
        QTest::newRow("hosts file, odd form") << "2001:DB8:0:0::50" << "six.hosts.test";
        // The last four bytes of a mapped address are the IPv4 address, so the name is that of
        // 10.60.0.5. The forward lookup, by contrast, leaves mapped text as it is.
        QTest::newRow("mapped: the IPv4 name") << "::ffff:10.60.0.5" << "dns.tavrel.test";
        // Looking up this name gives fe80::9 without a zone, yet the zoned address finds it, here
        // and with another zone in the next row: the zone does not affect the match.
        QTest::newRow("link-local, zone by name") << "fe80::9%dns0" << "linklocal.hosts.test";
        QTest::newRow("link-local, zone by number") << "fe80::9%1" << "linklocal.hosts.test";
        QTest::newRow("no reverse name") << "2001:db8::77" << "#11001";
        // Not an IPv6 address: all ones, as for any other text.
        QTest::newRow("bad digit") << "2001:db8::g" << "#11001";
        QTest::newRow("two runs") << "1::2::3" << "#11001";
        QTest::newRow("unknown zone") << "fe80::9%nosuch0" << "#11001";
    }
    void ipToHostV6()
    {
        QFETCH(QString, address);
        QFETCH(QString, outcome);
        QCOMPARE(Reverse(address), outcome);
    }

    // Invalid IPv6 text goes the IPv4 way: as a name it gets what any name
    // gets, as an address it is asked as all ones.
    void invalidIPv6TextIsAskedAsToday()
    {
        // The added line makes the fallback visible. Without it these texts yield #11001, as in
        // ipToHostV6_data, which would not show which address was asked for.
        netns::SetHosts(testdns::Hosts + "255.255.255.255 all-ones.hosts.test\n");
        QCOMPARE(Reverse(QStringLiteral("2001:db8::g")), QStringLiteral("all-ones.hosts.test"));
        QCOMPARE(Reverse(QStringLiteral("1::2::3")), QStringLiteral("all-ones.hosts.test"));
    }

    void textThatIsNoAddressAsksForAllOnes()
    {
        netns::SetHosts(testdns::Hosts + "255.255.255.255 all-ones.hosts.test\n");
        QCOMPARE(Reverse(QStringLiteral("kein Name")), QStringLiteral("all-ones.hosts.test"));
        // This has the shape of an address, but 256 does not fit in a byte (0 to 255), so it is
        // treated like any other text.
        QCOMPARE(Reverse(QStringLiteral("256.1.1.1")), QStringLiteral("all-ones.hosts.test"));
    }

    void serverThatDoesNotAnswer()
    {
        netns::UseDnsServer(QString::fromLatin1(testdns::SilentServerAddress));
        QCOMPARE(Forward(QStringLiteral("dns.tavrel.test")), QStringLiteral("#11002"));
        QCOMPARE(Reverse(QStringLiteral("10.60.0.5")), QStringLiteral("#11002"));
        QCOMPARE(Forward(QStringLiteral("six.tavrel.test")), QStringLiteral("#11002"));
        QCOMPARE(Reverse(QStringLiteral("2001:db8::6")), QStringLiteral("#11002"));
        // A name the IPv4 way got no answer in time for is not asked again,
        // the hosts file's IPv6 line included: no second wait.
        QCOMPARE(Forward(QStringLiteral("six.hosts.test")), QStringLiteral("#11002"));
        // The hosts file still answers first.
        QCOMPARE(Forward(QStringLiteral("several.hosts.test")), QStringLiteral("10.50.0.1"));
    }

    // Whatever the user types, the resolver either answers or the user gets
    // a socket error message; it never ends quietly or worse.
    void hostileNames_data()
    {
        // There is no outcome column because the exact error number does not matter here;
        // hostileNames() accepts any except 0.
        QTest::addColumn<QString>("host");
        // A DNS label holds at most 63 bytes, so this one is a single byte too long.
        QTest::newRow("label of 64") << QString(64, QLatin1Char('a')) + QStringLiteral(".tavrel.test");
        QTest::newRow("name of 254") << QString(254, QLatin1Char('b'));
        // 30 times 10 characters plus 11 make 311. Each label is short enough, so it is the total
        // that exceeds the DNS limit of 255 bytes.
        QTest::newRow("dotted name of 300")
            << QStringLiteral("abcdefghi.").repeated(30) + QStringLiteral("tavrel.test");
        QTest::newRow("name of 100000") << QString(100000, QLatin1Char('c'));
        QTest::newRow("control character") << QStringLiteral("a\u0001b.tavrel.test");
        QTest::newRow("line feed") << QStringLiteral("dns.tavrel.test\nwww.example.com");
        QTest::newRow("carriage return") << QStringLiteral("dns\r.tavrel.test");
        QTest::newRow("tab") << QStringLiteral("dns\t.tavrel.test");
        QTest::newRow("escape") << QStringLiteral("\u001b[31mred");
        QTest::newRow("delete") << QStringLiteral("\u007f");
        QTest::newRow("umlaut") << QStringLiteral("m\u00fcller.tavrel.test");
        QTest::newRow("emoji") << QStringLiteral("\U0001F600.tavrel.test");
        // Half of a surrogate pair is not a character and has no valid UTF-8 form, so the
        // conversion for the resolver is tested as well.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800));
        QTest::newRow("format string") << QStringLiteral("%s%s%n%x");
        QTest::newRow("markup") << QStringLiteral("<b>fett</b>");
        QTest::newRow("path") << QStringLiteral("../../etc/passwd");
        QTest::newRow("shell") << QStringLiteral("$(reboot);`id`|x");
        QTest::newRow("dots only") << QStringLiteral("...");
        QTest::newRow("backslash") << QStringLiteral("a\\.b");
        QTest::newRow("dash label") << QStringLiteral("-.tavrel.test");
    }
    void hostileNames()
    {
        QFETCH(QString, host);
        const QString outcome = Forward(host);
        // An address or a wrong message text fails here too, since neither starts with "#". The
        // report is cut to 200 characters because an outcome might repeat a very long name.
        QVERIFY2(outcome.startsWith(QLatin1Char('#')) && outcome != QStringLiteral("#0"),
                 qPrintable(outcome.left(200)));
        // Not an address, so it is looked up as all ones; never a crash.
        QCOMPARE(Reverse(host), QStringLiteral("#11001"));
    }
};

TAVREL_NETNS_TEST_MAIN(TestNames)
#include "tst_names.moc"
