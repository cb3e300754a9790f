#include "Unit1.h"
#include "connection.h"
#include "formfixture.h"
#include "netns.h"
#include "statusbar.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

// " Online"/" Offline" against the real routing table of a namespace: the
// default route and the links come and go while the window runs.
class TestConnection : public QObject
{
    Q_OBJECT
private:
    // The remembered answer must come to match a fresh read of the tables
    // as soon as the watch's thread has taken the kernel's announcements in,
    // which the announcements wake it for: a moment, never seconds.
    static bool Agrees(bool expected)
    {
        const QDeadlineTimer deadline(2000);
        for (;;) {
            const bool fresh = platform::ReadInternetConnected();
            const bool remembered = IsOnline();
            if (fresh == expected && remembered == expected)
                return true;
            if (deadline.hasExpired()) {
                qWarning("expected %d: remembered answer %d, fresh read %d", expected, remembered, fresh);
                return false;
            }
            QThread::msleep(1);
        }
    }
    static bool Online() { return Agrees(true); }
    static bool Offline() { return Agrees(false); }

    static void Reset()
    {
        netns::Run(QStringLiteral("ip route flush table main; ip route flush table 100 2>/dev/null;"
                                  " ip link del veth0 2>/dev/null; ip link del veth1 2>/dev/null;"
                                  " ip link set lo up"));
    }

    std::unique_ptr<netns::Peer> FPeer;

private slots:
    void init()
    {
        Reset();
        FPeer = std::make_unique<netns::Peer>();
        QVERIFY(FPeer->Link(QStringLiteral("veth0"), QStringLiteral("10.1.0.1/24"),
                            QStringLiteral("peer0"), QStringLiteral("10.1.0.2/24")));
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

    void multipathDefaultRoute()
    {
        QVERIFY(FPeer->Link(QStringLiteral("veth1"), QStringLiteral("10.2.0.1/24"),
                            QStringLiteral("peer1"), QStringLiteral("10.2.0.2/24")));
        QTRY_VERIFY(netns::Run(QStringLiteral("ip link show veth1 | grep -q 'state UP'")) == 0);
        netns::MustRun(QStringLiteral("ip route add default nexthop via 10.1.0.2 dev veth0"
                                      " nexthop via 10.2.0.2 dev veth1"));
        QVERIFY(Online());
        netns::MustRun(QStringLiteral("ip link set veth0 down"));
        QVERIFY(Online()); // still out through veth1
        netns::MustRun(QStringLiteral("ip link set veth1 down"));
        QVERIFY(Offline());
    }

    void startedOfflineShowsTheDate()
    {
        UnitsStarted units(ProgramUnits());
        units.Start();
        TForm1 form; // FormCreate has run; no tick yet
        QCOMPARE(form.StatusBar1->PanelText(0), QStringLiteral(" Offline"));
        const TRegionalFormats formats = ReadRegionalFormats(QLocale());
        QCOMPARE(form.StatusBar1->PanelText(1), FormatShortDate(formats, QDate::currentDate()));
        QCOMPARE(form.StatusBar1->PanelText(2), QString());
    }

    void startedOnlineLeavesTheClockEmpty()
    {
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        QVERIFY(Online()); // the earlier cases' window has heard of it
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

    void panelFollowsAtTheNextTick()
    {
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QSignalSpy ticks(f.Form->Timer2, &platform::TWindowTimer::timeout);
        auto nextTick = [&] {
            ticks.clear();
            return ticks.wait(1000);
        };

        // The change is made, its announcement given the moment the watch's
        // thread needs, and the tick that follows shows it.
        auto change = [&](const QString &command) {
            netns::MustRun(command);
            QThread::msleep(100);
            return nextTick();
        };

        QVERIFY(nextTick());
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Offline"));
        QVERIFY(change(QStringLiteral("ip route add default via 10.1.0.2")));
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Online"));
        QVERIFY(change(QStringLiteral("ip route del default")));
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Offline"));
        QVERIFY(change(QStringLiteral("ip route add default via 10.1.0.2")));
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Online"));
        QVERIFY(change(QStringLiteral("ip link set veth0 down")));
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Offline"));
        QCOMPARE(bar.PanelText(2), QString());
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_NETNS_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
