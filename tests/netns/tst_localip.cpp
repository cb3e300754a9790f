#include "localip.h"
#include "netns.h"

#include <QApplication>
#include <QTest>

// "Lokale IP" against the real resolver, in a namespace whose host name and
// hosts file the test chooses.
class TestLocalIp : public QObject
{
    Q_OBJECT
private slots:
    void init() { netns::SetHostName("tavrel-test"); }

    void firstAddressInResolverOrder()
    {
        netns::SetHosts("127.0.0.1 localhost\n"
                        "10.9.0.7 tavrel-test\n"
                        "10.9.0.5 tavrel-test\n"
                        "192.0.2.44 tavrel-test\n");
        QCOMPARE(GetLocalIP(0), QStringLiteral("10.9.0.7"));
        QCOMPARE(GetLocalIP(1), QStringLiteral("10.9.0.5"));
        QCOMPARE(GetLocalIP(2), QStringLiteral("192.0.2.44"));
        QCOMPARE(GetLocalIP(3), QString());
        QCOMPARE(GetLocalIP(-1), QString());
    }

    void ownNameThatDoesNotResolve()
    {
        netns::SetHosts("127.0.0.1 localhost\n");
        QCOMPARE(GetLocalIP(0), QStringLiteral("127.0.0.1"));
        QCOMPARE(GetLocalIP(5), QStringLiteral("127.0.0.1"));
    }

    void nothingIsRemembered()
    {
        netns::SetHosts("10.9.0.7 tavrel-test\n");
        QCOMPARE(GetLocalIP(0), QStringLiteral("10.9.0.7"));
        netns::SetHosts("10.20.30.40 tavrel-test\n");
        QCOMPARE(GetLocalIP(0), QStringLiteral("10.20.30.40"));
        netns::SetHostName("renamed");
        netns::SetHosts("10.20.30.40 tavrel-test\n10.1.1.1 renamed\n");
        QCOMPARE(GetLocalIP(0), QStringLiteral("10.1.1.1"));
    }

    void longestHostNameFitsTheBuffer()
    {
        // The kernel allows 64 characters; the 101-byte buffer holds them all.
        const QByteArray name(64, 'h');
        netns::SetHostName(name);
        netns::SetHosts("10.3.3.3 " + name + "\n");
        QCOMPARE(GetLocalIP(0), QStringLiteral("10.3.3.3"));
    }
};

TAVREL_NETNS_TEST_MAIN(TestLocalIp)
#include "tst_localip.moc"
