/*
 * Checks how a button click finds the public address through STUN servers when no web service is
 * configured, behind a real NAT built from network namespaces. initTestCase first builds the
 * router and the server network, then starts coturn and a thread with two scripted servers, since
 * these need the addresses to exist. A test writes the server list, clicks, and expects the
 * router's outside address, an untouched field with a message box, or the web service's answer.
 * The scripted servers share atomic flags and a request counter with the test thread. Teardown
 * runs the other way round: the thread ends before the namespace it works in.
 */
#include "app/lxbutton.h"
#include "app/memo.h"
#include "app/Unit1.h"
#include "generated/tavrel_settings.h"
#include "public_address/settings.h"
#include "public_address/stunclient.h"
#include "tests/netns/scriptedserver.h"
#include "tests/netns/servicenet.h"
#include "tests/support/formfixture.h"
#include "tests/support/netns.h"
#include "tests/support/ownprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

// The computer behind a router that masquerades, the STUN servers beyond it:
//
//   test 10.80.0.1 --- 10.80.0.2 router 203.0.113.1 --- 203.0.113.x servers
//
// On the servers' link:
//   .2  coturn, STUN only, port 3478 (and the built-in list's ports)
//   .3  a forger: answers every request with look-alikes that must not count
//   .4  nothing listens: ICMP port unreachable
//   .5  every datagram dropped: silence
//   .6  a server that answers a request only when it comes again
// The address a real answer shows is the router's outside address.

namespace {

const QString FailureText = QStringLiteral(
    "Kann die IP-Adresse nicht erzeugen! Bitte sicherstellen daß Sie mit dem Internetverbunden sind.");
const QString HintText =
    QStringLiteral("Kein Dienst für die öffentliche Adresse eingerichtet: ServiceHost in ~/.config/tavrel/tavrel.conf");
const QString Outside = QStringLiteral("203.0.113.1");

using Kind = RecordingMessages::Kind;

QString ConfigHome() { return netns::ScratchDir() + QStringLiteral("/config"); }
QString UserFile() { return ConfigHome() + QStringLiteral("/tavrel/tavrel.conf"); }

// Null content means no file at all, while an empty value such as "StunServers=" has to be written
// out. A failed QVERIFY is recorded but returns from this helper only, so the calling test goes
// on.
void WriteSettings(const QByteArray &content)
{
    QFile::remove(UserFile());
    if (content.isNull())
        return;
    QFile file(UserFile());
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
}

void PointNames()
{
    netns::SetHosts("127.0.0.1 localhost\n"
                    "203.0.113.2 stun.tavrel.test\n"
                    "203.0.113.3 forger.tavrel.test\n"
                    "203.0.113.2 " + QByteArray(TestServiceHost) + "\n");
}

// High byte first, as STUN wants it: 0x0111 gives the bytes 01 11.
QByteArray Be16(int v) { return QByteArray(1, char(v >> 8)) + char(v & 0xFF); }

// A Binding success response to `id`: XOR-MAPPED-ADDRESS of `address` plus
// `extra` attributes; `type` 0x0111 makes it an error response.
QByteArray Response(const QByteArray &id, const char *address, const QByteArray &extra = {}, int type = 0x0101)
{
    in_addr a{};
    inet_pton(AF_INET, address, &a);
    // A zero byte, family 1 for IPv4, then the port XORed with the upper half of the magic cookie:
    // 1234 is 0x04D2, and 0x04D2 ^ 0x2112 gives 0x25C0.
    QByteArray value = QByteArray(1, '\0') + char(1) + Be16(1234 ^ 0x2112);
    const QByteArray raw(reinterpret_cast<const char *>(&a), 4);
    for (int i = 0; i < 4; ++i)
        value += char(raw[i] ^ "\x21\x12\xA4\x42"[i]);
    // The extra attributes come first, so a client meets them before it reaches the address.
    const QByteArray attributes = extra + Be16(0x0020) + Be16(8) + value;
    // The length field leaves out the 20-byte header. Without extra attributes it is 12, and the
    // whole message has 32 bytes.
    return Be16(type) + Be16(int(attributes.size())) + QByteArray("\x21\x12\xA4\x42", 4) + id + attributes;
}

// Returns a descriptor the caller must close, or -1. A socket belongs to the network namespace of
// the thread that creates it, so this has to run inside the peer that owns the address.
int BoundUdp(const char *address, quint16 port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    inet_pton(AF_INET, address, &at.sin_addr);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0)
        return fd;
    // Reached with an open socket when bind failed, for instance because the address is not set up
    // on this side.
    if (fd >= 0)
        close(fd);
    return -1;
}

// Two scripted servers. The forger answers every Binding request on
// 203.0.113.3:3478 with what an attacker or a confused server might send;
// none of it may be taken. The one on 203.0.113.6:3478 answers a request
// only when it is sent again, as if the first had been lost.
class TForger
{
public:
    explicit TForger(const netns::Peer &peer)
    {
        FThread = peer.InPeer([this] { Serve(); });
        // Waits for the thread's verdict, 1 or -1, so that no request goes out before the sockets
        // are bound. Ready() then tells the two apart.
        while (FReady.load() == 0)
            std::this_thread::sleep_for(1ms);
    }
    ~TForger()
    {
        // The thread sees the flag within about 20 ms, the timeout of its poll. It uses this
        // object's members, so it must have ended before they go.
        FStop = true;
        FThread.join();
    }
    bool Ready() const { return FReady.load() == 1; }
    int Requests() const { return FRequests.load(); }

private:
    void Serve()
    {
        const int server = BoundUdp("203.0.113.3", 3478);
        const int elsewhere = BoundUdp("203.0.113.3", 3479);
        const int repeated = BoundUdp("203.0.113.6", 3478);
        // Set once, after all three binds; with -1 the loop below is skipped and the open sockets
        // are closed.
        FReady = server >= 0 && elsewhere >= 0 && repeated >= 0 ? 1 : -1;
        char buffer[1500];
        QSet<QByteArray> seen;
        while (!FStop && FReady.load() == 1) {
            pollfd p[2] = {{server, POLLIN, 0}, {repeated, POLLIN, 0}};
            // The timeout is what lets the loop look at FStop while no datagram arrives.
            if (poll(p, 2, 20) <= 0)
                continue;
            // Handled before the test of the other socket, whose continue would otherwise skip it.
            if (p[1].revents & POLLIN)
                AnswerRepeated(repeated, seen);
            if (!(p[0].revents & POLLIN))
                continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
            // Only a message with a full 20-byte header and type 0x0001, a Binding request, is
            // answered and counted.
            if (n < 20 || buffer[0] != 0 || buffer[1] != 1)
                continue;
            ++FRequests;
            const QByteArray id(buffer + 8, 12);
            // One flipped bit in the last byte makes a transaction id the client never sent.
            QByteArray otherId = id;
            otherId[11] = char(otherId[11] ^ 1);
            const auto send = [&](int fd, const QByteArray &bytes) {
                sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&from),
                       length);
            };
            // Each forgery carries an address of its own, so a wrongly shown one tells which check
            // let it through. This one fails on the transaction id alone.
            send(server, Response(otherId, "6.6.6.6"));
            // Right id and content, but sent from port 3479 although the request went to 3478.
            send(elsewhere, Response(id, "7.7.7.7"));
            // Well formed with the right id, but its type marks an error, so its address must not
            // count.
            send(server, Response(id, "8.8.8.8", {}, 0x0111));
            // Attribute types below 0x8000 must be understood by the receiver. 0x7FFE is unknown,
            // so the response must be dropped although a readable address follows.
            send(server, Response(id, "9.9.9.9", Be16(0x7FFE) + Be16(4) + "what"));
            // The header still announces 12 bytes of attributes, but 11 arrive: 31 bytes in place
            // of 32.
            send(server, Response(id, "10.10.10.10").chopped(1));
        }
        for (const int fd : {server, elsewhere, repeated})
            if (fd >= 0)
                close(fd);
    }
    static void AnswerRepeated(int fd, QSet<QByteArray> &seen)
    {
        char buffer[1500];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (n < 20 || buffer[0] != 0 || buffer[1] != 1)
            return;
        const QByteArray id(buffer + 8, 12);
        // A repeated STUN request keeps its transaction id, so an id already seen means the client
        // sent the same request again. A client that chose a new id for each attempt would get no
        // answer.
        if (!seen.contains(id)) {
            seen.insert(id);
            return;
        }
        // The source address seen here is the router's after masquerading, so the answer carries
        // what a real server would report. The port in it remains the fixed 1234.
        char mapped[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, mapped, sizeof mapped);
        const QByteArray answer = Response(id, mapped);
        sendto(fd, answer.constData(), size_t(answer.size()), 0, reinterpret_cast<const sockaddr *>(&from), length);
    }

    std::atomic<int> FReady{0};
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};

// Unlike the window of the service tests it sets no built-in web host, so a click goes to the STUN
// servers unless a settings file names a service.
struct TWindow : FormFixture {
    QElapsedTimer Time;
    QString Click()
    {
        // Started right before the click, so a test can read from Time how long the whole search
        // took.
        Time.start();
        FormFixture::Click(Form->lxButton6);
        return Form->Edit10->text();
    }
};

} // namespace

// The public address from STUN servers, where no web service is set up,
// seen through a NAT from a real STUN server (Debian's coturn).
class TestStun : public QObject
{
    Q_OBJECT
    std::unique_ptr<netns::Peer> FRouter;
    // Declared after the router and before the forger, so destruction without cleanupTestCase also
    // ends the thread first.
    std::unique_ptr<netns::Peer> FServers;
    std::unique_ptr<TForger> FForger;

    // True means that the process was started, not that it listens yet; initTestCase waits for
    // that. Pid and log files carry the port in their names, so several servers can run side by
    // side.
    bool StartCoturn(quint16 port)
    {
        const QString dir = netns::ScratchDir();
        return FServers->Spawn({QStringLiteral("turnserver"), QStringLiteral("-n"), QStringLiteral("--stun-only"),
                                QStringLiteral("--no-cli"), QStringLiteral("--no-tls"), QStringLiteral("--no-dtls"),
                                QStringLiteral("--no-tcp"), QStringLiteral("--listening-ip"),
                                QStringLiteral("203.0.113.2"), QStringLiteral("--listening-port"),
                                QString::number(port), QStringLiteral("--pidfile"),
                                dir + QStringLiteral("/turn%1.pid").arg(port), QStringLiteral("--log-file"),
                                dir + QStringLiteral("/turn%1.log").arg(port), QStringLiteral("--simple-log")}) > 0;
    }

private slots:
    void initTestCase()
    {
        // Both peers must exist before the links: the router moves one end of its cable into the
        // other's namespace by process id.
        FRouter = std::make_unique<netns::Peer>();
        FServers = std::make_unique<netns::Peer>();
        QVERIFY(FRouter->Link(QStringLiteral("lan0"), QStringLiteral("10.80.0.1/24"), QStringLiteral("lan1"),
                              QStringLiteral("10.80.0.2/24")));
        QVERIFY(netns::MustRun(QStringLiteral("ip route add default via 10.80.0.2")));
        QVERIFY(FRouter->MustRun(
            QStringLiteral("ip link add wan0 type veth peer name wan1 netns %1 && "
                           "ip addr add 203.0.113.1/24 dev wan0 && ip link set wan0 up && "
                           "sysctl -qw net.ipv4.ip_forward=1 && "
                           "nft add table ip nat && "
                           "nft add chain ip nat post \"{ type nat hook postrouting priority 100; }\" && "
                           "nft add rule ip nat post oifname wan0 masquerade")
                .arg(FServers->Pid())));
        // The drop rule makes .5 silent, while .4 still reports closed ports by ICMP; the tests
        // need both, since one costs waiting time and the other does not.
        QVERIFY(FServers->MustRun(QStringLiteral(
            "for a in 2 3 4 5 6; do ip addr add 203.0.113.$a/24 dev wan1; done && ip link set wan1 up && "
            "nft add table ip f && "
            "nft add chain ip f in \"{ type filter hook input priority 0; }\" && "
            "nft add rule ip f in ip daddr 203.0.113.5 drop")));

        // coturn on 3478 and on every port of the built-in list.
        QSet<quint16> ports{DefaultStunPort};
        // The set keeps one entry per port, so servers sharing a port don't start coturn twice. A
        // list that doesn't parse adds nothing here and makes builtInServersAnswer fail.
        for (const TStunServer &server : ParseStunServers(QString::fromUtf8(PublicAddressStunServers)).value_or(
                 QList<TStunServer>()))
            ports.insert(server.Port);
        for (const quint16 port : ports)
            QVERIFY(StartCoturn(port));
        for (const quint16 port : ports) {
            bool listening = false;
            // Waits up to 100 times 50 ms, 5 s per port. ss prints no header line with -H, so any
            // output means that the socket is there.
            for (int i = 0; i < 100 && !listening; ++i) {
                listening =
                    FServers->Run(QStringLiteral("ss -ulnH src 203.0.113.2:%1 | grep -q .").arg(port)) == 0;
                if (!listening)
                    QTest::qWait(50);
            }
            QVERIFY2(listening, "coturn did not start listening");
        }
        FForger = std::make_unique<TForger>(*FServers);
        QVERIFY(FForger->Ready());

        // WriteSettings opens the file without creating its folder.
        QVERIFY(QDir().mkpath(ConfigHome() + QStringLiteral("/tavrel")));
        qputenv("XDG_CONFIG_HOME", ConfigHome().toLocal8Bit());
        // Points to a folder that is not created, so a settings file installed on the machine
        // cannot take part.
        qputenv("XDG_CONFIG_DIRS", (netns::ScratchDir() + QStringLiteral("/no-system-config")).toLocal8Bit());
    }
    void init()
    {
        PointNames();
        WriteSettings(QByteArray());
    }
    void cleanupTestCase()
    {
        // The forger's thread works inside the servers' namespace, so it is ended first.
        FForger.reset();
        FServers.reset();
        FRouter.reset();
    }

    // Out of the box: no settings file, the built-in list (its names
    // pointed at coturn here); the router's outside address is shown.
    void builtInServersAnswer()
    {
        QByteArray hosts = "127.0.0.1 localhost\n";
        const auto builtIn = ParseStunServers(QString::fromUtf8(PublicAddressStunServers));
        QVERIFY(builtIn && builtIn->size() >= 2);
        // Every built-in name leads to coturn, which initTestCase started on every port in that
        // list.
        for (const TStunServer &server : *builtIn)
            hosts += "203.0.113.2 " + server.Host + "\n";
        netns::SetHosts(hosts);
        TWindow w;
        QCOMPARE(w.Click(), Outside);
        QCOMPARE(w.Form->Memo1->Text(), Outside);
        QVERIFY(w.Messages.All.empty());
    }

    void serversTriedInOrder_data()
    {
        QTest::addColumn<QByteArray>("servers");
        QTest::addColumn<QString>("shown"); // empty: the failure box

        // Six closed ports on .4, each answered at once with an ICMP error.
        const QByteArray refusing = "203.0.113.4:1, 203.0.113.4:2, 203.0.113.4:3, 203.0.113.4:4, "
                                    "203.0.113.4:5, 203.0.113.4:6";
        QTest::newRow("one server, default port") << QByteArray("stun.tavrel.test") << Outside;
        QTest::newRow("address and port") << QByteArray("203.0.113.2:3478") << Outside;
        QTest::newRow("silent first") << QByteArray("203.0.113.5, stun.tavrel.test") << Outside;
        // Six servers that waited a second each would use up the search.
        QTest::newRow("refusing ones give way at once") << refusing + ", stun.tavrel.test" << Outside;
        QTest::newRow("unknown name first") << QByteArray("nowhere.tavrel.test, stun.tavrel.test") << Outside;
        QTest::newRow("forger first") << QByteArray("forger.tavrel.test, stun.tavrel.test") << Outside;
        QTest::newRow("forger alone") << QByteArray("forger.tavrel.test") << QString();
        // Passes only if the client repeats its request with the same transaction id before it
        // gives the server up.
        QTest::newRow("answer to the request sent again") << QByteArray("203.0.113.6") << Outside;
        QTest::newRow("refusing only") << refusing << QString();
        QTest::newRow("silent only, more than the search allows")
            << QByteArray("203.0.113.5:1, 203.0.113.5:2, 203.0.113.5:3, 203.0.113.5:4, 203.0.113.5:5, "
                          "203.0.113.5:6, 203.0.113.5:7, 203.0.113.5:8")
            << QString();
        // Five silent servers at a second each use up the 5 s, so the good sixth one is not
        // reached in time.
        QTest::newRow("silent, then a server past the search's end")
            << QByteArray("203.0.113.5:1, 203.0.113.5:2, 203.0.113.5:3, 203.0.113.5:4, 203.0.113.5:5, "
                          "stun.tavrel.test")
            << QString();
    }
    void serversTriedInOrder()
    {
        QFETCH(QByteArray, servers);
        QFETCH(QString, shown);
        WriteSettings("StunServers=" + servers + "\n");
        // The counter runs on across rows, so only its growth during this click proves anything.
        const int forged = FForger->Requests();
        TWindow w;
        // Shows that a failed search leaves the field alone: the text must still be there beside
        // the error box.
        w.Form->Edit10->setText(QStringLiteral("before"));
        const QString text = w.Click();
        const qint64 took = w.Time.elapsed();
        // The whole search ends within its 5 s: well before the 8 s that eight
        // silent servers would take one after another (the rest is slack for
        // a loaded machine).
        QVERIFY2(took < 7500, qPrintable(QString::number(took)));
        if (servers.contains("forger"))
            QVERIFY(FForger->Requests() > forged); // the forgeries did go out
        if (shown.isEmpty()) {
            QCOMPARE(text, QStringLiteral("before"));
            QCOMPARE(w.Messages.Texts(Kind::Error), QStringList{FailureText});
            QCOMPARE(w.Messages.All.size(), std::size_t(1));
        } else {
            QCOMPARE(text, shown);
            QVERIFY(w.Messages.All.empty());
        }
        // The search must be over when the click returns, whichever way it ended.
        QVERIFY(!w.Form->StunClient1->Busy());
    }

    void nothingSetUpGivesTheHint()
    {
        // An empty list differs from a missing one: without the key the built-in servers are
        // asked, with it empty there is nobody to ask, and the user gets a hint instead of an
        // error.
        WriteSettings("StunServers=\n");
        TWindow w;
        w.Form->Edit10->setText(QStringLiteral("before"));
        QCOMPARE(w.Click(), QStringLiteral("before"));
        QCOMPARE(w.Messages.Texts(Kind::Simple), QStringList{HintText});
        QCOMPARE(w.Messages.All.size(), std::size_t(1));
    }

    // A web service, where one is set up, is asked instead, as before.
    void serviceHostStillUsesHttp()
    {
        TScriptedServer http(*FServers, 80, {{"HTTP/1.0 200 OK\r\n\r\n192.0.2.80"}});
        QVERIFY(http.Listening());
        // The second file has no STUN server at all, which must not bring up the hint while a
        // service host is set.
        for (const QByteArray &settings : {QByteArray("ServiceHost=ip.tavrel.test\nStunServers=stun.tavrel.test\n"),
                                           QByteArray("ServiceHost=ip.tavrel.test\nStunServers=\n")}) {
            WriteSettings(settings);
            TWindow w;
            QCOMPARE(w.Click(), QStringLiteral("192.0.2.80"));
            QVERIFY(w.Messages.All.empty());
        }
        // One request per window, both alike: the STUN setting has no influence on the HTTP
        // request.
        QCOMPARE(http.Requests(), QList<QByteArray>(2, ServiceRequest()));
    }

    void windowUsableWhileWaiting()
    {
        // Two silent servers hold the search up for about two seconds before the third answers,
        // which leaves room for the checks.
        WriteSettings("StunServers=203.0.113.5, 203.0.113.5:1, stun.tavrel.test\n");
        TWindow w;
        TForm1 &form = *w.Form;
        form.Edit1->clear();
        int ticks = 0;
        QTimer clock;
        connect(&clock, &QTimer::timeout, this, [&] { ++ticks; });
        clock.start(10);
        bool checked = false;
        bool busy = false;
        bool otherButtonWorked = false;
        // Fires from the event loop that runs inside the click, at 300 ms, while the first silent
        // server is still being waited for.
        QTimer::singleShot(300, this, [&] {
            busy = form.StunClient1->Busy();
            // A second click during the search must neither start another one nor disturb the
            // first, which still has to deliver its address below.
            FormFixture::Click(form.lxButton6); // ignored
            FormFixture::Click(form.lxButton3); // another tool works meanwhile
            otherButtonWorked = !form.Edit1->text().isEmpty();
            checked = true;
        });
        QCOMPARE(w.Click(), Outside);
        // Without this, a click that returned before 300 ms would leave the other flags
        // unexplained.
        QVERIFY(checked);
        QVERIFY(busy);
        QVERIFY(otherButtonWorked);
        // Two seconds allow about 200 ticks of 10 ms; 20 leaves room for a loaded machine but not
        // for a blocked event loop.
        QVERIFY(ticks > 20); // timers went on
        QVERIFY(w.Messages.All.empty());
    }

    // In a process of its own: it runs the application's own loop and
    // quits it, which leaves no later loop running.
    void closingTheWindowEndsTheSearch()
    {
        // False means that the body is not to run in this process.
        if (!RunsInOwnProcess("closingTheWindowEndsTheSearch"))
            return;
        WriteSettings("StunServers=203.0.113.5\n");
        TWindow w;
        w.Form->Edit10->setText(QStringLiteral("unchanged"));
        // Queued, so that the click starts inside the application's loop and its own waiting is
        // nested in that loop.
        QTimer::singleShot(0, w.Form.get(), [&w] { w.Click(); });
        // After 200 ms the one silent server is still being waited for, so the window closes in
        // the middle of the search.
        QTimer::singleShot(200, w.Form.get(), [&w] {
            w.Form->close();
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(2); }); // never hang the suite
        // Returns only once the nested wait has ended as well; a search that kept waiting would
        // run into the 10 s timer and give 2.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!w.Form->StunClient1->Busy());
        // Closing is not a failure: no box appears, and the field keeps its text.
        QVERIFY(w.Messages.All.empty());
        QCOMPARE(w.Form->Edit10->text(), QStringLiteral("unchanged"));
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(TestStun)
#include "tst_stun.moc"
