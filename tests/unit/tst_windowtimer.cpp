#include "windowtimer.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

// The window timer: nothing shorter than 10 ms, longer intervals as asked,
// and the timers of one owner and interval sharing one tick.
class TestWindowTimer : public QObject
{
    Q_OBJECT

    // Names of the timers in the order their ticks arrived.
    struct Order {
        QStringList names;
        void Note(platform::TWindowTimer *timer, const QString &name)
        {
            QObject::connect(timer, &platform::TWindowTimer::timeout, timer, [this, name] { names << name; });
        }
    };

    // The Qt timers running for the window timers of `owner`.
    static QList<QAbstractEventDispatcher::TimerInfo> QtTimers(const QObject &owner)
    {
        QList<QAbstractEventDispatcher::TimerInfo> timers;
        for (QObject *object : owner.findChildren<QObject *>())
            timers += QAbstractEventDispatcher::instance()->registeredTimers(object);
        return timers;
    }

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
        auto *timer = new platform::TWindowTimer(&owner, requested);
        QCOMPARE(timer->parent(), &owner);
        QCOMPARE(timer->interval(), runs);
        QCOMPARE(timer->timerType(), Qt::CoarseTimer);
        QVERIFY(!timer->isActive());
    }

    // Two timers of one owner and interval: one Qt timer between them, their
    // ticks together and in the order they were started.
    void timersOfOneIntervalShareATick()
    {
        QObject owner;
        auto *second = new platform::TWindowTimer(&owner, 1);
        auto *first = new platform::TWindowTimer(&owner, 1);
        auto *other = new platform::TWindowTimer(&owner, 20);
        Order order;
        order.Note(first, QStringLiteral("first"));
        order.Note(second, QStringLiteral("second"));
        first->start();
        second->start();
        other->start();
        QTRY_VERIFY(order.names.size() >= 6);
        for (int i = 0; i + 1 < order.names.size(); i += 2)
            QCOMPARE(order.names.mid(i, 2), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        // The 10 ms pair behind one Qt timer, the 20 ms timer behind another.
        QList<int> intervals;
        for (const auto &timer : QtTimers(owner))
            intervals << timer.interval;
        std::sort(intervals.begin(), intervals.end());
        QCOMPARE(intervals, (QList<int>{10, 20}));
    }

    // Stopping one keeps the other going; the last one stopped stops the
    // tick; started again, they tick again.
    void stopAndStartAgain()
    {
        QObject owner;
        auto *a = new platform::TWindowTimer(&owner, 10);
        auto *b = new platform::TWindowTimer(&owner, 10);
        QSignalSpy ticksA(a, &platform::TWindowTimer::timeout);
        QSignalSpy ticksB(b, &platform::TWindowTimer::timeout);
        a->start();
        b->start();
        QTRY_VERIFY(ticksA.size() >= 2 && ticksB.size() >= 2);
        a->stop();
        QVERIFY(!a->isActive());
        QVERIFY(b->isActive());
        QCOMPARE(a->remainingTime(), -1);
        QVERIFY(b->remainingTime() >= 0 && b->remainingTime() <= 10);
        ticksA.clear();
        const int before = ticksB.size();
        QTRY_VERIFY(ticksB.size() >= before + 3);
        QCOMPARE(ticksA.size(), 0);
        b->stop();
        QVERIFY(QtTimers(owner).isEmpty());
        ticksB.clear();
        QTest::qWait(50);
        QCOMPARE(ticksB.size(), 0);
        b->start();
        QTRY_VERIFY(ticksB.size() >= 2);
        QCOMPARE(ticksA.size(), 0);
    }

    // A timer alone on its tick starts afresh at start(), as a Qt timer does:
    // its first tick comes a whole interval later.
    void aloneItStartsAfresh()
    {
        QObject owner;
        auto *timer = new platform::TWindowTimer(&owner, 300);
        QSignalSpy ticks(timer, &platform::TWindowTimer::timeout);
        QElapsedTimer clock;
        timer->start();
        QTest::qWait(200);
        timer->start(); // again, while running
        clock.start();
        QVERIFY(ticks.wait(2000));
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    }

    // A handler may stop or delete timers, its own and the others, and may
    // run an event loop of its own (a message box): nothing crashes, a timer
    // stopped before its turn gets no tick, and no handler is entered again
    // while it runs. The same for handlers on the signal and on OnTimer.
    void handlersChangeTimersWhileTicking_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("timeout() signal") << false;
        QTest::newRow("OnTimer") << true;
    }
    void handlersChangeTimersWhileTicking()
    {
        QFETCH(bool, direct);
        const auto wire = [&](platform::TWindowTimer *timer, const std::function<void()> &handler) {
            if (direct)
                timer->OnTimer = [handler](QObject *) { handler(); };
            else
                connect(timer, &platform::TWindowTimer::timeout, this, handler);
        };
        QObject owner;
        auto *first = new platform::TWindowTimer(&owner, 10);
        QPointer<platform::TWindowTimer> second = new platform::TWindowTimer(&owner, 10);
        auto *third = new platform::TWindowTimer(&owner, 10);
        int firstTicks = 0, thirdTicks = 0, depth = 0, deepest = 0;
        wire(first, [&] {
            ++firstTicks;
            if (firstTicks == 2)
                delete second.data(); // before its turn
            if (firstTicks == 3) {
                ++depth;
                deepest = std::max(deepest, depth);
                QEventLoop nested; // 100 ms of ticks for the others meanwhile
                QTimer::singleShot(100, &nested, &QEventLoop::quit);
                nested.exec();
                --depth;
            }
        });
        wire(third, [&] {
            ++thirdTicks;
            if (thirdTicks == 20)
                third->stop();
        });
        first->start();
        second->start();
        third->start();
        QTRY_VERIFY(firstTicks >= 6 && !third->isActive()); // stopped inside its own handler
        QTest::qWait(50);
        QCOMPARE(thirdTicks, 20);
        QVERIFY(second.isNull());
        QCOMPARE(deepest, 1);
        QVERIFY(first->isActive());
    }

    // OnTimer comes first, with the timer as the sender, then timeout(); a
    // timer its handler stopped or deleted emits no timeout() that tick.
    void onTimerBeforeTheSignal()
    {
        QObject owner;
        auto *timer = new platform::TWindowTimer(&owner, 10);
        QStringList calls;
        timer->OnTimer = [&](QObject *sender) {
            QCOMPARE(sender, timer);
            calls << QStringLiteral("OnTimer");
        };
        connect(timer, &platform::TWindowTimer::timeout, this, [&] { calls << QStringLiteral("timeout"); });
        timer->start();
        QTRY_VERIFY(calls.size() >= 4);
        QCOMPARE(calls.mid(0, 4), (QStringList{"OnTimer", "timeout", "OnTimer", "timeout"}));

        int stops = 0;
        timer->OnTimer = [&](QObject *) {
            ++stops;
            timer->stop();
        };
        calls.clear();
        QTRY_COMPARE(stops, 1);
        QTest::qWait(50);
        QVERIFY(calls.isEmpty());

        QPointer<platform::TWindowTimer> doomed = new platform::TWindowTimer(&owner, 10);
        doomed->OnTimer = [&](QObject *) { delete doomed.data(); };
        connect(doomed, &platform::TWindowTimer::timeout, this, [&] { calls << QStringLiteral("doomed"); });
        doomed->start();
        QTRY_VERIFY(doomed.isNull());
        QVERIFY(calls.isEmpty());
    }

    // However the owner's children come down, none touches what is gone
    // (also under the address sanitizer).
    void ownerGoesWithRunningTimers()
    {
        for (int startedFirst = 0; startedFirst < 2; ++startedFirst) {
            auto owner = std::make_unique<QObject>();
            auto *a = new platform::TWindowTimer(owner.get(), 1);
            auto *b = new platform::TWindowTimer(owner.get(), 1);
            (startedFirst == 0 ? a : b)->start();
            (startedFirst == 0 ? b : a)->start();
            QTest::qWait(30);
            owner.reset();
        }
        // A timer without an owner keeps its tick to itself.
        auto lone = std::make_unique<platform::TWindowTimer>(nullptr, 10);
        QSignalSpy ticks(lone.get(), &platform::TWindowTimer::timeout);
        lone->start();
        QVERIFY(ticks.wait(1000));
        lone.reset();
    }
};

QTEST_GUILESS_MAIN(TestWindowTimer)
#include "tst_windowtimer.moc"
