#include "input/Joystick.h"

#include <gtest/gtest.h>

#include "support/FakeInputDevice.h"

namespace {

TEST(Joystick, ShapesDeflectionsThroughCurveExponentAndScale)
{
    CFakeJoystick pad;
    pad.mCurve[0] = {{0.5f, 0.25f}, {1.0f, 1.0f}};
    EXPECT_FLOAT_EQ(pad.ApplyAxisResponse(0, -0.5f), -0.25f);
    EXPECT_FLOAT_EQ(pad.ApplyAxisResponse(0, 0.75f), 0.625f);
    EXPECT_FLOAT_EQ(pad.ApplyAxisResponse(0, 0.2f), 0.1f);  // from (0, 0) to the first point
    // Beyond the last point the value goes on to the power step unchanged.
    pad.mExponent[0] = 2.0f;
    EXPECT_FLOAT_EQ(pad.ApplyAxisResponse(0, 1.5f), 2.25f);

    // The right stick has its own settings.
    pad.mExponent[1] = 2.0f;
    pad.mScale[1] = 0.5f;
    EXPECT_FLOAT_EQ(pad.ApplyAxisResponse(1, -0.6f), -0.18f);

    CFakeJoystick plain;
    EXPECT_FLOAT_EQ(plain.ApplyAxisResponse(0, -0.3f), -0.3f);
    EXPECT_FLOAT_EQ(plain.ApplyAxisResponse(1, 0.7f), 0.7f);
}

TEST(Joystick, AStepInTheCurveJumpsToItsOutput)
{
    CFakeJoystick pad;
    pad.mCurve[0] = {{0.0f, 0.3f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1.0f, 1.0f}};
    EXPECT_FLOAT_EQ(pad.ApplyAxisResponse(0, 0.0f), 0.3f);  // a point at the origin: its output
    EXPECT_FLOAT_EQ(pad.ApplyAxisResponse(0, 0.5f), 0.2f);  // the first point of the step
    EXPECT_FLOAT_EQ(pad.ApplyAxisResponse(0, 0.75f), 0.9f);
}

TEST(Joystick, BaseAnswersTheNeutralValues)
{
    CFakeJoystick pad;
    EXPECT_EQ(pad.GetButtonCount(), 2u);
    EXPECT_FALSE(pad.IsButtonDown(0));
    EXPECT_FALSE(pad.HasButtonPressure(3));
    EXPECT_FLOAT_EQ(pad.GetButtonPressure(3), 0.0f);
    // The fake records levels as a pad that vibrates; the base cannot.
    EXPECT_EQ(pad.CJoystick::SetVibration(1.0f), 2);
    EXPECT_TRUE(pad.vibrations.empty());
    EXPECT_EQ(pad.QueryJoystick(), 0u);
    EXPECT_EQ(pad.QueryActuators(), 0);
    EXPECT_EQ(pad.CJoystick::Init(1, nullptr), 0);
    EXPECT_EQ(pad.GetDeviceIndex(), 1u);
    pad.CJoystick::ReleaseEvent(nullptr);  // ignored
}

}  // namespace
