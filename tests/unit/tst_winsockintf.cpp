/*
 * Compares TWinsockIntf11 and the free function SocketErrorText with fixed tables and with direct
 * calls into the winsock namespace. The tests share process-wide state: the number of start-ups in
 * force, the start-up failure set for testing, and the global GWinsockIntf. An interface object
 * leaves its start-up in force when it is destroyed, so a test that counts start-ups has to empty
 * the count first. Table tests come in pairs: a _data function adds the rows, and Qt Test runs the
 * function of the same name once for each row.
 */
#include "lookup/SocketErrorText.h"
#include "lookup/WinsockIntf.h"

#include <QTest>


#include <climits>
#include <typeinfo>

// The socket interface object: its start-up, its error texts, its
// exceptions, and forwarding that reports failures by result only.
class TestWinsockIntf : public QObject
{
    Q_OBJECT

    // Ends every start-up in force, so that a test can count its own.
    static void EndAllStartups()
    {
        // WSACleanup returns 0 while it still has a start-up to end. The call that finds none
        // returns SOCKET_ERROR and stops the loop, so the count is zero afterwards whatever
        // earlier tests left.
        while (winsock::WSACleanup() == 0) {
        }
    }

private slots:
    // Qt Test runs this after each test function and each data row, failed ones included, so a
    // failure forced by one test cannot reach the next.
    void cleanup() { winsock::SetStartupFailureForTesting(0); }

    void socketErrorText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        // The comparison is exact, so uneven endings count: 10035 keeps its trailing space and
        // 10066 has no full stop.
        const struct { int number; const char *text; } rows[] = {
            {10004, "Interrupted system call."},
            {10009, "Bad file number."},
            {10013, "Access denied."},
            {10014, "Bad address."},
            {10022, "Invalid argument."},
            {10024, "Too many open files."},
            {10035, "Operation would block. "},
            {10036, "Operation now in progress."},
            {10037, "Operation already in progress."},
            {10038, "Socket operation on non-socket."},
            {10039, "Destination address required."},
            {10040, "Message too long."},
            {10041, "Protocol wrong type for socket."},
            {10042, "Bad protocol option."},
            {10043, "Protocol not supported."},
            {10044, "Socket type not supported."},
            {10045, "Operation not supported on socket."},
            {10046, "Protocol family not supported."},
            {10047, "Address family not supported by protocol family."},
            {10048, "Address already in use."},
            {10049, "Can't assign requested address."},
            {10050, "Network is down."},
            {10051, "Network is unreachable."},
            {10052, "Net dropped connection or reset."},
            {10053, "Software caused connection abort."},
            {10054, "Connection reset by peer."},
            {10055, "No buffer space available."},
            {10056, "Socket is already connected."},
            {10057, "Socket is not connected."},
            {10058, "Cannot send or receive after socket is closed."},
            {10059, "Too many references, can't splice."},
            {10060, "Connection timed out."},
            {10061, "Connection refused."},
            {10062, "Too many levels of symbolic links."},
            {10063, "File name too long."},
            {10064, "Host is down."},
            {10065, "No route to host."},
            {10066, "Directory not empty"},
            {10067, "Too many processes."},
            {10068, "Too many users."},
            {10069, "Disk Quota Exceeded."},
            {10070, "Stale NFS file handle."},
            {10071, "Too many levels of remote in path."},
            {10091, "Network subsystem is unavailable."},
            {10092, "WINSOCK DLL Version out of range."},
            {10093, "Winsock not loaded yet."},
            {11001, "Host not found."},
            {11002, "Non-authoritative response (try again or check DNS setup)."},
            {11003, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP."},
            {11004, "Valid name, no data record (check DNS setup)."},
            // Not in the table: the number line and an empty second line.
            {0, ""}, {10000, ""}, {10005, ""}, {10072, ""}, {10090, ""}, {10094, ""},
            {11000, ""}, {11005, ""}, {12000, ""}, {-1, ""}, {-11001, ""},
            {INT_MAX, ""}, {INT_MIN, ""},
        };
        for (const auto &row : rows)
            QTest::addRow("%d", row.number) << row.number << QString::fromLatin1(row.text);
    }
    void socketErrorText()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        // The first arg() inserts digits only, so nothing in it can be mistaken for the %2 that
        // the second one fills. 10004 gives "Socket Error #10004\r\nInterrupted system call.";
        // 10000 gives the number line and its line break, then nothing.
        const QString expected = QStringLiteral("Socket Error #%1\r\n%2").arg(number).arg(text);
        QCOMPARE(SocketErrorText(number), expected);
        QCOMPARE(TWinsockIntf11().SocketErrorText(number), expected);
    }

    void startupFillsTheFields()
    {
        winsock::WSADATA data;
        // This direct start-up, for version 1.1, supplies the values that the object's fields are
        // compared with.
        QCOMPARE(winsock::WSAStartup(0x0101, &data), 0);
        const TWinsockIntf11 intf;
        QCOMPARE(intf.Description, QString::fromLatin1(data.szDescription));
        QVERIFY(!intf.Description.isEmpty());
        QCOMPARE(intf.MaxSockets, std::int32_t{data.iMaxSockets});
        QCOMPARE(intf.MaxDatagramSize, std::int32_t{data.iMaxUdpDg});
        // Widened from 16 unsigned bits, never negative.
        QVERIFY(intf.MaxSockets > 0 && intf.MaxSockets <= 0xFFFF);
        // Read as a signed 16-bit number, 65507 would come out as -29, so this also checks the
        // unsigned widening.
        QCOMPARE(intf.MaxDatagramSize, 65507);
    }

    void startupFailureRaisesThePlainException()
    {
        winsock::SetStartupFailureForTesting(WSASYSNOTREADY);
        try {
            // The constructor itself has to throw; reaching the next line is the failure.
            TWinsockIntf11 intf;
            QFAIL("the start-up failure was not raised");
        } catch (const Exception &e) {
            // The handler would also take a derived class such as EWinshoeSocketError, so the
            // exact class is compared as well.
            QCOMPARE(typeid(e), typeid(Exception));
            QCOMPARE(e.Message(), QStringLiteral("Winsock Initialization Error."));
        }
    }

    void unitCreatesAndReleasesTheOneInstance()
    {
        // Objects built by earlier tests leave their start-ups counted. Without this, the second
        // WSACleanup below would still find one and return 0.
        EndAllStartups();
        QVERIFY(GWinsockIntf == nullptr);
        WinsockIntfInitialization();
        QVERIFY(dynamic_cast<TWinsockIntf11 *>(GWinsockIntf.get()) != nullptr);
        WinsockIntfFinalization();
        QVERIFY(GWinsockIntf == nullptr);
        // Released without a clean-up call: its one start-up is still in force.
        QCOMPARE(winsock::WSACleanup(), 0);
        // The count went from one to zero in the call before, so this failure proves that
        // initialization made exactly one start-up.
        QCOMPARE(winsock::WSACleanup(), SOCKET_ERROR);
    }

    void unitStartupFailureLeavesNoInstance()
    {
        winsock::SetStartupFailureForTesting(WSAVERNOTSUPPORTED);
        QVERIFY_THROWS_EXCEPTION(Exception, WinsockIntfInitialization());
        // The exception must leave the global pointer null, not pointing at a half-built object.
        QVERIFY(GWinsockIntf == nullptr);
    }

    void failedForwardingReportsByResultOnly()
    {
        TWinsockIntf11 intf;
        QCOMPARE(intf.CloseSocket(INVALID_SOCKET), SOCKET_ERROR);
        // LastError is read straight after the call it belongs to, before another socket call can
        // replace the number.
        QCOMPARE(intf.LastError(), int{WSAEBADF});
        QCOMPARE(intf.Socket(12345, SOCK_DGRAM, 0), INVALID_SOCKET);
        QCOMPARE(intf.LastError(), 10047);
        // The length of -1 is what makes this fail; the four address bytes themselves are
        // 127.0.0.1.
        QCOMPARE(intf.GetHostByAddr("\x7f\0\0\x01", -1, AF_INET), nullptr);
        QCOMPARE(intf.LastError(), int{WSAEFAULT});
        QCOMPARE(intf.Bind(INVALID_SOCKET, nullptr, 0), SOCKET_ERROR);
        QCOMPARE(intf.HToNS(0x1234), winsock::htons(0x1234));
        // 0xBEEF has its top bit set, so a sign extension on the way there or back would show.
        QCOMPARE(intf.NToHS(intf.HToNS(0xBEEF)), std::uint16_t{0xBEEF});
    }

    // Every form of the classic text-to-address conversion, and what it
    // rejects: all one bits, the same value as "255.255.255.255" itself.
    void inetAddr_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray none("\xff\xff\xff\xff", 4);
        // The text doubles as the row's name, so a failing row shows its own input.
        auto row = [](const char *text, const QByteArray &bytes) {
            QTest::newRow(text) << QByteArray(text) << bytes;
        };
        // Puts the bytes in the order they are written, first part first, which is network order.
        auto quad = [](int a, int b, int c, int d) {
            return QByteArray{} + char(a) + char(b) + char(c) + char(d);
        };
        row("127.0.0.1", quad(127, 0, 0, 1));
        // The last part fills the bytes that are left: here 1 spreads over three of them, giving
        // 0, 0, 1.
        row("127.1", quad(127, 0, 0, 1));
        row("127.0.1", quad(127, 0, 0, 1));
        row("0x7f.0.0.1", quad(127, 0, 0, 1));
        row("0X7F.0.0.1", quad(127, 0, 0, 1));
        row("0177.0.0.1", quad(127, 0, 0, 1));
        // 127 * 16777216 + 1: a single part fills all four bytes.
        row("2130706433", quad(127, 0, 0, 1));
        row("017700000001", quad(127, 0, 0, 1));
        row("0x7f000001", quad(127, 0, 0, 1));
        row("127.000.000.001", quad(127, 0, 0, 1));
        row("1.2.3", quad(1, 2, 0, 3));
        // 0x100 is 256, which over the last two bytes is 1 and 0.
        row("1.2.0x100", quad(1, 2, 1, 0));
        row("1.0xffffff", quad(1, 255, 255, 255));
        row("0xa.0xb.0xc.0xd", quad(10, 11, 12, 13));
        row("0", quad(0, 0, 0, 0));
        row("255.255.255.255", none);
        row("256.0.0.1", none);
        row("1.256.3", none);
        // 16777216 is 2 to the 24th, one more than three bytes hold; the row "1.0xffffff" above is
        // the largest that fits.
        row("1.16777216", none);
        row("4294967296", none);
        row("1.2.3.4.5", none);
        // A leading zero means octal, and 8 is not an octal digit.
        row("08.0.0.1", none);
        row("1..2", none);
        row("1.2.3.", none);
        row(".1.2.3", none);
        row("0x", none);
        row("", none);
        row(" 1.2.3.4", none);
        row("1.2.3.4x", none);
        row("-1", none);
        row("+1", none);
        row("localhost", none);
        row("www.example.com", none);
    }
    void inetAddr()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        const std::uint32_t address = TWinsockIntf11().InetAddr(text.constData());
        // Compares the bytes as they lie in memory, so the expected value is the same whatever the
        // machine's byte order.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&address), 4), bytes);
    }

    void exceptionClasses()
    {
        const EWinshoeSocketError error(QStringLiteral("Socket Error #11001\r\nHost not found."), 11001);
        QCOMPARE(error.ErrorNumber, 11001);
        QCOMPARE(ExceptionClassName(error), QStringLiteral("EWinshoeSocketError"));
        // These casts hold as long as a handler for either base class would take this exception.
        QVERIFY(dynamic_cast<const EWinshoeException *>(&error) != nullptr);
        QVERIFY(dynamic_cast<const Exception *>(&error) != nullptr);

        const EWinshoeInvalidSocket invalid;
        QCOMPARE(invalid.Message(), QStringLiteral("Cannot allocate socket."));
        QVERIFY(dynamic_cast<const EWinshoeException *>(&invalid) != nullptr);
        QCOMPARE(ExceptionClassName(invalid), QStringLiteral("EWinshoeInvalidSocket"));
    }
};

QTEST_GUILESS_MAIN(TestWinsockIntf)
#include "tst_winsockintf.moc"
