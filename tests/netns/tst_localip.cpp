#include "lookup/localip.h"
#include "tests/support/answernow.h"
#include "tests/support/netns.h"

#include <QApplication>
#include <QTest>

// "Lokale IP" against the real resolver and interfaces, in a namespace whose
// host name, hosts file and interfaces the test chooses.
class TestLocalIp : public QObject
{
    Q_OBJECT
private:
    // The hosts file a Debian or Ubuntu installer writes.
    static QByteArray DebianHosts(const QByteArray &name = "tavrel-test")
    {
        return "127.0.0.1 localhost\n127.0.1.1 " + name + "\n::1 localhost ip6-localhost\n";
    }

    // Removes every interface the previous case made; loopback stays, with
    // only its own address.
    static void RemoveInterfaces()
    {
        netns::Run(QStringLiteral("for l in $(ip -o link show | awk -F': ' '{print $2}' | cut -d@ -f1);"
                                  " do [ $l = lo ] || ip link del $l; done"));
        netns::Run(QStringLiteral("ip -4 addr flush dev lo; ip addr add 127.0.0.1/8 dev lo"));
    }
    // An interface here carrying `cidr`, both ends of its veth pair up.
    bool AddInterface(const QString &name, const QString &cidr)
    {
        return netns::MustRun(QStringLiteral("ip link add %1 type veth peer name p%1 netns %2 &&"
                                             " ip addr add %3 dev %1 && ip link set %1 up")
                                  .arg(name)
                                  .arg(FPeer.Pid())
                                  .arg(cidr)) &&
               FPeer.MustRun(QStringLiteral("ip link set p%1 up").arg(name));
    }

    netns::Peer FPeer;

private slots:
    void init()
    {
        RemoveInterfaces();
        netns::SetHostName("tavrel-test");
    }
    void cleanupTestCase() { RemoveInterfaces(); }

    void firstAddressInResolverOrder()
    {
        netns::SetHosts("127.0.0.1 localhost\n"
                        "10.9.0.7 tavrel-test\n"
                        "10.9.0.5 tavrel-test\n"
                        "192.0.2.44 tavrel-test\n");
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("10.9.0.7"));
        QCOMPARE(answernow::GetLocalIP(1), QStringLiteral("10.9.0.5"));
        QCOMPARE(answernow::GetLocalIP(2), QStringLiteral("192.0.2.44"));
        QCOMPARE(answernow::GetLocalIP(3), QString());
        QCOMPARE(answernow::GetLocalIP(-1), QString());
    }

    // Any address outside 127/8 in the resolver's answer: its list stands,
    // loopback entries and their order included, whatever the interfaces.
    void resolverWithRealAddressesWins_data()
    {
        QTest::addColumn<QByteArray>("hosts");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("listed address") << QByteArray("127.0.0.1 localhost\n10.9.0.7 tavrel-test\n")
                                        << QStringList{"10.9.0.7", ""};
        QTest::newRow("loopback listed first")
            << QByteArray("127.0.1.1 tavrel-test\n10.9.0.7 tavrel-test\n")
            << QStringList{"127.0.1.1", "10.9.0.7", ""};
        QTest::newRow("listed address that no interface has")
            << QByteArray("198.51.100.9 tavrel-test\n127.0.1.1 tavrel-test\n")
            << QStringList{"198.51.100.9", "127.0.1.1", ""};
    }
    void resolverWithRealAddressesWins()
    {
        QFETCH(QByteArray, hosts);
        QFETCH(QStringList, shown);
        QVERIFY(AddInterface(QStringLiteral("eth0"), QStringLiteral("192.168.1.23/24")));
        netns::SetHosts(hosts);
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(answernow::GetLocalIP(i), shown[i]);
    }

    void debianHostsShowTheLanAddress()
    {
        netns::SetHosts(DebianHosts());
        QVERIFY(AddInterface(QStringLiteral("eth0"), QStringLiteral("192.168.1.23/24")));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("192.168.1.23"));
        QCOMPARE(answernow::GetLocalIP(1), QString());
        QCOMPARE(answernow::GetLocalIP(-1), QString());
    }

    // With nothing but loopback to offer, the resolver's answer stays:
    // addresses on the loopback interface and on interfaces that are down
    // do not count.
    void debianHostsWithoutLanAddress()
    {
        netns::SetHosts(DebianHosts());
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("127.0.1.1"));
        QCOMPARE(answernow::GetLocalIP(1), QString());

        netns::MustRun(QStringLiteral("ip addr add 10.77.0.1/32 dev lo"));
        QVERIFY(AddInterface(QStringLiteral("eth0"), QStringLiteral("192.168.1.23/24")));
        netns::MustRun(QStringLiteral("ip link set eth0 down"));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("127.0.1.1"));

        // An up interface without an IPv4 address adds nothing either.
        netns::MustRun(QStringLiteral("ip -4 addr flush dev eth0; ip link set eth0 up"));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("127.0.1.1"));
    }

    void interfacesInIndexOrder()
    {
        netns::SetHosts(DebianHosts());
        // Made first, so the lower index, though its name sorts last; its
        // second address (with a label of its own) follows its first.
        QVERIFY(AddInterface(QStringLiteral("zz0"), QStringLiteral("10.1.0.5/24")));
        QVERIFY(AddInterface(QStringLiteral("aa0"), QStringLiteral("10.2.0.5/24")));
        QVERIFY(netns::MustRun(QStringLiteral("ip addr add 10.1.0.6/24 dev zz0 label zz0:1")));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("10.1.0.5"));
        QCOMPARE(answernow::GetLocalIP(1), QStringLiteral("10.1.0.6"));
        QCOMPARE(answernow::GetLocalIP(2), QStringLiteral("10.2.0.5"));
        QCOMPARE(answernow::GetLocalIP(3), QString());

        // Remade, zz0 goes to the end of the list.
        netns::MustRun(QStringLiteral("ip link del zz0"));
        QVERIFY(AddInterface(QStringLiteral("zz0"), QStringLiteral("10.1.0.5/24")));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("10.2.0.5"));
        QCOMPARE(answernow::GetLocalIP(1), QStringLiteral("10.1.0.5"));
    }

    void ownNameThatDoesNotResolve()
    {
        netns::SetHosts("127.0.0.1 localhost\n");
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("127.0.0.1"));
        QCOMPARE(answernow::GetLocalIP(5), QStringLiteral("127.0.0.1"));
        // The interfaces are not asked for a name that does not resolve.
        QVERIFY(AddInterface(QStringLiteral("eth0"), QStringLiteral("192.168.1.23/24")));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("127.0.0.1"));
    }

    void nothingIsRemembered()
    {
        netns::SetHosts("10.9.0.7 tavrel-test\n");
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("10.9.0.7"));
        netns::SetHosts("10.20.30.40 tavrel-test\n");
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("10.20.30.40"));
        netns::SetHostName("renamed");
        netns::SetHosts("10.20.30.40 tavrel-test\n10.1.1.1 renamed\n");
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("10.1.1.1"));

        // Debian-style: the interfaces are read again on every call.
        netns::SetHosts(DebianHosts("renamed"));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("127.0.1.1"));
        QVERIFY(AddInterface(QStringLiteral("eth0"), QStringLiteral("192.168.1.23/24")));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("192.168.1.23"));
        netns::MustRun(QStringLiteral("ip addr flush dev eth0; ip addr add 172.16.5.5/16 dev eth0"));
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("172.16.5.5"));
    }

    void longestHostNameFitsTheBuffer()
    {
        // The kernel allows 64 characters; the 101-byte buffer holds them all.
        const QByteArray name(64, 'h');
        netns::SetHostName(name);
        netns::SetHosts("10.3.3.3 " + name + "\n");
        QCOMPARE(answernow::GetLocalIP(0), QStringLiteral("10.3.3.3"));
    }
};

TAVREL_NETNS_TEST_MAIN(TestLocalIp)
#include "tst_localip.moc"
