#include "input/ps2/PS2Joystick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "input/ps2/PadPort.h"
#include "platform/pad/Pad.h"
#include "support/InputEventLog.h"
#include "support/VirtualInput.h"

namespace {

using Lines = std::vector<std::string>;

class PS2JoystickTest : public testing::Test {
protected:
    void Hook(CPS2Joystick& pad)
    {
        pad.JoystickSource().AddSink(&log);
        pad.StatusSource().AddSink(&log);
        pad.ButtonSource().AddSink(&log);
    }
    // The setup state after each of n polls.
    static std::vector<int> Polls(CPS2Joystick& pad, int n)
    {
        std::vector<int> states;
        for (int i = 0; i < n; ++i) {
            pad.Poll();
            states.push_back(pad.GetSetupState());
        }
        return states;
    }
    // A pad in port 0 through its first readable status and second setup.
    void Ready(CPS2Joystick& pad)
    {
        ASSERT_EQ(pad.Init(0, nullptr), 0);
        Hook(pad);
        for (int i = 0; i < 11; ++i) pad.Poll();
        ASSERT_EQ(pad.GetSetupState(), 5);
        ASSERT_EQ(log.Take(), Lines{"status 1 0"});
    }

    CVirtualInput input;
    CInputEventLog log;
};

}  // namespace

TEST_F(PS2JoystickTest, APadPluggedInReportsItselfRunsTheSetupThenSendsSticksAndButtons)
{
    CPS2Joystick pad;
    ASSERT_EQ(pad.Init(1, nullptr), 0);  // port 1 is empty
    Hook(pad);
    EXPECT_EQ(Polls(pad, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(log.Take().empty());

    pad::PlugPad(1);
    pad::RefusePadRequests(1, 2);
    // Refused requests are asked again at the next poll.
    EXPECT_EQ(Polls(pad, 7), (std::vector<int>{0, 0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(Polls(pad, 1), (std::vector<int>{0}));
    EXPECT_EQ(log.Take(), Lines{"status 1 1"});
    EXPECT_EQ(Polls(pad, 5), (std::vector<int>{1, 2, 3, 4, 5}));

    pad::SetPadStick(1, 0, 255, 0);
    pad::SetPadButtons(1, 0x0041);
    pad.mInvertX[1] = 1;
    pad.Poll();
    EXPECT_EQ(log.Take(), (Lines{"stick 1 0 -1.000 -1.000", "stick 1 1 0.000 0.000", "button 1 1 0 1",
                                 "button 1 1 6 1"}));
    pad.mExponent[0] = 2.0f;
    pad::SetPadStick(1, 0, 0, 255);
    pad::SetPadButtons(1, 0x0040);
    pad.Poll();
    EXPECT_EQ(log.Take(), (Lines{"stick 1 0 1.000 1.000", "stick 1 1 0.000 0.000", "button 1 1 0 0"}));
    EXPECT_TRUE(pad.IsButtonDown(6));
    EXPECT_FALSE(pad.IsButtonDown(0));
    EXPECT_FALSE(pad.IsButtonDown(16));

    pad::UnplugPad(1);
    pad.Poll();
    EXPECT_EQ(log.Take(), Lines{"status 2 1"});
    pad::SetPadButtons(1, 0x0001);
    pad.Poll();
    pad.Poll();
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(PS2JoystickTest, ADigitalPadSendsButtonsOnly)
{
    pad::SetPadAnalog(0, false);
    CPS2Joystick pad;
    Ready(pad);
    pad::SetPadButtons(0, 0x0800);
    pad.Poll();
    EXPECT_EQ(log.Take(), Lines{"button 1 0 11 1"});
    EXPECT_FALSE(pad.HasButtonPressure(0));
}

TEST_F(PS2JoystickTest, ResetReleasesAHeldButtonOnce)
{
    CPS2Joystick pad;
    Ready(pad);
    pad::SetPadButtons(0, 0x0040);
    pad.Poll();
    log.Take();
    pad.ResetState();
    EXPECT_EQ(log.Take(), Lines{"button 1 0 6 0"});
    EXPECT_FALSE(pad.IsButtonDown(6));
    pad.ResetState();
    EXPECT_TRUE(log.Take().empty());
    pad::SetPadButtons(0, 0);
    pad.Poll();
    EXPECT_EQ(log.Take(), (Lines{"stick 0 0 0.000 0.000", "stick 0 1 0.000 0.000"}));
}

// A reset (a control map pushed or popped) lets the held buttons go for the
// game: one still held when the pad is read again is not a new press, and
// its letting go is not heard either; pressed again, it acts. A button
// pressed after the reset, or one not held at it, acts as ever.
TEST_F(PS2JoystickTest, AButtonHeldAcrossAResetIsHeardAgainOnlyAfterItIsLetGo)
{
    CPS2Joystick pad;
    Ready(pad);
    const auto buttons = [&](uint16_t word) {
        pad::SetPadButtons(0, word);
        pad.Poll();
        Lines heard;
        for (const std::string& line : log.Take())
            if (line.starts_with("button")) heard.push_back(line);
        return heard;
    };
    EXPECT_EQ(buttons(0x0801), (Lines{"button 1 0 0 1", "button 1 0 11 1"}));
    pad.ResetState();
    EXPECT_EQ(log.Take(), (Lines{"button 1 0 0 0", "button 1 0 11 0"}));
    EXPECT_FALSE(pad.IsButtonDown(11)) << "until the pad is read again";
    EXPECT_EQ(buttons(0x0801), Lines{}) << "held through the reset";
    EXPECT_TRUE(pad.IsButtonDown(11)) << "read again: held";
    EXPECT_EQ(buttons(0x0841), Lines{"button 1 0 6 1"}) << "pressed after it";
    EXPECT_EQ(buttons(0x0040), Lines{}) << "the held ones let go";
    EXPECT_EQ(buttons(0x0841), (Lines{"button 1 0 0 1", "button 1 0 11 1"})) << "and pressed again";
    EXPECT_TRUE(pad.IsButtonDown(11));
    // A second reset lets go only what was pressed since the first.
    pad.ResetState();
    EXPECT_EQ(log.Take(), (Lines{"button 1 0 0 0", "button 1 0 6 0", "button 1 0 11 0"}));
    pad.ResetState();
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(buttons(0), Lines{});
    EXPECT_EQ(buttons(0x0800), Lines{"button 1 0 11 1"});
}

TEST_F(PS2JoystickTest, SticksAtRestReadNoDeflectionAndTheirEndsReadOne)
{
    // The pad stand-in's idle pad: both sticks at rest.
    CPS2Joystick pad;
    Ready(pad);
    pad.mInvertX[0] = 1;
    pad.Poll();
    EXPECT_EQ(log.Take(), (Lines{"stick 0 0 0.000 0.000", "stick 0 1 0.000 0.000"}));

    const struct {
        uint8_t reading;
        float deflection;
    } cases[] = {{0, -1.0f}, {1, -126.0f / 127.0f}, {126, -1.0f / 127.0f}, {127, 0.0f},
                 {128, 0.0f}, {129, 1.0f / 127.0f},   {254, 126.0f / 127.0f}, {255, 1.0f}};
    for (const auto& c : cases) EXPECT_EQ(CPS2Joystick::StickDeflection(c.reading), c.deflection) << int(c.reading);
}

TEST_F(PS2JoystickTest, VibrationDrivesTheLargeMotorFromAClampedStrength)
{
    CPS2Joystick pad;
    Ready(pad);
    const struct {
        float strength;
        uint8_t large;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {3.0f, 255}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(pad.SetVibration(c.strength), 0) << c.strength;
        EXPECT_EQ(pad::GetPadActuators(0), (std::array<uint8_t, 6>{0, c.large, 0, 0, 0, 0})) << c.strength;
    }
    pad::UnplugPad(0);
    pad.Poll();
    EXPECT_EQ(pad.SetVibration(0.5f), 1);
    EXPECT_EQ(pad.QueryActuators(), 2);
}

TEST_F(PS2JoystickTest, PressuresAreOfferedForTheButtonsThatHaveThem)
{
    CPS2Joystick pad;
    Ready(pad);
    std::array<uint8_t, 12> pressures{};
    pressures[2] = 255;  // byte 10: up
    pressures[10] = 51;  // byte 18: L2
    pad::SetPadPressures(0, pressures);
    pad.Poll();
    EXPECT_FLOAT_EQ(pad.GetButtonPressure(12), 1.0f);
    EXPECT_FLOAT_EQ(pad.GetButtonPressure(0), 0.2f);
    for (uint32_t button = 0; button < 16; ++button)
        EXPECT_EQ(pad.HasButtonPressure(button), button < 8 || button >= 12) << button;
}

TEST_F(PS2JoystickTest, APortWithoutARecordIsRefusedAndAnUninitialisedPadSendsNothing)
{
    CPS2Joystick pad;
    EXPECT_EQ(pad.Init(2, nullptr), 1);
    EXPECT_EQ(pad.PollPad(), 1);
    CPS2Joystick suspended;
    Ready(suspended);
    suspended.Suspend();
    pad::SetPadButtons(0, 1);
    suspended.Poll();
    EXPECT_TRUE(log.Take().empty());
    suspended.Resume();
    suspended.Poll();
    EXPECT_EQ(log.Take().size(), 3u);
}

TEST_F(PS2JoystickTest, AssigningAPortSetsThePadUpAgainThere)
{
    CPS2Joystick pad;
    Ready(pad);
    pad::PlugPad(1);
    ASSERT_EQ(pad.AssignPort(1, 0), 0);
    EXPECT_EQ(pad.GetDeviceIndex(), 1u);
    EXPECT_LT(pad.GetSetupState(), 5);
    for (int i = 0; i < 11; ++i) pad.Poll();
    EXPECT_EQ(pad.GetSetupState(), 5);
    EXPECT_EQ(pad.AssignPort(2, 0), 1);
    EXPECT_EQ(pad.GetDeviceIndex(), 1u);
}
