#pragma once
// A fixture whose timer-0 stand-in reads the tick count `now`, which the test
// moves by hand: nothing waits on real time. The timer and the tick counter
// start afresh in every test, whatever ran before in the process.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/TickCounter.h"
#include "platform/kernel/Timer.h"

struct ManualTimerFixture : testing::Test {
    uint64_t now = 0;
    void SetUp() override
    {
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
    }
    void TearDown() override
    {
        ResetKernelTimer();
        ResetTickCounter();
    }
};
