#include "public_address/stunsearch.h"

#include <QTest>

#ifndef Q_OS_WIN
#include <cerrno>
#endif

// Which failure of a server's connected UDP socket means "nobody serves
// there" (move on at once) rather than "wait for the answer". The ICMP port
// unreachable arrives as a different number on each platform.
class TestStunRefusal : public QObject
{
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("refused");

        QTest::newRow("Windows: WSAECONNRESET") << 10054 << true;
        QTest::newRow("Linux and Wine: WSAECONNREFUSED") << 10061 << true;
        QTest::newRow("nothing yet: WSAEWOULDBLOCK") << 10035 << false;
        QTest::newRow("interrupted: WSAEINTR") << 10004 << false;
        QTest::newRow("datagram too long: WSAEMSGSIZE") << 10040 << false;
        QTest::newRow("network unreachable: WSAENETUNREACH") << 10051 << false;
        QTest::newRow("host unreachable: WSAEHOSTUNREACH") << 10065 << false;
        QTest::newRow("no error") << 0 << false;
#ifndef Q_OS_WIN
        // What the Linux stand-in makes of the kernel's errors.
        QTest::newRow("Linux ECONNREFUSED") << winsock::WsaErrorFromErrno(ECONNREFUSED) << true;
        QTest::newRow("Linux EAGAIN") << winsock::WsaErrorFromErrno(EAGAIN) << false;
        QTest::newRow("Linux EHOSTUNREACH") << winsock::WsaErrorFromErrno(EHOSTUNREACH) << false;
#endif
    }
    void refused()
    {
        QFETCH(int, error);
        QFETCH(bool, refused);
        QCOMPARE(StunServerRefused(error), refused);
    }
};

QTEST_GUILESS_MAIN(TestStunRefusal)
#include "tst_stunrefusal.moc"
