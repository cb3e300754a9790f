// Figures for the public-address fetch against a scripted service in a
// private network namespace: the time one fetch of a short page takes, one
// STUN search against coturn on the same peer beside it, and how long the
// window is held up when a page at the body bound arrives.
#include "app/lxbutton.h"
#include "app/Unit1.h"
#include "public_address/httplimits.h"
#include "public_address/NMHTTP.h"
#include "public_address/stunclient.h"
#include "tests/netns/scriptedserver.h"
#include "tests/netns/servicenet.h"
#include "tests/support/formfixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

class Bench : public QObject
{
    Q_OBJECT
private slots:
    void run()
    {
        TServiceNet net;
        QVERIFY(net.Ready);

        constexpr int Rounds = 50;
        {
            TScriptedServer server(net.Peer, 80, {{"HTTP/1.0 200 OK\r\n\r\n203.0.113.7"}});
            TNMHTTP client(nullptr);
            std::vector<double> ms;
            for (int i = 0; i < Rounds; ++i) {
                QElapsedTimer t;
                t.start();
                QSignalSpy done(&client, &TNMHTTP::Finished);
                client.Get(QString::fromLatin1(ServiceUrl()));
                QVERIFY(done.wait(30000));
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
            std::printf("fetch of a short page, median of %d: %.2f ms\n", Rounds, Median(ms));

            const QString dir = netns::ScratchDir();
            QVERIFY(net.Peer.Spawn({"turnserver", "-n", "--stun-only", "--no-cli", "--no-tls", "--no-dtls",
                                    "--no-tcp", "--listening-ip", TServiceNet::PeerAddress, "--pidfile",
                                    dir + "/turn.pid", "--log-file", dir + "/turn.log", "--simple-log"}) > 0);
            QTRY_VERIFY(net.Peer.Run("ss -ulnH src 10.77.0.2:3478 | grep -q .") == 0);
            TStunClient stun(nullptr);
            const QList<TStunServer> servers{{TestServiceHost, DefaultStunPort}};
            std::vector<double> stunMs;
            for (int i = 0; i < Rounds; ++i) {
                QElapsedTimer t;
                t.start();
                QSignalSpy done(&stun, &TStunClient::Finished);
                QVERIFY(stun.Ask(servers));
                QVERIFY(done.count() == 1 || done.wait(10000));
                QVERIFY(done.front().front().value<std::optional<quint32>>().has_value());
                stunMs.push_back(t.nsecsElapsed() / 1e6);
            }
            std::printf("STUN search with one server, median of %d: %.2f ms (%.2f of the fetch)\n", Rounds,
                        Median(stunMs), Median(stunMs) / Median(ms));
        }
        {
            const QByteArray page = "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(MaxBody, '7');
            TScriptedServer server(net.Peer, 80, {{page}});
            FormFixture f;
            f.Form->BuiltInServiceHost = QString::fromLatin1(TestServiceHost);
            std::vector<double> fetch;
            std::vector<double> shown;
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer t;
                t.start();
                QSignalSpy done(f.Form->NMHTTP1, &TNMHTTP::Finished);
                f.Form->NMHTTP1->Get(QString::fromLatin1(ServiceUrl()));
                QVERIFY(done.wait(30000));
                fetch.push_back(t.nsecsElapsed() / 1e6);
                f.Form->Edit10->clear();
                t.restart();
                FormFixture::Click(f.Form->lxButton6);
                f.Form->Edit10->repaint();
                shown.push_back(t.nsecsElapsed() / 1e6);
            }
            std::printf("fetch of a %lld-byte body, median of 3: %.1f ms\n", static_cast<long long>(MaxBody),
                        Median(fetch));
            std::printf("click to %lld bytes painted in Edit10, median of 3: %.0f ms\n",
                        static_cast<long long>(MaxBody), Median(shown));
        }
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(Bench)
#include "bench_publicaddress.moc"
