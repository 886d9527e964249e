#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "gl/GL.h"
#include "platform/kernel/EeKernel.h"

using namespace ee;

namespace {

// What the threads did, in order; only the thread holding the CPU writes.
std::vector<std::string> g_log;
int32_t g_sema = -1;

struct EeKernelFixture : testing::Test {
    void SetUp() override
    {
        ResetEeKernel();
        g_log.clear();
        g_sema = -1;
    }
    void TearDown() override { ResetEeKernel(); }

    static int32_t Make(void (*func)(void*), int32_t priority)
    {
        ee_thread_t param;
        param.func = func;
        param.initialPriority = priority;
        return CreateThread(&param);
    }
};

// The decoder's pattern: work, then yield, three times.
void TakeTurns(void*)
{
    for (int i = 1; i <= 3; ++i) {
        g_log.push_back("t" + std::to_string(i));
        RotateThreadReadyQueue(0);
    }
}

void WaitThenLog(void* name)
{
    const int32_t result = WaitSema(g_sema);
    g_log.push_back(std::string(static_cast<const char*>(name)) + (result == g_sema ? " woke" : " failed"));
}

struct SetOnDestruction {
    bool* flag;
    ~SetOnDestruction() { *flag = true; }
};
bool g_unwound = false;

void WaitForever(void*)
{
    SetOnDestruction guard{&g_unwound};
    WaitSema(g_sema);
    g_log.push_back("never");
}

int32_t g_inner = -1;
void StartInner(void*)
{
    g_log.push_back("outer starts inner");
    StartThread(g_inner, nullptr);
    g_log.push_back("outer goes on");
    SignalSema(g_sema);
}
void Inner(void*) { g_log.push_back("inner"); }

}  // namespace

TEST_F(EeKernelFixture, ThreadsOfOnePriorityAlternateExactlyAtTheirYields)
{
    const int32_t main = GetThreadId();
    ASSERT_GT(main, 0);
    ee_thread_status_t status;
    ASSERT_EQ(ReferThreadStatus(main, &status), THS_RUN);
    EXPECT_EQ(status.currentPriority, kMainThreadPriority);

    const int32_t decoder = Make(TakeTurns, status.currentPriority);
    ASSERT_GT(decoder, main);
    EXPECT_EQ(ReferThreadStatus(decoder, nullptr), THS_DORMANT);
    ASSERT_EQ(StartThread(decoder, nullptr), decoder);
    // Started, but the main thread keeps the CPU until it yields.
    EXPECT_EQ(ReferThreadStatus(decoder, nullptr), THS_READY);
    for (int i = 1; i <= 4; ++i) {
        g_log.push_back("m" + std::to_string(i));
        EXPECT_EQ(RotateThreadReadyQueue(0), 0);
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"m1", "t1", "m2", "t2", "m3", "t3", "m4"}));
    // The decoder returned from its function: dormant, and deletable.
    EXPECT_EQ(ReferThreadStatus(decoder, nullptr), THS_DORMANT);
    EXPECT_EQ(DeleteThread(decoder), decoder);
    EXPECT_EQ(ReferThreadStatus(decoder, nullptr), -1);
    // Alone at its priority, a yield returns at once.
    EXPECT_EQ(RotateThreadReadyQueue(0), 0);
}

TEST_F(EeKernelFixture, SemaphoreWaitsHandTheCpuOverAndWakeInOrder)
{
    ee_sema_t param;
    param.initCount = 0;
    param.maxCount = 1;
    g_sema = CreateSema(&param);
    ASSERT_GT(g_sema, 0);
    static const char* names[] = {"a", "b"};
    const int32_t a = Make(WaitThenLog, 0);
    const int32_t b = Make(WaitThenLog, 0);
    StartThread(a, const_cast<char*>(names[0]));
    StartThread(b, const_cast<char*>(names[1]));
    RotateThreadReadyQueue(0);  // both run up to their waits and park there
    ee_thread_status_t status;
    EXPECT_EQ(ReferThreadStatus(a, &status), THS_WAIT);
    EXPECT_EQ(status.waitType, TSW_SEMA);
    EXPECT_EQ(status.waitId, g_sema);
    ee_sema_t info;
    ASSERT_EQ(ReferSemaStatus(g_sema, &info), g_sema);
    EXPECT_EQ(info.waitThreads, 2);
    EXPECT_EQ(info.count, 0);

    EXPECT_EQ(SignalSema(g_sema), g_sema);  // readies a, which waits for the CPU
    EXPECT_TRUE(g_log.empty());
    RotateThreadReadyQueue(0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a woke"}));
    // Deleting the semaphore ends b's wait with a failure.
    EXPECT_EQ(DeleteSema(g_sema), g_sema);
    RotateThreadReadyQueue(0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a woke", "b failed"}));
    EXPECT_EQ(SignalSema(g_sema), -1);
}

TEST_F(EeKernelFixture, SemaphoreCountsStayWithinTheirBounds)
{
    ee_sema_t param;
    param.initCount = 1;
    param.maxCount = 1;
    const int32_t sema = CreateSema(&param);
    EXPECT_EQ(SignalSema(sema), -1);  // beyond the maximum
    EXPECT_EQ(PollSema(sema), sema);
    EXPECT_EQ(PollSema(sema), -1);
    EXPECT_EQ(SignalSema(sema), sema);
    EXPECT_EQ(WaitSema(sema), sema);  // a count to take: no wait

    for (auto [init, max] : {std::pair{2, 1}, std::pair{-1, 1}, std::pair{0, 0}}) {
        param.initCount = init;
        param.maxCount = max;
        EXPECT_EQ(CreateSema(&param), -1) << init << "/" << max;
    }
}

TEST_F(EeKernelFixture, ABetterThreadTakesTheCpuWhenStarted)
{
    ee_sema_t param;
    g_sema = CreateSema(&param);
    g_inner = Make(Inner, 3);
    const int32_t outer = Make(StartInner, 5);
    StartThread(outer, nullptr);
    WaitSema(g_sema);  // the main thread waits: the outer thread runs
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer starts inner", "inner", "outer goes on"}));
}

TEST_F(EeKernelFixture, TerminatedThreadLeavesItsFunctionAndMayStartAgain)
{
    ee_sema_t param;
    g_sema = CreateSema(&param);
    g_unwound = false;
    const int32_t t = Make(WaitForever, 0);
    EXPECT_EQ(DeleteThread(t) , t);  // dormant, never started
    const int32_t u = Make(WaitForever, 0);
    StartThread(u, nullptr);
    EXPECT_EQ(DeleteThread(u), -1);  // not dormant
    RotateThreadReadyQueue(0);
    EXPECT_EQ(ReferThreadStatus(u, nullptr), THS_WAIT);
    EXPECT_EQ(TerminateThread(u), u);
    EXPECT_TRUE(g_unwound);
    EXPECT_EQ(ReferThreadStatus(u, nullptr), THS_DORMANT);
    EXPECT_EQ(TerminateThread(u), -1);
    ee_sema_t info;
    ReferSemaStatus(g_sema, &info);
    EXPECT_EQ(info.waitThreads, 0);

    // Started again, then ended while ready rather than waiting.
    g_unwound = false;
    EXPECT_EQ(StartThread(u, nullptr), u);
    EXPECT_EQ(TerminateThread(u), u);
    EXPECT_EQ(DeleteThread(u), u);
    EXPECT_TRUE(g_log.empty());

    EXPECT_EQ(TerminateThread(GetThreadId()), -1);
    EXPECT_EQ(DeleteThread(GetThreadId()), -1);
}

TEST_F(EeKernelFixture, RefusesBadThreadParameters)
{
    EXPECT_EQ(Make(nullptr, 1), -1);
    EXPECT_EQ(Make(Inner, -1), -1);
    EXPECT_EQ(Make(Inner, 128), -1);
    EXPECT_EQ(StartThread(999, nullptr), -1);
    EXPECT_EQ(RotateThreadReadyQueue(128), -1);
}

TEST_F(EeKernelFixture, AHostThreadOutsideTheProgramOnlySignals)
{
    ee_sema_t param;
    g_sema = CreateSema(&param);
    ASSERT_GT(GetThreadId(), 0);  // binds this thread as the main thread
    int32_t id = 0, wait = 0;
    std::thread outside([&] {
        id = GetThreadId();
        wait = WaitSema(g_sema);
        // Wakes the main thread, which waits below or soon will.
        iSignalSema(g_sema);
    });
    EXPECT_EQ(WaitSema(g_sema), g_sema);
    outside.join();
    EXPECT_EQ(id, -1);
    EXPECT_EQ(wait, -1);
}

namespace {
std::vector<std::string> g_handled;
int32_t FirstHandler(int32_t channel) { g_handled.push_back("first " + std::to_string(channel)); return 0; }
int32_t SecondHandler(int32_t) { g_handled.push_back("second"); return 0; }
int32_t StoppingHandler(int32_t) { g_handled.push_back("stop"); EI(); return 1; }
}  // namespace

TEST_F(EeKernelFixture, DisplayTransfersCallTheChannelHandlersAtTheNextKernelCall)
{
    g_handled.clear();
    zglSwapBuffers();  // no handler yet: nothing is kept for later
    const int32_t first = AddDmacHandler(kDmacGif, FirstHandler, -1);
    const int32_t second = AddDmacHandler(kDmacGif, SecondHandler, -1);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    ASSERT_EQ(GetDmacHandlerCount(kDmacGif), 2u);
    std::vector<uint32_t> image(640 * 448, 0xFF0000FFu);
    zglDrawImage(image.data(), 0, 40, 0, 1.0f);
    zglSwapBuffers();
    // Not inside the draw or the swap: the caller first sets what the
    // handler clears.
    EXPECT_TRUE(g_handled.empty());
    RotateThreadReadyQueue(0);
    EXPECT_EQ(g_handled, (std::vector<std::string>{"first 2", "second", "first 2", "second"}));

    // With interrupts off the completion waits for EI.
    g_handled.clear();
    EXPECT_EQ(DI(), 1);
    EXPECT_EQ(DI(), 0);
    zglSwapBuffers();
    GetThreadId();
    EXPECT_TRUE(g_handled.empty());
    EXPECT_EQ(EI(), 1);
    EXPECT_EQ(g_handled, (std::vector<std::string>{"first 2", "second"}));
    EXPECT_EQ(EI(), 0);

    // A handler put first that answers non-zero ends the chain; a removed
    // handler is not called.
    g_handled.clear();
    const int32_t stopping = AddDmacHandler(kDmacGif, StoppingHandler, 0);
    zglSwapBuffers();
    GetThreadId();
    EXPECT_TRUE(AreInterruptsEnabled());
    EXPECT_EQ(RemoveDmacHandler(kDmacGif, stopping), 0);
    EXPECT_EQ(RemoveDmacHandler(kDmacGif, stopping), -1);
    EXPECT_EQ(RemoveDmacHandler(kDmacGif, first), 0);
    zglSwapBuffers();
    GetThreadId();
    EXPECT_EQ(g_handled, (std::vector<std::string>{"stop", "second"}));

    EXPECT_EQ(AddDmacHandler(kDmacChannels, FirstHandler, -1), -1);
    EXPECT_EQ(AddDmacHandler(kDmacGif, nullptr, -1), -1);
}

TEST_F(EeKernelFixture, FlushCacheIsCounted)
{
    FlushCache(WRITEBACK_DCACHE);
    FlushCache(INVALIDATE_ICACHE);
    EXPECT_EQ(GetFlushCacheCount(), 2u);
}
