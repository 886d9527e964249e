#pragma once
// The live sources of the two pad ports: SDL game controllers (the first
// in port 0, the second in port 1) and, in port 0 while no controller is
// there, the keyboard through its map. What a source holds reaches the pad
// stand-in once a pump pass ends, and only when it changed.
//
// Plugging follows the controllers: a controller leaving its port unplugs
// the pad there, so the game's own handling of a removed controller runs;
// one arriving plugs a fresh pad into the lowest free port. The keyboard
// plugs pad 1 back in with its first key pressed after a controller left.
// The pad 1 the default platform starts with stays plugged as it is. A pad
// script, when one runs, owns port 0: the controllers then take port 1.
//
// The pad's actuator bytes (the motor each byte drives, as the game
// aligned them) drive the controller's rumble: the large motor the low
// frequency by its byte, the small one, on or off, the high frequency.
#include <SDL2/SDL.h>

#include <array>
#include <cstdint>

// What one source holds: the button word, the sticks (0 left, 1 right; x
// then y, 128 the centre) and the twelve pressures in the pad's order.
struct SLivePadState {
    uint16_t held = 0;
    std::array<std::array<uint8_t, 2>, 2> sticks{{{128, 128}, {128, 128}}};
    std::array<uint8_t, 12> pressures{};
    bool operator==(const SLivePadState&) const = default;
    // The pressure of every held button without one of its own: 255.
    void PressFullyUnset();
};

class CLivePads {
public:
    static constexpr uint32_t kMaxControllers = 4;
    // A stick nearer its centre than this (of 32767) reads the centre.
    static constexpr int32_t kStickDeadZone = 8000;
    // A trigger counts as its button held from this pressure (of 255) on.
    static constexpr uint8_t kTriggerHeldPressure = 32;

    // Controller events (added, removed, buttons, axes); others are left.
    void HandleEvent(const SDL_Event& event);
    // The pass's end: the controllers' and the keyboard's state to the
    // ports, the rumble to the controllers. keyboardPressed: a mapped key
    // went down during the pass.
    void Finish(const SLivePadState& keyboard, bool keyboardPressed);
    // Closes every controller (their motors stop); the pads stay as they are.
    void Close();

    // Whether a controller drives the port.
    bool HasController(int32_t port) const;

private:
    struct SController {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        int32_t port = -1;  // -1 waiting for a free port
        uint32_t order = 0; // the arrival, for the wait for a port
        uint16_t held = 0;
        uint16_t pressedInPass = 0;  // pressed since the pass began, however short
        std::array<int16_t, SDL_CONTROLLER_AXIS_MAX> axes{};
        uint16_t rumbleLow = 0;
        uint16_t rumbleHigh = 0;
        uint64_t rumbleTicks = 0;  // when the rumble was last asked for
        SLivePadState State() const;
    };
    SController* Find(SDL_JoystickID id);
    void Add(int32_t deviceIndex);
    void Remove(SDL_JoystickID id);
    void AssignPorts(bool portZeroScripted);
    void Push(int32_t port, const SLivePadState& state);
    void Rumble(SController& controller);

    std::array<SController, kMaxControllers> mControllers{};
    uint32_t mArrivals = 0;
    // The stand-in starts with pad 1 plugged and port 1 empty.
    std::array<bool, 2> mPlugged{true, false};
    std::array<bool, 2> mPushed{};  // whether mLast holds what the port has
    std::array<SLivePadState, 2> mLast{};
};
