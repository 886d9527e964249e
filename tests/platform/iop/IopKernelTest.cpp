#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/BriefSpin.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_log;

void Note(const std::string& s)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.push_back(s);
}

std::vector<std::string> TakeLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::vector<std::string> out;
    out.swap(g_log);
    return out;
}

int32_t Spawn(void (*body)(void*), int32_t priority, void* arg = nullptr)
{
    iop::iop_thread_t param;
    param.thread = body;
    param.priority = priority;
    const int32_t id = iop::CreateThread(&param);
    EXPECT_GT(id, 0);
    EXPECT_EQ(iop::StartThread(id, arg), 0);
    return id;
}

struct Kernel : testing::Test {
    void SetUp() override
    {
        TakeLog();
        iop::UseVirtualIopClock(false);
    }
    void TearDown() override { ResetIopForTests(); }
};

}  // namespace

TEST_F(Kernel, BetterPriorityThreadRunsAsSoonAsItIsStarted)
{
    Spawn(
        [](void*) {
            Note("low begins");
            Spawn([](void*) { Note("high runs"); }, 10);
            Note("low ends");
        },
        60);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"low begins", "high runs", "low ends"}));
}

TEST_F(Kernel, OnlyOneThreadRunsAndWaitingGivesTheCpuAway)
{
    static int32_t sema;
    iop::iop_sema_t param;
    param.initial = 0;
    param.max = 1;
    sema = iop::CreateSema(&param);
    Spawn(
        [](void*) {
            Note("waiter waits");
            iop::WaitSema(sema);
            Note("waiter woke");
        },
        20);
    Spawn(
        [](void*) {
            Note("signaller signals");
            iop::SignalSema(sema);   // the waiter is better: it runs here
            Note("signaller goes on");
        },
        30);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"waiter waits", "signaller signals", "waiter woke",
                                                   "signaller goes on"}));
}

TEST_F(Kernel, SemaphoreKeepsItsMaximumCount)
{
    iop::iop_sema_t param;
    param.initial = 1;
    param.max = 1;
    const int32_t sema = iop::CreateSema(&param);
    EXPECT_EQ(iop::SignalSema(sema), iop::KE_SEMA_OVF);
    EXPECT_EQ(iop::PollSema(sema), iop::KE_OK);
    EXPECT_EQ(iop::PollSema(sema), iop::KE_SEMA_ZERO);
    // A thread of the program may not wait.
    EXPECT_EQ(iop::WaitSema(sema), iop::KE_ILLEGAL_CONTEXT);
    iop::iop_sema_info_t info;
    ASSERT_EQ(iop::ReferSemaStatus(sema, &info), iop::KE_OK);
    EXPECT_EQ(info.max, 1);
    EXPECT_EQ(info.current, 0);
    EXPECT_EQ(iop::SignalSema(12345), iop::KE_UNKNOWN_SEMID);
}

TEST_F(Kernel, EventFlagModes)
{
    iop::iop_event_t param;
    param.bits = 0x3;
    const int32_t flag = iop::CreateEventFlag(&param);
    uint32_t result = 0;
    EXPECT_EQ(iop::PollEventFlag(flag, 0x6, iop::WEF_AND, &result), iop::KE_EVF_COND);
    EXPECT_EQ(iop::PollEventFlag(flag, 0x6, iop::WEF_OR | iop::WEF_CLEARPAT, &result), iop::KE_OK);
    EXPECT_EQ(result, 0x3u);
    EXPECT_EQ(iop::ReferEventFlagPattern(flag), 0x1u);
    iop::SetEventFlag(flag, 0x10);
    EXPECT_EQ(iop::PollEventFlag(flag, 0x11, iop::WEF_AND | iop::WEF_CLEAR, &result), iop::KE_OK);
    EXPECT_EQ(iop::ReferEventFlagPattern(flag), 0u);
    iop::SetEventFlag(flag, 0xF0);
    iop::ClearEventFlag(flag, 0x30);   // keeps only these bits
    EXPECT_EQ(iop::ReferEventFlagPattern(flag), 0x30u);
}

TEST_F(Kernel, DelayEndsOnlyWhenTheVirtualClockReachesIt)
{
    Spawn(
        [](void*) {
            const uint64_t start = iop::GetIopTimeMicros();
            iop::DelayThread(1000);
            Note("woke after " + std::to_string(iop::GetIopTimeMicros() - start));
        },
        20);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_TRUE(TakeLog().empty());
    iop::AdvanceIopClock(999);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_TRUE(TakeLog().empty());
    iop::AdvanceIopClock(1);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"woke after 1000"}));
}

TEST_F(Kernel, AutoAdvancingClockRunsDelaysInDeadlineOrder)
{
    iop::UseVirtualIopClock(true);
    // Both start from one thread, so neither delay begins before the other.
    Spawn(
        [](void*) {
            Spawn([](void*) { iop::DelayThread(5000000); Note("five seconds"); }, 20);
            Spawn([](void*) { iop::DelayThread(2000); Note("two ms"); }, 30);
        },
        10);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"two ms", "five seconds"}));
}

// Delays that end or are released leave their timers to the next delays:
// the deadlines still come in order, and a released wait ends only its own.
TEST_F(Kernel, DelaysStillEndInDeadlineOrderWhenTheirTimersAreReused)
{
    static std::atomic<int32_t> sleeper{0};
    static std::atomic<uint64_t> start{0};
    iop::UseVirtualIopClock(true);
    Spawn(
        [](void*) {
            start = iop::GetIopTimeMicros();
            sleeper = Spawn(
                [](void*) {
                    iop::DelayThread(10000000);
                    Note("z released at " + std::to_string(iop::GetIopTimeMicros() - start));
                },
                10);
            Spawn(
                [](void*) {
                    iop::DelayThread(3000);
                    Note("x1");
                    iop::ReleaseWaitThread(sleeper);
                    iop::DelayThread(500);
                    Note("x2 at " + std::to_string(iop::GetIopTimeMicros() - start));
                },
                20);
            Spawn(
                [](void*) {
                    iop::DelayThread(1000);
                    Note("y1");
                    iop::DelayThread(4000);
                    Note("y2 at " + std::to_string(iop::GetIopTimeMicros() - start));
                },
                30);
        },
        5);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"y1", "x1", "z released at 3000", "x2 at 3500", "y2 at 5000"}));
}

TEST_F(Kernel, ResetEndsBlockedThreads)
{
    Spawn([](void*) { iop::SleepThread(); Note("never"); }, 20);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(iop::CountIopThreads(), 1);
    iop::ResetIopKernel();
    EXPECT_EQ(iop::CountIopThreads(), 0);
    EXPECT_TRUE(TakeLog().empty());
}

// A thread that polls its waits is woken the same way whether the wake-up
// comes while it polls or after it has gone to sleep, and it still gives
// the CPU to a better thread; outside a thread the call does nothing.
TEST_F(Kernel, ThreadPollingItsWaitsWakesAsBefore)
{
    iop::PollBeforeSleeping();
    static int32_t sema;
    iop::iop_sema_t param;
    param.initial = 0;
    param.max = 1;
    sema = iop::CreateSema(&param);
    Spawn([](void*) {
        iop::PollBeforeSleeping();
        for (int i = 0; i < 3; ++i) {
            iop::WaitSema(sema);
            Note("polling " + std::to_string(i));
        }
        Spawn([](void*) { Note("better"); }, 10);
        Note("polling end");
    }, 30);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(iop::WaitIopIdle());
        // The last wake-up comes only when the thread has stopped polling.
        if (i == 2) {
            const uint64_t until = host::SpinClockNanos() + 4 * uint64_t(host::kBriefSpinLimit.count());
            while (host::SpinClockNanos() < until) host::SpinPause();
        }
        EXPECT_EQ(iop::SignalSema(sema), 0);
    }
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"polling 0", "polling 1", "polling 2", "better", "polling end"}));
}

TEST_F(Kernel, ConsoleOutputIsKeptForTests)
{
    iop::Kprintf("ERROR IOP: ");
    iop::Kprintf("code %d\n", 7);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: code 7\n");
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(Kernel, InterruptRunsWhileNoThreadHoldsTheCpu)
{
    static int32_t sema;
    iop::iop_sema_t param;
    param.initial = 0;
    param.max = 1;
    sema = iop::CreateSema(&param);
    Spawn([](void*) { iop::WaitSema(sema); Note("thread"); }, 20);
    ASSERT_TRUE(iop::WaitIopIdle());
    iop::RunIopInterrupt([] {
        EXPECT_TRUE(iop::QueryIntrContext());
        Note("interrupt");
        iop::iSignalSema(sema);
    });
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"interrupt", "thread"}));
}

TEST_F(Kernel, LoneRotationWaitsForTheNextWholeMillisecond)
{
    iop::AdvanceIopClock(1000 - iop::GetIopTimeMicros() % 1000 + 300);
    const uint64_t next = iop::GetIopTimeMicros() + 700;
    static std::atomic<uint64_t> woke{0};
    woke = 0;
    Spawn(
        [](void*) {
            iop::RotateThreadReadyQueue(0);
            woke = iop::GetIopTimeMicros();
        },
        40);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_TRUE(iop::IsIopIdle());  // the waiting thread counts as settled
    iop::AdvanceIopClock(699);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(woke, 0u);
    iop::AdvanceIopClock(1);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(woke, next);
}

TEST_F(Kernel, RotationWithAPeerOfTheSamePriorityPassesTheCpuAtOnce)
{
    auto body = [](void* arg) {
        const char* name = static_cast<const char*>(arg);
        for (int i = 0; i < 2; ++i) {
            Note(name);
            iop::RotateThreadReadyQueue(0);
        }
    };
    static const char a[] = "a", b[] = "b";
    iop::iop_thread_t param;
    param.thread = body;
    param.priority = 40;
    const int32_t ta = iop::CreateThread(&param);
    const int32_t tb = iop::CreateThread(&param);
    const uint64_t start = iop::GetIopTimeMicros();
    iop::RunIopInterrupt([&] {
        iop::StartThread(ta, const_cast<char*>(a));
        iop::StartThread(tb, const_cast<char*>(b));
    });
    ASSERT_TRUE(iop::WaitIopIdle());
    // Both alternate without the clock moving; only the last lone rotation
    // waits for the next millisecond.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_EQ(iop::GetIopTimeMicros(), start);
    iop::AdvanceIopClock(1000);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(iop::CountIopThreads(), 2);
}

TEST_F(Kernel, ThreadStatusNamesStateWaitAndPriorities)
{
    iop::iop_sema_t sp;
    sp.initial = 0;
    static int32_t sema;
    sema = iop::CreateSema(&sp);
    const int32_t waiter = Spawn([](void*) { iop::WaitSema(sema); }, 40);
    ASSERT_TRUE(iop::WaitIopIdle());
    iop::iop_thread_info_t info{};
    ASSERT_EQ(iop::ReferThreadStatus(waiter, &info), iop::KE_OK);
    EXPECT_EQ(info.status, iop::THS_WAIT);
    EXPECT_EQ(info.waitType, iop::TSW_SEMA);
    EXPECT_EQ(info.waitId, sema);
    EXPECT_EQ(info.initPriority, 40);
    EXPECT_EQ(info.stackSize, 0x800);

    static iop::iop_thread_info_t self;
    static int32_t selfResult;
    Spawn([](void*) {
        iop::ChangeThreadPriority(0, 30);
        selfResult = iop::ReferThreadStatus(0, &self);
    }, 50);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(selfResult, iop::KE_OK);
    EXPECT_EQ(self.status, iop::THS_RUN);
    EXPECT_EQ(self.waitType, 0);
    EXPECT_EQ(self.initPriority, 50);
    EXPECT_EQ(self.currentPriority, 30);

    iop::SignalSema(sema);
    ASSERT_TRUE(iop::WaitIopIdle());
    ASSERT_EQ(iop::ReferThreadStatus(waiter, &info), iop::KE_OK);
    EXPECT_EQ(info.status, iop::THS_DORMANT);
    EXPECT_EQ(iop::ReferThreadStatus(9999, &info), iop::KE_UNKNOWN_THID);
    int32_t inInterrupt = 0;
    iop::RunIopInterrupt([&] { inInterrupt = iop::ReferThreadStatus(waiter, &info); });
    EXPECT_EQ(inInterrupt, iop::KE_ILLEGAL_CONTEXT);
}

TEST_F(Kernel, TerminatedThreadIsDormantAtOnceAndMayBeDeletedOrStartedAgain)
{
    static int32_t waiter = 0;
    static int32_t sema = 0;
    iop::iop_sema_t param;
    sema = iop::CreateSema(&param);
    waiter = Spawn(
        [](void*) {
            Note("waits");
            iop::WaitSema(sema);
            Note("never");
        },
        40);
    ASSERT_TRUE(iop::WaitIopIdle());
    Spawn(
        [](void*) {
            Note(std::to_string(iop::TerminateThread(iop::GetThreadId())));
            Note(std::to_string(iop::TerminateThread(waiter)));
            iop::iop_thread_info_t info{};
            iop::ReferThreadStatus(waiter, &info);
            Note(info.status == iop::THS_DORMANT ? "dormant" : "not dormant");
            Note(std::to_string(iop::TerminateThread(waiter)));
            Note(std::to_string(iop::DeleteThread(waiter)));
            iop::SignalSema(sema);
        },
        20);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"waits", std::to_string(iop::KE_ILLEGAL_CONTEXT), "0", "dormant",
                                                   std::to_string(iop::KE_DORMANT), "0"}));
    iop::iop_thread_info_t info{};
    EXPECT_EQ(iop::ReferThreadStatus(waiter, &info), iop::KE_UNKNOWN_THID);
    // Terminated but kept, a thread starts again from its beginning.
    waiter = Spawn([](void*) { iop::SleepThread(); }, 40);
    ASSERT_TRUE(iop::WaitIopIdle());
    Spawn([](void*) { iop::TerminateThread(waiter); }, 20);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(iop::StartThread(waiter, nullptr), iop::KE_OK);
    ASSERT_TRUE(iop::WaitIopIdle());
    ASSERT_EQ(iop::ReferThreadStatus(waiter, &info), iop::KE_OK);
    EXPECT_EQ(info.waitType, iop::TSW_SLEEP);
}

// A caller outside the I/O processor runs what a semaphore's waiter does
// next in the waiter's place: the thread leaves its wait holding the CPU,
// acts as itself (its ID, its state, giving the CPU to a better thread it
// starts), then waits on the semaphore again, while its own host thread
// stays in the first wait until a later signal. A signal that came
// meanwhile sends its own host thread on at once; an exit ends the thread.
TEST_F(Kernel, WaiterRunsInPlaceAsItselfAndWaitsAgain)
{
    static int32_t sema;
    static int32_t waiter;
    iop::iop_sema_t param;
    param.initial = 0;
    param.max = 5;
    sema = iop::CreateSema(&param);
    waiter = Spawn([](void*) {
        for (int i = 0;; ++i) {
            if (iop::WaitSema(sema) < 0) return;
            Note("own host thread " + std::to_string(i));
        }
    }, 30);
    ASSERT_TRUE(iop::WaitIopIdle());
    // Another thread's ID, or a semaphore nobody waits on: nothing runs.
    EXPECT_FALSE(iop::RunSemaWaiterInPlace(sema, waiter + 100, [] { Note("wrong"); }));
    EXPECT_FALSE(iop::RunSemaWaiterInPlace(iop::CreateSema(&param), waiter, [] { Note("wrong"); }));

    ASSERT_TRUE(iop::RunSemaWaiterInPlace(sema, waiter, [] {
        Note("in place as " + std::to_string(iop::GetThreadId() == waiter));
        iop::iop_thread_info_t info{};
        iop::ReferThreadStatus(0, &info);
        Note("status " + std::to_string(info.status));
        Spawn([](void*) { Note("better"); }, 10);
        Note("in place ends");
    }));
    iop::iop_thread_info_t info{};
    ASSERT_EQ(iop::ReferThreadStatus(waiter, &info), iop::KE_OK);
    EXPECT_EQ(info.status, iop::THS_WAIT);
    EXPECT_EQ(info.waitType, iop::TSW_SEMA);
    EXPECT_EQ(iop::GetThreadId(), iop::KE_ILLEGAL_CONTEXT);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"in place as 1", "status " + std::to_string(iop::THS_RUN),
                                                   "better", "in place ends"}));

    // The semaphore signalled while the thread runs in place: its own host
    // thread goes on from its wait.
    ASSERT_TRUE(iop::RunSemaWaiterInPlace(sema, waiter, [] { iop::SignalSema(sema); }));
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"own host thread 0"}));
    EXPECT_EQ(iop::SignalSema(sema), iop::KE_OK);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"own host thread 1"}));

    // The thread ends while run in place: dormant, and may be deleted.
    ASSERT_TRUE(iop::RunSemaWaiterInPlace(sema, waiter, [] { iop::ExitThread(); }));
    ASSERT_TRUE(iop::WaitIopIdle());
    ASSERT_EQ(iop::ReferThreadStatus(waiter, &info), iop::KE_OK);
    EXPECT_EQ(info.status, iop::THS_DORMANT);
    EXPECT_EQ(iop::DeleteThread(waiter), iop::KE_OK);
    EXPECT_TRUE(TakeLog().empty());
}

namespace {

// Waits (real time) until the log holds count notes, then takes them.
std::vector<std::string> TakeNotesWhenThere(size_t count, int timeoutMs = 5000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_logMutex);
            if (g_log.size() >= count || std::chrono::steady_clock::now() >= until) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return TakeLog();
}

// The deadlines of the delays below, in the order they ended.
std::vector<uint64_t> g_deadlines;

// Delays for arg milliseconds of the real clock and says whether it ended
// early.
void DelayAndSayWhen(void* arg)
{
    const auto ms = uint32_t(reinterpret_cast<uintptr_t>(arg));
    const uint64_t start = iop::GetIopTimeMicros();
    const int32_t result = iop::DelayThread(ms * 1000);
    const uint64_t elapsed = iop::GetIopTimeMicros() - start;
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_deadlines.push_back(start + ms * 1000);
    }
    Note(std::to_string(ms) + " ms " + (result != iop::KE_OK ? "failed" : elapsed >= ms * 1000 ? "on time" : "early"));
}

}  // namespace

// On the real clock a delayed thread's own host thread sleeps until the
// delay falls due: the delays still end at their times, in deadline order
// whatever the order they began in. (The threads begin one after another,
// each on its host thread's first turn, so the deadlines are read back.)
TEST_F(Kernel, RealClockDelaysEndAtTheirTimesInDeadlineOrder)
{
    iop::UseRealIopClock();
    g_deadlines.clear();
    Spawn(
        [](void*) {
            for (uintptr_t ms : {80u, 10u, 40u, 20u}) Spawn(DelayAndSayWhen, 20, reinterpret_cast<void*>(ms));
        },
        10);
    std::vector<std::string> notes = TakeNotesWhenThere(4);
    std::lock_guard<std::mutex> lock(g_logMutex);
    EXPECT_TRUE(std::is_sorted(g_deadlines.begin(), g_deadlines.end()));
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::string>{"10 ms on time", "20 ms on time", "40 ms on time", "80 ms on time"}));
}

// A thread asleep until its delay's deadline still leaves the wait at once
// when it is released or the kernel is reset long before that deadline.
TEST_F(Kernel, RealClockDelayEndsEarlyWhenReleasedOrReset)
{
    iop::UseRealIopClock();
    const auto start = std::chrono::steady_clock::now();
    const int32_t released = Spawn(
        [](void*) { Note("released with " + std::to_string(iop::DelayThread(60000000))); }, 20);
    Spawn([](void*) { iop::DelayThread(60000000); Note("never"); }, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(iop::ReleaseWaitThread(released), iop::KE_OK);
    EXPECT_EQ(TakeNotesWhenThere(1), (std::vector<std::string>{"released with " + std::to_string(iop::KE_RELEASE_WAIT)}));
    iop::ResetIopKernel();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(iop::CountIopThreads(), 0);
    EXPECT_TRUE(TakeLog().empty());
}

// A delay that falls due while a worse thread holds the CPU (spinning,
// without kernel calls) takes the CPU at that thread's next kernel call.
TEST_F(Kernel, RealClockDelayDueWhileAWorseThreadRunsTakesTheCpuAtItsNextCall)
{
    iop::UseRealIopClock();
    static int32_t sema;
    iop::iop_sema_t param;
    sema = iop::CreateSema(&param);
    Spawn(
        [](void*) {
            // The better thread runs at once, until its delay begins.
            Spawn(DelayAndSayWhen, 20, reinterpret_cast<void*>(uintptr_t(5)));
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
            while (std::chrono::steady_clock::now() < until) host::SpinPause();
            Note("worse before its call");
            iop::PollSema(sema);
            Note("worse after its call");
        },
        40);
    EXPECT_EQ(TakeNotesWhenThere(3),
              (std::vector<std::string>{"worse before its call", "5 ms on time", "worse after its call"}));
}

// A stepper that steps the clock a millisecond at a time and waits for the
// processor to settle after each step: each piece comes only once the step
// before has settled, one pass of the looping thread a piece, and a piece
// runs either on the stepper's own thread or on the host thread of the
// thread whose wait settled the processor, never on another. Which of the
// two takes a piece is the host's scheduling (bench_IopKernelBench measures
// the share).
TEST_F(Kernel, SettledWorkRunsAtEachQuietPointInOrderOnTheStepperOrTheThreadWhoseWaitSettledIt)
{
    static std::atomic<int32_t> passes{0};
    static std::atomic<bool> stop{false};
    static std::atomic<bool> looping{false};
    static std::thread::id loopHost;
    constexpr int32_t kSteps = 40;
    iop::AdvanceIopClock(1000 - iop::GetIopTimeMicros() % 1000);
    passes = 0;
    stop = false;
    looping = false;
    Spawn(
        [](void*) {
            loopHost = std::this_thread::get_id();
            looping = true;
            while (!stop) {
                ++passes;
                iop::RotateThreadReadyQueue(0);
            }
        },
        40);
    ASSERT_TRUE(iop::WaitIopIdle());
    ASSERT_TRUE(looping);
    const std::thread::id stepper = std::this_thread::get_id();
    int32_t steps = 0, unsettled = 0, elsewhere = 0;
    std::vector<int32_t> passesSeen;
    const std::function<bool()> piece = [&] {
        if (steps > 0 && !iop::IsIopIdle()) ++unsettled;
        passesSeen.push_back(passes);
        const std::thread::id here = std::this_thread::get_id();
        if (here != stepper && here != loopHost) ++elsewhere;
        if (steps == kSteps) return false;
        ++steps;
        iop::AdvanceIopClock(1000);
        return true;
    };
    EXPECT_TRUE(iop::RunWhenIopSettles(piece, 5000));
    EXPECT_EQ(unsettled, 0);
    EXPECT_EQ(elsewhere, 0) << "pieces run neither by the stepper nor by the looping thread's host thread";
    // Each step's pass had ended before the next piece: one pass a piece.
    ASSERT_EQ(passesSeen.size(), size_t(kSteps + 1));
    for (int32_t i = 0; i <= kSteps; ++i) EXPECT_EQ(passesSeen[size_t(i)], passesSeen[0] + i) << "piece " << i;
    stop = true;
    iop::AdvanceIopClock(1000);
    ASSERT_TRUE(iop::WaitIopIdle());
}

TEST_F(Kernel, InterruptThatMustNotWaitIsRefusedWhileAThreadHoldsTheCpu)
{
    static std::atomic<bool> release{false};
    static std::atomic<bool> holding{false};
    release = false;
    holding = false;
    // Spins without kernel calls, so it keeps the CPU.
    Spawn(
        [](void*) {
            holding = true;
            while (!release) host::SpinPause();
        },
        20);
    while (!holding) std::this_thread::yield();
    bool ran = false;
    EXPECT_FALSE(iop::TryRunIopInterrupt([&] { ran = true; }));
    EXPECT_FALSE(ran);
    release = true;
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_TRUE(iop::TryRunIopInterrupt([&] { ran = iop::QueryIntrContext(); }));
    EXPECT_TRUE(ran);
}
