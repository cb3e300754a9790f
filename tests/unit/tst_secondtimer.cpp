#include "platform/secondtimer.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <memory>

Q_DECLARE_METATYPE(timespec)

// The clock's timer: where it arms from what the wall clock reads, and that
// it wakes right after each turn of the second. The machine's clock is never
// set here: a scripted clock stands for one that was set or that went on
// during a suspend.
class TestSecondTimer : public QObject
{
    Q_OBJECT
private:
    // Reads the given moments in turn, then the real wall clock.
    static platform::WallClock Scripted(std::shared_ptr<std::deque<timespec>> readings)
    {
        return [readings] {
            if (readings->empty())
                return platform::ReadWallClock();
            const timespec next = readings->front();
            readings->pop_front();
            return next;
        };
    }

private slots:
    void armsForTheTurnAheadOfTheClock_data()
    {
        QTest::addColumn<timespec>("now");
        QTest::addColumn<qint64>("turn");
        QTest::newRow("within a second") << timespec{1700000000, 250000000} << qint64{1700000001};
        QTest::newRow("just before the turn") << timespec{1700000000, 999999999} << qint64{1700000001};
        QTest::newRow("right on the turn") << timespec{1700000001, 0} << qint64{1700000002};
        QTest::newRow("set back an hour") << timespec{1699996400, 500000000} << qint64{1699996401};
        QTest::newRow("set forth a day") << timespec{1700086400, 700000000} << qint64{1700086401};
        QTest::newRow("before 1970") << timespec{-6, 700000000} << qint64{-5};
    }
    void armsForTheTurnAheadOfTheClock()
    {
        QFETCH(timespec, now);
        QFETCH(qint64, turn);
        const timespec next = platform::NextSecondTurn(now);
        QCOMPARE(qint64{next.tv_sec}, turn);
        QCOMPARE(next.tv_nsec, 0L);
        platform::TSecondTimer timer(nullptr, [now] { return now; });
        QCOMPARE(qint64{timer.ArmedFor().tv_sec}, turn);
        QCOMPARE(timer.ArmedFor().tv_nsec, 0L);
    }

    // The clock reads an ordinary time, then one set back, then one a day
    // later (set forth, or resumed from a suspend), each lying before the
    // real time, so the kernel timer is due at once. Each wake-up arms from
    // the clock as read then: the timer follows every jump and settles on
    // the real clock's next turn instead of waiting for times that passed.
    void followsAClockThatJumps()
    {
        auto readings = std::make_shared<std::deque<timespec>>(std::deque<timespec>{
            {1000000100, 500000000}, {1000000040, 500000000}, {1000086500, 300000000}});
        platform::TSecondTimer timer(nullptr, Scripted(readings));
        QVERIFY(timer.Sleeping());
        QCOMPARE(qint64{timer.ArmedFor().tv_sec}, qint64{1000000101});
        QSignalSpy ticks(&timer, &platform::TSecondTimer::timeout);
        QTRY_VERIFY(readings->empty());
        QTRY_VERIFY(timer.ArmedFor().tv_sec > platform::ReadWallClock().tv_sec);
        QVERIFY(ticks.count() >= 3);
        // Then it sleeps until that turn.
        const int settled = static_cast<int>(ticks.count());
        QTest::qWait(100);
        QVERIFY(ticks.count() <= settled + 1);
    }

    // On the real clock: a timeout as soon as the loop runs, then one right
    // after each turn, in a new second each time, the timer armed for the
    // next one. Each wake-up arms from the clock as it reads then: at or
    // after the turn armed before (never early), and no later than the
    // reading that follows the tick here (a busy machine may have moved on
    // by a second or more in between).
    void wakesAtEachTurnOfTheSecond()
    {
        platform::TSecondTimer timer(nullptr);
        QSignalSpy ticks(&timer, &platform::TSecondTimer::timeout);
        // The first comes from the loop's first round, whatever the time:
        // one round that does not wait delivers it.
        QCoreApplication::processEvents();
        QVERIFY(ticks.count() >= 1);
        time_t armedBefore = timer.ArmedFor().tv_sec;
        for (int i = 0; i < 3; ++i) {
            ticks.clear();
            QVERIFY(ticks.wait(10000)); // at most a second away, on an idle machine
            const timespec now = platform::ReadWallClock();
            QCOMPARE(ticks.count(), 1);
            const time_t armed = timer.ArmedFor().tv_sec;
            QVERIFY2(armed > armedBefore && armed <= now.tv_sec + 1,
                     qPrintable(QStringLiteral("armed for %1 after %2, read %3")
                                    .arg(qint64{armed}).arg(qint64{armedBefore}).arg(qint64{now.tv_sec})));
            armedBefore = armed;
        }
    }
};

QTEST_GUILESS_MAIN(TestSecondTimer)
#include "tst_secondtimer.moc"
