#include "platform/live/LiveInput.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/live/KeyMap.h"
#include "platform/live/KeyboardPad.h"
#include "platform/live/LivePads.h"
#include "platform/live/LiveUsb.h"

namespace live {
namespace {

struct SLiveInput {
    bool started = false;
    bool mapRead = false;      // the keyboard has the map for the next start
    bool controllers = false;  // the game-controller subsystem is up
    CLivePads pads;
    CKeyboardPad keyboard;
    CLiveUsb usb;
};

SLiveInput& Live()
{
    // Never destroyed: the I/O processor's reboot may replug the USB
    // devices while the program ends.
    static SLiveInput* live = new SLiveInput;
    return *live;
}

}  // namespace

bool ReadLiveKeyMap(bool window, std::string& error)
{
    SLiveInput& live = Live();
    live.mapRead = false;
    // Without a window no key reaches the program, but a key map named by
    // the setting is still checked, so a mistake in it is heard of at once.
    const char* setting = std::getenv(CKeyMap::kPathSetting);
    const bool mapSet = setting && *setting;
    if (window || mapSet) {
        CKeyMap map;
        if (!map.LoadFromEnvironment(error)) {
            error = std::string(CKeyMap::kPathSetting) + " " + error;
            return false;
        }
        live.keyboard.SetMap(map);
    }
    live.mapRead = true;
    return true;
}

bool StartLiveInput(bool window, std::string& error)
{
    SLiveInput& live = Live();
    if (!live.mapRead && !ReadLiveKeyMap(window, error)) return false;
    live.mapRead = false;  // a later start reads the map again
    if (!window) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        live.controllers = true;
    else
        std::fprintf(stderr, "flightgame: no game controllers: %s\n", SDL_GetError());
    live.usb.Plug();
    live.started = true;
    return true;
}

void HandleLiveInputEvent(const SDL_Event& event)
{
    SLiveInput& live = Live();
    if (!live.started) return;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A key held down repeats in the system's rhythm; a pad's button
        // and a USB keyboard do not.
        const bool down = event.type == SDL_KEYDOWN;
        if (event.key.repeat) break;
        live.keyboard.Key(uint32_t(event.key.keysym.scancode), down);
        live.usb.Key(uint32_t(event.key.keysym.scancode), down);
        break;
    }
    case SDL_MOUSEMOTION: live.usb.MouseMotion(event.motion.xrel, event.motion.yrel); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: live.usb.MouseButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN); break;
    case SDL_MOUSEWHEEL:
        live.usb.MouseWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
        break;
    case SDL_WINDOWEVENT:
        // Keys let go while another window has the focus never come up here.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            live.keyboard.ReleaseAll();
            live.usb.ReleaseAll();
        }
        break;
    default: live.pads.HandleEvent(event); break;
    }
}

void FinishLiveInputPass()
{
    SLiveInput& live = Live();
    if (!live.started) return;
    live.pads.Finish(live.keyboard.State(), live.keyboard.WasPressedInPass());
    live.keyboard.EndPass();
    live.usb.EndPass();
}

void StopLiveInput()
{
    SLiveInput& live = Live();
    if (!live.started) return;
    live.pads.Close();
    live.usb.Unplug();
    // Back to the start: a later start finds the stand-in's pads as they
    // are by default.
    live.pads = CLivePads{};
    live.keyboard = CKeyboardPad{};
    if (live.controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    live.controllers = false;
    live.started = false;
}

}  // namespace live
