#pragma once
// A fixture whose timer-0 stand-in reads the tick count `now`, which the test
// moves by hand: nothing waits on real time.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/kernel/Timer.h"

struct ManualTimerFixture : testing::Test {
    uint64_t now = 0;
    void SetUp() override
    {
        ResetKernelTimer();
        SetKernelClockSource([this] { return now; });
    }
    void TearDown() override { ResetKernelTimer(); }
};
