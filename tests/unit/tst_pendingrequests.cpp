#include "ping/pendingrequests.h"

#include <QTest>

#include <cstdint>

using namespace std::chrono_literals;

namespace {
// The pinged host, 10.7.0.2 as it stands in memory, and another.
constexpr std::uint32_t Host = 0x0200070A;
constexpr std::uint32_t Other = 0x0300070A;
} // namespace

// Which requests of the ping still wait for their answer, and which request
// an answer belongs to.
class TestPendingRequests : public QObject
{
    Q_OBJECT
private slots:
    // Which request an answer is to, and whether it was answered before.
    void answersMatchRequests()
    {
        using Answer = TPendingRequests::TAnswer;
        const TPendingRequests::Clock::time_point t0{};
        TPendingRequests requests;
        auto is = [&](std::uint16_t sequence, Answer answer, bool inRun) {
            const TPendingRequests::TMatch match = requests.Answered(sequence, Host);
            return match.Answer == answer && (answer == Answer::Unknown || match.InRun == inRun);
        };
        QVERIFY(is(7, Answer::Unknown, false)); // nothing sent yet
        requests.Sent(7, Host, t0);
        requests.Sent(8, Host, t0);
        QVERIFY(is(9, Answer::Unknown, false));
        QVERIFY(is(7, Answer::First, true));
        QVERIFY(is(7, Answer::Repeat, true));
        QVERIFY(is(7, Answer::Repeat, true));

        // A new run still knows the earlier requests, as no part of it.
        requests.StartRun();
        requests.Sent(9, Host, t0);
        QVERIFY(is(8, Answer::First, false));
        QVERIFY(is(8, Answer::Repeat, false));
        QVERIFY(is(7, Answer::Repeat, false));
        QVERIFY(is(9, Answer::First, true));

        // After a wrap of the shared counter the newer request hides the older.
        requests.Sent(8, Host, t0);
        QVERIFY(is(8, Answer::First, true));
        QVERIFY(is(8, Answer::Repeat, true));
    }

    // Only the host a request went to answers it; an answer from any other
    // is no answer and leaves the request awaited.
    void onlyThePingedHostAnswers()
    {
        using Answer = TPendingRequests::TAnswer;
        const TPendingRequests::Clock::time_point t0{};
        TPendingRequests requests;
        requests.Sent(7, Host, t0);
        requests.Sent(8, Other, t0 + 1000ms);
        QCOMPARE(requests.Answered(7, Other).Answer, Answer::Unknown);
        QCOMPARE(requests.Answered(8, Host).Answer, Answer::Unknown);
        QCOMPARE(requests.Waiting(t0 + 1000ms, 5000ms), 2);
        const TPendingRequests::TMatch seven = requests.Answered(7, Host);
        QCOMPARE(seven.Answer, Answer::First);
        QVERIFY(seven.SentAt == t0);
        const TPendingRequests::TMatch eight = requests.Answered(8, Other);
        QCOMPARE(eight.Answer, Answer::First);
        QVERIFY(eight.SentAt == t0 + 1000ms);
        QCOMPARE(requests.Answered(7, Other).Answer, Answer::Unknown); // nor a repeat
        QCOMPARE(requests.Waiting(t0 + 1000ms, 5000ms), 0);
    }

    // A request that did not leave is neither awaited nor answered; the
    // older one it hid stays hidden (still awaited until its time runs out).
    void refusedRequests()
    {
        using Answer = TPendingRequests::TAnswer;
        const TPendingRequests::Clock::time_point t0{};
        TPendingRequests requests;
        requests.Sent(7, Host, t0);
        requests.Sent(8, Host, t0 + 1000ms);
        requests.Sent(7, Host, t0 + 2000ms); // the counter wrapped
        requests.Refused(7);
        requests.Refused(1234); // none of ours: nothing changes
        QCOMPARE(requests.Waiting(t0 + 2000ms, 5000ms), 2);
        QCOMPARE(requests.Answered(7, Host).Answer, Answer::Unknown);
        requests.Refused(8);
        QCOMPARE(requests.Waiting(t0 + 2000ms, 5000ms), 1);
        QCOMPARE(*requests.NextExpiry(t0 + 2000ms, 5000ms), t0 + 5000ms);
        QCOMPARE(requests.Answered(8, Host).Answer, Answer::Unknown);
        QVERIFY(!requests.NextExpiry(t0 + 5000ms, 5000ms));
        // Sent again, the number is answered again.
        requests.Sent(8, Host, t0 + 3000ms);
        QCOMPARE(requests.Answered(8, Host).Answer, Answer::First);
    }

    // Numbers alike in their low bits are still different requests, each
    // answered, hidden and refused on its own.
    void numbersAlikeInTheirLowBits()
    {
        using Answer = TPendingRequests::TAnswer;
        const TPendingRequests::Clock::time_point t0{};
        TPendingRequests requests;
        for (std::uint16_t high = 0; high < 16; ++high)
            requests.Sent(std::uint16_t(high << 12 | 5), Host, t0 + std::chrono::milliseconds(high));
        QCOMPARE(requests.Answered(0x1005, Host).Answer, Answer::First);
        QCOMPARE(requests.Answered(0x1005, Host).Answer, Answer::Repeat);
        QCOMPARE(requests.Answered(0x0005, Host).Answer, Answer::First);
        QCOMPARE(requests.Answered(0x2005, Other).Answer, Answer::Unknown);
        requests.Refused(0x3005);
        QCOMPARE(requests.Answered(0x3005, Host).Answer, Answer::Unknown);
        requests.Sent(0xF005, Host, t0 + 20ms); // hides the older 0xF005 only
        const TPendingRequests::TMatch again = requests.Answered(0xF005, Host);
        QCOMPARE(again.Answer, Answer::First);
        QVERIFY(again.SentAt == t0 + 20ms);
        const TPendingRequests::TMatch other = requests.Answered(0xE005, Host);
        QCOMPARE(other.Answer, Answer::First);
        QVERIFY(other.SentAt == t0 + 14ms);
        // 17 sent, four answered and one refused; the hidden one still waits.
        QCOMPARE(requests.Waiting(t0 + 20ms, 5000ms), 17 - 4 - 1);
        QCOMPARE(*requests.NextExpiry(t0 + 20ms, 5000ms), t0 + 5002ms);
    }

    void requestsStillAwaited()
    {
        const TPendingRequests::Clock::time_point t0{};
        TPendingRequests requests;
        QCOMPARE(requests.Waiting(t0, 5000ms), 0);
        QVERIFY(!requests.NextExpiry(t0, 5000ms));
        requests.Sent(7, Host, t0);
        requests.Sent(8, Host, t0 + 1000ms);
        requests.Sent(9, Host, t0 + 2000ms);
        QCOMPARE(requests.Waiting(t0 + 4999ms, 5000ms), 3);
        QCOMPARE(*requests.NextExpiry(t0 + 4999ms, 5000ms), t0 + 5000ms);
        // A request runs out exactly at its time-out.
        QCOMPARE(requests.Waiting(t0 + 5000ms, 5000ms), 2);
        QCOMPARE(*requests.NextExpiry(t0 + 5000ms, 5000ms), t0 + 6000ms);
        // An answer ends its wait, also for the expiry; one for none of ours
        // changes nothing.
        requests.Answered(8, Host);
        requests.Answered(1234, Host);
        QCOMPARE(requests.Waiting(t0 + 4999ms, 5000ms), 2);
        QCOMPARE(*requests.NextExpiry(t0 + 5000ms, 5000ms), t0 + 7000ms);
        QCOMPARE(requests.Waiting(t0 + 6999ms, 5000ms), 1);
        QVERIFY(!requests.NextExpiry(t0 + 7000ms, 5000ms));

        // Stopped: nothing is awaited any more, though answers still count.
        requests.Sent(10, Host, t0 + 3000ms);
        QCOMPARE(requests.Waiting(t0 + 3000ms, 5000ms), 3);
        requests.StopWaiting();
        QCOMPARE(requests.Waiting(t0 + 3000ms, 5000ms), 0);
        QVERIFY(!requests.NextExpiry(t0 + 3000ms, 5000ms));
        QCOMPARE(requests.Answered(10, Host).Answer, TPendingRequests::TAnswer::First);
        QVERIFY(requests.Answered(10, Host).InRun);
        // A request sent after the stop is awaited again.
        requests.Sent(11, Host, t0 + 4000ms);
        QCOMPARE(requests.Waiting(t0 + 4000ms, 5000ms), 1);

        // A new run awaits none of the earlier requests.
        requests.Sent(12, Host, t0 + 4000ms);
        requests.StartRun();
        QCOMPARE(requests.Waiting(t0 + 4000ms, 5000ms), 0);
        requests.Sent(13, Host, t0 + 4000ms);
        QCOMPARE(requests.Waiting(t0 + 4000ms, 5000ms), 1);
    }

    void memoryStaysBounded()
    {
        using Answer = TPendingRequests::TAnswer;
        const TPendingRequests::Clock::time_point t0{};
        const int capacity = int(TPendingRequests::Capacity);
        TPendingRequests requests;
        for (int i = 0; i < capacity; ++i)
            requests.Sent(std::uint16_t(i), Host, t0 + std::chrono::milliseconds(i));
        // Sequence 5 again (the counter wrapped), which drops request 0;
        // then six more, which drop requests 1 to 6, the older 5 among them.
        requests.Sent(5, Host, t0 + std::chrono::milliseconds(capacity));
        for (int i = 0; i < 6; ++i)
            requests.Sent(std::uint16_t(60000 + i), Host, t0 + std::chrono::milliseconds(capacity + 1 + i));
        QCOMPARE(requests.Answered(0, Host).Answer, Answer::Unknown);
        QCOMPARE(requests.Answered(6, Host).Answer, Answer::Unknown);
        QCOMPARE(requests.Answered(7, Host).Answer, Answer::First);
        QCOMPARE(requests.Answered(60005, Host).Answer, Answer::First);
        // Dropping the older 5 kept the newer one.
        QCOMPARE(requests.Answered(5, Host).Answer, Answer::First);
        QCOMPARE(requests.Answered(5, Host).Answer, Answer::Repeat);
        // However long the time-out, no more than the remembered are awaited.
        const auto ages = std::chrono::milliseconds(UINT32_MAX);
        QCOMPARE(requests.Waiting(t0 + std::chrono::milliseconds(capacity + 7), ages), capacity - 3);
        QCOMPARE(*requests.NextExpiry(t0 + std::chrono::milliseconds(capacity + 7), ages), t0 + 8ms + ages);
    }
};

QTEST_GUILESS_MAIN(TestPendingRequests)
#include "tst_pendingrequests.moc"
