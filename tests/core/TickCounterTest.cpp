#include <gtest/gtest.h>

#include "core/PS2Timer.h"
#include "core/TickCounter.h"
#include "platform/kernel/Timer.h"
#include "support/ManualTimerFixture.h"
#include "support/CaptureStdout.h"

namespace {
struct TickCounterFixture : ManualTimerFixture {};
}  // namespace

TEST_F(TickCounterFixture, FirstStopwatchProgramsTimerZeroAndInstallsHandler)
{
    EXPECT_FALSE(IsTickCounterInstalled());
    CPS2Timer timer;
    EXPECT_TRUE(IsTickCounterInstalled());
    EXPECT_NE(GetTickCounterHandlerId(), -1);
    EXPECT_EQ(ReadTimer0Compare(), 65104u);
    EXPECT_EQ(ReadTimer0Mode(), 0x1C2u);
    EXPECT_EQ(ReadTimer0Count(), 0u);
    EXPECT_EQ(GetIntcHandlerCount(kIntcTimer0), 1u);
    EXPECT_TRUE(IsIntcEnabled(kIntcTimer0));
}

TEST_F(TickCounterFixture, SecondStopwatchDoesNotReprogramTimer)
{
    CPS2Timer first;
    const uint32_t writes = GetTimer0WriteCount();
    now = 1234;
    CPS2Timer second;
    EXPECT_EQ(GetTimer0WriteCount(), writes);
    EXPECT_EQ(ReadTimer0Count(), 1234u);
    EXPECT_EQ(GetIntcHandlerCount(kIntcTimer0), 1u);
}

TEST_F(TickCounterFixture, ExtendsCountAcrossCompareInterrupts)
{
    CPS2Timer timer;
    const struct { uint64_t ticks; uint32_t count; } cases[] = {
        {65103, 65103},
        {65104, 0},
        {65105, 1},
        {10 * 65104 + 5, 5},
        {(uint64_t(1) << 33) + 7, uint32_t(((uint64_t(1) << 33) + 7) % 65104)},
    };
    for (const auto& c : cases) {
        now = c.ticks;
        EXPECT_EQ(GetTimerTicks(), c.ticks);
        EXPECT_EQ(ReadTimer0Count(), c.count) << c.ticks;
        // Every compare interrupt was acknowledged by the handler.
        EXPECT_EQ(ReadTimer0Mode() & kTimerModeCompareFlag, 0u) << c.ticks;
    }
}

TEST_F(TickCounterFixture, FailedHandlerInstallationIsLoggedAndRetriedLater)
{
    SetAddIntcHandlerFailure(true);
    {
        CaptureStdout out;
        CPS2Timer timer;
        EXPECT_EQ(out.Take(), "ERR:   Error installing interrupt handler.\n");
    }
    EXPECT_FALSE(IsTickCounterInstalled());
    EXPECT_FALSE(IsIntcEnabled(kIntcTimer0));
    // Without the handler the count wraps and the periods are lost.
    now = 70000;
    EXPECT_EQ(GetTimerTicks(), 70000u - 65104u);

    SetAddIntcHandlerFailure(false);
    CPS2Timer retry;
    EXPECT_TRUE(IsTickCounterInstalled());
    EXPECT_EQ(ReadTimer0Count(), 0u);
    now += 65104 * 2 + 3;
    EXPECT_EQ(GetTimerTicks(), 65104u * 2 + 3);
}

TEST(TickCounter, TicksToMsDividesBy586)
{
    const struct { uint64_t ticks; int32_t ms; } cases[] = {
        {0, 0}, {585, 0}, {586, 1}, {586000, 1000}, {5882353, 10038},
        {uint64_t(586) * 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(TicksToMs(&c.ticks), c.ms) << c.ticks;
}
