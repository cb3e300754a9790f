#include "pendingrequests.h"
#include "pingsummary.h"

#include <QTest>

#include <climits>

using namespace std::chrono_literals;

// The ping list's tooltip from the engine's tallies, and which requests
// still wait for their answer.
class TestPingSummary : public QObject
{
    Q_OBJECT
private slots:
    void summary_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("minTime"); // -1: no answer yet
        QTest::addColumn<int>("maxTime");
        QTest::addColumn<double>("sumTime");
        QTest::addColumn<QString>("text");
        const QString times = QStringLiteral("\nAntwortzeit min/\u00D8/max ");
        QTest::newRow("just started") << 0 << 0 << 0 << -1 << 0 << 0.0 << "0 gesendet, 0 empfangen, 0 % Verlust";
        QTest::newRow("one answer lost of ten")
            << 10 << 9 << 0 << 40 << 43 << 369.0 << "10 gesendet, 9 empfangen, 10 % Verlust" + times + "40/41/43 ms";
        QTest::newRow("the one just sent is not lost yet")
            << 10 << 9 << 1 << 40 << 43 << 369.0 << "10 gesendet, 9 empfangen, 0 % Verlust" + times + "40/41/43 ms";
        QTest::newRow("only a pending request") << 1 << 0 << 1 << -1 << 0 << 0.0 << "1 gesendet, 0 empfangen, 0 % Verlust";
        // A silent peer with five requests still within the time-out: all
        // the others are lost, not half of all.
        QTest::newRow("silent, some pending") << 10 << 0 << 5 << -1 << 0 << 0.0 << "10 gesendet, 0 empfangen, 100 % Verlust";
        QTest::newRow("every second answered") << 10 << 5 << 0 << 1 << 3 << 10.0 << "10 gesendet, 5 empfangen, 50 % Verlust" + times + "1/2/3 ms";
        // Cut down like ping: 66.67 -> 66, 0.5 -> 0, 99.5 -> 99.
        QTest::newRow("two thirds lost") << 3 << 1 << 0 << 7 << 7 << 7.0 << "3 gesendet, 1 empfangen, 66 % Verlust" + times + "7/7/7 ms";
        QTest::newRow("one lost of two hundred")
            << 200 << 199 << 0 << 1 << 1 << 199.0 << "200 gesendet, 199 empfangen, 0 % Verlust" + times + "1/1/1 ms";
        QTest::newRow("one answered of two hundred")
            << 200 << 1 << 0 << 5 << 5 << 5.0 << "200 gesendet, 1 empfangen, 99 % Verlust" + times + "5/5/5 ms";
        // Late answers from before a new Start, or doubled answers.
        QTest::newRow("more answers than requests")
            << 1 << 3 << 0 << 2 << 4 << 9.0 << "1 gesendet, 3 empfangen, 0 % Verlust" + times + "2/3/4 ms";
        QTest::newRow("an answer before any request")
            << 0 << 1 << 0 << 2 << 2 << 2.0 << "0 gesendet, 1 empfangen, 0 % Verlust" + times + "2/2/2 ms";
        QTest::newRow("answers while requests pending")
            << 5 << 5 << 2 << 1 << 1 << 5.0 << "5 gesendet, 5 empfangen, 0 % Verlust" + times + "1/1/1 ms";
        // The average to the nearest millisecond.
        QTest::newRow("average half up") << 2 << 2 << 0 << 1 << 2 << 3.0 << "2 gesendet, 2 empfangen, 0 % Verlust" + times + "1/2/2 ms";
        QTest::newRow("average just below half")
            << 3 << 3 << 0 << 0 << 1 << 1.0 << "3 gesendet, 3 empfangen, 0 % Verlust" + times + "0/0/1 ms";
        QTest::newRow("answers in no time") << 4 << 4 << 0 << 0 << 0 << 0.0 << "4 gesendet, 4 empfangen, 0 % Verlust" + times + "0/0/0 ms";
        QTest::newRow("no separators in large figures")
            << 123456 << 123455 << 0 << 3599000 << 3599000 << 3599000.0 * 123455
            << "123456 gesendet, 123455 empfangen, 0 % Verlust" + times + "3599000/3599000/3599000 ms";
        QTest::newRow("largest counts") << INT_MAX << 0 << 0 << -1 << 0 << 0.0
                                        << "2147483647 gesendet, 0 empfangen, 100 % Verlust";
        QTest::newRow("more pending than sent") << 1 << 0 << 2 << -1 << 0 << 0.0 << "1 gesendet, 0 empfangen, 0 % Verlust";
    }
    void summary()
    {
        QFETCH(int, sent);
        QFETCH(int, received);
        QFETCH(int, pending);
        QFETCH(int, minTime);
        QFETCH(int, maxTime);
        QFETCH(double, sumTime);
        QFETCH(QString, text);
        TPingFigures figures;
        figures.Sent = sent;
        figures.Received = received;
        figures.Pending = pending;
        if (minTime >= 0)
            figures.MinTime = minTime;
        figures.MaxTime = maxTime;
        figures.SumTime = sumTime;
        QCOMPARE(PingSummary(figures), text);
    }

    // Repeated answers are counted apart, after the loss, and never as
    // received.
    void duplicates_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<QString>("text");
        QTest::newRow("two of four answered twice")
            << 4 << 2 << 2 << "4 gesendet, 2 empfangen, 50 % Verlust, +2 Duplikate\nAntwortzeit min/\u00D8/max 5/5/5 ms";
        QTest::newRow("one") << 1 << 1 << 1 << "1 gesendet, 1 empfangen, 0 % Verlust, +1 Duplikate\nAntwortzeit min/\u00D8/max 5/5/5 ms";
        QTest::newRow("a flood") << 3 << 3 << INT_MAX
                                 << "3 gesendet, 3 empfangen, 0 % Verlust, +2147483647 Duplikate\nAntwortzeit min/\u00D8/max 5/5/5 ms";
        QTest::newRow("none") << 4 << 4 << 0 << "4 gesendet, 4 empfangen, 0 % Verlust\nAntwortzeit min/\u00D8/max 5/5/5 ms";
    }
    void duplicates()
    {
        QFETCH(int, sent);
        QFETCH(int, received);
        QFETCH(int, duplicates);
        QFETCH(QString, text);
        TPingFigures figures;
        figures.Sent = sent;
        figures.Received = received;
        figures.Duplicates = duplicates;
        figures.MinTime = 5;
        figures.MaxTime = 5;
        figures.SumTime = 5.0 * received;
        QCOMPARE(PingSummary(figures), text);
    }

    // Which request an answer is to, and whether it was answered before.
    void answersMatchRequests()
    {
        using Answer = TPendingRequests::TAnswer;
        const TPendingRequests::Clock::time_point t0{};
        TPendingRequests requests;
        auto is = [&](std::uint16_t sequence, Answer answer, bool inRun) {
            const TPendingRequests::TMatch match = requests.Answered(sequence);
            return match.Answer == answer && (answer == Answer::Unknown || match.InRun == inRun);
        };
        QVERIFY(is(7, Answer::Unknown, false)); // nothing sent yet
        requests.Sent(7, t0);
        requests.Sent(8, t0);
        QVERIFY(is(9, Answer::Unknown, false));
        QVERIFY(is(7, Answer::First, true));
        QVERIFY(is(7, Answer::Repeat, true));
        QVERIFY(is(7, Answer::Repeat, true));

        // A new run still knows the earlier requests, as no part of it.
        requests.StartRun();
        requests.Sent(9, t0);
        QVERIFY(is(8, Answer::First, false));
        QVERIFY(is(8, Answer::Repeat, false));
        QVERIFY(is(7, Answer::Repeat, false));
        QVERIFY(is(9, Answer::First, true));

        // After a wrap of the shared counter the newer request hides the older.
        requests.Sent(8, t0);
        QVERIFY(is(8, Answer::First, true));
        QVERIFY(is(8, Answer::Repeat, true));
    }

    void requestsStillAwaited()
    {
        const TPendingRequests::Clock::time_point t0{};
        TPendingRequests requests;
        QCOMPARE(requests.Waiting(t0, 5000ms), 0);
        QVERIFY(!requests.NextExpiry(t0, 5000ms));
        requests.Sent(7, t0);
        requests.Sent(8, t0 + 1000ms);
        requests.Sent(9, t0 + 2000ms);
        QCOMPARE(requests.Waiting(t0 + 4999ms, 5000ms), 3);
        QCOMPARE(*requests.NextExpiry(t0 + 4999ms, 5000ms), t0 + 5000ms);
        // A request runs out exactly at its time-out.
        QCOMPARE(requests.Waiting(t0 + 5000ms, 5000ms), 2);
        QCOMPARE(*requests.NextExpiry(t0 + 5000ms, 5000ms), t0 + 6000ms);
        // An answer ends its wait, also for the expiry; one for none of ours
        // changes nothing.
        requests.Answered(8);
        requests.Answered(1234);
        QCOMPARE(requests.Waiting(t0 + 4999ms, 5000ms), 2);
        QCOMPARE(*requests.NextExpiry(t0 + 5000ms, 5000ms), t0 + 7000ms);
        QCOMPARE(requests.Waiting(t0 + 6999ms, 5000ms), 1);
        QVERIFY(!requests.NextExpiry(t0 + 7000ms, 5000ms));

        // Stopped: nothing is awaited any more, though answers still count.
        requests.Sent(10, t0 + 3000ms);
        QCOMPARE(requests.Waiting(t0 + 3000ms, 5000ms), 3);
        requests.StopWaiting();
        QCOMPARE(requests.Waiting(t0 + 3000ms, 5000ms), 0);
        QVERIFY(!requests.NextExpiry(t0 + 3000ms, 5000ms));
        QCOMPARE(requests.Answered(10).Answer, TPendingRequests::TAnswer::First);
        QVERIFY(requests.Answered(10).InRun);
        // A request sent after the stop is awaited again.
        requests.Sent(11, t0 + 4000ms);
        QCOMPARE(requests.Waiting(t0 + 4000ms, 5000ms), 1);

        // A new run awaits none of the earlier requests.
        requests.Sent(12, t0 + 4000ms);
        requests.StartRun();
        QCOMPARE(requests.Waiting(t0 + 4000ms, 5000ms), 0);
        requests.Sent(13, t0 + 4000ms);
        QCOMPARE(requests.Waiting(t0 + 4000ms, 5000ms), 1);
    }

    void memoryStaysBounded()
    {
        using Answer = TPendingRequests::TAnswer;
        const TPendingRequests::Clock::time_point t0{};
        const int capacity = int(TPendingRequests::Capacity);
        TPendingRequests requests;
        for (int i = 0; i < capacity; ++i)
            requests.Sent(std::uint16_t(i), t0 + std::chrono::milliseconds(i));
        // Sequence 5 again (the counter wrapped), which drops request 0;
        // then six more, which drop requests 1 to 6, the older 5 among them.
        requests.Sent(5, t0 + std::chrono::milliseconds(capacity));
        for (int i = 0; i < 6; ++i)
            requests.Sent(std::uint16_t(60000 + i), t0 + std::chrono::milliseconds(capacity + 1 + i));
        QCOMPARE(requests.Answered(0).Answer, Answer::Unknown);
        QCOMPARE(requests.Answered(6).Answer, Answer::Unknown);
        QCOMPARE(requests.Answered(7).Answer, Answer::First);
        QCOMPARE(requests.Answered(60005).Answer, Answer::First);
        // Dropping the older 5 kept the newer one.
        QCOMPARE(requests.Answered(5).Answer, Answer::First);
        QCOMPARE(requests.Answered(5).Answer, Answer::Repeat);
        // However long the time-out, no more than the remembered are awaited.
        const auto ages = std::chrono::milliseconds(UINT32_MAX);
        QCOMPARE(requests.Waiting(t0 + std::chrono::milliseconds(capacity + 7), ages), capacity - 3);
        QCOMPARE(*requests.NextExpiry(t0 + std::chrono::milliseconds(capacity + 7), ages), t0 + 8ms + ages);
    }
};

QTEST_GUILESS_MAIN(TestPingSummary)
#include "tst_pingsummary.moc"
