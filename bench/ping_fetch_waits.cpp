// How quickly the window's thread answers while the ping waits for an
// answer on the echo-function way (ping sockets, a peer that never
// answers), and while "IP Adresse hinter router/proxy" waits on a DNS
// server that never answers, through the web service and through STUN: the
// worst and the median of a probe that asks it every 50 ms, beside the same
// figures with the window idle.
#include "app/linelist.h"
#include "app/lxbutton.h"
#include "app/Unit1.h"
#include "public_address/NMHTTP.h"
#include "public_address/stunclient.h"
#include "tests/netns/pingnet.h"
#include "tests/netns/silentdns.h"
#include "tests/support/formfixture.h"
#include "bench/probefigures.h"
#include "tests/support/windowprobe.h"

#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <functional>

class Bench : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(pingnet::Way::PingSocket)); }
    void cleanupTestCase() { FUnits.Stop(); }

    void run()
    {
        pingnet::Net net;
        QVERIFY(net.Ok && net.Silence());
        silentdns::Server dns;
        QVERIFY(dns.Listening());
        netns::SetHosts("127.0.0.1 localhost\n");
        silentdns::Use();
        FormFixture f;
        TForm1 &form = *f.Form;
        {
            TProbe probe(&form);
            QTest::qWait(5000);
            probe.Stop();
            PrintProbe("idle", probe, 5000);
        }
        const auto measure = [&](const char *name, const std::function<void()> &start,
                                 const std::function<bool()> &over) {
            TProbe probe(&form);
            QElapsedTimer waited;
            waited.start();
            start();
            QVERIFY(QTest::qWaitFor(over, 60000));
            const qint64 ms = waited.elapsed();
            probe.Stop();
            PrintProbe(name, probe, ms);
        };
        measure(
            "Ping, two silent requests",
            [&] {
                form.edt_hostname->setText(QString::fromLatin1(pingnet::PeerAddress));
                form.xping->click();
            },
            [&] { return form.mem_out->Count() >= 2; });
        form.xpingstop->click();
        measure(
            "web service, silent DNS",
            [&] {
                form.BuiltInServiceHost = QStringLiteral("slow.tavrel.test");
                form.lxButton6->click();
            },
            [&] { return !form.NMHTTP1->Busy(); });
        measure(
            "STUN, silent DNS",
            [&] {
                form.BuiltInServiceHost.clear();
                form.BuiltInStunServers = QStringLiteral("slow.tavrel.test");
                form.lxButton6->click();
            },
            [&] { return !form.StunClient1->Busy(); });
    }
};

TAVREL_PING_TEST_MAIN(Bench, pingnet::Way::PingSocket)
#include "ping_fetch_waits.moc"
