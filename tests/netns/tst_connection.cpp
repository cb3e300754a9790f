#include "app/statusbar.h"
#include "app/Unit1.h"
#include "platform/connection.h"
#include "tests/support/formfixture.h"
#include "tests/support/netns.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

// " Online"/" Offline" against the real routing tables of a namespace: the
// default routes of both IP versions, the IPv6 addresses and the links come
// and go while the window runs.
class TestConnection : public QObject
{
    Q_OBJECT
private:
    // The kernel's tables answer at once, but a link's carrier follows its
    // peer's state a moment later.
    static bool Agrees(bool expected)
    {
        const QDeadlineTimer deadline(10000);
        while (IsOnline() != expected) {
            if (deadline.hasExpired()) {
                qWarning("expected %d", expected);
                return false;
            }
            QThread::msleep(1);
        }
        return true;
    }
    static bool Online() { return Agrees(true); }
    static bool Offline() { return Agrees(false); }

    static void Reset()
    {
        netns::Run(QStringLiteral("ip route flush table main; ip route flush table 100 2>/dev/null;"
                                  " ip -6 route flush table main; ip -6 route flush table 100 2>/dev/null;"
                                  " ip link del veth0 2>/dev/null; ip link del veth1 2>/dev/null;"
                                  " ip link set lo up"));
    }

    // Announcements the kernel dropped for this process's listening route
    // sockets (netlink sockets with multicast groups), by /proc/net/netlink.
    static qint64 DroppedAnnouncements()
    {
        QFile table(QStringLiteral("/proc/self/net/netlink"));
        if (!table.open(QIODevice::ReadOnly))
            return -1;
        qint64 drops = 0;
        table.readLine(); // sk Eth Pid Groups Rmem Wmem Dump Locks Drops Inode
        while (!table.atEnd()) {
            const QList<QByteArray> fields = table.readLine().simplified().split(' ');
            if (fields.size() >= 10 && fields[1] == "0" && fields[3].toUInt(nullptr, 16) != 0)
                drops += fields[8].toLongLong();
        }
        return drops;
    }

    std::unique_ptr<netns::Peer> FPeer;

    // veth1 to a second link of the peer, with an address of each version.
    bool SecondLink()
    {
        if (!FPeer->Link(QStringLiteral("veth1"), QStringLiteral("10.2.0.1/24"), QStringLiteral("peer1"),
                         QStringLiteral("10.2.0.2/24")) ||
            !netns::MustRun(QStringLiteral("ip addr add 2001:db8:1::1/64 dev veth1 nodad")) ||
            !FPeer->MustRun(QStringLiteral("ip addr add 2001:db8:1::2/64 dev peer1 nodad")))
            return false;
        return QTest::qWaitFor([] { return netns::Run(QStringLiteral("ip link show veth1 | grep -q 'state UP'")) == 0; });
    }

private slots:
    void initTestCase()
    {
        // A new link checks its IPv6 addresses for duplicates, and the end of
        // the check is announced a second or two later, into tests that count
        // the watch's reads: links made here skip it unless a test asks.
        QVERIFY(netns::MustRun(QStringLiteral("sysctl -qw net.ipv6.conf.default.accept_dad=0")));
    }

    void init()
    {
        Reset();
        FPeer = std::make_unique<netns::Peer>();
        QVERIFY(FPeer->Link(QStringLiteral("veth0"), QStringLiteral("10.1.0.1/24"),
                            QStringLiteral("peer0"), QStringLiteral("10.1.0.2/24")));
        // The peer's IPv6 side: a router's global address, its link-local one
        // as router advertisements name it, and one that the local side's
        // duplicate check finds taken.
        QVERIFY(FPeer->MustRun(QStringLiteral("ip addr add 2001:db8::2/64 dev peer0 nodad &&"
                                              " ip addr add fe80::2/64 dev peer0 nodad &&"
                                              " ip addr add 2001:db8::11/64 dev peer0 nodad")));
        // The link's operational state follows its carrier a moment later.
        QTRY_VERIFY(netns::Run(QStringLiteral("ip link show veth0 | grep -q 'state UP'")) == 0);
    }
    void cleanup()
    {
        Reset();
        FPeer.reset();
    }

    void defaultRouteComesAndGoes()
    {
        QVERIFY(Offline()); // a subnet route alone is no way out
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        QVERIFY(Online());
        netns::MustRun(QStringLiteral("ip route del default"));
        QVERIFY(Offline());
        netns::MustRun(QStringLiteral("ip route add default dev veth0"));
        QVERIFY(Online());
    }

    void linkTakenDown()
    {
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        QVERIFY(Online());
        netns::MustRun(QStringLiteral("ip link set veth0 down"));
        QVERIFY(Offline());
        // Up again, the link has lost its routes until they are set again.
        netns::MustRun(QStringLiteral("ip link set veth0 up"));
        QTRY_VERIFY(netns::Run(QStringLiteral("ip link show veth0 | grep -q 'state UP'")) == 0);
        QVERIFY(Offline());
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        QVERIFY(Online());
    }

    void cableUnplugged()
    {
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        QVERIFY(Online());
        // The far end going down takes the carrier; the route stays.
        FPeer->MustRun(QStringLiteral("ip link set peer0 down"));
        QTRY_VERIFY(Offline());
        QCOMPARE(netns::Run(QStringLiteral("ip route show default | grep -q veth0")), 0);
        FPeer->MustRun(QStringLiteral("ip link set peer0 up"));
        QTRY_VERIFY(Online());
    }

    void routesThatLeadNowhere_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("loopback") << "ip route add default dev lo";
        QTest::newRow("blackhole") << "ip route add blackhole default";
        QTest::newRow("unreachable") << "ip route add unreachable default";
        QTest::newRow("host route only") << "ip route add 192.0.2.1 via 10.1.0.2";
        QTest::newRow("half of the Internet") << "ip route add 0.0.0.0/1 via 10.1.0.2";
    }
    void routesThatLeadNowhere()
    {
        QFETCH(QString, route);
        netns::MustRun(route);
        QVERIFY(Offline());
    }

    void defaultRouteInAnotherTable()
    {
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2 table 100"));
        QVERIFY(Online());
    }

    void multipathDefaultRoute_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("IPv4") << "ip route add default nexthop via 10.1.0.2 dev veth0 nexthop via 10.2.0.2 dev veth1";
        QTest::newRow("IPv6") << "ip -6 route add default nexthop via 2001:db8::2 dev veth0"
                                 " nexthop via 2001:db8:1::2 dev veth1";
    }
    void multipathDefaultRoute()
    {
        QFETCH(QString, route);
        QVERIFY(SecondLink());
        netns::MustRun(QStringLiteral("ip addr add 2001:db8::1/64 dev veth0 nodad"));
        netns::MustRun(route);
        QVERIFY(Online());
        netns::MustRun(QStringLiteral("ip link set veth0 down"));
        QVERIFY(Online()); // still out through veth1
        netns::MustRun(QStringLiteral("ip link set veth1 down"));
        QVERIFY(Offline());
    }

    void ipv6DefaultRoutes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("settled"); // a condition to wait for first
        QTest::addColumn<bool>("online");
        const QString global = QStringLiteral("ip addr add 2001:db8::1/64 dev veth0 nodad && ");
        QTest::newRow("IPv6 only") << global + "ip -6 route add default via 2001:db8::2" << "" << true;
        QTest::newRow("link-local gateway, as router advertisements set it")
            << global + "ip -6 route add default via fe80::2 dev veth0" << "" << true;
        QTest::newRow("deprecated address, still used when nothing better is there")
            << "ip addr add 2001:db8::1/64 dev veth0 nodad preferred_lft 0 &&"
               " ip -6 route add default via 2001:db8::2"
            << "" << true;
        QTest::newRow("in another table") << global + "ip -6 route add default via 2001:db8::2 table 100" << ""
                                          << true;
        QTest::newRow("link-local only") << "ip -6 route add default via fe80::2 dev veth0" << "" << false;
        // A bridge for containers often has a global (unique local) address;
        // it does not carry the way out.
        QTest::newRow("global address only on another link")
            << "ip link add veth1 type veth peer name veth1p && ip link set veth1p up && ip link set veth1 up &&"
               " ip addr add fd00:1::1/64 dev veth1 nodad && ip -6 route add default via fe80::2 dev veth0"
            << "ip link show veth1 | grep -q 'state UP' && ! ip -6 addr show dev veth1 tentative | grep -q fd00"
            << false;
        QTest::newRow("address found a duplicate")
            << "sysctl -qw net.ipv6.conf.veth0.accept_dad=1 && ip addr add 2001:db8::11/64 dev veth0 &&"
               " ip -6 route add default via fe80::2 dev veth0"
            << "ip -6 addr show dev veth0 dadfailed | grep -q 2001:db8::11" << false;
        QTest::newRow("loopback") << global + "ip -6 route add default dev lo" << "" << false;
        QTest::newRow("unreachable") << global + "ip -6 route add unreachable default" << "" << false;
        QTest::newRow("blackhole") << global + "ip -6 route add blackhole default" << "" << false;
        QTest::newRow("prohibit") << global + "ip -6 route add prohibit default" << "" << false;
        QTest::newRow("half of the Internet") << global + "ip -6 route add ::/1 via 2001:db8::2" << "" << false;
        QTest::newRow("link down") << global + "ip -6 route add default via fe80::2 dev veth0 && ip link set veth0 down"
                                   << "" << false;
    }
    void ipv6DefaultRoutes()
    {
        QFETCH(QString, setup);
        QFETCH(QString, settled);
        QFETCH(bool, online);
        QVERIFY(netns::MustRun(setup));
        if (!settled.isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return netns::Run(settled) == 0; }, 10000));
        QVERIFY(Agrees(online));
    }

    // A new address is not used until the duplicate check passes; its end is
    // announced, and the panel follows with no further change.
    void addressCountsOnceCheckedForDuplicates()
    {
        // A slow check (about three seconds), so that it is seen under way.
        netns::MustRun(QStringLiteral("sysctl -qw net.ipv6.conf.veth0.accept_dad=1"
                                      " net.ipv6.neigh.veth0.retrans_time_ms=3000"));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QTRY_COMPARE(bar.PanelText(0), QStringLiteral(" Offline"));
        netns::MustRun(QStringLiteral("ip addr add 2001:db8::1/64 dev veth0 &&"
                                      " ip -6 route add default via fe80::2 dev veth0"));
        const bool online = IsOnline();
        // Still being checked after the read: it was during the read too.
        if (netns::Run(QStringLiteral("ip -6 addr show dev veth0 tentative | grep -q 2001:db8::1")) == 0)
            QVERIFY(!online);
        else
            qWarning("the check was over before the state was read");
        QTRY_COMPARE_WITH_TIMEOUT(bar.PanelText(0), QStringLiteral(" Online"), 20000);
        QCOMPARE(netns::Run(QStringLiteral("ip -6 addr show dev veth0 tentative | grep -q 2001:db8::1")), 1);
    }

    void dualStackOnlineWhileEitherRouteIsLeft_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("IPv4 removed first") << "ip route del default" << "ip -6 route del default";
        QTest::newRow("IPv6 removed first") << "ip -6 route del default" << "ip route del default";
    }
    void dualStackOnlineWhileEitherRouteIsLeft()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        netns::MustRun(QStringLiteral("ip addr add 2001:db8::1/64 dev veth0 nodad &&"
                                      " ip route add default via 10.1.0.2 && ip -6 route add default via 2001:db8::2"));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QTRY_COMPARE(bar.PanelText(0), QStringLiteral(" Online"));
        netns::MustRun(first);
        QVERIFY(Online());
        // The event loop has not run since the removal: the read it brings
        // comes now, and the panel stays.
        QSignalSpy reads(f.Form->Timer2, &platform::TConnectionWatch::Changed);
        QVERIFY(reads.wait(5000));
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Online"));
        netns::MustRun(second);
        QTRY_COMPARE(bar.PanelText(0), QStringLiteral(" Offline"));
    }

    void startedOfflineShowsTheDate()
    {
        UnitsStarted units(ProgramUnits());
        units.Start();
        const QDate before = QDate::currentDate();
        TForm1 form; // FormCreate has run; no tick yet
        const QDate after = QDate::currentDate();
        QCOMPARE(form.StatusBar1->PanelText(0), QStringLiteral(" Offline"));
        const TRegionalFormats formats = ReadRegionalFormats(QLocale());
        // Midnight may pass while the window is made.
        const QString shown = form.StatusBar1->PanelText(1);
        QVERIFY2(shown == FormatShortDate(formats, before) || shown == FormatShortDate(formats, after),
                 qPrintable(shown + QStringLiteral(" between ") + before.toString(Qt::ISODate)
                            + QStringLiteral(" and ") + after.toString(Qt::ISODate)));
        QCOMPARE(form.StatusBar1->PanelText(2), QString());
        // The first tick, as soon as the loop runs, brings the time.
        form.show();
        QTRY_COMPARE(form.StatusBar1->PanelText(1), FormatLongTime(formats.LongTime, QTime::currentTime()));
    }

    void startedOnlineLeavesTheClockEmpty()
    {
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        QVERIFY(Online());
        UnitsStarted units(ProgramUnits());
        units.Start();
        TForm1 form;
        QCOMPARE(form.StatusBar1->PanelText(0), QStringLiteral(" Online"));
        QCOMPARE(form.StatusBar1->PanelText(1), QString());
        // The first tick brings the time.
        form.show();
        QTRY_VERIFY(!form.StatusBar1->PanelText(1).isEmpty());
        QCOMPARE(form.StatusBar1->PanelText(2), QString());
    }

    void panelFollowsTheKernelsAnnouncements_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("relink"); // after the link was down
        QTest::newRow("IPv4") << "true" << "ip route add default via 10.1.0.2" << "ip route del default"
                              << "ip link set veth0 up; ip route add default via 10.1.0.2";
        QTest::newRow("IPv6") << "ip addr add 2001:db8::1/64 dev veth0 nodad"
                              << "ip -6 route add default via 2001:db8::2" << "ip -6 route del default"
                              << "ip link set veth0 up; ip addr replace 2001:db8::1/64 dev veth0 nodad;"
                                 " ip -6 route add default via 2001:db8::2";
    }
    // Nothing polls: the panel changes when the kernel announces a change,
    // and between changes the watch stays silent.
    void panelFollowsTheKernelsAnnouncements()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, add);
        QFETCH(QString, remove);
        QFETCH(QString, relink);
        QVERIFY(netns::MustRun(prepare));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QSignalSpy reads(f.Form->Timer2, &platform::TConnectionWatch::Changed);
        QVERIFY(f.Form->Timer2->Watching());

        auto change = [&](const QString &command, const QString &shown) {
            // Quiet: 300 ms without a read. Announcements the kernel sends
            // late for the previous change (a carrier following its link)
            // may still come in first, on a slow machine later than on a
            // fast one; a watch that polled would never fall quiet.
            bool quiet = false;
            const QDeadlineTimer deadline(10000);
            while (!quiet && !deadline.hasExpired()) {
                reads.clear();
                QTest::qWait(300);
                quiet = reads.count() == 0;
            }
            if (!quiet) {
                qWarning("read again and again without an announcement");
                return false;
            }
            netns::MustRun(command);
            if (QTest::qWaitFor([&] { return bar.PanelText(0) == shown; }, 10000))
                return true;
            qWarning("still '%s' after: %s", qPrintable(bar.PanelText(0)), qPrintable(command));
            return false;
        };
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Offline"));
        QVERIFY(change(add, QStringLiteral(" Online")));
        QVERIFY(change(remove, QStringLiteral(" Offline")));
        QVERIFY(change(add, QStringLiteral(" Online")));
        QVERIFY(change(QStringLiteral("ip link set veth0 down"), QStringLiteral(" Offline")));
        QVERIFY(change(relink, QStringLiteral(" Online")));
        QCOMPARE(bar.PanelText(2), QString());
        QVERIFY(f.Messages.All.empty());
    }

    // Thousands of announcements while the window's thread is busy overrun
    // the watch's socket: the kernel drops some, and the state is read whole
    // afterwards, once for the burst. The last change of the burst shows,
    // and the watch goes on listening.
    void overrunReadsTheWholeStateOnce()
    {
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QTRY_COMPARE(bar.PanelText(0), QStringLiteral(" Online"));
        QSignalSpy reads(f.Form->Timer2, &platform::TConnectionWatch::Changed);

        QFile batch(netns::ScratchDir() + QStringLiteral("/routes"));
        QVERIFY(batch.open(QIODevice::WriteOnly));
        for (int i = 0; i < 3000; ++i)
            batch.write(QStringLiteral("route add 10.200.%1.%2/32 dev veth0\n").arg(i / 250).arg(i % 250).toLatin1());
        batch.write("route del default\n");
        batch.close();
        // The event loop does not run while the batch does.
        netns::MustRun(QStringLiteral("ip -batch ") + batch.fileName());
        QVERIFY2(DroppedAnnouncements() > 0, "the socket did not overrun");

        QTRY_COMPARE(bar.PanelText(0), QStringLiteral(" Offline"));
        QTest::qWait(200);
        QVERIFY2(reads.count() <= 2, qPrintable(QString::number(reads.count())));
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        QTRY_COMPARE(bar.PanelText(0), QStringLiteral(" Online"));
    }
};

TAVREL_NETNS_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
