#include "platform/Exception.h"
#include "platform/hostlookup.h"
#include "public_address/httperrors.h"
#include "public_address/NMHTTP.h"
#include "tests/netns/fetchwait.h"
#include "tests/netns/testdns.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimer>

#include <arpa/inet.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The lookup's answer as dotted addresses, once it announces it is in.
QStringList Answer(const THostLookup &lookup)
{
    if (!lookup.Finished()) {
        QSignalSpy done(&lookup, &THostLookup::Done);
        if (!done.wait(20000))
            return {QStringLiteral("no answer")};
        if (!lookup.Finished())
            return {QStringLiteral("announced but not finished")};
    }
    QStringList dotted;
    for (const std::uint32_t address : lookup.Addresses()) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, text, sizeof text);
        dotted << QString::fromLatin1(text);
    }
    return dotted;
}

// Threads of this process; a lookup's thread adds one while it runs.
int ThreadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

void UseSilentServer() { netns::UseDnsServer(QString::fromLatin1(testdns::SilentServerAddress)); }

} // namespace

// The public-address fetch's own name lookup: answers from the hosts file
// and from DNS in resolver order, no answer for unknown names, and lookups
// left behind while the resolver is slow, which must neither block nor
// outlive what they share.
class TestHostLookup : public QObject
{
    Q_OBJECT
    std::unique_ptr<netns::Peer> FDns;
    // Threads before any lookup. A finished lookup's thread ends a moment
    // after its answer is in, so each count waits for this one.
    int FThreads = 0;

private slots:
    void initTestCase()
    {
        FDns = testdns::StartServer();
        QVERIFY2(FDns, "dnsmasq did not start");
        FThreads = ThreadCount();
    }
    void init() { netns::SetHosts(testdns::Hosts); }
    void cleanupTestCase() { FDns.reset(); }

    void answers_data()
    {
        QTest::addColumn<bool>("dns");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("hosts file") << false << QByteArray("named.hosts.test") << QStringList{"10.50.0.9"};
        QTest::newRow("hosts file, several in order")
            << false << QByteArray("several.hosts.test") << QStringList{"10.50.0.1", "10.50.0.2", "10.50.0.3"};
        QTest::newRow("unknown to the hosts file") << false << QByteArray("unknown.hosts.test") << QStringList{};
        QTest::newRow("dotted") << false << QByteArray("10.1.2.3") << QStringList{"10.1.2.3"};
        QTest::newRow("DNS") << true << QByteArray("dns.tavrel.test") << QStringList{"10.60.0.5"};
        QTest::newRow("DNS, unknown") << true << QByteArray("unknown.tavrel.test") << QStringList{};
        QTest::newRow("DNS, no address record") << true << QByteArray("textonly.tavrel.test") << QStringList{};
        QTest::newRow("NUL in the name") << false << QByteArray("named.hosts.test\0x", 18) << QStringList{};
        QTest::newRow("empty") << false << QByteArray() << QStringList{};
        QTest::newRow("too long for DNS") << true << QByteArray(300, 'a') << QStringList{};
    }
    void answers()
    {
        QFETCH(bool, dns);
        QFETCH(QByteArray, name);
        QFETCH(QStringList, addresses);
        if (dns)
            netns::UseDnsServer(QString::fromLatin1(testdns::ServerAddress));
        else
            netns::UseHostsFileOnly();
        const THostLookup lookup(name.toStdString());
        QCOMPARE(Answer(lookup), addresses);
    }

    void eachLookupAsksAfresh()
    {
        netns::UseHostsFileOnly();
        QCOMPARE(Answer(THostLookup("named.hosts.test")), QStringList{"10.50.0.9"});
        netns::SetHosts("10.50.0.10 named.hosts.test\n");
        QCOMPARE(Answer(THostLookup("named.hosts.test")), QStringList{"10.50.0.10"});
    }

    void abandonedWhileTheResolverIsSlow()
    {
        UseSilentServer();
        QTRY_COMPARE(ThreadCount(), FThreads);
        {
            std::vector<std::unique_ptr<THostLookup>> lookups;
            for (int i = 0; i < 20; ++i)
                lookups.push_back(std::make_unique<THostLookup>("slow.tavrel.test"));
            QVERIFY(!lookups.front()->Finished());
        }
        // Left behind, the threads are still waiting for the resolver...
        QVERIFY(ThreadCount() > FThreads);
        // ...and end on their own once it gives up, freeing what they shared.
        QTRY_COMPARE_WITH_TIMEOUT(ThreadCount(), FThreads, 20000);
    }

    void fetchGivesUpOnASlowResolver()
    {
        UseSilentServer();
        QTRY_COMPARE(ThreadCount(), FThreads);
        TNMHTTP client(nullptr);
        client.SetNoProgressTimeoutForTesting(200ms);
        QCOMPARE(Fetch(client, QStringLiteral("http://slow.tavrel.test/")), HttpMessage::NoAddress);
        QVERIFY(!client.Busy());
        QTRY_COMPARE_WITH_TIMEOUT(ThreadCount(), FThreads, 20000);
    }

    // A fetch let go while its lookup waits (the window closed): nothing is
    // told, and its threads end alone once their waits are over.
    void abandonedFetchWhileLookingUp()
    {
        UseSilentServer();
        QTRY_COMPARE(ThreadCount(), FThreads);
        {
            TNMHTTP client(nullptr);
            client.SetNoProgressTimeoutForTesting(2s);
            QSignalSpy finished(&client, &TNMHTTP::Finished);
            client.Get(QStringLiteral("http://slow.tavrel.test/"));
            QTest::qWait(100);
            QVERIFY(client.Busy());
            client.Abandon();
            QVERIFY(!client.Busy());
            // The fetch and its resolver still wait...
            QVERIFY(ThreadCount() > FThreads);
            // ...and end on their own, freeing what they shared, untold.
            QTRY_COMPARE_WITH_TIMEOUT(ThreadCount(), FThreads, 20000);
            QTest::qWait(100);
            QCOMPARE(finished.count(), 0);
        }
    }
};

TAVREL_NETNS_TEST_MAIN(TestHostLookup)
#include "tst_hostlookup.moc"
