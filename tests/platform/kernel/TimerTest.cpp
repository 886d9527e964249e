#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/Timer.h"

namespace {
std::vector<int> g_calls;
int32_t First() { g_calls.push_back(1); return 0; }
int32_t Second() { g_calls.push_back(2); return 0; }
int32_t Stopper() { g_calls.push_back(3); return 1; }
int32_t g_editorId = 0;
// Takes itself out of the chain and puts the stopper first.
int32_t Editor()
{
    g_calls.push_back(4);
    RemoveIntcHandler(kIntcTimer0, g_editorId);
    AddIntcHandler(kIntcTimer0, Stopper, 0);
    return 0;
}

struct TimerFixture : testing::Test {
    uint64_t now = 0;
    void SetUp() override
    {
        ResetKernelTimer();
        g_calls.clear();
        SetKernelClockSource([this] { return now; });
    }
    void TearDown() override { ResetKernelTimer(); }
};
}  // namespace

TEST_F(TimerFixture, CountsOnlyWhileEnabled)
{
    now = 500;
    EXPECT_EQ(ReadTimer0Count(), 0u);
    WriteTimer0Mode(kTimerModeCountEnable);
    now = 800;
    EXPECT_EQ(ReadTimer0Count(), 300u);
    WriteTimer0Mode(0);
    now = 5000;
    EXPECT_EQ(ReadTimer0Count(), 300u);
}

TEST_F(TimerFixture, CompareInterruptRunsChainInOrderOncePerPeriod)
{
    WriteTimer0Compare(100);
    WriteTimer0Mode(kTimerModeCountEnable | kTimerModeZeroReturn | kTimerModeCompareIntEnable);
    AddIntcHandler(kIntcTimer0, Second, -1);
    AddIntcHandler(kIntcTimer0, First, 0);  // put first
    now = 250;
    EXPECT_EQ(ReadTimer0Count(), 50u);
    EXPECT_TRUE(g_calls.empty());  // masked: lost
    EXPECT_EQ(EnableIntc(kIntcTimer0), 1);
    EXPECT_EQ(EnableIntc(kIntcTimer0), 0);
    now = 450;
    EXPECT_EQ(ReadTimer0Count(), 50u);
    EXPECT_EQ(g_calls, (std::vector<int>{1, 2, 1, 2}));
    // The flag stays set until written with 1.
    EXPECT_NE(ReadTimer0Mode() & kTimerModeCompareFlag, 0u);
    WriteTimer0Mode(ReadTimer0Mode() | kTimerModeCompareFlag);
    EXPECT_EQ(ReadTimer0Mode() & kTimerModeCompareFlag, 0u);
    EXPECT_NE(ReadTimer0Mode() & kTimerModeCountEnable, 0u);
}

TEST_F(TimerFixture, NonZeroHandlerEndsChainAndHandlersCanBeRemoved)
{
    WriteTimer0Compare(10);
    WriteTimer0Mode(kTimerModeCountEnable | kTimerModeZeroReturn | kTimerModeCompareIntEnable);
    const int32_t stopper = AddIntcHandler(kIntcTimer0, Stopper, -1);
    AddIntcHandler(kIntcTimer0, Second, -1);
    EnableIntc(kIntcTimer0);
    now = 10;
    ReadTimer0Count();
    EXPECT_EQ(g_calls, (std::vector<int>{3}));
    EXPECT_EQ(RemoveIntcHandler(kIntcTimer0, stopper), 0);
    EXPECT_EQ(RemoveIntcHandler(kIntcTimer0, stopper), -1);
    now = 20;
    ReadTimer0Count();
    EXPECT_EQ(g_calls, (std::vector<int>{3, 2}));
}

// The walk goes on over the chain as the interrupt found it; the edits a
// handler makes hold from the next interrupt.
TEST_F(TimerFixture, AHandlerThatEditsTheChainChangesOnlyTheNextInterrupt)
{
    WriteTimer0Compare(10);
    WriteTimer0Mode(kTimerModeCountEnable | kTimerModeZeroReturn | kTimerModeCompareIntEnable);
    g_editorId = AddIntcHandler(kIntcTimer0, Editor, -1);
    AddIntcHandler(kIntcTimer0, Second, -1);
    EnableIntc(kIntcTimer0);
    now = 10;
    ReadTimer0Count();
    EXPECT_EQ(g_calls, (std::vector<int>{4, 2}));
    now = 30;
    ReadTimer0Count();
    EXPECT_EQ(g_calls, (std::vector<int>{4, 2, 3, 3}));
    EXPECT_EQ(GetIntcHandlerCount(kIntcTimer0), 2u);
}

TEST_F(TimerFixture, WithoutZeroReturnTheCountWrapsAt16Bits)
{
    WriteTimer0Compare(100);
    WriteTimer0Mode(kTimerModeCountEnable | kTimerModeOverflowIntEnable);
    AddIntcHandler(kIntcTimer0, First, -1);
    EnableIntc(kIntcTimer0);
    now = 0x10000 + 5;
    EXPECT_EQ(ReadTimer0Count(), 5u);
    EXPECT_EQ(g_calls, (std::vector<int>{1}));  // the overflow; compare matches raise no interrupt
    EXPECT_NE(ReadTimer0Mode() & kTimerModeOverflowFlag, 0u);
    EXPECT_NE(ReadTimer0Mode() & kTimerModeCompareFlag, 0u);
}

TEST_F(TimerFixture, AddingHandlerCanBeMadeToFail)
{
    SetAddIntcHandlerFailure(true);
    EXPECT_EQ(AddIntcHandler(kIntcTimer0, First, -1), -1);
    EXPECT_EQ(GetIntcHandlerCount(kIntcTimer0), 0u);
    SetAddIntcHandlerFailure(false);
    EXPECT_GT(AddIntcHandler(kIntcTimer0, First, -1), 0);
}

TEST(KernelClock, HostClockMovesForward)
{
    ResetKernelTimer();
    const uint64_t a = KernelClockTicks();
    const uint64_t b = KernelClockTicks();
    EXPECT_GE(b, a);
}
