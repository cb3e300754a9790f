/*
 * Runs the real client against small servers in a peer network that hand out prepared byte
 * strings, then compares the error text, the stored header and body, and the requests the servers
 * recorded. The data-driven tests build lists of raw answers, turn them into server replies and
 * pass the service URL to the shared fetch helper, which returns an empty string on success. One
 * network object serves the whole run, while servers and clients are made anew in each test, so a
 * client's cookie, host and body carry over only between fetches within that test. A server has to
 * exist before the fetch that needs it.
 */
#include "platform/Exception.h"
#include "public_address/httplimits.h"
#include "public_address/NMHTTP.h"
#include "tests/netns/fetchwait.h"
#include "tests/netns/scriptedserver.h"
#include "tests/netns/servicenet.h"

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Fetches `url`; the error's message, or nothing.
QString FetchBytes(TNMHTTP &client, const QByteArray &url) { return Fetch(client, QString::fromLatin1(url)); }

// Cuts the request at its first line end and takes the second word, so "GET /v2/ip HTTP/1.0" gives
// "/v2/ip". A first line of a single word gives an empty array, because value() tolerates an index
// out of range.
QByteArray RequestTarget(const QByteArray &request)
{
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    return words.value(1);
}

// Keeps the order in which the server recorded the requests, so a comparison checks the path
// through the redirects as well as their number.
QList<QByteArray> Targets(const TScriptedServer &server)
{
    QList<QByteArray> targets;
    for (const QByteArray &request : server.Requests())
        targets << RequestTarget(request);
    return targets;
}

// Sets just the first field of each reply and leaves the others at their defaults. Tests that need
// a delay, a held reply or an open connection write out the further fields themselves.
std::vector<TReply> Replies(const QList<QByteArray> &answers)
{
    std::vector<TReply> replies;
    for (const QByteArray &answer : answers)
        replies.push_back({answer});
    return replies;
}

// Carries no Content-Length, so the body ends where the server closes the connection.
QByteArray Page(const QByteArray &body) { return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body; }
// The default body "moved" shows in the expected results which response was stored last when a
// redirect is refused. The reason word after the status matters too: a bare "302" is not followed,
// as a row below checks.
QByteArray Redirect(int status, const QByteArray &location, const QByteArray &body = "moved")
{
    return "HTTP/1.0 " + QByteArray::number(status) + " Moved\r\nLocation: " + location + "\r\n\r\n" + body;
}

} // namespace

// The HTTP client against scripted servers: what goes on the wire, how
// responses and redirects end, and each way a fetch fails.
class TestHttpClient : public QObject
{
    Q_OBJECT
    std::unique_ptr<TServiceNet> FNet;

    // The five seconds are slack for tests that expect an answer. Tests that wait for the timeout
    // itself pass a short one, otherwise each would last the full five seconds.
    std::unique_ptr<TNMHTTP> NewClient(std::chrono::milliseconds timeout = 5s)
    {
        auto client = std::make_unique<TNMHTTP>(nullptr);
        client->SetNoProgressTimeoutForTesting(timeout);
        return client;
    }

private slots:
    void initTestCase()
    {
        FNet = std::make_unique<TServiceNet>();
        // A failure here makes Qt Test skip the test functions, so they can use FNet without
        // checking it.
        QVERIFY(FNet->Ready);
    }
    // Qt Test calls this before each test function and each data row, so no row depends on name
    // settings left by the one before.
    void init() { TServiceNet::PointNamesAtPeer(); }
    void cleanupTestCase() { FNet.reset(); }

    void requestOnTheWire()
    {
        TScriptedServer server(FNet->Peer, 80, Replies({Page("203.0.113.7")}));
        QVERIFY(server.Listening());
        auto client = NewClient();
        // These are the values of a client that has fetched nothing. The failure tests below look
        // for the same two texts to prove that a failed fetch wrote nothing.
        QCOMPARE(client->Port, 0);
        QCOMPARE(client->Body, QByteArray("Default.htm"));
        QCOMPARE(client->Header, QByteArray("Head.txt"));
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        // Compares whole requests, so an added, missing or reordered header line fails here.
        QCOMPARE(server.Requests(), QList<QByteArray>{ServiceRequest()});
        QCOMPARE(client->Body, QByteArray("203.0.113.7"));
        // The stored header includes the blank line that ends it; the body starts right after.
        QCOMPARE(client->Header, QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"));
        QCOMPARE(client->Host, QByteArray(TestServiceHost));
        QCOMPARE(client->Port, 80);
        QVERIFY(!client->Busy());
    }

    void responses_data()
    {
        // The answers go out one per connection, in order. The targets are the paths the server
        // must have been asked for, so an unwanted extra request fails a row even if error and
        // body are right.
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("targets");

        const QByteArray service = "/hcounter/ip.php";
        QTest::newRow("page") << QList<QByteArray>{Page("203.0.113.7\r\n")} << QString()
                              << QByteArray("203.0.113.7\r\n") << QList<QByteArray>{service};
        // An error status is no fetch error: the message stays empty and the page is kept like any
        // other.
        QTest::newRow("404 page") << QList<QByteArray>{"HTTP/1.0 404 Not Found\r\n\r\n<h1>404</h1>"}
                                  << QString() << QByteArray("<h1>404</h1>") << QList<QByteArray>{service};
        QTest::newRow("500 with location") << QList<QByteArray>{Redirect(500, "/x", "oops")} << QString()
                                           << QByteArray("oops") << QList<QByteArray>{service};
        // All of these carry a Location, yet the single expected target shows it is not followed.
        // 299 and 303 lie directly on either side of the followed codes 300 to 302.
        for (const int status : {299, 303, 304, 307, 399})
            QTest::addRow("%d ends the fetch", status)
                << QList<QByteArray>{Redirect(status, "/elsewhere", "here")} << QString()
                << QByteArray("here") << QList<QByteArray>{service};
        QTest::newRow("code without reason: not followed")
            << QList<QByteArray>{"HTTP/1.0 302\r\nLocation: /x\r\n\r\nstays"} << QString()
            << QByteArray("stays") << QList<QByteArray>{service};
        // The header promises 4 bytes but 16 arrive, and all 16 must end up in the body.
        QTest::newRow("content length cuts nothing")
            << QList<QByteArray>{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n1.2.3.4 and more"} << QString()
            << QByteArray("1.2.3.4 and more") << QList<QByteArray>{service};
        QTest::newRow("302 to a path") << QList<QByteArray>{Redirect(302, "/v2/ip"), Page("10.0.0.1")}
                                       << QString() << QByteArray("10.0.0.1")
                                       << QList<QByteArray>{service, "/v2/ip"};
        // A bare name is put directly under the root: from /hcounter/ip.php, "ip2.php" leads to
        // /ip2.php and not to /hcounter/ip2.php.
        QTest::newRow("301 to a name on the same host")
            << QList<QByteArray>{Redirect(301, "ip2.php"), Page("n")} << QString() << QByteArray("n")
            << QList<QByteArray>{service, "/ip2.php"};
        QTest::newRow("300 to a full URL")
            << QList<QByteArray>{Redirect(300, QByteArray("http://") + TestServiceHost + "/full"),
                                 Page("f")}
            << QString() << QByteArray("f") << QList<QByteArray>{service, "/full"};
        // The redirect's own response is stored before its target is refused, hence the body
        // "moved" next to an error.
        QTest::newRow("301 to https") << QList<QByteArray>{Redirect(301, "https://secure.example/ip")}
                                      << "HTTP Secure Socket is not supported" << QByteArray("moved")
                                      << QList<QByteArray>{service};
        // This client has not received any target yet, so there is nothing to fall back on. The
        // "target remembered" row shows the other case.
        QTest::newRow("302 without location") << QList<QByteArray>{"HTTP/1.0 302 Found\r\n\r\nnowhere"}
                                              << "Leere URL" << QByteArray("nowhere")
                                              << QList<QByteArray>{service};
        QTest::newRow("302 with empty location") << QList<QByteArray>{"HTTP/1.0 302 Found\r\nLocation: \r\n\r\n"}
                                                 << "Leere URL" << QByteArray() << QList<QByteArray>{service};
        // The server listens on port 80 only. A client that ignored the scheme would reach it
        // again and show up as a second target.
        QTest::newRow("ftp target goes to port 21")
            << QList<QByteArray>{Redirect(302, QByteArray("ftp://") + TestServiceHost + "/f")}
            << "Verbindung fehlgeschlagen" << QByteArray("moved") << QList<QByteArray>{service};
        // A connection closed without a byte counts as an empty response: no error, and the
        // initial "Default.htm" is replaced by an empty body.
        QTest::newRow("nothing sent back") << QList<QByteArray>{QByteArray()} << QString() << QByteArray()
                                           << QList<QByteArray>{service};
        QTest::newRow("closed in the header")
            << QList<QByteArray>{"HTTP/1.0 200 OK\r\nX: y"} << QString() << QByteArray()
            << QList<QByteArray>{service};
        // The explicit length of 6 is needed because the data holds a NUL, where a plain C string
        // would end.
        QTest::newRow("binary body") << QList<QByteArray>{Page(QByteArray("a\0b\xff\r\x85", 6))} << QString()
                                     << QByteArray("a\0b\xff\r\x85", 6) << QList<QByteArray>{service};

        // The limit itself is still allowed: the first request plus MaxRedirects followed ones
        // reach the page.
        QList<QByteArray> twenty(MaxRedirects, Redirect(302, "/again"));
        twenty << Page("made it");
        QList<QByteArray> twentyTargets{service};
        for (int i = 0; i < MaxRedirects; ++i)
            twentyTargets << "/again";
        QTest::newRow("20 redirects") << twenty << QString() << QByteArray("made it") << twentyTargets;
        // One redirect more than allowed. The last one is received but not followed, so the
        // targets equal those of the row above and "never" is not fetched.
        QList<QByteArray> tooMany(MaxRedirects + 1, Redirect(302, "/again"));
        tooMany << Page("never");
        QTest::newRow("21 redirects") << tooMany << "Zu viele Weiterleitungen" << QByteArray("moved")
                                      << twentyTargets;
        // Only one answer is given for MaxRedirects + 1 requests, so this row relies on the server
        // repeating its last reply.
        QTest::newRow("redirect loop") << QList<QByteArray>{Redirect(301, service)}
                                       << "Zu viele Weiterleitungen" << QByteArray("moved")
                                       << QList<QByteArray>(MaxRedirects + 1, service);
        // A 302 without a Location line goes to the last target received.
        QList<QByteArray> remembered{service};
        for (int i = 0; i < MaxRedirects; ++i)
            remembered << "/a";
        // The first answer sets /a, and the second, repeated from then on, names no target. The
        // client asks for /a again each time until the redirect limit ends it.
        QTest::newRow("target remembered") << QList<QByteArray>{Redirect(302, "/a"), "HTTP/1.0 302 F\r\n\r\n"}
                                           << "Zu viele Weiterleitungen" << QByteArray() << remembered;

        // Only CR LF ends a header line, so the lone CR stays part of the target. Copied into the
        // next request it would break up the request line; the fetch must end without sending one.
        QTest::newRow("CR in target")
            << QList<QByteArray>{"HTTP/1.0 302 F\r\nLocation: /a\rHost: evil\r\n\r\n"}
            << "Ungültiges Weiterleitungsziel" << QByteArray() << QList<QByteArray>{service};
        QTest::newRow("NUL in target")
            << QList<QByteArray>{QByteArray("HTTP/1.0 302 F\r\nLocation: /a\0b\r\n\r\n", 33)}
            << "Ungültiges Weiterleitungsziel" << QByteArray() << QList<QByteArray>{service};
        // The same check for a target without a leading slash, with the CR as its last character,
        // just before the real line end.
        QTest::newRow("CR in a name target")
            << QList<QByteArray>{"HTTP/1.0 302 F\r\nLocation: x\r\r\n\r\n"}
            << "Ungültiges Weiterleitungsziel" << QByteArray() << QList<QByteArray>{service};
    }
    void responses()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QString, error);
        TScriptedServer server(FNet->Peer, 80, Replies(answers));
        QVERIFY(server.Listening());
        auto client = NewClient();
        QCOMPARE(FetchBytes(*client, ServiceUrl()), error);
        QTEST(client->Body, "body");
        QTEST(Targets(server), "targets");
        QVERIFY(!client->Busy());
    }

    void cookieCarriedByRedirects()
    {
        // Six replies serve five fetches, since the first fetch follows a redirect and uses two.
        // Adding or removing a fetch shifts which reply the later ones get.
        TScriptedServer server(
            FNet->Peer, 80,
            Replies({"HTTP/1.0 302 F\r\nSet-Cookie: s=1; path=/\r\nLocation: /next\r\n\r\n", Page("a"),
                     "HTTP/1.0 200 OK\r\nSet-Cookie: t=2\r\n\r\nb", Page("c"),
                     "HTTP/1.0 303 See\r\nSet-Cookie: u=3\r\nLocation: /no\r\n\r\nd", Page("e")}));
        auto client = NewClient();
        const QByteArray host = TestServiceHost;
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        // The value is kept whole, attributes included, and is sent back in that form.
        QCOMPARE(client->HeaderInfo.Cookie, QByteArray("s=1; path=/"));
        // A 200's cookie is not kept; the redirect's stays for later calls.
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        // This request comes after the 200 that set t=2, so it is the one that shows whether that
        // cookie was wrongly taken over.
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        QCOMPARE(client->HeaderInfo.Cookie, QByteArray("s=1; path=/"));
        // A 303 ends the fetch but its cookie is kept all the same.
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        QCOMPARE(client->Body, QByteArray("d"));
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        QCOMPARE(server.Requests(),
                 (QList<QByteArray>{ServiceRequest(), ExpectedRequest("/next", host, "s=1; path=/"),
                                    ServiceRequest("s=1; path=/"), ServiceRequest("s=1; path=/"),
                                    ServiceRequest("s=1; path=/"), ServiceRequest("u=3")}));
    }

    void cookieWithControlCharacterRefused()
    {
        TScriptedServer server(FNet->Peer, 80,
                               Replies({"HTTP/1.0 302 F\r\nSet-Cookie: a=1\rX: 2\r\nLocation: /n\r\n\r\n",
                                        Page("n")}));
        auto client = NewClient();
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QStringLiteral("Ungültiges Cookie"));
        QCOMPARE(client->HeaderInfo.Cookie, QByteArray());
        // The target /n is valid, so a single connection proves that the bad cookie alone stopped
        // the redirect.
        QCOMPARE(server.Connections(), 1);
    }

    void redirectToAnotherHostAndPort()
    {
        const QByteArray other = TServiceNet::OtherHost;
        // Both servers run on the same peer and only the port tells them apart. The second one
        // answers with a plain path, which must stay on the new host and port.
        TScriptedServer first(FNet->Peer, 80, Replies({Redirect(302, "http://" + other + ":8080/x")}));
        TScriptedServer second(FNet->Peer, 8080, Replies({Redirect(301, "/y"), Page("from 8080")}));
        auto client = NewClient();
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        QCOMPARE(client->Body, QByteArray("from 8080"));
        QCOMPARE(client->Host, other);
        QCOMPARE(client->Port, 8080);
        // The Host line names the host alone, without the port.
        QCOMPARE(second.Requests(),
                 (QList<QByteArray>{ExpectedRequest("/x", other), ExpectedRequest("/y", other)}));
    }

    void bounds_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qsizetype>("bodySize");
        const QByteArray status = "HTTP/1.0 200 OK\r\n";
        // The three characters of "X: " put the line just over the limit. Nothing is stored, so
        // the body is still the 11 characters of "Default.htm".
        QTest::newRow("header line too long")
            << status + "X: " + QByteArray(MaxHeaderLine, 'x') + "\r\n\r\nbody" << "Kopfzeile der Antwort zu lang"
            << qsizetype(11); // Default.htm
        // Each line is 1005 bytes and passes the line limit; 70 of them make 70350 bytes, which is
        // over the limit for the whole block.
        QTest::newRow("header block too large")
            << status + QByteArray("X: " + QByteArray(1000, 'x') + "\r\n").repeated(70) + "\r\nbody"
            << "Kopf der Antwort zu groß" << qsizetype(11);
        // Exactly MaxBody bytes must still pass without an error.
        QTest::newRow("largest body") << status + "\r\n" + QByteArray(MaxBody, '7') << QString() << MaxBody;
        // The excess is reported, but the first MaxBody bytes are kept.
        QTest::newRow("body too large") << status + "\r\n" + QByteArray(4 * MaxBody, '7') << "Antwort zu groß"
                                        << MaxBody;
    }
    void bounds()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        TScriptedServer server(FNet->Peer, 80, Replies({answer}));
        auto client = NewClient();
        QCOMPARE(FetchBytes(*client, ServiceUrl()), error);
        QTEST(client->Body.size(), "bodySize");
        QVERIFY(client->Header.size() <= MaxHeaderBlock);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown name") << QByteArray("http://unknown.tavrel.test/x") << "Null Externe Adresse";
        QTest::newRow("nobody listening") << QByteArray("http://10.77.0.2:81/x") << "Verbindung fehlgeschlagen";
        QTest::newRow("no route") << QByteArray("http://10.78.0.1/x") << "Verbindung fehlgeschlagen";
        QTest::newRow("https") << QByteArray("https://10.77.0.2/") << "HTTP Secure Socket is not supported";
        QTest::newRow("empty") << QByteArray() << "Leere URL";
        QTest::newRow("control character in host") << QByteArray("http://a\tb/") << "Null Externe Adresse";
    }
    void failures()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, error);
        auto client = NewClient();
        QCOMPARE(FetchBytes(*client, url), error);
        // Nothing arrived: what the client held before stays.
        QCOMPARE(client->Body, QByteArray("Default.htm"));
        QCOMPARE(client->Header, QByteArray("Head.txt"));
    }

    void earlierResultStaysAfterAFailure()
    {
        auto client = NewClient();
        {
            // The inner block ends the server's life, so the second fetch finds nobody listening
            // on port 80.
            TScriptedServer server(FNet->Peer, 80, Replies({Page("first")}));
            QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        }
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QStringLiteral("Verbindung fehlgeschlagen"));
        QCOMPARE(client->Body, QByteArray("first"));
    }

    void silentServerTimesOut()
    {
        // The last flag sets this apart from the "nothing sent back" row: the connection has to
        // stay open, because a close would end the fetch without an error.
        TScriptedServer server(FNet->Peer, 80, {{QByteArray(), true, 0ms, false, true}});
        auto client = NewClient(300ms);
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QStringLiteral("10060:Connection timed out"));
        // Waits with retries, since the server may notice the client's close a moment after the
        // fetch has returned.
        QTRY_VERIFY(server.ClosedByClient(0));
        QCOMPARE(client->Body, QByteArray("Default.htm"));
    }

    void stallInTheBodyKeepsWhatArrived()
    {
        TScriptedServer server(FNet->Peer, 80, {{Page("10.1."), true, 0ms, false, true}});
        auto client = NewClient(300ms);
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QStringLiteral("10060:Connection timed out"));
        // The partial body is kept together with the error, so a caller must look at the error
        // before using Body.
        QCOMPARE(client->Body, QByteArray("10.1."));
    }

    void connectThatNeverCompletesTimesOut()
    {
        // A listener with a full accept queue drops further SYNs.
        int listener = -1;
        // A socket belongs to the network namespace it is created in, so the listener is opened on
        // the peer's side but can be closed from here. The join must come before the check, as the
        // other thread writes to the local variable.
        FNet->Peer.InPeer([&listener] {
            listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(82);
            address.sin_addr.s_addr = htonl(INADDR_ANY);
            // On Linux a backlog of 0 still leaves room for one finished connection, which the
            // filler below takes. Nobody calls accept, so that place stays occupied.
            if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
                listen(listener, 0) != 0) {
                close(listener);
                listener = -1;
            }
        }).join();
        QVERIFY(listener >= 0);
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(82);
        inet_pton(AF_INET, TServiceNet::PeerAddress, &to.sin_addr);
        // This connection has to succeed: without it the queue has a free place and the client's
        // connect would complete.
        QCOMPARE(::connect(filler, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);

        auto client = NewClient(300ms);
        // Running out of time while connecting gives the general connection error, not the "10060"
        // text of a connection that was made and then fell silent.
        QCOMPARE(FetchBytes(*client, "http://10.77.0.2:82/"), QStringLiteral("Verbindung fehlgeschlagen"));
        close(filler);
        close(listener);
    }

    void tricklingServer()
    {
        // The Location and Set-Cookie lines belong to a 200, so the fetch must end here without
        // following anything.
        const QByteArray answer = "HTTP/1.0 200 OK\r\nSet-Cookie: c\r\nLocation: /l\r\n\r\n198.51.100.23\r\n";
        TScriptedServer server(FNet->Peer, 80, {{answer, true, 2ms}});
        auto client = NewClient(1s);
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        // The 4 added to the index takes in the blank line itself. Slow delivery must not move the
        // border between header and body.
        QCOMPARE(client->Header, answer.left(answer.indexOf("\r\n\r\n") + 4));
        QCOMPARE(client->Body, QByteArray("198.51.100.23\r\n"));
    }

    void serverThatClosesWithoutReading()
    {
        // Closing a socket with unread data makes Linux send a reset, which can reach the client
        // at different moments. Each of the five rounds must still end as an empty response
        // without an error.
        TScriptedServer server(FNet->Peer, 80, {{QByteArray(), false}});
        auto client = NewClient();
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
            QCOMPARE(client->Body, QByteArray());
            QCOMPARE(client->Header, QByteArray());
        }
    }

    void secondGetWhileBusy()
    {
        TScriptedServer server(FNet->Peer, 80, {{Page("one"), true, 0ms, true}});
        auto client = NewClient();
        // This start value tells a timer that never fired apart from a second fetch that returned
        // an empty message.
        QString nested = QStringLiteral("not called");
        // Once the first fetch is connected, try a second one from an event
        // delivered while the first one runs.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (server.Connections() == 1) {
                // Stopped before the nested fetch, so that a further timeout cannot start yet
                // another one.
                poll.stop();
                nested = FetchBytes(*client, ServiceUrl());
                // The first reply is held back until this call. Released any earlier, the first
                // fetch could be over before the second one is tried.
                server.Release();
            }
        });
        poll.start(5);
        QCOMPARE(FetchBytes(*client, ServiceUrl()), QString());
        QCOMPARE(nested, QStringLiteral("Bereits verbunden"));
        QCOMPARE(client->Body, QByteArray("one"));
        // The refused fetch must not have opened a connection of its own, nor, as the body shows,
        // disturbed the running one.
        QCOMPARE(server.Connections(), 1);
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
