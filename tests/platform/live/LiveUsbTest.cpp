#include "platform/live/LiveUsb.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "input/ps2/PS2Keyboard.h"
#include "input/ps2/PS2Mouse.h"
#include "input/ps2/PadPort.h"
#include "platform/iop/IopKernel.h"
#include "platform/live/LiveInputFixture.h"
#include "platform/sif/IopBoot.h"
#include "support/CaptureStdout.h"
#include "support/CountingMemoryHooks.h"
#include "support/InputEventLog.h"

namespace {

using LiveUsb = CLiveInputFixture;

// The game's keyboard and mouse started over the live input, as the
// program's input back end starts them; gone before the live input stops.
class LiveUsbGameDevices : public CLiveInputFixture {
protected:
    void SetUp() override
    {
        CLiveInputFixture::SetUp();
        if (HasFatalFailure()) return;
        scePadEnd();  // the program's input back end initialises the pads itself
        keyboard.emplace();
        mouse.emplace();
        {
            CaptureStdout quiet;
            ASSERT_EQ(keyboard->Init(0, nullptr), 0);
            ASSERT_NE(GetPadData(0), nullptr);  // the program's USB link
        }
        ASSERT_EQ(mouse->Init(0, nullptr), 0);
    }
    void TearDown() override
    {
        mouse.reset();
        keyboard.reset();
        CLiveInputFixture::TearDown();
    }
    std::optional<CPS2Keyboard> keyboard;
    std::optional<CPS2Mouse> mouse;
};

// The USB module's snapshot: the mouse words (mice, reports, buttons, x, y,
// wheel), then the keyboard's report bytes.
std::vector<int32_t> MouseSnapshot()
{
    const std::vector<uint32_t> reply = CVirtualInput::CallUsbServer();
    return std::vector<int32_t>(reply.begin(), reply.begin() + 6);
}

std::vector<uint32_t> KeyboardSnapshot()
{
    const std::vector<uint32_t> reply = CVirtualInput::CallUsbServer();
    return std::vector<uint32_t>(reply.begin() + 6, reply.begin() + 14);
}

void Mouse(const SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&event)), 1); }

SDL_Event Motion(int32_t dx, int32_t dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return event;
}

SDL_Event Button(uint8_t button, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    return event;
}

SDL_Event Wheel(int32_t y, bool flipped = false)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return event;
}

}  // namespace

TEST_F(LiveUsb, TheKeyboardAndMouseArePluggedAsBootDevices)
{
    const std::string console = CVirtualInput::TakeConsole();
    EXPECT_NE(console.find("usbkeyboard0: attached\n"), std::string::npos) << console;
    EXPECT_NE(console.find("usbmouse1: attached\n"), std::string::npos) << console;
    EXPECT_EQ(MouseSnapshot()[0], 1);
}

TEST_F(LiveUsb, KeysArriveAsBootKeyboardReportsWithModifiersAndRollOver)
{
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_RALT, true);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_B, true);
    Key(SDL_SCANCODE_B, true, /*repeat=*/true);
    Pass();
    EXPECT_EQ(KeyboardSnapshot(), (std::vector<uint32_t>{0x42, 0, 0x04, 0x05, 0, 0, 0, 0}));
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    Pass();
    EXPECT_EQ(KeyboardSnapshot(), (std::vector<uint32_t>{0x40, 0, 0x05, 0, 0, 0, 0, 0}));
    for (SDL_Scancode key : {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5})
        Key(key, true);
    Pass();
    EXPECT_EQ(KeyboardSnapshot(), (std::vector<uint32_t>{0x40, 0, 0x05, 0x1E, 0x1F, 0x20, 0x21, 0x22}));
    Key(SDL_SCANCODE_6, true);
    Pass();
    EXPECT_EQ(KeyboardSnapshot(), (std::vector<uint32_t>{0x40, 0, 1, 1, 1, 1, 1, 1}));
    Key(SDL_SCANCODE_B, false);
    Pass();
    EXPECT_EQ(KeyboardSnapshot(), (std::vector<uint32_t>{0x40, 0, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23}));

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    Pass();
    EXPECT_EQ(KeyboardSnapshot(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(LiveUsb, MouseMotionButtonsAndWheelArriveAsBootMouseReports)
{
    MouseSnapshot();  // the movement so far is taken
    Mouse(Motion(5, -3));
    Mouse(Button(SDL_BUTTON_LEFT, true));
    Mouse(Motion(300, 0));
    Mouse(Wheel(2));
    Pass();
    // The button's report carries the 5, -3 before it; the pass's end the
    // 300 in three reports, the wheel in the first of them.
    EXPECT_EQ(MouseSnapshot(), (std::vector<int32_t>{1, 4, 1, 305, -3, 2}));

    Mouse(Button(SDL_BUTTON_RIGHT, true));
    Mouse(Button(SDL_BUTTON_MIDDLE, true));
    Mouse(Button(SDL_BUTTON_LEFT, false));
    Mouse(Wheel(1, /*flipped=*/true));
    Pass();
    EXPECT_EQ(MouseSnapshot(), (std::vector<int32_t>{1, 4, 6, 0, 0, -1}));

    // Nothing moved, nothing sent.
    Pass();
    EXPECT_EQ(MouseSnapshot(), (std::vector<int32_t>{1, 0, 6, 0, 0, 0}));
}

TEST_F(LiveUsb, TheDevicesArePluggedAgainAfterTheIopReboots)
{
    // The game reboots the I/O processor: usbd comes up empty, as a
    // console's does, and finds both devices again once it and the USB
    // module are loaded.
    ASSERT_EQ(sceSifRebootIop("cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1"), 1);
    iop::UseVirtualIopClock(true);
    for (const std::string& module : CVirtualInput::DefaultModules())
        ASSERT_GT(sceSifLoadModule(("host:" + module).c_str(), 0, nullptr), 0) << module;
    EXPECT_EQ(MouseSnapshot()[0], 1);
    Key(SDL_SCANCODE_Q, true);
    Pass();
    EXPECT_EQ(KeyboardSnapshot()[2], 0x14u);
}

TEST_F(LiveUsbGameDevices, TheGamesKeyboardAndMouseReadWhatThePlayerDoes)
{
    CInputEventLog log;
    keyboard->KeyboardSource().AddSink(&log);
    mouse->MouseSource().AddSink(&log);
    mouse->ButtonSource().AddSink(&log);
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_A, true);
    Mouse(Motion(0, 11));
    Mouse(Button(SDL_BUTTON_RIGHT, true));
    Pass();
    // The mouse polls first: its events come first.
    mouse->Poll();
    keyboard->Poll();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"mouse 0 0.000 1.010 0.000", "button 2 0 1 1", "key 0x1e 6"}));
}

// Whichever device polls first in a frame, the mouse's movement waits in
// the mouse's own report until the mouse reads it, and is taken once.
TEST_F(LiveUsbGameDevices, TheMouseKeepsItsMovementWhenTheKeyboardPollsFirst)
{
    CInputEventLog log;
    keyboard->KeyboardSource().AddSink(&log);
    mouse->MouseSource().AddSink(&log);
    Key(SDL_SCANCODE_A, true);
    Mouse(Motion(0, 11));
    Pass();
    keyboard->Poll();
    mouse->Poll();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"key 0x1e 2", "mouse 0 0.000 1.010 0.000"}));
    // A frame with no movement: the mouse has none to report again.
    keyboard->Poll();
    mouse->Poll();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{}));
    Mouse(Motion(0, 22));
    Pass();
    keyboard->Poll();
    keyboard->Poll();
    mouse->Poll();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"mouse 0 0.000 2.121 0.000"}));
}

// Counts the mouse's events and hands each back, taking nothing from the heap.
class CMouseEventCount : public CMouseEventSink, public CButtonEventSink {
public:
    bool HandleEvent(CMouseEvent& event, CMouseEventSource*) override
    {
        ++motions;
        if (event.mpOwner) event.mpOwner->ReleaseEvent(&event);
        return true;
    }
    bool HandleEvent(CButtonEvent& event, CButtonEventSource*) override
    {
        ++buttons;
        if (event.mpOwner) event.mpOwner->ReleaseEvent(&event);
        return true;
    }
    uint32_t motions = 0;
    uint32_t buttons = 0;
};

// The pump ends a pass every frame and the game polls its devices: a mouse
// moving frame after frame takes nothing from the heap on the way.
TEST_F(LiveUsbGameDevices, AMovingMouseAllocatesNothingFromThePassToTheGamesPoll)
{
    CMouseEventCount count;
    mouse->MouseSource().AddSink(&count);
    mouse->ButtonSource().AddSink(&count);
    const auto frame = [&](int32_t dx, bool down) {
        Mouse(Motion(dx, -1));
        Mouse(Button(SDL_BUTTON_LEFT, down));
        Pass();
        keyboard->Poll();
        mouse->Poll();
    };
    // The first frames grow what the traffic needs.
    frame(3, true);
    frame(3, false);
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CCountingMemoryHooks hooks;
    for (int32_t i = 0; i < 16; ++i) frame(i + 1, i % 2 == 0);
    if (counted) {
        EXPECT_EQ(hooks.Allocations(), 0u);
    }
    EXPECT_EQ(count.motions, 18u);
    EXPECT_EQ(count.buttons, 18u);
}
