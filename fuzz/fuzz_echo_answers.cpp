// Which request an answer's sequence number names, over any mix of
// requests, answers (their numbers are outside bytes), refusals, Starts,
// Stops and passing time, checked against a list of every request sent.
#include "fuzz/fuzzcheck.h"
#include "ping/pendingrequests.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Clock = TPendingRequests::Clock;
using namespace std::chrono_literals;
constexpr auto Timeout = 5000ms;

struct Request {
    std::uint16_t Sequence;
    std::uint32_t Destination;
    Clock::time_point At;
};

// A memory already full, so that forgetting the oldest is one request
// away without sending thousands in every input: Capacity requests to
// host 0, the oldest 64 with numbers of their own, the others all with
// one number, sent at `at`. Each input starts from a copy.
constexpr std::uint16_t FirstOwnNumber = 0xF000;
constexpr std::uint16_t SharedNumber = 0xF0FF;
constexpr std::size_t OwnNumbers = 64;
std::uint16_t PrefilledNumber(std::size_t place)
{
    return place < OwnNumbers ? static_cast<std::uint16_t>(FirstOwnNumber + place) : SharedNumber;
}

struct TFull {
    explicit TFull(Clock::time_point at)
        : At(at)
    {
        for (std::size_t i = 0; i < TPendingRequests::Capacity; ++i)
            Pending.Sent(PrefilledNumber(i), 0, at);
    }
    TPendingRequests Pending;
    Clock::time_point At;
};

// By sequence number, the newest request's place, where its entry is of
// this input's list: kept from input to input rather than cleared.
struct TNewest {
    std::uint64_t List;
    std::size_t Place;
};
std::array<TNewest, 65536> NewestOf{};
std::uint64_t Lists = 0;

// Every request sent, by its place in the order of sending, and what of
// them is awaited. Each step costs the list a constant on average: the
// start of the awaited ones only moves on, and so does the oldest of them
// still unanswered; the prefilled requests of a full start, all sent at
// one time, are passed at once.
class TSentList
{
public:
    explicit TSentList(const TFull *full)
        : FFull(full)
        , FPrefilled(full ? TPendingRequests::Capacity : 0)
    {
        FSent.clear();
        FAnswered.assign(FPrefilled, 0);
        FAnsweredAhead.clear();
        for (std::size_t i = 0; i < FPrefilled; ++i)
            if (i < OwnNumbers || i + 1 == FPrefilled)
                NewestOf[PrefilledNumber(i)] = {FList, i};
    }

    std::size_t Count() const { return FPrefilled + FSent.size(); }
    Request At(std::size_t place) const
    {
        return place < FPrefilled ? Request{PrefilledNumber(place), 0, FFull->At} : FSent[place - FPrefilled];
    }
    bool Answered(std::size_t place) const { return FAnswered[place] != 0; }
    // The oldest request still remembered.
    std::size_t Remembered() const
    {
        return Count() > TPendingRequests::Capacity ? Count() - TPendingRequests::Capacity : 0;
    }

    void Send(std::uint16_t sequence, std::uint32_t destination, Clock::time_point at)
    {
        NewestOf[sequence] = {FList, Count()};
        FSent.push_back({sequence, destination, at});
        FAnswered.push_back(0);
    }
    // The newest remembered request with this number.
    std::optional<std::size_t> Newest(std::uint16_t sequence) const
    {
        const TNewest &newest = NewestOf[sequence];
        if (newest.List != FList || newest.Place < Remembered())
            return std::nullopt;
        return newest.Place;
    }
    void Answer(std::size_t place)
    {
        if (Answered(place))
            return;
        FAnswered[place] = 1;
        if (place >= FFirst) {
            FAnsweredAhead.push_back(place);
            std::push_heap(FAnsweredAhead.begin(), FAnsweredAhead.end(), std::greater<>());
        }
    }

    // The newest request with this number did not leave: no answer names
    // it, nor the older one it hid.
    void Refuse(std::uint16_t sequence)
    {
        if (const std::optional<std::size_t> place = Newest(sequence)) {
            Answer(*place);
            NewestOf[sequence].List = 0;
        }
    }

    // Awaited: remembered, of the run, not stopped, unanswered, in time.
    void Update(std::size_t runStart, std::size_t waitingFrom, Clock::time_point now)
    {
        std::size_t first = std::max(std::max(FFirst, Remembered()), std::max(runStart, waitingFrom));
        while (first < Count() && At(first).At + Timeout <= now)
            first = first < FPrefilled ? FPrefilled : first + 1;
        FFirst = first;
        while (!FAnsweredAhead.empty() && FAnsweredAhead.front() < FFirst) {
            std::pop_heap(FAnsweredAhead.begin(), FAnsweredAhead.end(), std::greater<>());
            FAnsweredAhead.pop_back();
        }
        FOldest = std::max(FOldest, FFirst);
        while (FOldest < Count() && Answered(FOldest))
            ++FOldest;
    }
    int Waiting() const { return static_cast<int>(Window() - FAnsweredAhead.size()); }
    // The first to run out: the oldest still awaited.
    std::optional<Clock::time_point> NextExpiry() const
    {
        if (FOldest == Count())
            return std::nullopt;
        return At(FOldest).At + Timeout;
    }
    // How many requests from the first that may be awaited on.
    std::size_t Window() const { return Count() - FFirst; }

private:
    const TFull *FFull;
    const std::size_t FPrefilled; // requests of a full start, before those sent
    // One list for every input, its memory kept: a fresh one each time
    // would cost more than the rest of the input.
    static inline std::vector<Request> FSent;
    static inline std::vector<std::uint8_t> FAnswered;
    // The answered from FFirst on, the oldest first out (a heap).
    static inline std::vector<std::size_t> FAnsweredAhead;
    std::uint64_t FList = ++Lists;
    std::size_t FFirst = 0;  // the first that may be awaited
    std::size_t FOldest = 0; // the first unanswered from FFirst on
};

} // namespace

// Byte 0 is the start: bit 0 a full memory (see TFull), sent just now with
// bit 1, else an hour before; otherwise an empty one. Then each step is one
// byte, its low three bits the operation, and for some a 16-bit sequence
// number after it: 0 request, 1 answer, 2 Start, 3 Stop, 4 time passes (the
// byte's high bits in 100 ms), 5 a run of 64 requests (each the byte's bits
// 4-6 times 10 ms after the one before; numbered on from the last with bit
// 7, else all with the number after it), 6 answers the newest request, 7
// says it did not leave (refused).
// A request goes to, and an answer comes from, one of two hosts: bit 3 of
// its byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFull fullLongAgo(Clock::time_point{} - 1h);
    static const TFull fullJustNow(Clock::time_point{});
    // Past this many requests in an input, runs send no more: every request
    // costs time, and a full memory is there from the start.
    constexpr std::size_t Flood = 256;
    if (size == 0)
        return 0;
    const TFull *full = data[0] & 1 ? (data[0] & 2 ? &fullJustNow : &fullLongAgo) : nullptr;
    TPendingRequests requests = full ? full->Pending : TPendingRequests();
    TSentList sent(full);
    const std::size_t start = sent.Count();
    std::size_t runStart = 0, waitingFrom = 0;
    Clock::time_point now{};

    auto send = [&](std::uint16_t sequence, std::uint32_t destination) {
        requests.Sent(sequence, destination, now);
        sent.Send(sequence, destination, now);
    };
    auto answer = [&](std::uint16_t sequence, std::uint32_t source) {
        const TPendingRequests::TMatch match = requests.Answered(sequence, source);
        // Only from the host it went to.
        const std::optional<std::size_t> place = sent.Newest(sequence);
        if (!place || sent.At(*place).Destination != source) {
            FUZZ_CHECK(match.Answer == TPendingRequests::TAnswer::Unknown);
            return;
        }
        const Request r = sent.At(*place);
        FUZZ_CHECK(match.Answer == (sent.Answered(*place) ? TPendingRequests::TAnswer::Repeat : TPendingRequests::TAnswer::First));
        FUZZ_CHECK(match.InRun == (*place >= runStart));
        FUZZ_CHECK(match.SentAt == r.At);
        sent.Answer(*place);
    };

    std::size_t at = 1;
    auto sequenceAt = [&]() -> std::uint16_t {
        const std::uint16_t sequence = at + 1 < size ? static_cast<std::uint16_t>(data[at] | data[at + 1] << 8) : 0;
        at += 2;
        return sequence;
    };
    std::uint16_t last = full ? SharedNumber : 0; // the newest request's number
    while (at < size) {
        const std::uint8_t step = data[at++];
        const std::uint32_t host = (step >> 3) & 1u;
        switch (step & 7) {
        case 0:
            last = sequenceAt();
            send(last, host);
            break;
        case 1: answer(sequenceAt(), host); break;
        case 2:
            requests.StartRun();
            runStart = waitingFrom = sent.Count();
            break;
        case 3:
            requests.StopWaiting();
            waitingFrom = sent.Count();
            break;
        case 4: now += 100ms * (step >> 3); break;
        case 5:
            ++last;
            for (int i = 0; i < 64 && sent.Count() - start < Flood; ++i) {
                if (i > 0) {
                    now += 10ms * ((step >> 4) & 7);
                    if (step & 0x80)
                        ++last;
                }
                send(last, host);
            }
            break;
        case 6:
            if (sent.Count() > 0)
                answer(last, host);
            break;
        default:
            requests.Refused(last);
            sent.Refuse(last);
            break;
        }

        sent.Update(runStart, waitingFrom, now);
        // Asked after every step, the queries would cost a long input more
        // than all else; where many requests may be awaited, only the input's
        // last state is asked (its shorter forms ask the others).
        if (sent.Window() <= 64 && at < size) {
            FUZZ_CHECK(requests.Waiting(now, Timeout) == sent.Waiting());
            FUZZ_CHECK(requests.NextExpiry(now, Timeout) == sent.NextExpiry());
        }
    }
    sent.Update(runStart, waitingFrom, now);
    FUZZ_CHECK(requests.Waiting(now, Timeout) == sent.Waiting());
    FUZZ_CHECK(requests.NextExpiry(now, Timeout) == sent.NextExpiry());
    return 0;
}
