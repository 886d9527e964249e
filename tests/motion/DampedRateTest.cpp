#include "motion/DampedRate.h"

#include <gtest/gtest.h>

namespace {

TEST(DampedRate, HeldWhilePressedThenDiesAwayFromTheRelease)
{
    SDampedRate rate;
    EXPECT_EQ(rate.Step(0.5f), 0.0f);
    rate.Press(4.0f);
    EXPECT_FLOAT_EQ(rate.Step(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(rate.Step(0.5f), 2.0f);  // held: no damping while pressed
    rate.Release();
    EXPECT_FLOAT_EQ(rate.Step(0.5f), 2.0f);  // this update moves at the full rate...
    EXPECT_FLOAT_EQ(rate.rate, 4.0f * SDampedRate::kReleaseDamping);  // ...then it is damped
    EXPECT_FLOAT_EQ(rate.Step(1.0f), 3.6f);
    rate.Release(0.5f);
    rate.Step(1.0f);
    EXPECT_FLOAT_EQ(rate.rate, 3.24f * 0.5f);
    rate.Press(-1.0f);  // a new press restarts the rate undamped
    EXPECT_FLOAT_EQ(rate.Step(2.0f), -2.0f);
    EXPECT_FLOAT_EQ(rate.rate, -1.0f);
}

}  // namespace
