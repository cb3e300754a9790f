/*
 * Drives the window's public-address button through real clicks and checks the fields, message
 * boxes and requests that result. One peer namespace serves the whole run; each test normally
 * starts a scripted server on its port 80 and then a new window, so no field text carries over.
 * The fetch runs the event loop inside the click, so most tests can compare results as soon as
 * ClickOk returns, while two use timers to act in the middle of a fetch. The later tests cover how
 * a fetch ends: by silence, by the overall deadline or by closing the window.
 */
#include "app/lxbutton.h"
#include "app/memo.h"
#include "app/Unit1.h"
#include "public_address/NMHTTP.h"
#include "tests/netns/scriptedserver.h"
#include "tests/netns/servicenet.h"
#include "tests/support/formfixture.h"
#include "tests/support/ownprocess.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Compared as a whole string, so any change to the window's message has to be made here too.
const QString FailureText = QStringLiteral(
    "Kann die IP-Adresse nicht erzeugen! Bitte sicherstellen daß Sie mit dem Internetverbunden sind.");

using Kind = RecordingMessages::Kind;

// Builds one reply per connection, in order, setting only the bytes. Tests that need delays or a
// held connection write out the reply's further fields themselves.
std::vector<TReply> Replies(const QList<QByteArray> &answers)
{
    std::vector<TReply> replies;
    for (const QByteArray &answer : answers)
        replies.push_back({answer});
    return replies;
}

// Carries no Content-Length, so under HTTP/1.0 the body runs until the connection closes.
QByteArray Page(const QByteArray &body) { return "HTTP/1.0 200 OK\r\n\r\n" + body; }

// The window with a client whose waits give up quickly.
struct TWindow : FormFixture {
    TWindow()
    {
        // Both settings must be in place before the first click: the host sends the fetch to the
        // scripted peer, and the 3 s limit keeps a stuck fetch short.
        Form->BuiltInServiceHost = QString::fromLatin1(TestServiceHost);
        Form->NMHTTP1->SetNoProgressTimeoutForTesting(3s);
    }
    void ClickOk() { Click(Form->lxButton6); }
};

} // namespace

// "IP Adresse hinter router/proxy" as the user meets it, against a scripted
// service in a peer namespace.
class TestPublicAddress : public QObject
{
    Q_OBJECT
    std::unique_ptr<TServiceNet> FNet;

private slots:
    void initTestCase()
    {
        FNet = std::make_unique<TServiceNet>();
        QVERIFY(FNet->Ready);
    }
    // Runs before each test function and data row, which undoes the hosts file that
    // firstClickWithoutNetwork leaves behind.
    void init() { TServiceNet::PointNamesAtPeer(); }
    void cleanupTestCase() { FNet.reset(); }

    // First, so that no earlier lookup of the service name is remembered.
    void firstClickWithoutNetwork()
    {
        // Replaces the names init() has just set; with only localhost left, the service's name has
        // no entry.
        netns::SetHosts("127.0.0.1 localhost\n");
        TWindow w;
        w.ClickOk();
        QCOMPARE(w.Messages.Texts(Kind::Error), QStringList{FailureText});
        QCOMPARE(w.Messages.All.size(), std::size_t(1));
        // With no earlier result to fall back on, a failed click shows this text in both fields.
        QCOMPARE(w.Form->Edit10->text(), QStringLiteral("Default.htm"));
        QCOMPARE(w.Form->Memo1->Text(), QStringLiteral("Default.htm"));
    }

    void requestFromTheButton()
    {
        TScriptedServer server(FNet->Peer, 80, Replies({Page("203.0.113.7")}));
        TWindow w;
        w.ClickOk();
        // Compares the whole list, so a second request would fail the test as surely as a wrong
        // byte.
        QCOMPARE(server.Requests(), QList<QByteArray>{ServiceRequest()});
        QCOMPARE(w.Form->Edit10->text(), QStringLiteral("203.0.113.7"));
        QVERIFY(w.Messages.All.empty());
    }

    void pages_data()
    {
        // One entry per connection the fetch is expected to make, so only a followed redirect
        // needs two.
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("failed");

        QTest::newRow("address") << QList<QByteArray>{Page("203.0.113.7")} << "203.0.113.7" << false;
        QTest::newRow("line break kept") << QList<QByteArray>{Page("203.0.113.7\r\n")} << "203.0.113.7\r\n"
                                         << false;
        QTest::newRow("blanks kept") << QList<QByteArray>{Page(" 203.0.113.7 \t\n")} << " 203.0.113.7 \t\n"
                                     << false;
        // The explicit length keeps the bytes after the NUL in the reply: 5 + 1 + 6 = 12, of which
        // the first 5 are shown.
        QTest::newRow("cut at NUL") << QList<QByteArray>{Page(QByteArray("203.0\0.113.7", 12))} << "203.0"
                                    << false;
        QTest::newRow("NUL first") << QList<QByteArray>{Page(QByteArray("\0x", 2))} << "" << false;
        QTest::newRow("404 page") << QList<QByteArray>{"HTTP/1.0 404 Not Found\r\n\r\n<html><b>404</b></html>"}
                                  << "<html><b>404</b></html>" << false;
        QTest::newRow("302 to a path")
            << QList<QByteArray>{"HTTP/1.0 302 Found\r\nLocation: /real/ip\r\n\r\n", Page("192.0.2.1")}
            << "192.0.2.1" << false;
        // Same Location as the row above, but without a reason phrase the redirect is not
        // followed: its own body is shown and no error box appears.
        QTest::newRow("code without reason")
            << QList<QByteArray>{"HTTP/1.0 302\r\nLocation: /real/ip\r\n\r\nnot followed"} << "not followed"
            << false;
        // The announced length is not applied: all 7 bytes are shown although the header says 3.
        QTest::newRow("content length")
            << QList<QByteArray>{"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n1.2.3.4"} << "1.2.3.4" << false;
        QTest::newRow("accepted and closed") << QList<QByteArray>{QByteArray()} << "" << false;
        // A redirect that cannot be followed shows its body and also raises the error box, so the
        // two outcomes are not exclusive.
        QTest::newRow("301 to https")
            << QList<QByteArray>{"HTTP/1.0 301 Moved\r\nLocation: https://secure.example/\r\n\r\nmoved"}
            << "moved" << true;
        QTest::newRow("302 without location") << QList<QByteArray>{"HTTP/1.0 302 Found\r\n\r\n"} << "" << true;

        QByteArray bytes;
        // Starts at 1 because a NUL would cut the text. With the line breaks added below, 255 + 5
        // = 260 bytes must come back as 260 characters, none merged or converted.
        for (int b = 1; b < 256; ++b)
            bytes += char(b);
        bytes += "\r\n\n\r\r";
        QTest::newRow("every byte one character")
            << QList<QByteArray>{Page(bytes)} << QString::fromLatin1(bytes) << false;
    }
    void pages()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QString, shown);
        QFETCH(bool, failed);
        TScriptedServer server(FNet->Peer, 80, Replies(answers));
        TWindow w;
        // Lets rows that expect an empty text tell a cleared field from an untouched one.
        w.Form->Edit10->setText(QStringLiteral("before"));
        w.ClickOk();
        QCOMPARE(w.Form->Edit10->text(), shown);
        QCOMPARE(w.Form->Memo1->Text(), shown);
        QCOMPARE(w.Messages.Texts(Kind::Error), failed ? QStringList{FailureText} : QStringList{});
        QCOMPARE(w.Messages.Texts(Kind::Exception), QStringList{});
    }

    void failingClickShowsThePreviousResult()
    {
        TWindow w;
        {
            // The inner block ends the server's life before the second click, which then finds
            // port 80 closed.
            TScriptedServer server(FNet->Peer, 80, Replies({Page("198.51.100.4")}));
            w.ClickOk();
        }
        QCOMPARE(w.Form->Edit10->text(), QStringLiteral("198.51.100.4"));
        // Shows that the failing click writes the last fetched result again rather than leaving
        // the field alone.
        w.Form->Edit10->setText(QStringLiteral("typed"));
        w.ClickOk(); // nobody listens any more
        QCOMPARE(w.Messages.Texts(Kind::Error), QStringList{FailureText});
        QCOMPARE(w.Form->Edit10->text(), QStringLiteral("198.51.100.4"));
    }

    void windowUsableDuringAFetch()
    {
        // This reply is held back until Release() below, keeping the fetch open while the checks
        // run.
        TScriptedServer server(FNet->Peer, 80, {{Page("203.0.113.9"), true, 0ms, true}});
        TWindow w;
        TForm1 &form = *w.Form;
        // Emptied so that any text found later must come from the lxButton3 click.
        w.Form->Edit1->clear();

        int loopTicks = 0;
        int ticksWhileConnected = -1;
        bool otherButtonWorked = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            ++loopTicks;
            if (server.Connections() < 1)
                return;
            if (ticksWhileConnected < 0)
                ticksWhileConnected = loopTicks;
            // If the connection is first seen at tick 7, the checks start at tick 27, proving 20
            // further turns of the loop during the wait.
            if (loopTicks < ticksWhileConnected + 20)
                return; // the event loop goes on while the fetch waits
            // Must come before qWaitFor, whose nested event loop would otherwise run this handler
            // again.
            watch.stop();
            QVERIFY(form.NMHTTP1->Busy());
            QTest::mouseClick(form.lxButton6, Qt::LeftButton); // ignored
            QTest::mouseClick(form.lxButton3, Qt::LeftButton); // another tool works meanwhile
            otherButtonWorked = QTest::qWaitFor([&] { return !form.Edit1->text().isEmpty(); }, 10000);
            QVERIFY(form.NMHTTP1->Busy());
            server.Release();
        });
        watch.start(1);
        w.ClickOk();

        QVERIFY(ticksWhileConnected >= 0);
        QVERIFY(loopTicks >= ticksWhileConnected + 20);
        QVERIFY(otherButtonWorked);
        QCOMPARE(form.Edit10->text(), QStringLiteral("203.0.113.9"));
        // A single connection confirms that the second click on lxButton6 started no fetch.
        QCOMPARE(server.Connections(), 1);
        QVERIFY(w.Messages.All.empty());
        QVERIFY(!form.NMHTTP1->Busy());
    }

    void trickledAnswer()
    {
        TScriptedServer server(FNet->Peer, 80, {{Page("203.0.113.77\r\n"), true, 3ms}});
        TWindow w;
        w.ClickOk();
        QCOMPARE(w.Form->Edit10->text(), QStringLiteral("203.0.113.77\r\n"));
        QVERIFY(w.Messages.All.empty());
    }

    void silentServerEndsInTheFailureBox()
    {
        // Sends nothing and leaves the closing to the client, so only the no-progress limit can
        // end this fetch.
        TScriptedServer server(FNet->Peer, 80, {{QByteArray(), true, 0ms, false, true}});
        TWindow w;
        w.Form->NMHTTP1->SetNoProgressTimeoutForTesting(300ms);
        w.ClickOk();
        QCOMPARE(w.Messages.Texts(Kind::Error), QStringList{FailureText});
        QCOMPARE(w.Form->Edit10->text(), QStringLiteral("Default.htm"));
        // Retried, because the server may notice the closed connection slightly after the click
        // returns.
        QTRY_VERIFY(server.ClosedByClient(0));
    }

    // A server that keeps sending a byte before each wait runs out cannot
    // hold the fetch, or the button, past the whole fetch's deadline.
    void tricklingServerMeetsTheDeadline()
    {
        const QByteArray body = "203.0.113.7 " + QByteArray(400, '.');
        TScriptedServer server(FNet->Peer, 80, {{Page(body), true, 20ms, false, true}});
        TWindow w;
        // A byte every 20 ms never lets this 1 s limit run out, which leaves the 2 s deadline as
        // what ends the fetch.
        w.Form->NMHTTP1->SetNoProgressTimeoutForTesting(1s);
        w.Form->NMHTTP1->SetFetchDeadlineForTesting(2s);
        QElapsedTimer time;
        time.start();
        w.ClickOk();
        // The whole page would take over 8 s.
        QVERIFY2(time.elapsed() < 6000, qPrintable(QString::number(time.elapsed())));
        QCOMPARE(w.Messages.Texts(Kind::Error), QStringList{FailureText});
        // What had arrived by then is the body, as with any failure halfway.
        const QString shown = w.Form->Edit10->text();
        // At 20 ms a byte, about 100 bytes fit into 2 s; less the 19 of the header, some 80 of the
        // body's 412 are shown.
        QVERIFY(shown.startsWith(QStringLiteral("203.0.113.7 ")));
        QVERIFY(shown.size() < body.size());
        QVERIFY(!w.Form->NMHTTP1->Busy());
        QTRY_VERIFY(server.ClosedByClient(0));
    }

    // In a process of its own: it runs the application's own loop and
    // quits it, which leaves no later loop running.
    void closingTheWindowEndsTheFetch()
    {
        // Where this returns false the function ends at once; the steps below run only in the
        // separate process.
        if (!RunsInOwnProcess("closingTheWindowEndsTheFetch"))
            return;
        TScriptedServer server(FNet->Peer, 80, {{QByteArray(), true, 0ms, false, true}});
        TWindow w;
        w.Form->Edit10->setText(QStringLiteral("unchanged"));
        // Queued so that the click happens inside exec(); called directly, it would not return
        // before the fetch was over.
        QTimer::singleShot(0, w.Form.get(), [&w] { w.ClickOk(); });
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            // Waits for the connection so that the close meets a fetch already under way.
            if (server.Connections() == 1) {
                watch.stop();
                // Closing the main window lets the fetch go and ends the
                // program's loop, here by hand as the program's last window
                // closing would.
                w.Form->close();
                QCoreApplication::exit(0);
            }
        });
        watch.start(5);
        // Exit code 2 makes the comparison below fail if the loop was not ended by the close.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(2); }); // never hang the suite
        QCOMPARE(QApplication::exec(), 0);

        QVERIFY(!w.Form->NMHTTP1->Busy());
        QVERIFY(w.Messages.All.empty());
        // A fetch dropped by the close must neither write to the field nor raise a message.
        QCOMPARE(w.Form->Edit10->text(), QStringLiteral("unchanged"));
        QTRY_VERIFY(server.ClosedByClient(0));
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(TestPublicAddress)
#include "tst_publicaddress.moc"
