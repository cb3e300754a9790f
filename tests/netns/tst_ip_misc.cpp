/*
 * Checks how the host name for a ping becomes an IPv4 address, and which socket start-up results
 * count as started. Each lookup case writes its own hosts file, starts a lookup object, waits for
 * its signal unless it has already finished, and compares the address as dotted text. Sockets are
 * started once for the whole run, so the case that forces start-up failures must leave them
 * started again.
 */
#include "ping/ip_misc.h"
#include "platform/winsock.h"
#include "tests/support/netns.h"

#include <QApplication>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

// The ping engine's resolver and socket start-up, against a hosts file.
class TestIpMisc : public QObject
{
    Q_OBJECT

    static QString Resolve(const QString &name)
    {
        const std::unique_ptr<THostAddrLookup> lookup = ResolveHostAddr(name);
        QSignalSpy done(lookup.get(), &THostAddrLookup::Done);
        // A lookup that is already finished must not be waited for: its signal may have gone out
        // before the spy was connected, and the wait would then run its full ten seconds.
        if (!lookup->Finished() && !done.wait(10000))
            return QStringLiteral("no answer");
        // The address comes in network byte order, while QHostAddress takes a host-order number:
        // the bytes 10, 20, 30, 40 become 0x0A141E28 and print as 10.20.30.40.
        return QHostAddress(qFromBigEndian(lookup->Address())).toString();
    }

private slots:
    void initTestCase() { StartupSockets(); }
    void cleanupTestCase() { CleanupSockets(); }

    void resolve_data()
    {
        // Whether the answer is there at once: only a name goes to the
        // resolver, and that always off the caller's thread.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("empty") << "" << "255.255.255.255" << true;
        QTest::newRow("dotted, no lookup") << "10.1.2.3" << "10.1.2.3" << true;
        QTest::newRow("short dotted form") << "127.1" << "127.0.0.1" << true;
        QTest::newRow("name from hosts") << "pinghost" << "10.20.30.40" << false;
        QTest::newRow("first of several") << "multi" << "10.0.0.1" << false;
        QTest::newRow("blanks are kept") << " pinghost" << "255.255.255.255" << false;
        QTest::newRow("unknown") << "nowhere.invalid" << "255.255.255.255" << false;
        // The result equals that of a failed lookup, so the flag is what sets this row apart:
        // unlike the other dotted forms, it is not answered at once.
        QTest::newRow("all ones") << "255.255.255.255" << "255.255.255.255" << false;
        // A lookup that stopped at the NUL would find pinghost and give 10.20.30.40.
        QTest::newRow("NUL inside") << QStringLiteral("pinghost%1x").arg(QChar(0)) << "255.255.255.255" << true;
    }
    void resolve()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, atOnce);
        netns::SetHosts("127.0.0.1 localhost\n10.20.30.40 pinghost\n10.0.0.1 multi\n10.0.0.2 multi\n"
                        "10.99.99.99 dotted 10.1.2.3\n");
        // This first lookup is destroyed as soon as its flag is read, for names while it is still
        // pending; Resolve() then starts another.
        QCOMPARE(ResolveHostAddr(name)->Finished(), atOnce);
        QCOMPARE(Resolve(name), address);
    }

    void nameIsLookedUpAgainEachTime()
    {
        netns::SetHosts("10.20.30.40 pinghost\n");
        QCOMPARE(Resolve(QStringLiteral("pinghost")), QStringLiteral("10.20.30.40"));
        netns::SetHosts("10.20.30.41 pinghost\n");
        QCOMPARE(Resolve(QStringLiteral("pinghost")), QStringLiteral("10.20.30.41"));
    }

    void startupFailures_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("started");
        QTest::newRow("success") << 0 << true;
        QTest::newRow("WSAEINVAL") << 10022 << false;
        QTest::newRow("WSASYSNOTREADY") << 10091 << false;
        QTest::newRow("WSAVERNOTSUPPORTED") << 10092 << false;
        QTest::newRow("other failure counts as started") << 10093 << true;
    }
    void startupFailures()
    {
        QFETCH(int, failure);
        QFETCH(bool, started);
        winsock::SetStartupFailureForTesting(failure);
        StartupSockets();
        // Cleared before the comparison because QCOMPARE leaves the function on a mismatch, and
        // because the last StartupSockets() below has to succeed.
        winsock::SetStartupFailureForTesting(0);
        QCOMPARE(SocketsStarted, started);
        CleanupSockets();
        StartupSockets(); // for the rest of the run
    }
};

TAVREL_NETNS_TEST_MAIN(TestIpMisc)
#include "tst_ip_misc.moc"
