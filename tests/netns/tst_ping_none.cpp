/*
 * Checks how the ping engine and the window fail when no way of sending exists. One test calls
 * SendPing directly and expects an exception, with nothing counted as sent and no event. The other
 * clicks through the form, where the failure surfaces after the click and must end as one message
 * and a stopped timer.
 */
#include "app/linelist.h"
#include "app/lxbutton.h"
#include "ping/icmp.h"
#include "tests/netns/pingnet.h"
#include "tests/support/formfixture.h"

#include <QLineEdit>
#include <QTimer>

using pingnet::Events;

// Neither CAP_NET_RAW nor ping sockets: every ping raises.
class TestPingNone : public QObject
{
    Q_OBJECT
    pingnet::Units FUnits;

private slots:
    void initTestCase() { QVERIFY(FUnits.Start(pingnet::Way::None)); }
    void cleanupTestCase() { FUnits.Stop(); }

    void everyPingRaises()
    {
        Events events;
        TPing ping(nullptr);
        ping.OnPing = events.Handler();
        ping.SetHostname(QStringLiteral("127.0.0.1"));
        for (int i = 0; i < 3; ++i) {
            try {
                ping.SendPing();
                QFAIL("SendPing did not raise");
            } catch (const EICMPError &e) {
                QCOMPARE(e.Message(), QStringLiteral("No ICMP available"));
            }
            ping.Stop();
        }
        QCOMPARE(ping.Sent(), 0);
        QVERIFY(events.All.empty());
    }

    void continuousPingShowsTheErrorOnceAndStops()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        form.edt_hostname->setText(QStringLiteral("127.0.0.1"));
        f.Click(form.xping);
        QVERIFY(form.Timer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(f.Messages.All.size(), std::size_t(1), 10000);
        // The window's text ends in a full stop that the exception's own message lacks.
        QCOMPARE(f.Messages.Texts(RecordingMessages::Kind::Exception),
                 QStringList{QStringLiteral("No ICMP available.")});
        QVERIFY(!form.Timer->isActive());
        // Ticks come a second apart, so 2200 ms leaves room for two more if the timer still ran.
        QTest::qWait(2200);
        QCOMPARE(f.Messages.All.size(), std::size_t(1));
        QCOMPARE(form.mem_out->Count(), 0);
        QCOMPARE(PingCount, 0);

        // Start again: one more message, no more.
        f.Click(form.xping);
        // The list was not cleared, so 2 means one message per start.
        QTRY_COMPARE_WITH_TIMEOUT(f.Messages.All.size(), std::size_t(2), 10000);
        QVERIFY(!form.Timer->isActive());
    }
};

TAVREL_PING_TEST_MAIN(TestPingNone, pingnet::Way::None)
#include "tst_ping_none.moc"
