// How quickly the window's thread answers while each name tool waits on a
// DNS server that never answers (the C library's default: 5 s, two tries):
// the worst and the median of a probe that asks it every 50 ms, beside the
// same figures with the window idle.
#include "app/lxbutton.h"
#include "app/Unit1.h"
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

private slots:
    void run()
    {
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
        const std::pair<const char *, std::function<void()>> kinds[] = {
            {"Host to IP", [&] {
                 form.editHost->setText(QStringLiteral("slow.tavrel.test"));
                 form.lxButton2->click();
             }},
            {"IP to Host", [&] {
                 form.editIP->setText(QStringLiteral("10.9.8.7"));
                 form.lxButton1->click();
             }},
            {"Lokale IP", [&] { form.lxButton3->click(); }},
        };
        for (const auto &[name, click] : kinds) {
            TProbe probe(&form);
            QElapsedTimer waited;
            waited.start();
            click();
            QVERIFY(QTest::qWaitFor([&] { return !form.Waiting(); }, 60000));
            const qint64 ms = waited.elapsed();
            probe.Stop();
            PrintProbe(name, probe, ms);
        }
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(Bench)
#include "name_waits.moc"
