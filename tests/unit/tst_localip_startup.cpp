/*
 * Checks that GetLocalIP gives an empty text when the socket startup fails or the index is
 * negative, and that its call leaves a startup made by the caller in force.
 */
#include "lookup/localip.h"
#include "platform/winsock.h"
#include "tests/support/answernow.h"

#include <QTest>

// What "Lokale IP" gives when the socket library cannot start.
class TestLocalIpStartup : public QObject
{
    Q_OBJECT
private slots:
    void startupFailureGivesEmptyText()
    {
        winsock::SetStartupFailureForTesting(10091);
        const QString address = answernow::GetLocalIP(0);
        // Reset before QCOMPARE, which returns at once on failure and would leave the error set
        // for later tests.
        winsock::SetStartupFailureForTesting(0);
        QCOMPARE(address, QString());
    }

    void negativeIndexGivesEmptyText() { QCOMPARE(answernow::GetLocalIP(-1), QString()); }

    void leavesOtherStartupsInForce()
    {
        winsock::WSADATA data;
        QCOMPARE(winsock::WSAStartup(0x0101, &data), 0);
        answernow::GetLocalIP(0);
        char name[101];
        QCOMPARE(winsock::gethostname(name, sizeof name), 0);
        QCOMPARE(winsock::WSACleanup(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLocalIpStartup)
#include "tst_localip_startup.moc"
