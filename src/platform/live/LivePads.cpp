#include "platform/live/LivePads.h"

#include <algorithm>
#include <cmath>

#include "platform/pad/Pad.h"
#include "platform/pad/PadButtons.h"
#include "platform/pad/PadScript.h"

namespace {

constexpr int32_t kNone = -1;

// The pad button each controller button holds, by SDL_GameControllerButton;
// the guide, paddles, touchpad and the like hold none.
constexpr std::array<int32_t, SDL_CONTROLLER_BUTTON_MAX> kButtonBits = [] {
    std::array<int32_t, SDL_CONTROLLER_BUTTON_MAX> bits{};
    bits.fill(kNone);
    bits[SDL_CONTROLLER_BUTTON_A] = FindPadButton("btn_x");
    bits[SDL_CONTROLLER_BUTTON_B] = FindPadButton("btn_o");
    bits[SDL_CONTROLLER_BUTTON_X] = FindPadButton("btn_square");
    bits[SDL_CONTROLLER_BUTTON_Y] = FindPadButton("btn_triangle");
    bits[SDL_CONTROLLER_BUTTON_BACK] = FindPadButton("btn_select");
    bits[SDL_CONTROLLER_BUTTON_START] = FindPadButton("btn_start");
    bits[SDL_CONTROLLER_BUTTON_LEFTSTICK] = FindPadButton("btn_joyl");
    bits[SDL_CONTROLLER_BUTTON_RIGHTSTICK] = FindPadButton("btn_joyr");
    bits[SDL_CONTROLLER_BUTTON_LEFTSHOULDER] = FindPadButton("btn_l1");
    bits[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER] = FindPadButton("btn_r1");
    bits[SDL_CONTROLLER_BUTTON_DPAD_UP] = FindPadButton("btn_up");
    bits[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = FindPadButton("btn_down");
    bits[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = FindPadButton("btn_left");
    bits[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = FindPadButton("btn_right");
    return bits;
}();

// Where each button's pressure stands among the twelve, by button bit.
constexpr int32_t kPressureIndex[16] = {10, 11, 8, 9, 4, 5, 6, 7, kNone, kNone, kNone, kNone, 2, 0, 3, 1};

constexpr uint32_t kL2 = uint32_t(FindPadButton("btn_l2"));
constexpr uint32_t kR2 = uint32_t(FindPadButton("btn_r2"));

// A rumble runs this long unless renewed; a steady one is renewed well
// before it would end.
constexpr uint32_t kRumbleMs = 0xFFFF;
constexpr uint64_t kRumbleRenewMs = 30000;

uint8_t TriggerPressure(int16_t value) { return value <= 0 ? 0 : uint8_t(int32_t(value) * 255 / 32767); }

// Both axes of a stick to bytes: a dead zone round the centre reads 128, and
// past it the deflection is stretched so that the edge still reads 0 or 255.
std::array<uint8_t, 2> StickBytes(int16_t x, int16_t y)
{
    const float fx = x;
    const float fy = y;
    const float length = std::sqrt(fx * fx + fy * fy);
    constexpr float kDeadZone = float(CLivePads::kStickDeadZone);
    if (length < kDeadZone) return {128, 128};
    const float reach = std::min(1.0f, (length - kDeadZone) / (32767.0f - kDeadZone));
    auto byte = [&](float axis) {
        const float v = 128.0f + axis / length * reach * 128.0f;
        return uint8_t(std::clamp(std::lround(v), 0l, 255l));
    };
    return {byte(fx), byte(fy)};
}

}  // namespace

void SLivePadState::PressFullyUnset()
{
    for (uint32_t bit = 0; bit < 16; ++bit)
        if ((held >> bit & 1) && kPressureIndex[bit] != kNone && pressures[size_t(kPressureIndex[bit])] == 0)
            pressures[size_t(kPressureIndex[bit])] = 255;
}

SLivePadState CLivePads::SController::State() const
{
    SLivePadState state;
    state.held = uint16_t(held | pressedInPass);
    const uint8_t left = TriggerPressure(axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
    const uint8_t right = TriggerPressure(axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
    state.pressures[size_t(kPressureIndex[kL2])] = left;
    state.pressures[size_t(kPressureIndex[kR2])] = right;
    if (left >= kTriggerHeldPressure) state.held = uint16_t(state.held | 1u << kL2);
    if (right >= kTriggerHeldPressure) state.held = uint16_t(state.held | 1u << kR2);
    state.PressFullyUnset();
    state.sticks[0] = StickBytes(axes[SDL_CONTROLLER_AXIS_LEFTX], axes[SDL_CONTROLLER_AXIS_LEFTY]);
    state.sticks[1] = StickBytes(axes[SDL_CONTROLLER_AXIS_RIGHTX], axes[SDL_CONTROLLER_AXIS_RIGHTY]);
    return state;
}

CLivePads::SController* CLivePads::Find(SDL_JoystickID id)
{
    for (SController& c : mControllers)
        if (c.controller && c.id == id) return &c;
    return nullptr;
}

bool CLivePads::HasController(int32_t port) const
{
    return std::any_of(mControllers.begin(), mControllers.end(),
                       [port](const SController& c) { return c.controller && c.port == port; });
}

void CLivePads::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: Add(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: Remove(event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        SController* c = Find(event.cbutton.which);
        if (!c || event.cbutton.button >= SDL_CONTROLLER_BUTTON_MAX) break;
        const int32_t bit = kButtonBits[event.cbutton.button];
        if (bit == kNone) break;
        const uint16_t mask = uint16_t(1u << bit);
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
            c->held = uint16_t(c->held | mask);
            c->pressedInPass = uint16_t(c->pressedInPass | mask);
        } else {
            c->held = uint16_t(c->held & ~mask);
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        SController* c = Find(event.caxis.which);
        if (c && event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) c->axes[event.caxis.axis] = event.caxis.value;
        break;
    }
    default: break;
    }
}

void CLivePads::Add(int32_t deviceIndex)
{
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    auto free = std::find_if(mControllers.begin(), mControllers.end(), [](const SController& c) { return !c.controller; });
    // A controller announced twice is opened once; one past the last slot is
    // not used.
    if (Find(id) || free == mControllers.end()) {
        SDL_GameControllerClose(controller);
        return;
    }
    *free = SController{};
    free->controller = controller;
    free->id = id;
    free->order = mArrivals++;
}

void CLivePads::Remove(SDL_JoystickID id)
{
    SController* c = Find(id);
    if (!c) return;
    if (c->port != kNone) {
        pad::UnplugPad(c->port);
        mPlugged[size_t(c->port)] = false;
        mPushed[size_t(c->port)] = false;
    }
    SDL_GameControllerClose(c->controller);
    *c = SController{};
}

void CLivePads::AssignPorts(bool portZeroScripted)
{
    for (SController& c : mControllers)
        if (c.controller && c.port == 0 && portZeroScripted) c.port = kNone;
    for (int32_t port = portZeroScripted ? 1 : 0; port < kPadPortCount; ++port) {
        if (HasController(port)) continue;
        SController* next = nullptr;
        for (SController& c : mControllers)
            if (c.controller && c.port == kNone && (!next || c.order < next->order)) next = &c;
        if (!next) return;
        next->port = port;
        if (!mPlugged[size_t(port)]) pad::PlugPad(port);
        mPlugged[size_t(port)] = true;
        mPushed[size_t(port)] = false;
    }
}

void CLivePads::Push(int32_t port, const SLivePadState& state)
{
    SLivePadState& last = mLast[size_t(port)];
    const bool all = !mPushed[size_t(port)];
    if (!all && last == state) return;
    if (all || last.held != state.held) pad::SetPadButtons(port, state.held);
    for (int32_t stick = 0; stick < 2; ++stick) {
        const auto& bytes = state.sticks[size_t(stick)];
        if (all || last.sticks[size_t(stick)] != bytes) pad::SetPadStick(port, stick, bytes[0], bytes[1]);
    }
    if (all || last.pressures != state.pressures) pad::SetPadPressures(port, state.pressures);
    last = state;
    mPushed[size_t(port)] = true;
}

void CLivePads::Rumble(SController& c)
{
    uint16_t low = 0;
    uint16_t high = 0;
    if (c.port != kNone && pad::IsPadPortOpen(c.port)) {
        const auto bytes = pad::GetPadActuators(c.port);
        const auto motors = pad::GetPadActuatorAlignment(c.port);
        for (size_t i = 0; i < kPadActuatorBytes; ++i) {
            if (motors[i] == 0 && bytes[i] != 0) high = 0xFFFF;
            if (motors[i] == 1) low = std::max<uint16_t>(low, uint16_t(bytes[i] * 257));
        }
    }
    const uint64_t now = SDL_GetTicks64();
    const bool same = low == c.rumbleLow && high == c.rumbleHigh;
    if (same && ((low == 0 && high == 0) || now - c.rumbleTicks < kRumbleRenewMs)) return;
    SDL_GameControllerRumble(c.controller, low, high, kRumbleMs);
    c.rumbleLow = low;
    c.rumbleHigh = high;
    c.rumbleTicks = now;
}

void CLivePads::Finish(const SLivePadState& keyboard, bool keyboardPressed)
{
    const bool scripted = pad::IsPadScriptRunning();
    AssignPorts(scripted);
    if (scripted) mPushed[0] = false;  // the script sets the pad meanwhile
    for (int32_t port = scripted ? 1 : 0; port < kPadPortCount; ++port) {
        const auto c = std::find_if(mControllers.begin(), mControllers.end(),
                                    [port](const SController& s) { return s.controller && s.port == port; });
        if (c != mControllers.end()) {
            Push(port, c->State());
        } else if (port == 0) {
            if (!mPlugged[0]) {
                if (!keyboardPressed) continue;
                pad::PlugPad(0);
                mPlugged[0] = true;
                mPushed[0] = false;
            }
            Push(0, keyboard);
        }
    }
    for (SController& c : mControllers) {
        if (!c.controller) continue;
        c.pressedInPass = 0;
        Rumble(c);
    }
}

void CLivePads::Close()
{
    for (SController& c : mControllers) {
        if (c.controller) SDL_GameControllerClose(c.controller);
        c = SController{};
    }
}
