#include "windowtimer.h"

#include <QTest>
#include <QTimer>

#include <climits>

// The window timer: nothing shorter than 10 ms, longer intervals as asked,
// and ticks the kernel may gather.
class TestWindowTimer : public QObject
{
    Q_OBJECT
private slots:
    void interval_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("runs");
        QTest::newRow("zero") << 0 << 10;
        QTest::newRow("negative") << -5 << 10;
        QTest::newRow("1 ms, as the status bar asks") << 1 << 10;
        QTest::newRow("just under the minimum") << 9 << 10;
        QTest::newRow("the minimum") << 10 << 10;
        QTest::newRow("just over") << 11 << 11;
        QTest::newRow("once a second, as the ping asks") << 1000 << 1000;
        QTest::newRow("largest") << INT_MAX << INT_MAX;
    }
    void interval()
    {
        QFETCH(int, requested);
        QFETCH(int, runs);
        QCOMPARE(platform::WindowTimerInterval(requested), runs);

        QObject owner;
        QTimer *timer = platform::NewWindowTimer(&owner, requested);
        QCOMPARE(timer->parent(), &owner);
        QCOMPARE(timer->interval(), runs);
        QCOMPARE(timer->timerType(), Qt::CoarseTimer);
        QVERIFY(!timer->isActive());
        QVERIFY(!timer->isSingleShot());
    }
};

QTEST_GUILESS_MAIN(TestWindowTimer)
#include "tst_windowtimer.moc"
