#include <gtest/gtest.h>

#include "core/PS2Timer.h"
#include "platform/kernel/Timer.h"
#include "support/ManualTimerFixture.h"

namespace {
struct PS2TimerFixture : ManualTimerFixture {};
}  // namespace

TEST_F(PS2TimerFixture, Reads586TicksAsOneMillisecond)
{
    CPS2Timer timer;
    EXPECT_FALSE(timer.IsRunning());
    timer.Start();
    now = 586;
    EXPECT_EQ(timer.GetElapsedMs(), 1);
    EXPECT_NEAR(timer.GetElapsedMsFloat(), 0.9962f, 1e-5f);
}

TEST_F(PS2TimerFixture, AccumulatesOnlyWhileRunning)
{
    CPS2Timer timer;
    timer.Start();
    now = 1000;
    EXPECT_EQ(timer.Stop(), 0);
    now = 50000;
    EXPECT_NEAR(timer.GetElapsedMsFloat(), 1000 * 0.0017f, 1e-4f);
    timer.Start();
    now = 51000 + 586 * 10;
    EXPECT_EQ(timer.GetElapsedMs(), (2000 + 5860) / 586);
    now += 65104 * 3;  // across compare interrupts
    EXPECT_EQ(timer.GetElapsedMs(), (2000 + 5860 + 65104 * 3) / 586);
}

TEST_F(PS2TimerFixture, StopWhenStoppedAnswersOneAndStartWhenRunningKeepsStartTick)
{
    CPS2Timer timer;
    EXPECT_EQ(timer.Stop(), 1);
    EXPECT_EQ(timer.GetElapsedMs(), 0);
    timer.Start();
    now = 5860;
    EXPECT_EQ(timer.Start(), 0);
    now = 11720;
    EXPECT_EQ(timer.GetElapsedMs(), 20);
}

TEST_F(PS2TimerFixture, RestartWhenStoppedZeroesAndStaysStopped)
{
    CPS2Timer timer;
    timer.Start();
    now = 5860;
    timer.Stop();
    now = 10000;
    EXPECT_EQ(timer.Restart(), 0);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetElapsedMs(), 0);
    now = 20000;
    timer.Start();
    now = 20000 + 586 * 3;
    EXPECT_EQ(timer.GetElapsedMs(), 3);
}

TEST_F(PS2TimerFixture, RestartWhileRunningMeasuresFromNow)
{
    CPS2Timer timer;
    timer.Start();
    now = 5860;
    timer.Restart();
    EXPECT_TRUE(timer.IsRunning());
    now = 5860 + 586;
    EXPECT_EQ(timer.GetElapsedMs(), 1);
}

TEST_F(PS2TimerFixture, ResetStopsAndForgets)
{
    CPS2Timer timer;
    timer.Start();
    now = 5860;
    EXPECT_EQ(timer.Reset(), 0);
    EXPECT_FALSE(timer.IsRunning());
    now = 20000;
    EXPECT_EQ(timer.GetElapsedMs(), 0);
}
