#include "app/linelist.h"
#include "app/lxbutton.h"
#include "app/Unit1.h"
#include "ping/icmp.h"
#include "platform/unix/rawicmphelper.h"
#include "tests/netns/testdns.h"
#include "tests/support/formfixture.h"
#include "tests/support/netns.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace {

// What a click with a text in the field should lead to.
enum class Outcome {
    Hint,      // the field's input hint, focus in the field
    Answer,    // the field shows `answer`, nothing else is said
    Unchanged, // the field keeps the text, nothing is said
    Error,     // the exception display with a socket error, field unchanged
};

const QString LongLabel = QString(64, QLatin1Char('l'));

// A name of `length` characters in tavrel.test, labels of 9 and dots.
QString NameOfLength(int length)
{
    QString name = QStringLiteral(".tavrel.test");
    while (name.size() + 10 <= length)
        name.prepend(QStringLiteral(".abcdefghi"));
    name.prepend(QString(length - name.size(), QLatin1Char('x')));
    return name;
}

QString FirstShown(const RecordingMessages &messages)
{
    return messages.All.empty() ? QString() : messages.All.front().text;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

// The name tools' fields with odd, long and numeric text, against the real
// resolver: each click ends in the answer, the hint or a socket error, and
// in no longer than the resolver itself takes.
class TestHostileFields : public QObject
{
    Q_OBJECT

    using Kind = RecordingMessages::Kind;
    std::unique_ptr<netns::Peer> FDns;

    void Rows()
    {
        QTest::addColumn<bool>("hostToIP");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("answer");

        for (const bool host : {true, false}) {
            const char *tool = host ? "host" : "ip";
            auto row = [&](const char *name, const QString &text, Outcome outcome,
                           const QString &answer = {}) {
                QTest::addRow("%s: %s", tool, name) << host << text << outcome << answer;
            };
            row("empty", QString(), Outcome::Hint);
            row("blanks only", QStringLiteral("   "), Outcome::Error);
            row("100000 characters", QString(100000, QLatin1Char('a')), Outcome::Error);
            row("100000 digits and dots", QStringLiteral("1.").repeated(50000), Outcome::Error);
            row("tab", QStringLiteral("\t"), Outcome::Error);
            row("DEL", QStringLiteral("dns.tavrel.test\u007f"), Outcome::Error);
            row("NUL first", QString(QChar(0)) + QStringLiteral("dns.tavrel.test"), Outcome::Error);
            row("non-ASCII only", QStringLiteral("\u00e4\u00df\u4e2d\U0001F600"), Outcome::Error);
            row("lone surrogate", QString(QChar(0xD800)), Outcome::Error);
            row("256.0.0.1", QStringLiteral("256.0.0.1"), Outcome::Error);
            row("64-character label", LongLabel + QStringLiteral(".tavrel.test"), Outcome::Error);
            row("254-character name", NameOfLength(254), Outcome::Error);
            row("255-character name with dot", NameOfLength(254) + QLatin1Char('.'), Outcome::Error);
            if (host) {
                // Numeric forms are addresses already: left exactly as typed.
                row("127.1", QStringLiteral("127.1"), Outcome::Unchanged);
                row("0x7f.1", QStringLiteral("0x7f.1"), Outcome::Unchanged);
                row("2130706433", QStringLiteral("2130706433"), Outcome::Unchanged);
                row("0177.0.0.1", QStringLiteral("0177.0.0.1"), Outcome::Unchanged);
                // Not taken as a number (it is the failure value), but the
                // resolver knows it as one.
                row("255.255.255.255", QStringLiteral("255.255.255.255"), Outcome::Unchanged);
                row("trailing dot", QStringLiteral("dns.tavrel.test."), Outcome::Answer,
                    QStringLiteral("10.60.0.5"));
                row("63-character label", QString(63, QLatin1Char('l')) + QStringLiteral(".tavrel.test"),
                    Outcome::Error);
            } else {
                // Every numeric form of 127.0.0.1 but the one spelled out is
                // looked up in reverse.
                row("127.1", QStringLiteral("127.1"), Outcome::Answer, QStringLiteral("loop.hosts.test"));
                row("0x7f.1", QStringLiteral("0x7f.1"), Outcome::Answer, QStringLiteral("loop.hosts.test"));
                row("2130706433", QStringLiteral("2130706433"), Outcome::Answer,
                    QStringLiteral("loop.hosts.test"));
                row("127.0.0.1", QStringLiteral("127.0.0.1"), Outcome::Answer, QStringLiteral("LOCALHOST"));
                row("trailing dot", QStringLiteral("10.60.0.5."), Outcome::Error);
                row("name", QStringLiteral("dns.tavrel.test"), Outcome::Error);
            }
        }
    }

private slots:
    // A raw-ICMP helper of its own for each case, as a new start of the
    // program would have: its own allowance of requests.
    void init() { QVERIFY(rawicmp::StartHelper(TAVREL_ICMP_HELPER_PROGRAM)); }
    void initTestCase()
    {
        FDns = testdns::StartServer();
        QVERIFY2(FDns != nullptr, "dnsmasq did not start (is dnsmasq-base installed?)");
        netns::SetHosts(testdns::Hosts);
        netns::UseDnsServer(QString::fromLatin1(testdns::ServerAddress));
    }
    void cleanupTestCase() { FDns.reset(); }

    void nameFields_data() { Rows(); }
    void nameFields()
    {
        QFETCH(bool, hostToIP);
        QFETCH(QString, text);
        QFETCH(Outcome, outcome);
        QFETCH(QString, answer);

        FormFixture f;
        QLineEdit *field = hostToIP ? f.Form->editHost : f.Form->editIP;
        QLineEdit *other = hostToIP ? f.Form->editIP : f.Form->editHost;
        field->setText(text);
        other->setFocus();
        f.Click(hostToIP ? f.Form->lxButton2 : f.Form->lxButton1);

        switch (outcome) {
        case Outcome::Hint:
            QCOMPARE(f.Messages.Texts(Kind::Simple),
                     QStringList{hostToIP ? QStringLiteral("Erst eine Hostadresse eingeben, zB. www.example.com")
                                          : QStringLiteral("Erst eine IP eintragen, z.B. 192.168.0.1")});
            QCOMPARE(f.Messages.All.size(), size_t(1));
            QVERIFY(field->hasFocus());
            QCOMPARE(field->text(), text);
            break;
        case Outcome::Answer:
            QVERIFY2(f.Messages.All.empty(), qPrintable(FirstShown(f.Messages)));
            QCOMPARE(field->text(), answer);
            break;
        case Outcome::Unchanged:
            QVERIFY2(f.Messages.All.empty(), qPrintable(FirstShown(f.Messages)));
            QCOMPARE(field->text(), text);
            break;
        case Outcome::Error: {
            const QStringList shown = f.Messages.Texts(Kind::Exception);
            QCOMPARE(f.Messages.All.size(), size_t(1));
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].startsWith(QStringLiteral("Socket Error #110")) && shown[0].contains(QStringLiteral("\r\n")),
                     qPrintable(shown[0]));
            QCOMPARE(field->text(), text);
            break;
        }
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // The window still answers the next question.
        f.Messages.Clear();
        f.Form->editHost->setText(QStringLiteral("dns.tavrel.test"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("10.60.0.5"));
        QVERIFY(f.Messages.All.empty());
    }

    // The ping's host field: the hint when empty; otherwise the text goes to
    // the engine as typed, each tick resolves it, and only an address that
    // answers gives lines. (The raw-socket way: this test runs as root.)
    void pingField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("answers");
        QTest::newRow("blanks only") << QStringLiteral("   ") << false;
        QTest::newRow("100000 characters") << QString(100000, QLatin1Char('a')) << false;
        QTest::newRow("control characters") << QStringLiteral("a\u0001\u001b[2J\tb") << false;
        QTest::newRow("NUL after an address") << QString::fromUtf8("127.0.0.1\0x", 11) << false;
        QTest::newRow("non-ASCII") << QStringLiteral("\u00e4\u00df.tavrel.test") << false;
        QTest::newRow("127.1") << QStringLiteral("127.1") << true;
        QTest::newRow("0x7f.1") << QStringLiteral("0x7f.1") << true;
        QTest::newRow("2130706433") << QStringLiteral("2130706433") << true;
        QTest::newRow("256.0.0.1") << QStringLiteral("256.0.0.1") << false;
        // The hosts file knows the name without its dot only, and DNS
        // refuses names outside tavrel.test.
        QTest::newRow("trailing dot") << QStringLiteral("loop.hosts.test.") << false;
        QTest::newRow("64-character label") << LongLabel + QStringLiteral(".tavrel.test") << false;
        QTest::newRow("254-character name") << NameOfLength(254) << false;
        QTest::newRow("markup") << QStringLiteral("<b>127.0.0.1</b>") << false;
    }
    void pingField()
    {
        QFETCH(QString, text);
        QFETCH(bool, answers);
        FormFixture f;
        QVERIFY(IcmpAccess >= IcmpByRawSocket && IcmpAccess <= IcmpByRawSocketOptionFailed);
        f.Form->edt_hostname->setText(text);
        f.Click(f.Form->xping);
        QVERIFY(f.Form->Timer->isActive());
        QCOMPARE(f.Form->Ping->Hostname(), text);
        // Two ticks without waiting for the timer.
        f.Form->Timer->stop();
        for (int tick = 0; tick < 2; ++tick)
            CallHandler([&] { f.Form->TimerTimer(f.Form->Timer); });
        // The raw way's answers come in through the event loop.
        if (answers)
            QTRY_VERIFY_WITH_TIMEOUT(f.Form->mem_out->Count() > 0, 10000);
        else
            QTest::qWait(300); // time for a wrong line to show
        QVERIFY2(f.Messages.All.empty(), qPrintable(FirstShown(f.Messages)));
        QCOMPARE(f.Form->mem_out->Count() > 0, answers);
        for (int i = 0; i < f.Form->mem_out->Count(); ++i)
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.   \\d+ms$")).match(f.Form->mem_out->Line(i)).hasMatch(),
                     qPrintable(f.Form->mem_out->Line(i)));
        QCOMPARE(f.Form->edt_hostname->text(), text);
    }

    // The tools whose field only shows their result: whatever was typed
    // there is replaced by the result, and nothing is read from it.
    void resultFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("100000 characters") << QString(100000, QLatin1Char('a'));
        QTest::newRow("markup and controls") << QStringLiteral("<b>x</b>\u0001\u00e4");
        QTest::newRow("NUL") << QString::fromUtf8("10.0.0.1\0x", 10);
    }
    void resultFields()
    {
        QFETCH(QString, text);
        FormFixture f;
        f.Form->BuiltInServiceHost = QStringLiteral("ip.tavrel.test");
        const struct {
            QLineEdit *field;
            TlxButton *button;
        } tools[] = {{f.Form->Edit1, f.Form->lxButton3}, {f.Form->iphinter, f.Form->lxButton4},
                     {f.Form->Edit10, f.Form->lxButton6}};
        for (const auto &tool : tools) {
            tool.field->setText(text);
            f.Click(tool.button);
        }
        // No service in this namespace: the fetch says so, and shows the
        // body it has, none yet.
        QTRY_COMPARE(f.Form->Edit10->text(), QStringLiteral("Default.htm"));
        QCOMPARE(f.Messages.Texts(Kind::Error).size(), 1);
        QCOMPARE(f.Messages.All.size(), size_t(1));
        QVERIFY(!f.Form->Edit1->text().isEmpty() && f.Form->Edit1->text() != text);
        QVERIFY(!f.Form->iphinter->text().isEmpty() && f.Form->iphinter->text() != text);
    }

    void emptyPingField()
    {
        FormFixture f;
        f.Form->editIP->setFocus();
        f.Click(f.Form->xping);
        QCOMPARE(f.Messages.Texts(Kind::Simple), QStringList{QStringLiteral("Erst eine IP eintragen, z.B. 192.168.0.1")});
        QVERIFY(f.Form->edt_hostname->hasFocus());
        QVERIFY(!f.Form->Timer->isActive());
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(TestHostileFields)
#include "tst_hostile_fields.moc"
