// Which request an answer's sequence number names, over any mix of
// requests, answers (their numbers are outside bytes), Starts, Stops and
// passing time, checked against a plain list of every request sent.
#include "fuzz/fuzzcheck.h"
#include "ping/pendingrequests.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

struct Request {
    std::uint16_t Sequence;
    std::uint32_t Destination;
    TPendingRequests::Clock::time_point At;
    bool Answered = false;
};

} // namespace

// Each step is one byte, its low three bits the operation, and for some a
// 16-bit sequence number after it: 0 request, 1 answer, 2 Start, 3 Stop,
// 4 time passes (the byte's high bits in 100 ms), 5 a run of 512 requests
// numbered on from the last, 6 and 7 answer the newest request. A request
// goes to, and an answer comes from, one of two hosts: bit 3 of its byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace std::chrono_literals;
    constexpr auto timeout = 5000ms;
    TPendingRequests requests;
    std::vector<Request> sent; // every request, oldest first
    std::size_t runStart = 0, waitingFrom = 0;
    TPendingRequests::Clock::time_point now{};

    auto send = [&](std::uint16_t sequence, std::uint32_t destination) {
        requests.Sent(sequence, destination, now);
        sent.push_back({sequence, destination, now});
    };
    auto answer = [&](std::uint16_t sequence, std::uint32_t source) {
        const TPendingRequests::TMatch match = requests.Answered(sequence, source);
        // The newest request with this number, if still remembered.
        const std::size_t oldest = sent.size() > TPendingRequests::Capacity ? sent.size() - TPendingRequests::Capacity : 0;
        std::size_t i = sent.size();
        while (i > oldest && sent[i - 1].Sequence != sequence)
            --i;
        // Only from the host it went to.
        if (i == oldest || sent[i - 1].Destination != source) {
            FUZZ_CHECK(match.Answer == TPendingRequests::TAnswer::Unknown);
            return;
        }
        Request &r = sent[i - 1];
        FUZZ_CHECK(match.Answer == (r.Answered ? TPendingRequests::TAnswer::Repeat : TPendingRequests::TAnswer::First));
        FUZZ_CHECK(match.InRun == (i - 1 >= runStart));
        FUZZ_CHECK(match.SentAt == r.At);
        r.Answered = true;
    };

    std::size_t at = 0;
    auto sequenceAt = [&]() -> std::uint16_t {
        const std::uint16_t sequence = at + 1 < size ? static_cast<std::uint16_t>(data[at] | data[at + 1] << 8) : 0;
        at += 2;
        return sequence;
    };
    while (at < size) {
        const std::uint8_t step = data[at++];
        const std::uint32_t host = (step >> 3) & 1u;
        switch (step & 7) {
        case 0: send(sequenceAt(), host); break;
        case 1: answer(sequenceAt(), host); break;
        case 2:
            requests.StartRun();
            runStart = waitingFrom = sent.size();
            break;
        case 3:
            requests.StopWaiting();
            waitingFrom = sent.size();
            break;
        case 4: now += 100ms * (step >> 3); break;
        case 5:
            for (int i = 0; i < 512; ++i)
                send(static_cast<std::uint16_t>((sent.empty() ? 0 : sent.back().Sequence) + 1), host);
            break;
        default:
            if (!sent.empty())
                answer(sent.back().Sequence, host);
            break;
        }

        // Awaited: remembered, of the run, not stopped, unanswered, in time.
        int waiting = 0;
        std::optional<TPendingRequests::Clock::time_point> next;
        const std::size_t remembered = sent.size() > TPendingRequests::Capacity ? sent.size() - TPendingRequests::Capacity : 0;
        for (std::size_t i = std::max({remembered, runStart, waitingFrom}); i < sent.size(); ++i) {
            if (sent[i].Answered || sent[i].At + timeout <= now)
                continue;
            ++waiting;
            if (!next)
                next = sent[i].At + timeout;
        }
        FUZZ_CHECK(requests.Waiting(now, timeout) == waiting);
        FUZZ_CHECK(requests.NextExpiry(now, timeout) == next);
    }
    return 0;
}
