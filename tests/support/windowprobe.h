#pragma once

#include <QObject>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// Asks the window's thread every 50 ms, from a thread of its own, to run a
// trifle, and keeps how long each took to run from the moment it was asked
// (so the probe's own wake-ups do not count). The window's thread must run
// its event loop for the probe to end.
class TProbe
{
public:
    explicit TProbe(QObject *window) : FWindow(window)
    {
        FThread = std::thread([this] {
            using Clock = std::chrono::steady_clock;
            while (!FStop) {
                const Clock::time_point asked = Clock::now();
                Clock::time_point ran;
                QMetaObject::invokeMethod(
                    FWindow, [&ran] { ran = Clock::now(); }, Qt::BlockingQueuedConnection);
                {
                    const std::lock_guard lock(FGuard);
                    FTimes.push_back(std::chrono::duration_cast<std::chrono::microseconds>(ran - asked));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            FEnded = true;
        });
    }
    ~TProbe() { Stop(); }
    TProbe(const TProbe &) = delete;
    TProbe &operator=(const TProbe &) = delete;

    // Stops probing; its last question is answered by the loop run here.
    void Stop()
    {
        FStop = true;
        if (FThread.joinable()) {
            (void)QTest::qWaitFor([this] { return FEnded.load(); }, 10000);
            FThread.join();
        }
    }
    std::vector<std::chrono::microseconds> Times() const
    {
        const std::lock_guard lock(FGuard);
        return FTimes;
    }
    std::chrono::microseconds Worst() const
    {
        const auto times = Times();
        return times.empty() ? std::chrono::microseconds{0} : *std::max_element(times.begin(), times.end());
    }
    std::chrono::microseconds Median() const
    {
        auto times = Times();
        if (times.empty())
            return {};
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }
    int Answers() const { return int(Times().size()); }

private:
    QObject *FWindow;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FEnded{false};
    mutable std::mutex FGuard;
    std::vector<std::chrono::microseconds> FTimes;
    std::thread FThread;
};
