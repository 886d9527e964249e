#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/HostThreads.h"

namespace {

// Waits (bounded) until pred holds; the threads it waits on are being started.
template <typename Pred>
bool Eventually(Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

// A joined job's thread waits for the next job and runs it; what the job
// captured is gone by the time the join returns.
TEST(HostThreads, JoinedJobsThreadRunsTheNextJob)
{
    std::thread::id first, second;
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    host::CHostThread a([&first, token] { first = std::this_thread::get_id(); });
    token.reset();
    ASSERT_TRUE(a.joinable());
    a.join();
    EXPECT_FALSE(a.joinable());
    EXPECT_TRUE(watch.expired());
    host::CHostThread b([&second] { second = std::this_thread::get_id(); });
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::this_thread::get_id());
}

// Jobs that wait for one another each have a thread of their own, however
// few threads wait when they start; threads started ahead wait for jobs.
TEST(HostThreads, EveryJobRunsAtOnceOnItsOwnThread)
{
    constexpr int kJobs = 12;
    std::mutex mu;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> metAll{0};
    std::vector<host::CHostThread> jobs;
    for (int i = 0; i < kJobs; ++i)
        jobs.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mu);
            ++arrived;
            cv.notify_all();
            if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return arrived == kJobs; })) ++metAll;
        });
    for (auto& job : jobs) job.join();
    EXPECT_EQ(metAll.load(), kJobs);
    const size_t before = host::CountWaitingHostThreads();
    EXPECT_GE(before, size_t(kJobs));
    host::PrestartHostThreads(3);
    EXPECT_TRUE(Eventually([&] { return host::CountWaitingHostThreads() >= before + 3; }));
}

namespace {

size_t CountProcessThreads()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

}  // namespace

// Threads ensured ahead are started once for a need: asking again for as
// many, or fewer, starts no thread; asking for more starts the difference.
// Ending the threads forgets the need with them.
TEST(HostThreads, ThreadsEnsuredAheadStartOnceForANeed)
{
    host::EndHostThreads();
    const size_t waiting = host::CountWaitingHostThreads();
    EXPECT_EQ(waiting, 0u);
    host::EnsureHostThreadsAhead(3);
    EXPECT_TRUE(Eventually([&] { return host::CountWaitingHostThreads() >= waiting + 3; }));
    const size_t threads = CountProcessThreads();
    host::EnsureHostThreadsAhead(3);
    host::EnsureHostThreadsAhead(2);
    EXPECT_EQ(CountProcessThreads(), threads);
    host::EnsureHostThreadsAhead(5);
    EXPECT_TRUE(Eventually([&] { return host::CountWaitingHostThreads() >= waiting + 5; }));
}

// A forked child has none of the parent's kept threads: a job started there
// still runs at once, and threads asked for ahead start in the child anew.
TEST(HostThreads, AForkedChildRunsJobsOnThreadsOfItsOwn)
{
    host::CHostThread kept([] {});
    kept.join();
    host::EnsureHostThreadsAhead(2);
    ASSERT_TRUE(Eventually([] { return host::CountWaitingHostThreads() >= 3; }));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);  // a job handed to a thread the child lacks never ends
        host::EnsureHostThreadsAhead(2);
        const bool ahead = Eventually([] { return host::CountWaitingHostThreads() >= 2; });
        std::atomic<bool> ran{false};
        host::CHostThread job([&ran] { ran = true; });
        job.join();
        _exit(ahead && ran ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// Ending the threads ends those waiting and, as its job ends, a busy one,
// each joined: none of the pool's threads is left; jobs started later still
// run.
TEST(HostThreads, EndingTheThreadsLeavesNoneOfThem)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        host::EnsureHostThreadsAhead(4);
        const bool started = Eventually([] { return host::CountWaitingHostThreads() >= 4; });
        std::atomic<bool> release{false};
        host::CHostThread busy([&release] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        std::thread releaser([&release] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release = true;
        });
        host::EndHostThreads();
        releaser.join();
        busy.join();
        const size_t left = CountProcessThreads();
        std::atomic<bool> ran{false};
        host::CHostThread later([&ran] { ran = true; });
        later.join();
        _exit(started && left == 1 && ran ? 0 : 10 + int(left));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}
