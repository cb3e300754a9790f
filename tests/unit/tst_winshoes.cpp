/*
 * Checks the IPv4 name lookups and the socket-error rules behind them, with a fake library in
 * place of the real resolver. A test that looks something up or reads the last error first creates
 * a ScopedFakeWinsock, then sets its error number and callbacks, then makes the call. It compares
 * the returned bytes, the text written to `out` or the number carried by EWinshoeSocketError. The
 * lists the fake keeps of what it was asked show whether the library was reached at all, and with
 * which bytes.
 */
#include "lookup/Winshoes.h"
#include "lookup/WinsockIntf.h"
#include "tests/support/answernow.h"
#include "tests/support/fakewinsock.h"

#include <QTest>

// The class-level lookups against a socket interface whose answers the test
// chooses: the cases a real resolver cannot be made to give.
class TestWinshoes : public QObject
{
    Q_OBJECT

    static QByteArray Bytes(std::uint32_t address)
    {
        return QByteArray(reinterpret_cast<const char *>(&address), 4);
    }

private slots:
    // Qt Test runs this once before the first test and cleanupTestCase() once after the last, so
    // the pair brackets all rows of all tests.
    void initTestCase() { WinsockIntfInitialization(); }
    void cleanupTestCase() { WinsockIntfFinalization(); }

    void formatDottedQuad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The explicit length is needed: without it the array would end at the first \x00 and hold
        // one byte instead of four.
        QTest::newRow("loopback") << QByteArray("\x7f\x00\x00\x01", 4) << "127.0.0.1";
        QTest::newRow("first byte first") << QByteArray("\x01\x02\x03\x04", 4) << "1.2.3.4";
        QTest::newRow("zero") << QByteArray(4, '\0') << "0.0.0.0";
        QTest::newRow("all ones") << QByteArray(4, '\xff') << "255.255.255.255";
        QTest::newRow("no leading zeros") << QByteArray("\x0a\x00\xc8\x09", 4) << "10.0.200.9";
        // Bytes read as signed char would come out as -128.-127.-2.127.
        QTest::newRow("high bit, unsigned") << QByteArray("\x80\x81\xfe\x7f", 4) << "128.129.254.127";
    }
    void formatDottedQuad()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        std::uint32_t address = 0;
        // Copied byte for byte, so the first byte of the row is the first in memory and must be
        // the first number in the text.
        std::memcpy(&address, bytes.constData(), 4);
        QCOMPARE(TWinshoe::FormatDottedQuad(address), text);
    }

    // Three outcomes for a library call's result: false means it did not fail, true means it
    // failed with a tolerated number, and any other failure raises.
    void checkSocketResult_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("lastError");
        QTest::addColumn<QList<int>>("tolerated"); // empty: the default list
        QTest::addColumn<int>("outcome"); // 0 false, 1 true, -1 raises
        // The last error is 11001 although the call succeeded; a check that looked at it before
        // the result would raise here.
        QTest::newRow("success") << 0 << 11001 << QList<int>{} << 0;
        QTest::newRow("byte count") << 512 << 11001 << QList<int>{} << 0;
        // Only -1 marks a failure; other negative results pass like a byte count.
        QTest::newRow("other negative") << -2 << 11001 << QList<int>{} << 0;
        // Without a list of its own, the caller tolerates number 0.
        QTest::newRow("failure, number 0, default") << -1 << 0 << QList<int>{} << 1;
        QTest::newRow("failure, 11001, default") << -1 << 11001 << QList<int>{} << -1;
        QTest::newRow("failure, tolerated 11004") << -1 << 11004 << QList<int>{11004} << 1;
        QTest::newRow("failure, 11001 not tolerated") << -1 << 11001 << QList<int>{11004} << -1;
        // A list given by the caller replaces the default instead of adding to it, so 0 raises
        // once the list is {11004}.
        QTest::newRow("failure, 0 not tolerated") << -1 << 0 << QList<int>{11004} << -1;
        QTest::newRow("failure, one of several") << -1 << 10061 << QList<int>{10035, 10061} << 1;
        QTest::newRow("failure, unknown number") << -1 << 4711 << QList<int>{} << -1;
    }
    void checkSocketResult()
    {
        QFETCH(int, result);
        QFETCH(int, lastError);
        QFETCH(QList<int>, tolerated);
        QFETCH(int, outcome);
        ScopedFakeWinsock fake;
        fake->ErrorNumber = lastError;
        auto check = [&] {
            // An empty column selects the overload without a list, so a row cannot ask for a list
            // that tolerates nothing.
            return tolerated.isEmpty()
                       ? TWinshoe::CheckSocketResult(result)
                       : TWinshoe::CheckSocketResult(result, {tolerated.begin(), tolerated.end()});
        };
        if (outcome >= 0) {
            QCOMPARE(check(), outcome == 1);
        } else {
            try {
                check();
                // QFAIL returns from the test function, so the comparison after the branches is
                // not reached when nothing was raised.
                QFAIL("nothing was raised");
            } catch (const EWinshoeSocketError &e) {
                QCOMPARE(e.ErrorNumber, lastError);
                QCOMPARE(e.Message(), SocketErrorTextOf(lastError));
            }
        }
        // The error number is read for failures only.
        QCOMPARE(fake->LastErrorCalls, result == -1 ? 1 : 0);
    }

    // Pins the message layout: the number on the first line, then CR LF and the description.
    void raiseSocketError()
    {
        try {
            TWinshoe::RaiseSocketError(11001);
        } catch (const EWinshoeSocketError &e) {
            QCOMPARE(e.ErrorNumber, 11001);
            QCOMPARE(e.Message(), QStringLiteral("Socket Error #11001\r\nHost not found."));
            return;
        }
        QFAIL("nothing was raised");
    }

    void localhostWithoutLibraryCall_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("special");
        QTest::newRow("upper") << "LOCALHOST" << true;
        QTest::newRow("lower") << "localhost" << true;
        QTest::newRow("mixed") << "LocalHost" << true;
        QTest::newRow("leading blank") << " localhost" << false;
        QTest::newRow("trailing blank") << "localhost " << false;
        QTest::newRow("trailing dot") << "localhost." << false;
        // Only ASCII letters fold; Unicode would make U+017F an "s".
        QTest::newRow("long s") << QStringLiteral("localho\u017Ft") << false;
        // U+0405 is a Cyrillic capital that looks like S; being outside ASCII it must not match.
        QTest::newRow("dotless i lookalike") << QStringLiteral("LOCALHO\u0405T") << false;
    }
    void localhostWithoutLibraryCall()
    {
        QFETCH(QString, host);
        QFETCH(bool, special);
        ScopedFakeWinsock fake;
        fake->ErrorNumber = 0; // a failing lookup stays quiet
        fake->OnGetHostByName = [](const char *) { return nullptr; };
        // A value left over from before the call, so a path that forgets to write `out` is
        // noticed.
        QString out = QStringLiteral("stale");
        const std::uint32_t address = answernow::HostToIP(host, out);
        if (special) {
            QCOMPARE(Bytes(address), QByteArray("\x7f\x00\x00\x01", 4));
            QCOMPARE(out, QStringLiteral("127.0.0.1"));
            QVERIFY(fake->InetAddrAsked.isEmpty());
            QVERIFY(fake->NamesAsked.isEmpty());
        } else {
            QCOMPARE(out, host);
            // In the system's code page, as the library's calls take it.
            QCOMPARE(fake->NamesAsked, QList<QByteArray>{host.toLocal8Bit()});
        }
    }

    // Numeric text is converted by the inet_addr rules, but `out` keeps the spelling; only a name
    // is replaced by the dotted address found for it.
    void numericTextIsKeptAsTyped_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("dotted") << "10.0.0.1" << QByteArray("\x0a\x00\x00\x01", 4);
        // A leading zero means octal, so 010 is 8 and the first byte is 08, not 0a.
        QTest::newRow("leading zeros") << "010.000.000.001" << QByteArray("\x08\x00\x00\x01", 4);
        // With fewer than four parts the last one fills the remaining bytes: 1 becomes 00 00 01.
        QTest::newRow("short") << "127.1" << QByteArray("\x7f\x00\x00\x01", 4);
        QTest::newRow("hex") << "0x7f.0.0.1" << QByteArray("\x7f\x00\x00\x01", 4);
        // 2130706433 is 0x7f000001.
        QTest::newRow("one number") << "2130706433" << QByteArray("\x7f\x00\x00\x01", 4);
        QTest::newRow("loopback") << "127.0.0.1" << QByteArray("\x7f\x00\x00\x01", 4);
    }
    void numericTextIsKeptAsTyped()
    {
        QFETCH(QString, host);
        QFETCH(QByteArray, bytes);
        ScopedFakeWinsock fake;
        QString out;
        QCOMPARE(Bytes(answernow::HostToIP(host, out)), bytes);
        QCOMPARE(out, host);
        QVERIFY(fake->NamesAsked.isEmpty());
    }

    void firstAddressIsTaken()
    {
        ScopedFakeWinsock fake;
        FakeHostEntry entry("several.test", {{10, 0, 0, 3}, {10, 0, 0, 1}, {10, 0, 0, 2}});
        fake->OnGetHostByName = [&](const char *) { return &entry.Entry; };
        QString out;
        QCOMPARE(Bytes(answernow::HostToIP(QStringLiteral("several.test"), out)),
                 QByteArray("\x0a\x00\x00\x03", 4));
        QCOMPARE(out, QStringLiteral("10.0.0.3"));
    }

    void familyAndLengthAreNotConsulted()
    {
        ScopedFakeWinsock fake;
        // The entry claims 16-byte IPv6 addresses but holds four bytes, which are still read as
        // IPv4. A length below four is a different case, refused in entryWithoutAddresses().
        FakeHostEntry entry("odd.test", {{192, 0, 2, 7}}, 16, AF_INET6);
        fake->OnGetHostByName = [&](const char *) { return &entry.Entry; };
        QString out;
        answernow::HostToIP(QStringLiteral("odd.test"), out);
        QCOMPARE(out, QStringLiteral("192.0.2.7"));
    }

    // Error number 0 is tolerated by default, so a failed lookup returns the no-address value and
    // leaves the typed name in `out` instead of raising.
    void errorNumberZeroIsQuiet()
    {
        ScopedFakeWinsock fake;
        fake->ErrorNumber = 0;
        fake->OnGetHostByName = [](const char *) { return nullptr; };
        QString out;
        const std::uint32_t address = answernow::HostToIP(QStringLiteral("quiet.test"), out);
        QCOMPARE(out, QStringLiteral("quiet.test"));
        QCOMPARE(address, winsock::INADDR_NONE_VALUE);
    }

    // A host entry without addresses has nothing to read: the name exists
    // without an IPv4 address, reported as such.
    void entryWithoutAddresses_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("empty list") << 0;
        QTest::newRow("no list at all") << 1;
        QTest::newRow("addresses shorter than four bytes") << 2;
    }
    void entryWithoutAddresses()
    {
        QFETCH(int, kind);
        ScopedFakeWinsock fake;
        FakeHostEntry empty("empty.test");
        // Four bytes are present, but the stated length of 2 makes them unusable as an IPv4
        // address.
        FakeHostEntry short2("short.test", {{1, 2, 3, 4}}, 2);
        winsock::HOSTENT *entry = kind == 2 ? &short2.Entry : &empty.Entry;
        if (kind == 1)
            entry->h_addr_list = nullptr;
        // The call hands back an entry rather than null, so it is the missing address, not a
        // failed call, that must lead to 11004.
        fake->OnGetHostByName = [&](const char *) { return entry; };
        QString out;
        try {
            answernow::HostToIP(QStringLiteral("empty.test"), out);
            QFAIL("nothing was raised");
        } catch (const EWinshoeSocketError &e) {
            QCOMPARE(e.ErrorNumber, 11004);
            QCOMPARE(e.Message(),
                     QStringLiteral("Socket Error #11004\r\nValid name, no data record (check DNS setup)."));
        }
        // `out` already holds the typed name when the exception leaves the lookup.
        QCOMPARE(out, QStringLiteral("empty.test"));
    }

    void reverseLookupArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("asked");
        QTest::newRow("address") << "10.1.2.3" << QByteArray("\x0a\x01\x02\x03", 4);
        QTest::newRow("other loopback form") << "127.000.000.001" << QByteArray("\x7f\x00\x00\x01", 4);
        QTest::newRow("short form") << "127.1" << QByteArray("\x7f\x00\x00\x01", 4);
        QTest::newRow("no address") << "hello" << QByteArray(4, '\xff');
#ifdef Q_OS_WIN
        // Windows' inet_addr reads blanks as 0.0.0.0.
        QTest::newRow("blank") << " " << QByteArray(4, '\0');
#else
        QTest::newRow("blank") << " " << QByteArray(4, '\xff');
#endif
        QTest::newRow("all ones") << "255.255.255.255" << QByteArray(4, '\xff');
    }
    void reverseLookupArguments()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, asked);
        ScopedFakeWinsock fake;
        FakeHostEntry entry("answer.test");
        fake->OnGetHostByAddr = [&](const char *, int, int) { return &entry.Entry; };
        QCOMPARE(answernow::IPToHost(text), QStringLiteral("answer.test"));
        QCOMPARE(fake->AddressesAsked, QList<QByteArray>{asked});
        // Four bytes of family 2, which is AF_INET.
        QCOMPARE(fake->AddressLengthAndFamily, (QList<std::pair<int, int>>{{4, 2}}));
    }

    // The counterpart of the localhost shortcut: exactly this text gives LOCALHOST, with neither a
    // conversion nor a lookup.
    void loopbackTextWithoutLibraryCall()
    {
        ScopedFakeWinsock fake;
        QCOMPARE(answernow::IPToHost(QStringLiteral("127.0.0.1")), QStringLiteral("LOCALHOST"));
        QVERIFY(fake->InetAddrAsked.isEmpty());
        QVERIFY(fake->AddressesAsked.isEmpty());
    }

    // The reverse lookup tolerates 11004 alone and then gives an empty name. Number 0, quiet in
    // the forward direction, raises here.
    void reverseLookupFailures_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("no data is quiet") << 11004;
        QTest::newRow("not found") << 11001;
        QTest::newRow("try again") << 11002;
        QTest::newRow("no recovery") << 11003;
        QTest::newRow("number 0") << 0;
    }
    void reverseLookupFailures()
    {
        QFETCH(int, error);
        ScopedFakeWinsock fake;
        fake->ErrorNumber = error;
        fake->OnGetHostByAddr = [](const char *, int, int) { return nullptr; };
        if (error == 11004) {
            QCOMPARE(answernow::IPToHost(QStringLiteral("10.0.0.1")), QString());
            return;
        }
        try {
            answernow::IPToHost(QStringLiteral("10.0.0.1"));
            QFAIL("nothing was raised");
        } catch (const EWinshoeSocketError &e) {
            QCOMPARE(e.ErrorNumber, error);
        }
    }

    // Pasted text may hold a NUL; the library would see only what is before it.
    void textWithNul()
    {
        ScopedFakeWinsock fake;
        FakeHostEntry entry("answer.test", {{10, 0, 0, 1}});
        // Both callbacks would succeed, so a refusal can only come from the lookup's own check of
        // the text.
        fake->OnGetHostByName = [&](const char *) { return &entry.Entry; };
        fake->OnGetHostByAddr = [&](const char *, int, int) { return &entry.Entry; };
        QString out;
        // The lengths count the NUL: 11 + 1 + 4 = 16 and 8 + 1 = 9. Without them the strings would
        // end before it.
        for (const QString &host : {QString::fromUtf8("answer.test\0junk", 16),
                                    QString::fromUtf8("10.0.0.1\0", 9)}) {
            try {
                answernow::HostToIP(host, out);
                QFAIL("nothing was raised");
            } catch (const EWinshoeSocketError &e) {
                QCOMPARE(e.ErrorNumber, 11001);
            }
            QCOMPARE(out, host);
        }
        QVERIFY(fake->NamesAsked.isEmpty());
        QVERIFY(fake->InetAddrAsked.isEmpty());
        // The reverse direction does not refuse such text but treats it as no address: all ones
        // are asked, not 10.0.0.1.
        QCOMPARE(answernow::IPToHost(QString::fromUtf8("10.0.0.1\0", 9)), QStringLiteral("answer.test"));
        QCOMPARE(fake->AddressesAsked, QList<QByteArray>{QByteArray(4, '\xff')});
    }

    // An entry may come back with a null name; the result is then empty text.
    void entryWithoutName()
    {
        ScopedFakeWinsock fake;
        FakeHostEntry entry("x");
        entry.Entry.h_name = nullptr;
        fake->OnGetHostByAddr = [&](const char *, int, int) { return &entry.Entry; };
        QCOMPARE(answernow::IPToHost(QStringLiteral("10.0.0.1")), QString());
    }

private:
    static QString SocketErrorTextOf(int number) { return GWinsockIntf->SocketErrorText(number); }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWinshoes)
#include "tst_winshoes.moc"
