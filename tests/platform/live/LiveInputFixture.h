#pragma once
// The live input started as with a window, over SDL's queue and the
// console's input platform (pad modules, usbd, the USB input module). A
// pass takes every event in SDL's queue through the live input, as the
// pump does, ends it, and lets usbd deliver what it sent. Virtual game
// controllers (SDL's virtual joysticks, mapped as game controllers) stand
// for real ones and record the rumble asked of them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/live/LiveInput.h"
#include "platform/pad/Pad.h"
#include "support/VirtualInput.h"

class CVirtualController {
public:
    CVirtualController()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test controller";
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<CVirtualController*>(self)->mRumbles.emplace_back(low, high);
            return 0;
        };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        mJoystick = SDL_JoystickOpen(index);
        EXPECT_NE(mJoystick, nullptr) << SDL_GetError();
        mId = SDL_JoystickInstanceID(mJoystick);
    }
    ~CVirtualController() { Detach(); }
    CVirtualController(const CVirtualController&) = delete;
    CVirtualController& operator=(const CVirtualController&) = delete;

    void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(mJoystick, button, down); }
    void Axis(SDL_GameControllerAxis axis, int16_t value) { SDL_JoystickSetVirtualAxis(mJoystick, axis, value); }
    void Detach()
    {
        if (!mJoystick) return;
        SDL_JoystickClose(mJoystick);
        mJoystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == mId) SDL_JoystickDetachVirtual(i);
    }
    // Every rumble asked, low (large motor) and high (small motor).
    std::vector<std::pair<uint16_t, uint16_t>> mRumbles;

private:
    SDL_Joystick* mJoystick = nullptr;
    SDL_JoystickID mId = -1;
};

class CLiveInputFixture : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("ZOV_KEY_MAP");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        std::string error;
        ASSERT_TRUE(live::StartLiveInput(true, error)) << error;
        CVirtualInput::Settle();
        ASSERT_EQ(scePadInit(0), 1);
        for (int32_t port = 0; port < kPadPortCount; ++port) ASSERT_EQ(scePadPortOpen(port, 0, mDma[port].data()), 1);
    }
    void TearDown() override
    {
        live::StopLiveInput();
        CVirtualInput::Settle();
        scePadEnd();
        SDL_Quit();
    }

    static void Pass()
    {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) live::HandleLiveInputEvent(event);
        live::FinishLiveInputPass();
        CVirtualInput::Settle();
    }
    static void Key(SDL_Scancode key, bool down, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // The block the game reads; all zero when the read gives nothing.
    static std::array<uint8_t, kPadDataSize> Read(int32_t port)
    {
        std::array<uint8_t, kPadDataSize> block{};
        scePadRead(port, 0, block.data());
        return block;
    }
    static uint16_t Held(const std::array<uint8_t, kPadDataSize>& block)
    {
        return uint16_t(~(block[2] << 8 | block[3]));
    }
    // Analog mode with pressures, as the game asks for it.
    static void AnalogWithPressures(int32_t port)
    {
        ASSERT_EQ(scePadSetMainMode(port, 0, 1, 3), 1);
        ASSERT_EQ(scePadEnterPressMode(port, 0), 1);
    }

    CVirtualInput mInput;
    std::array<std::array<uint8_t, 256>, kPadPortCount> mDma{};
};
