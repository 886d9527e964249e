#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/BriefSpin.h"

// Polling ends when the condition comes true on another thread, and gives up
// once the limit has passed when it never does.
TEST(BriefSpin, PollsUntilTrueOrTheLimit)
{
    std::atomic<bool> flag{false};
    std::thread setter([&] { flag.store(true); });
    EXPECT_TRUE(host::SpinBriefly([&] { return flag.load(); }, std::chrono::seconds(5)));
    setter.join();

    const uint64_t start = host::SpinClockNanos();
    EXPECT_FALSE(host::SpinBriefly([] { return false; }, std::chrono::microseconds(200)));
    const uint64_t spent = host::SpinClockNanos() - start;
    EXPECT_GE(spent, 200000u);
    EXPECT_LT(spent, 1000000000u);
}

// A mutex made adaptive still excludes and still serves a condition
// variable.
TEST(BriefSpin, AdaptiveMutexExcludesAndWaits)
{
    std::mutex mu;
    host::MakeMutexAdaptive(mu);
    std::condition_variable cv;
    long counter = 0;
    int turn = 0;
    constexpr int kThreads = 4, kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<std::mutex> lock(mu);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
    // Two threads take turns a thousand times through the condition variable.
    std::thread other([&] {
        for (int i = 0; i < 1000; ++i) {
            std::unique_lock<std::mutex> lock(mu);
            cv.wait(lock, [&] { return turn == 1; });
            turn = 0;
            cv.notify_all();
        }
    });
    for (int i = 0; i < 1000; ++i) {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return turn == 0; });
        turn = 1;
        cv.notify_all();
    }
    {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return turn == 0; });
    }
    other.join();
}
