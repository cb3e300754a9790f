/*
 * Checks the winsock layer underneath the interface object: the translation of errno and resolver
 * codes, and the counted start-up that its calls depend on. The two mapping tests pass numbers
 * straight to the translating functions, with no socket involved. The other tests make real calls
 * and read WSAGetLastError directly after the one that failed. Start-ups are counted for the whole
 * process, so each test ends those it made.
 */
#include "platform/winsock.h"

#include <QTest>

#include <cerrno>

// errno and resolver failures must reach the user as Winsock numbers.
class TestWsaError : public QObject
{
    Q_OBJECT
private slots:
    void errnoMapping_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("wsa");
        // The rows carry names because different errors may share a number: EAGAIN and EWOULDBLOCK
        // are equal on Linux. Several errors may also share one result, as EACCES and EPERM do
        // with 10013. The results do not follow the system's own numbering: ECONNREFUSED is 111 on
        // Linux but must give 10061.
        const struct { const char *name; int error; int wsa; } rows[] = {
            {"none", 0, 0},
            {"EINTR", EINTR, 10004}, {"EBADF", EBADF, 10009}, {"EACCES", EACCES, 10013},
            {"EPERM", EPERM, 10013}, {"EFAULT", EFAULT, 10014}, {"EINVAL", EINVAL, 10022},
            {"EMFILE", EMFILE, 10024}, {"EWOULDBLOCK", EWOULDBLOCK, 10035},
            {"EAGAIN", EAGAIN, 10035}, {"EINPROGRESS", EINPROGRESS, 10036},
            {"EALREADY", EALREADY, 10037}, {"ENOTSOCK", ENOTSOCK, 10038},
            {"EDESTADDRREQ", EDESTADDRREQ, 10039}, {"EMSGSIZE", EMSGSIZE, 10040},
            {"EPROTOTYPE", EPROTOTYPE, 10041}, {"ENOPROTOOPT", ENOPROTOOPT, 10042},
            {"EPROTONOSUPPORT", EPROTONOSUPPORT, 10043},
            {"ESOCKTNOSUPPORT", ESOCKTNOSUPPORT, 10044}, {"EOPNOTSUPP", EOPNOTSUPP, 10045},
            {"EPFNOSUPPORT", EPFNOSUPPORT, 10046}, {"EAFNOSUPPORT", EAFNOSUPPORT, 10047},
            {"EADDRINUSE", EADDRINUSE, 10048}, {"EADDRNOTAVAIL", EADDRNOTAVAIL, 10049},
            {"ENETDOWN", ENETDOWN, 10050}, {"ENETUNREACH", ENETUNREACH, 10051},
            {"ENETRESET", ENETRESET, 10052}, {"ECONNABORTED", ECONNABORTED, 10053},
            {"ECONNRESET", ECONNRESET, 10054}, {"EPIPE", EPIPE, 10054},
            {"ENOBUFS", ENOBUFS, 10055}, {"ENOMEM", ENOMEM, 10055}, {"EISCONN", EISCONN, 10056},
            {"ENOTCONN", ENOTCONN, 10057}, {"ESHUTDOWN", ESHUTDOWN, 10058},
            {"ETOOMANYREFS", ETOOMANYREFS, 10059}, {"ETIMEDOUT", ETIMEDOUT, 10060},
            {"ECONNREFUSED", ECONNREFUSED, 10061}, {"ELOOP", ELOOP, 10062},
            {"ENAMETOOLONG", ENAMETOOLONG, 10063}, {"EHOSTDOWN", EHOSTDOWN, 10064},
            {"EHOSTUNREACH", EHOSTUNREACH, 10065}, {"ENOTEMPTY", ENOTEMPTY, 10066},
            {"EUSERS", EUSERS, 10068}, {"EDQUOT", EDQUOT, 10069}, {"ESTALE", ESTALE, 10070},
            {"EREMOTE", EREMOTE, 10071},
            // Numbered alike on BSD and Linux: 10000 plus the number.
            {"ENOENT", ENOENT, 10002}, {"ERANGE", ERANGE, 10034},
            // No Winsock counterpart.
            {"EOVERFLOW", EOVERFLOW, 10022},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.error << row.wsa;
    }
    void errnoMapping()
    {
        QFETCH(int, error);
        QFETCH(int, wsa);
        QCOMPARE(winsock::WsaErrorFromErrno(error), wsa);
    }

    void resolverMapping_data()
    {
        QTest::addColumn<int>("herror");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("wsa");
        QTest::newRow("host not found") << HOST_NOT_FOUND << 0 << 11001;
        QTest::newRow("try again") << TRY_AGAIN << 0 << 11002;
        QTest::newRow("no recovery") << NO_RECOVERY << 0 << 11003;
        QTest::newRow("no data") << NO_DATA << 0 << 11004;
        // NETDB_INTERNAL says that the cause is in errno, so the second number decides here. With
        // errno 0 there is no cause to translate, and the next row expects the same 11003 as for
        // NO_RECOVERY.
        QTest::newRow("internal with errno") << NETDB_INTERNAL << ECONNREFUSED << 10061;
        QTest::newRow("internal without errno") << NETDB_INTERNAL << 0 << 11003;
        QTest::newRow("no error at all") << 0 << 0 << 0;
    }
    void resolverMapping()
    {
        QFETCH(int, herror);
        QFETCH(int, error);
        QFETCH(int, wsa);
        QCOMPARE(winsock::WsaErrorFromResolver(herror, error), wsa);
    }

    void startupIsCounted()
    {
        winsock::WSADATA data;
        // The count runs 1, 2, 1, 0 through this test. It has to be zero on entry, or gethostname
        // would still work after the last clean-up.
        QCOMPARE(winsock::WSAStartup(0x0101, &data), 0);
        QCOMPARE(data.wVersion, winsock::WORD{0x0101});
        QVERIFY(data.iMaxSockets > 0);
        QCOMPARE(winsock::WSAStartup(0x0101, &data), 0);
        QCOMPARE(winsock::WSACleanup(), 0);
        // One start-up is still in force.
        char name[101];
        QCOMPARE(winsock::gethostname(name, sizeof name), 0);
        QCOMPARE(winsock::WSACleanup(), 0);
        // The same call with the same buffer succeeded two lines earlier; the only change is that
        // no start-up is in force.
        QCOMPARE(winsock::gethostname(name, sizeof name), SOCKET_ERROR);
        QCOMPARE(winsock::WSAGetLastError(), 10093);
        QCOMPARE(winsock::WSACleanup(), SOCKET_ERROR);
    }

    void startupRejectsOldVersions()
    {
        winsock::WSADATA data;
        // The low byte is the major version, so 0x0001 asks for 1.0, just below the oldest version
        // accepted.
        QCOMPARE(winsock::WSAStartup(0x0001, &data), 10092);
        QCOMPARE(winsock::WSAStartup(0x0000, &data), 10092);
        // A request for 2.2 is accepted but answered with 1.1, so a caller has to read wVersion to
        // learn what it got.
        QCOMPARE(winsock::WSAStartup(0x0202, &data), 0);
        QCOMPARE(data.wVersion, winsock::WORD{0x0101});
        winsock::WSACleanup();
    }

    void failedSocketCallReportsWinsockNumber()
    {
        winsock::WSADATA data;
        QCOMPARE(winsock::WSAStartup(0x0101, &data), 0);
        char buffer[4];
        QCOMPARE(winsock::recv(INVALID_SOCKET, buffer, sizeof buffer, 0), SOCKET_ERROR);
        QCOMPARE(winsock::WSAGetLastError(), 10009);
        // A name buffer too small for the host name is a fault, not a cut name.
        char tiny[1] = {'x'};
        // One byte cannot hold even a one-letter name with its closing zero.
        QCOMPARE(winsock::gethostname(tiny, sizeof tiny), SOCKET_ERROR);
        QCOMPARE(winsock::WSAGetLastError(), 10014);
        // The failed call must leave the caller's buffer as it was.
        QCOMPARE(tiny[0], 'x');
        winsock::WSACleanup();
    }
};

QTEST_GUILESS_MAIN(TestWsaError)
#include "tst_wsaerror.moc"
