#include "lookup/Winshoes.h"
#include "lookup/WinsockIntf.h"
#include "tests/netns/testdns.h"
#include "tests/support/answernow.h"
#include "tests/support/netns.h"

#include <QTest>

// "Host to IP" and "IP to Host" on a network of IPv6 only: the DNS server
// is reached over IPv6, and the namespace has no IPv4 address but loopback.
class TestNamesIPv6Only : public QObject
{
    Q_OBJECT

    std::unique_ptr<netns::Peer> FDns;

    static QString Forward(const QString &host) { return answernow::HostToIPText(host); }
    static QString Reverse(const QString &address) { return answernow::IPToHostText(address); }

private slots:
    void initTestCase()
    {
        WinsockIntfInitialization();
        FDns = testdns::StartServer(true);
        QVERIFY2(FDns != nullptr, "dnsmasq did not start (is dnsmasq-base installed?)");
        netns::SetHosts(testdns::Hosts);
        netns::UseDnsServer(QString::fromLatin1(testdns::ServerAddress6));
        // The new link may drop the first queries while it comes up; wait
        // until the server is reached at all.
        QVERIFY2(QTest::qWaitFor([] { return Forward(QStringLiteral("dns.tavrel.test")) == QStringLiteral("10.60.0.5"); },
                                 30000),
                 "the DNS server is not reached over IPv6");
    }
    void cleanupTestCase()
    {
        FDns.reset();
        WinsockIntfFinalization();
    }

    void hostToIP_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("IPv6 only") << "six.tavrel.test" << "2001:db8:0:1::60";
        // The server knows an IPv4 address too: it is the one shown.
        QTest::newRow("dual stack") << "dual.tavrel.test" << "10.60.0.6";
        QTest::newRow("IPv4 only") << "dns.tavrel.test" << "10.60.0.5";
        QTest::newRow("hosts file, IPv6 only") << "six.hosts.test" << "2001:db8::50";
        QTest::newRow("unknown name") << "nope.tavrel.test" << "#11001";
        QTest::newRow("name without address") << "textonly.tavrel.test" << "#11004";
    }
    void hostToIP()
    {
        QFETCH(QString, host);
        QFETCH(QString, outcome);
        QCOMPARE(Forward(host), outcome);
    }

    void ipToHost_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("IPv6") << "2001:db8:0:1::60" << "six.tavrel.test";
        QTest::newRow("IPv6, dual stack") << "2001:db8::6" << "dual.tavrel.test";
        QTest::newRow("IPv4, asked over IPv6") << "10.60.0.5" << "dns.tavrel.test";
        QTest::newRow("no reverse name") << "2001:db8::77" << "#11001";
        QTest::newRow("link-local, zoned, hosts file") << "fe80::9%dns0" << "linklocal.hosts.test";
    }
    void ipToHost()
    {
        QFETCH(QString, address);
        QFETCH(QString, outcome);
        QCOMPARE(Reverse(address), outcome);
    }
};

TAVREL_NETNS_TEST_MAIN(TestNamesIPv6Only)
#include "tst_names_ipv6only.moc"
