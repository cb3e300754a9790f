#include "platform/secondtimer.h"
#include "platform/windows/secondtimer.h"

#include <QTest>

Q_DECLARE_METATYPE(timespec)

// How Windows' clock timer aims at the next turn of the second: the wait
// worked out from the wall clock, never ending before the turn, and a
// wake-up that came early aimed again at the same turn.
class TestTurnWait : public QObject
{
    Q_OBJECT
private slots:
    void waitForTurn_data()
    {
        QTest::addColumn<timespec>("now");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("a quarter past") << timespec{1700000000, 250000000} << qint64{750};
        QTest::newRow("right after the second before") << timespec{1700000000, 1} << qint64{1000};
        QTest::newRow("a tenth of a millisecond before") << timespec{1700000000, 999900000} << qint64{1};
        QTest::newRow("a nanosecond before") << timespec{1700000000, 999999999} << qint64{1};
        QTest::newRow("on the turn") << timespec{1700000001, 0} << qint64{0};
        QTest::newRow("passed") << timespec{1700000001, 500000000} << qint64{0};
        QTest::newRow("passed long ago") << timespec{1700086400, 0} << qint64{0};
        QTest::newRow("a day before") << timespec{1699913601, 0} << qint64{86400000};
    }
    void waitForTurn()
    {
        QFETCH(timespec, now);
        QFETCH(qint64, ms);
        QCOMPARE(qint64(platform::WaitForTurn(timespec{1700000001, 0}, now).count()), ms);
    }

    // The same where tv_sec counts back from 1970: tv_nsec still counts
    // forward within the second.
    void waitForTurnBefore1970()
    {
        QCOMPARE(qint64(platform::WaitForTurn(timespec{-5, 0}, timespec{-6, 700000000}).count()), qint64{300});
        QCOMPARE(qint64(platform::WaitForTurn(timespec{-5, 0}, timespec{-5, 1}).count()), qint64{0});
    }

    void earlyForTurn_data()
    {
        QTest::addColumn<timespec>("turn");
        QTest::addColumn<timespec>("now");
        QTest::addColumn<bool>("early");
        QTest::newRow("a millisecond early") << timespec{1700000001, 0} << timespec{1700000000, 999000000} << true;
        QTest::newRow("just into the second before") << timespec{1700000001, 0} << timespec{1700000000, 0} << true;
        QTest::newRow("on the turn") << timespec{1700000001, 0} << timespec{1700000001, 0} << false;
        QTest::newRow("late") << timespec{1700000001, 0} << timespec{1700000001, 200000000} << false;
        // The clock was set back meanwhile: not early, a new turn is due.
        QTest::newRow("a second and more before") << timespec{1700000001, 0} << timespec{1699999999, 500000000}
                                                  << false;
        QTest::newRow("set back an hour") << timespec{1700000001, 0} << timespec{1699996401, 500000000} << false;
        QTest::newRow("not a turn") << timespec{1700000001, 500000000} << timespec{1700000000, 900000000} << false;
    }
    void earlyForTurn()
    {
        QFETCH(timespec, turn);
        QFETCH(timespec, now);
        QFETCH(bool, early);
        QCOMPARE(platform::EarlyForTurn(turn, now), early);
    }
};

QTEST_GUILESS_MAIN(TestTurnWait)
#include "tst_turnwait.moc"
