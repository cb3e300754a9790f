/*
 * Checks the text PingSummary builds from a set of tallies: the counts, the loss in percent, the
 * duplicates if there are some, and a second line with the shortest, average and longest time. The
 * expected loss is (sent - received - pending) out of (sent - pending), never below 0 and cut down
 * to a whole number. The average is the sum of times over the received answers, rounded. Each test
 * copies a table row into a fresh TPingFigures and compares the whole text, so wording and line
 * break count too.
 */
#include "app/pingsummary.h"

#include <QTest>

#include <climits>

// The ping list's tooltip from the engine's tallies.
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
        // Nothing sent leaves nothing to divide by, and the loss must still read 0 %. Without an
        // answer the line of times is left out.
        QTest::newRow("just started") << 0 << 0 << 0 << -1 << 0 << 0.0 << "0 gesendet, 0 empfangen, 0 % Verlust";
        // Loss 1 of 10 is 10 %, and the average is 369 / 9 = 41. The + binds tighter than <<, so
        // the text is joined before it goes into the row.
        QTest::newRow("one answer lost of ten")
            << 10 << 9 << 0 << 40 << 43 << 369.0 << "10 gesendet, 9 empfangen, 10 % Verlust" + times + "40/41/43 ms";
        // Same figures with one pending: 10 - 9 - 1 = 0 lost.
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
        // The times depend on answers, not on requests, so they appear even with 0 sent.
        QTest::newRow("an answer before any request")
            << 0 << 1 << 0 << 2 << 2 << 2.0 << "0 gesendet, 1 empfangen, 0 % Verlust" + times + "2/2/2 ms";
        // Here 5 - 5 - 2 = -2 would be lost out of 3, which must show as 0 % and not as a negative
        // figure.
        QTest::newRow("answers while requests pending")
            << 5 << 5 << 2 << 1 << 1 << 5.0 << "5 gesendet, 5 empfangen, 0 % Verlust" + times + "1/1/1 ms";
        // The average to the nearest millisecond.
        QTest::newRow("average half up") << 2 << 2 << 0 << 1 << 2 << 3.0 << "2 gesendet, 2 empfangen, 0 % Verlust" + times + "1/2/2 ms";
        QTest::newRow("average just below half")
            << 3 << 3 << 0 << 0 << 1 << 1.0 << "3 gesendet, 3 empfangen, 0 % Verlust" + times + "0/0/1 ms";
        // A time of 0 ms is a real measurement and still brings the line of times, which is why
        // the table marks a missing one with -1 and not with 0.
        QTest::newRow("answers in no time") << 4 << 4 << 0 << 0 << 0 << 0.0 << "4 gesendet, 4 empfangen, 0 % Verlust" + times + "0/0/0 ms";
        // The sum, about 4.4e11, is far beyond a 32-bit int but still exact in a double.
        QTest::newRow("no separators in large figures")
            << 123456 << 123455 << 0 << 3599000 << 3599000 << 3599000.0 * 123455
            << "123456 gesendet, 123455 empfangen, 0 % Verlust" + times + "3599000/3599000/3599000 ms";
        // Multiplying this count by 100 for the percentage would overflow a 32-bit int.
        QTest::newRow("largest counts") << INT_MAX << 0 << 0 << -1 << 0 << 0.0
                                        << "2147483647 gesendet, 0 empfangen, 100 % Verlust";
        // The base of the percentage, 1 - 2 = -1, is negative here and must give 0 %.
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
        // For -1 the member keeps its default, so the row sees the figures as they are before a
        // first answer.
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
        // Were the duplicates taken as received, the loss would be 0 % here instead of 50 %.
        QTest::newRow("two of four answered twice")
            << 4 << 2 << 2 << "4 gesendet, 2 empfangen, 50 % Verlust, +2 Duplikate\nAntwortzeit min/\u00D8/max 5/5/5 ms";
        QTest::newRow("one") << 1 << 1 << 1 << "1 gesendet, 1 empfangen, 0 % Verlust, +1 Duplikate\nAntwortzeit min/\u00D8/max 5/5/5 ms";
        // Adding this count to another int would overflow, so it has to be kept and shown on its
        // own.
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
        // Only received answers add to the sum, so the average stays 5 however many duplicates a
        // row has.
        figures.SumTime = 5.0 * received;
        QCOMPARE(PingSummary(figures), text);
    }
};

QTEST_GUILESS_MAIN(TestPingSummary)
#include "tst_pingsummary.moc"
