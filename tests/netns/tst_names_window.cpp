#include "app/lxbutton.h"
#include "app/Unit1.h"
#include "tests/netns/testdns.h"
#include "tests/support/formfixture.h"
#include "tests/support/netns.h"

#include <QLineEdit>

// The two name tools as the user drives them, typing into the window, with
// the real resolver behind them: a hosts file and dnsmasq on a veth peer.
class TestNamesWindow : public QObject
{
    Q_OBJECT

    using Kind = RecordingMessages::Kind;
    std::unique_ptr<netns::Peer> FDns;

    static void Type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
        QCOMPARE(field->text(), text);
    }

private slots:
    void initTestCase()
    {
        FDns = testdns::StartServer();
        QVERIFY2(FDns != nullptr, "dnsmasq did not start (is dnsmasq-base installed?)");
        netns::SetHosts(testdns::Hosts);
        netns::UseDnsServer(QString::fromLatin1(testdns::ServerAddress));
    }
    void cleanupTestCase() { FDns.reset(); }

    void typedQuestionsGetTheirAnswers()
    {
        FormFixture f;
        Type(f.Form->editHost, QStringLiteral("dns.tavrel.test"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("10.60.0.5"));
        // The answer of one tool is the question of the other.
        f.Form->editIP->setText(f.Form->editHost->text());
        f.Click(f.Form->lxButton1);
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("dns.tavrel.test"));
        Type(f.Form->editHost, QStringLiteral("several.hosts.test"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("10.50.0.1"));
        QVERIFY(f.Messages.All.empty());
    }

    void ipv6Answers()
    {
        FormFixture f;
        // A name with IPv4 and IPv6 addresses shows its IPv4 one.
        Type(f.Form->editHost, QStringLiteral("dual.tavrel.test"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("10.60.0.6"));
        Type(f.Form->editHost, QStringLiteral("six.tavrel.test"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("2001:db8:0:1::60"));
        f.Form->editIP->setText(f.Form->editHost->text());
        f.Click(f.Form->lxButton1);
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("six.tavrel.test"));
        // Address text typed in an odd form comes back in the usual one.
        Type(f.Form->editHost, QStringLiteral("2001:DB8:0:0::9"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("2001:db8::9"));
        Type(f.Form->editIP, QStringLiteral("FE80::9%dns0"));
        f.Click(f.Form->lxButton1);
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("linklocal.hosts.test"));
        QVERIFY(f.Messages.All.empty());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // No name for it: the same message as for IPv4, the field as typed.
        Type(f.Form->editIP, QStringLiteral("2001:db8::77"));
        f.Click(f.Form->lxButton1);
        QCOMPARE(f.Messages.Texts(Kind::Exception),
                 QStringList{QStringLiteral("Socket Error #11001\r\nHost not found.")});
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("2001:db8::77"));
    }

    void unknownNameShowsTheSocketError()
    {
        FormFixture f;
        Type(f.Form->editHost, QStringLiteral("nope.tavrel.test"));
        f.Click(f.Form->lxButton2);
        const QStringList shown = f.Messages.Texts(Kind::Exception);
        QCOMPARE(shown, QStringList{QStringLiteral("Socket Error #11001\r\nHost not found.")});
        QCOMPARE(shown.value(0).toUtf8(), QByteArray("Socket Error #11001\x0d\x0aHost not found."));
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("nope.tavrel.test"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void reverseFailures()
    {
        FormFixture f;
        // A reverse name without a PTR record: nothing is said, nothing changes.
        Type(f.Form->editIP, QStringLiteral("10.60.0.7"));
        f.Click(f.Form->lxButton1);
        QVERIFY(f.Messages.All.empty());
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("10.60.0.7"));
        // No reverse name at all.
        Type(f.Form->editIP, QStringLiteral("10.60.0.8"));
        f.Click(f.Form->lxButton1);
        QCOMPARE(f.Messages.Texts(Kind::Exception),
                 QStringList{QStringLiteral("Socket Error #11001\r\nHost not found.")});
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("10.60.0.8"));
    }

    // Long and hostile text in either field: a socket error message, the
    // field as it was, and a window that still works.
    void hostileInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("10000 letters") << QString(10000, QLatin1Char('x'));
        QTest::newRow("300 dotted") << QStringLiteral("abcdefghi.").repeated(30);
        QTest::newRow("control characters") << QStringLiteral("a\u0001\u0002\u001b[2Jb");
        QTest::newRow("line break") << QStringLiteral("dns.tavrel.test\r\nnope");
        QTest::newRow("markup") << QStringLiteral("<h1>gro\u00df</h1>");
        QTest::newRow("format") << QStringLiteral("%s%n%p");
        QTest::newRow("umlauts") << QStringLiteral("\u00e4\u00f6\u00fc.tavrel.test");
        QTest::newRow("right-to-left") << QStringLiteral("\u202Eabc.tavrel.test");
        QTest::newRow("NUL") << QString::fromUtf8("dns.tavrel.test\0x", 17);
    }
    void hostileInput()
    {
        QFETCH(QString, text);
        FormFixture f;
        for (const bool hostToIP : {true, false}) {
            f.Messages.Clear();
            QLineEdit *field = hostToIP ? f.Form->editHost : f.Form->editIP;
            field->setText(text);
            f.Click(hostToIP ? f.Form->lxButton2 : f.Form->lxButton1);
            const QStringList shown = f.Messages.Texts(Kind::Exception);
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].startsWith(QStringLiteral("Socket Error #")) &&
                         !shown[0].startsWith(QStringLiteral("Socket Error #0\r")),
                     qPrintable(shown[0]));
            QCOMPARE(field->text(), text);
            QCOMPARE(QApplication::overrideCursor(), nullptr);
        }
        f.Messages.Clear();
        Type(f.Form->editHost, QStringLiteral("LocalHost"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("127.0.0.1"));
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(TestNamesWindow)
#include "tst_names_window.moc"
