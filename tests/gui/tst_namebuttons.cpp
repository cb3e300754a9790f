/*
 * Clicks lxButton1 and lxButton2 in a real TForm1 while ScopedFakeWinsock answers in place of the
 * resolver. A test sets the fake's callbacks and error number, fills the field and clicks, then
 * reads the outcome from the field, the recorded messages, the cursor and the lists of what the
 * fake was asked. lxButton2 looks up the name in editHost and lxButton1 the address in editIP,
 * each putting a found answer in place of the typed text. Most checks follow Click directly, so
 * they depend on the lookup being finished when it returns.
 */
#include "app/lxbutton.h"
#include "app/Unit1.h"
#include "lookup/Winshoes.h"
#include "tests/support/answernow.h"
#include "tests/support/fakewinsock.h"
#include "tests/support/formfixture.h"

#include <QLineEdit>

// "Host to IP" and "IP to Host" through the window, with a socket interface
// whose answers the test chooses: hints, focus, cursor, field and the
// exception display.
class TestNameButtons : public QObject
{
    Q_OBJECT

    using Kind = RecordingMessages::Kind;

    // The override cursor's shape right now, or -1 when there is none.
    static int CursorShape()
    {
        // overrideCursor() returns null when no override is set. The value -1 cannot be mistaken
        // for a shape, since Qt's cursor shapes start at 0.
        const QCursor *cursor = QApplication::overrideCursor();
        return cursor != nullptr ? cursor->shape() : -1;
    }

private slots:
    void emptyFieldGivesTheHint_data()
    {
        QTest::addColumn<bool>("hostToIP");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Host to IP") << true << "Erst eine Hostadresse eingeben, zB. www.example.com";
        QTest::newRow("IP to Host") << false << "Erst eine IP eintragen, z.B. 192.168.0.1";
    }
    void emptyFieldGivesTheHint()
    {
        QFETCH(bool, hostToIP);
        QFETCH(QString, hint);
        FormFixture f;
        ScopedFakeWinsock fake;
        QLineEdit *field = hostToIP ? f.Form->editHost : f.Form->editIP;
        TlxButton *button = hostToIP ? f.Form->lxButton2 : f.Form->lxButton1;
        // Focus elsewhere first, so that the hint is seen to put it back.
        f.Form->Edit10->setFocus();
        f.Click(button);
        QCOMPARE(f.Messages.Texts(Kind::Simple), QStringList{hint});
        // Counts messages of all kinds, so an exception shown in addition to the hint would fail
        // here although the line above passes.
        QCOMPARE(f.Messages.All.size(), std::size_t{1});
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QVERIFY(field->text().isEmpty());
        // The three empty lists show that an empty field is caught before the text is even parsed
        // as an address, not after a failed lookup.
        QVERIFY(fake->InetAddrAsked.isEmpty());
        QVERIFY(fake->NamesAsked.isEmpty());
        QVERIFY(fake->AddressesAsked.isEmpty());
        QCOMPARE(CursorShape(), -1);
    }

    void hintAddressIsADottedQuad()
    {
        // Counting the parts alone would also accept "a.b.c.d", so the address is run through
        // HostToIP as well and must not come back as INADDR_NONE.
        QCOMPARE(QString(ExampleIPAddress).split(QLatin1Char('.')).size(), 4);
        ScopedFakeWinsock fake;
        QString out;
        QVERIFY(answernow::HostToIP(QString(ExampleIPAddress), out) != winsock::INADDR_NONE_VALUE);
    }

    void hostToIPShowsTheFirstAddressUnderTheHourglass()
    {
        FormFixture f;
        ScopedFakeWinsock fake;
        FakeHostEntry entry("several.test", {{10, 0, 0, 3}, {10, 0, 0, 1}});
        fake->OnGetHostByName = [&](const char *) { return &entry.Entry; };
        QList<int> shapes;
        // Records the cursor from inside the lookup, the only moment when the hourglass can be
        // seen. The single element expected below also proves that just one lookup ran.
        fake->DuringLookup = [&] { shapes << CursorShape(); };
        f.Form->editHost->setText(QStringLiteral("several.test"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("10.0.0.3"));
        QCOMPARE(shapes, QList<int>{Qt::WaitCursor});
        QCOMPARE(CursorShape(), -1);
        QVERIFY(f.Messages.All.empty());
    }

    // Blanks are neither trimmed nor treated as an empty field: they go to the lookup and its
    // failure is shown as an exception, with no hint.
    void blanksAreLookedUp()
    {
        FormFixture f;
        ScopedFakeWinsock fake;
        fake->ErrorNumber = 11001;
        fake->OnGetHostByName = [](const char *) { return nullptr; };
        fake->OnGetHostByAddr = [](const char *, int, int) { return nullptr; };
        f.Form->editHost->setText(QStringLiteral("  "));
        f.Click(f.Form->lxButton2);
        QCOMPARE(fake->NamesAsked, QList<QByteArray>{"  "});
        f.Form->editIP->setText(QStringLiteral(" "));
        f.Click(f.Form->lxButton1);
        // A blank is no valid address, so parsing it gives INADDR_NONE, and the four 0xff bytes of
        // that value are what the reverse lookup is asked for.
        QCOMPARE(fake->AddressesAsked, QList<QByteArray>{QByteArray(4, '\xff')});
        QCOMPARE(f.Messages.Texts(Kind::Exception).size(), 2);
        QVERIFY(f.Messages.Texts(Kind::Simple).isEmpty());
    }

    // The exception display's text, character by character, with the
    // period rule: added after a letter, not after "." or a line break.
    void failureGoesToTheExceptionDisplay_data()
    {
        QTest::addColumn<bool>("hostToIP");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("host not found") << true << 11001 << "Socket Error #11001\r\nHost not found.";
        QTest::newRow("try again") << true << 11002
                                   << "Socket Error #11002\r\nNon-authoritative response (try again or check DNS setup).";
        QTest::newRow("no full stop in the table") << true << 10066
                                                   << "Socket Error #10066\r\nDirectory not empty.";
        // The text already ends in a full stop and a blank; the display adds nothing after the
        // blank.
        QTest::newRow("ends in a blank") << true << 10035 << "Socket Error #10035\r\nOperation would block. ";
        // A number without a table entry leaves the description empty, so the text ends with the
        // line break and gets no full stop.
        QTest::newRow("not in the table") << true << 4711 << "Socket Error #4711\r\n";
        QTest::newRow("name without address") << true << 11004
                                              << "Socket Error #11004\r\nValid name, no data record (check DNS setup).";
        QTest::newRow("reverse, not found") << false << 11001 << "Socket Error #11001\r\nHost not found.";
        QTest::newRow("reverse, no recovery") << false << 11003
                                              << "Socket Error #11003\r\nNon-recoverable errors: FORMERR, REFUSED, NOTIMP.";
        // Number 0 is shown for a reverse lookup but stays silent for a name lookup; see
        // quietFailuresLeaveTheFieldAlone.
        QTest::newRow("reverse, number 0") << false << 0 << "Socket Error #0\r\n";
    }
    void failureGoesToTheExceptionDisplay()
    {
        QFETCH(bool, hostToIP);
        QFETCH(int, error);
        QFETCH(QString, shown);
        FormFixture f;
        ScopedFakeWinsock fake;
        fake->ErrorNumber = error;
        fake->OnGetHostByName = [](const char *) { return nullptr; };
        fake->OnGetHostByAddr = [](const char *, int, int) { return nullptr; };
        QLineEdit *field = hostToIP ? f.Form->editHost : f.Form->editIP;
        const QString typed = hostToIP ? QStringLiteral("gibt.es.nicht") : QStringLiteral("10.9.8.7");
        field->setText(typed);
        // setText leaves the cursor at the end, so a position still at 3 after the click shows
        // that the field was not rewritten, not even with the same text.
        field->setCursorPosition(3);
        f.Click(hostToIP ? f.Form->lxButton2 : f.Form->lxButton1);
        QCOMPARE(f.Messages.Texts(Kind::Exception), QStringList{shown});
        QCOMPARE(f.Messages.All.size(), std::size_t{1});
        QCOMPARE(field->text(), typed);
        QCOMPARE(field->cursorPosition(), 3);
        QCOMPARE(CursorShape(), -1);

        // The window carries on: the next lookups work.
        f.Messages.Clear();
        f.Form->editHost->setText(QStringLiteral("localhost"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("127.0.0.1"));
        f.Form->editIP->setText(QStringLiteral("127.0.0.1"));
        f.Click(f.Form->lxButton1);
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("LOCALHOST"));
        QVERIFY(f.Messages.All.empty());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(f.Form->isEnabled());
    }

    // The quiet number differs by direction: 0 for a name lookup, 11004 for a reverse one.
    // Swapped, both are displayed, as the rows "name without address" and "reverse, number 0"
    // above expect, so the two cases must not be merged.
    void quietFailuresLeaveTheFieldAlone_data()
    {
        QTest::addColumn<bool>("hostToIP");
        QTest::addColumn<int>("error");
        QTest::newRow("name lookup, number 0") << true << 0;
        QTest::newRow("reverse lookup, 11004") << false << 11004;
    }
    void quietFailuresLeaveTheFieldAlone()
    {
        QFETCH(bool, hostToIP);
        QFETCH(int, error);
        FormFixture f;
        ScopedFakeWinsock fake;
        fake->ErrorNumber = error;
        fake->OnGetHostByName = [](const char *) { return nullptr; };
        fake->OnGetHostByAddr = [](const char *, int, int) { return nullptr; };
        QLineEdit *field = hostToIP ? f.Form->editHost : f.Form->editIP;
        // The trailing x keeps this from being a numeric address, which the name lookup would keep
        // as typed without asking the fake.
        field->setText(QStringLiteral("10.1.2.3x"));
        field->setCursorPosition(2);
        f.Click(hostToIP ? f.Form->lxButton2 : f.Form->lxButton1);
        QVERIFY(f.Messages.All.empty());
        QCOMPARE(field->text(), QStringLiteral("10.1.2.3x"));
        QCOMPARE(field->cursorPosition(), 2);
        QCOMPARE(CursorShape(), -1);
    }

    void numericHostIsKeptAsTyped()
    {
        FormFixture f;
        ScopedFakeWinsock fake;
        // Hexadecimal parts are valid in a numeric address, 0x7f being 127. The text therefore
        // needs no name lookup, and the field keeps the typed form instead of changing to
        // 127.0.0.1.
        f.Form->editHost->setText(QStringLiteral("0x7f.0.0.1"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("0x7f.0.0.1"));
        QVERIFY(fake->NamesAsked.isEmpty());
        QVERIFY(f.Messages.All.empty());
    }

    void ipToHostShowsTheNameWithoutTheHourglass()
    {
        FormFixture f;
        ScopedFakeWinsock fake;
        FakeHostEntry entry("router.fritz.box");
        fake->OnGetHostByAddr = [&](const char *, int, int) { return &entry.Entry; };
        QList<int> shapes;
        fake->DuringLookup = [&] { shapes << CursorShape(); };
        f.Form->editIP->setText(QStringLiteral("192.168.178.1"));
        f.Click(f.Form->lxButton1);
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("router.fritz.box"));
        // One lookup ran with no override cursor set, unlike the name lookup, which expects the
        // wait cursor at this point.
        QCOMPARE(shapes, QList<int>{-1});
        // The address is passed as four bytes in the order written: 192 = c0, 168 = a8, 178 = b2,
        // 1 = 01. The explicit length makes the array exactly four bytes, independent of their
        // values.
        QCOMPARE(fake->AddressesAsked, QList<QByteArray>{QByteArray("\xc0\xa8\xb2\x01", 4)});
    }

    // A resolver answer is shown as text, whatever it looks like.
    void answerIsPlainText()
    {
        FormFixture f;
        ScopedFakeWinsock fake;
        FakeHostEntry entry("<b>x</b>&amp;");
        fake->OnGetHostByAddr = [&](const char *, int, int) { return &entry.Entry; };
        f.Form->editIP->setText(QStringLiteral("10.0.0.1"));
        f.Click(f.Form->lxButton1);
        // Both the tags and the entity must arrive unchanged; decoding &amp; to a plain ampersand
        // would fail as well.
        QCOMPARE(f.Form->editIP->text(), QStringLiteral("<b>x</b>&amp;"));
    }

    void entryWithoutAddressIsAnErrorNotACrash()
    {
        FormFixture f;
        ScopedFakeWinsock fake;
        // The entry has a name but no addresses, so the lookup returns a non-null result with no
        // first address to read. The expected 11004 is not set on the fake here, so it has to come
        // from the program's own handling of this case.
        FakeHostEntry entry("empty.test");
        fake->OnGetHostByName = [&](const char *) { return &entry.Entry; };
        f.Form->editHost->setText(QStringLiteral("empty.test"));
        f.Click(f.Form->lxButton2);
        QCOMPARE(f.Messages.Texts(Kind::Exception),
                 QStringList{QStringLiteral("Socket Error #11004\r\nValid name, no data record (check DNS setup).")});
        QCOMPARE(f.Form->editHost->text(), QStringLiteral("empty.test"));
        QCOMPARE(CursorShape(), -1);
    }
};

TAVREL_GUI_TEST_MAIN(TestNameButtons)
#include "tst_namebuttons.moc"
