#include "platform/live/LivePads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/MemoryHooks.h"
#include "platform/live/LiveInputFixture.h"
#include "platform/pad/PadButtons.h"
#include "platform/pad/PadScript.h"
#include "support/CountingMemoryHooks.h"

// This program's global allocation goes through the memory hooks, so that
// the allocation count below sees every `new` (once per program).
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

using LivePads = CLiveInputFixture;

uint16_t Bit(const char* button) { return uint16_t(1u << FindPadButton(button)); }

// Block bytes: sticks right X, right Y, left X, left Y; then the pressures.
constexpr size_t kRightX = 4;
constexpr size_t kLeftX = 6;
constexpr size_t kCrossPressure = 14;
constexpr size_t kL2Pressure = 18;
constexpr size_t kR2Pressure = 19;

}  // namespace

TEST_F(LivePads, AKeyPressedIsInTheNextReadOfPadOne)
{
    AnalogWithPressures(0);
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_UP, true);
    Key(SDL_SCANCODE_D, true);
    Pass();
    std::array<uint8_t, kPadDataSize> block = Read(0);
    EXPECT_EQ(Held(block), Bit("btn_start") | Bit("btn_x"));
    EXPECT_EQ(block[kLeftX], 128);
    EXPECT_EQ(block[kLeftX + 1], 0);
    EXPECT_EQ(block[kRightX], 255);
    EXPECT_EQ(block[kRightX + 1], 128);
    EXPECT_EQ(block[kCrossPressure], 255);

    // Opposite ways at once centre the stick; keys let go release it all.
    Key(SDL_SCANCODE_DOWN, true);
    Key(SDL_SCANCODE_RETURN, false);
    Key(SDL_SCANCODE_SPACE, false);
    Key(SDL_SCANCODE_D, false);
    Pass();
    block = Read(0);
    EXPECT_EQ(Held(block), 0);
    EXPECT_EQ(block[kLeftX + 1], 128);
    EXPECT_EQ(block[kRightX], 128);
    EXPECT_EQ(block[kCrossPressure], 0);
}

TEST_F(LivePads, ATapWithinOnePassIsHeldForThatPassOnly)
{
    Key(SDL_SCANCODE_X, true);
    Key(SDL_SCANCODE_X, false);
    Pass();
    EXPECT_EQ(Held(Read(0)), Bit("btn_x"));
    Pass();
    EXPECT_EQ(Held(Read(0)), 0);
}

TEST_F(LivePads, RepeatsAreNoPressesAndLosingTheFocusReleasesEveryKey)
{
    Key(SDL_SCANCODE_X, true, /*repeat=*/true);
    Pass();
    EXPECT_EQ(Held(Read(0)), 0);

    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_LEFT, true);
    Pass();
    EXPECT_EQ(Held(Read(0)), Bit("btn_start"));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    Pass();
    const std::array<uint8_t, kPadDataSize> block = Read(0);
    EXPECT_EQ(Held(block), 0);
    EXPECT_EQ(block[kLeftX], 128);
}

TEST_F(LivePads, AControllerDrivesPadOneWithItsButtonsSticksAndTriggers)
{
    AnalogWithPressures(0);
    CVirtualController controller;
    Pass();
    controller.Button(SDL_CONTROLLER_BUTTON_A, true);
    controller.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    controller.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    controller.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    controller.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    controller.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 5000);  // a resting stick's drift
    controller.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -4000);
    // A trigger's own axis runs over the whole range, its rest at the bottom.
    controller.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    controller.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -28768);  // resting on it: a pressure, not held
    Key(SDL_SCANCODE_RETURN, true);  // the keyboard steps aside
    Pass();
    std::array<uint8_t, kPadDataSize> block = Read(0);
    EXPECT_EQ(Held(block), Bit("btn_x") | Bit("btn_left") | Bit("btn_r1") | Bit("btn_l2"));
    EXPECT_EQ(block[kLeftX], 255);
    EXPECT_EQ(block[kLeftX + 1], 128);
    EXPECT_EQ(block[kRightX], 128);
    EXPECT_EQ(block[kRightX + 1], 128);
    EXPECT_EQ(block[kCrossPressure], 255);
    EXPECT_EQ(block[kL2Pressure], 255);
    EXPECT_EQ(block[kR2Pressure], 15);

    // Half way past the dead zone reads half way to the edge; a stick
    // pushed into a corner reaches as far as one pushed straight.
    controller.Button(SDL_CONTROLLER_BUTTON_A, false);
    controller.Axis(SDL_CONTROLLER_AXIS_LEFTX, int16_t(-(CLivePads::kStickDeadZone + 32767) / 2));
    controller.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    controller.Axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    controller.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    controller.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    controller.Button(SDL_CONTROLLER_BUTTON_GUIDE, true);  // buttons the pad has not
    controller.Button(SDL_CONTROLLER_BUTTON_PADDLE1, true);
    controller.Button(SDL_CONTROLLER_BUTTON_TOUCHPAD, true);
    Pass();
    block = Read(0);
    EXPECT_EQ(Held(block), Bit("btn_left") | Bit("btn_r1") | Bit("btn_r2"));
    EXPECT_EQ(block[kL2Pressure], 0);
    EXPECT_EQ(block[kLeftX], 64);
    EXPECT_EQ(block[kLeftX + 1], 128);
    EXPECT_EQ(block[kRightX], 219);
    EXPECT_EQ(block[kRightX + 1], 219);
    EXPECT_EQ(block[kR2Pressure], 127);
    EXPECT_EQ(block[kCrossPressure], 0);
}

// Each controller button alone holds its own pad button (BACK is select,
// START is start); the buttons the pad has not hold none.
TEST_F(LivePads, EachControllerButtonHoldsItsPadButton)
{
    struct SCase {
        SDL_GameControllerButton button;
        const char* pad;  // nullptr: none
    };
    const SCase cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "btn_x"},
        {SDL_CONTROLLER_BUTTON_B, "btn_o"},
        {SDL_CONTROLLER_BUTTON_X, "btn_square"},
        {SDL_CONTROLLER_BUTTON_Y, "btn_triangle"},
        {SDL_CONTROLLER_BUTTON_BACK, "btn_select"},
        {SDL_CONTROLLER_BUTTON_START, "btn_start"},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, "btn_joyl"},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "btn_joyr"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "btn_l1"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "btn_r1"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "btn_up"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "btn_down"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "btn_left"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "btn_right"},
        {SDL_CONTROLLER_BUTTON_GUIDE, nullptr},
        {SDL_CONTROLLER_BUTTON_MISC1, nullptr},
        {SDL_CONTROLLER_BUTTON_PADDLE4, nullptr},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, nullptr},
    };
    CVirtualController controller;
    Pass();
    for (const SCase& c : cases) {
        controller.Button(c.button, true);
        Pass();
        EXPECT_EQ(Held(Read(0)), c.pad ? Bit(c.pad) : 0) << SDL_GameControllerGetStringForButton(c.button);
        controller.Button(c.button, false);
        Pass();
        EXPECT_EQ(Held(Read(0)), 0) << SDL_GameControllerGetStringForButton(c.button);
    }
}

TEST_F(LivePads, PluggingAndUnpluggingFollowThePortStates)
{
    EXPECT_EQ(scePadGetState(1, 0), kPadStateDisconnected);
    CVirtualController first;
    CVirtualController second;
    Pass();
    EXPECT_EQ(scePadGetState(0, 0), kPadStateStable);
    EXPECT_EQ(scePadGetState(1, 0), kPadStateStable);
    second.Button(SDL_CONTROLLER_BUTTON_B, true);
    Pass();
    EXPECT_EQ(Held(Read(1)), Bit("btn_o"));
    EXPECT_EQ(Held(Read(0)), 0);

    // The first leaves: pad 1 is gone until a key brings it back, a fresh
    // pad (digital until the game asks again).
    first.Detach();
    Pass();
    EXPECT_EQ(scePadGetState(0, 0), kPadStateDisconnected);
    EXPECT_EQ(scePadGetState(1, 0), kPadStateStable);
    Pass();
    EXPECT_EQ(scePadGetState(0, 0), kPadStateDisconnected);
    Key(SDL_SCANCODE_Z, true);
    Pass();
    EXPECT_EQ(scePadGetState(0, 0), kPadStateStable);
    std::array<uint8_t, kPadDataSize> block = Read(0);
    EXPECT_EQ(Held(block), Bit("btn_square"));
    EXPECT_EQ(block[1] >> 4, 4);

    // A controller arriving now takes the free port 0 from the keyboard.
    CVirtualController third;
    Pass();
    third.Button(SDL_CONTROLLER_BUTTON_Y, true);
    Pass();
    EXPECT_EQ(Held(Read(0)), Bit("btn_triangle"));
    second.Detach();
    Pass();
    EXPECT_EQ(scePadGetState(1, 0), kPadStateDisconnected);
}

TEST_F(LivePads, TheActuatorBytesDriveTheRumbleAsTheGameAlignedThem)
{
    CVirtualController controller;
    Pass();
    const uint8_t bytes[kPadActuatorBytes] = {1, 200, 0, 0, 0, 0};
    ASSERT_EQ(scePadSetActDirect(0, 0, bytes), 1);
    Pass();
    EXPECT_TRUE(controller.mRumbles.empty()) << "no motor is aligned yet";

    const uint8_t align[kPadActuatorBytes] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(scePadSetActAlign(0, 0, align), 1);
    Pass();
    Pass();
    using Rumbles = std::vector<std::pair<uint16_t, uint16_t>>;
    EXPECT_EQ(controller.mRumbles, (Rumbles{{200 * 257, 0xFFFF}}));

    const uint8_t swapped[kPadActuatorBytes] = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(scePadSetActAlign(0, 0, swapped), 1);
    Pass();
    const uint8_t off[kPadActuatorBytes] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(scePadSetActDirect(0, 0, off), 1);
    Pass();
    EXPECT_EQ(controller.mRumbles, (Rumbles{{200 * 257, 0xFFFF}, {257, 0xFFFF}, {0, 0}}));
}

TEST_F(LivePads, APadScriptKeepsPadOneAndControllersTakePortOne)
{
    const std::string path = testing::TempDir() + "live-pads.pad";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("0 press btn_select\n", file);
    std::fclose(file);
    setenv("ZOV_PAD_SCRIPT", path.c_str(), 1);
    std::string error;
    ASSERT_TRUE(pad::StartPadScriptFromEnvironment(error)) << error;
    unsetenv("ZOV_PAD_SCRIPT");
    pad::SetPadButtons(0, Bit("btn_select"));  // as the script's frame 0 sets it

    CVirtualController controller;
    Key(SDL_SCANCODE_RETURN, true);
    Pass();
    controller.Button(SDL_CONTROLLER_BUTTON_A, true);
    Pass();
    EXPECT_EQ(Held(Read(0)), Bit("btn_select"));
    EXPECT_EQ(scePadGetState(1, 0), kPadStateStable);
    EXPECT_EQ(Held(Read(1)), Bit("btn_x"));
    pad::StopPadScript();
    std::remove(path.c_str());
}

// The pump ends a pass every frame: with a controller's buttons and stick
// moving, what reaches the pad allocates nothing.
TEST_F(LivePads, APassAllocatesNothingForThePads)
{
    CVirtualController controller;
    Pass();
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CCountingMemoryHooks hooks;
    for (int pass = 0; pass < 8; ++pass) {
        controller.Button(SDL_CONTROLLER_BUTTON_A, pass % 2 == 0);
        controller.Axis(SDL_CONTROLLER_AXIS_LEFTX, int16_t(pass * 4000));
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) live::HandleLiveInputEvent(event);
        live::FinishLiveInputPass();
    }
    if (counted) {
        EXPECT_EQ(hooks.Allocations(), 0u);
    }
    EXPECT_EQ(Held(Read(0)), 0);  // A let go in the last pass
    EXPECT_EQ(Read(0)[kLeftX], 231);
}
