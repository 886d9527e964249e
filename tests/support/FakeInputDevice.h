#pragma once
// Test doubles of the input devices: a pad, a mouse and a keyboard that send
// the events a test scripts for them, either at once (Send...) or on their
// next poll (Queue...), and record every device operation the input manager
// calls on them. They are class-manager objects too, so a test can register
// factories for them and let the input manager create them by class name or
// ID. A game clock double stamps the events with the time the test sets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/GameClock.h"
#include "core/ZOVObject.h"
#include "input/InputEvent.h"
#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"

// Each device appends "<tag> <operation>" ("joy0 suspend", "mouse0 poll" ...)
// to the log it is given.
using DeviceLog = std::vector<std::string>;

class CFakeJoystickEvent : public CJoystickEvent {
public:
    float GetX() const override { return x; }
    float GetY() const override { return y; }
    uint32_t GetStickIndex() const override { return stickIndex; }
    float x = 0.0f;
    float y = 0.0f;
    uint32_t stickIndex = 0;
    int tag = 0;  // lets a test tell events apart
};

class CFakeMouseEvent : public CMouseEvent {
public:
    float GetX() const override { return x; }
    float GetY() const override { return y; }
    float x = 0.0f;
    float y = 0.0f;
    int tag = 0;
};

// Shared behaviour of the three doubles: the pending list and the log.
class CFakeDeviceState {
public:
    DeviceLog* log = nullptr;
    bool suspended = false;
    int initCalls = 0;
    void* lastWindowHandle = nullptr;
    uint32_t releasedEvents = 0;
    // Runs on the next poll unless suspended, in the order queued.
    std::vector<std::function<void()>> pending;
    // A non-zero answer makes Init fail.
    int32_t initAnswer = 0;

protected:
    void Record(const std::string& tag, const char* operation) const
    {
        if (log) log->push_back(tag + " " + operation);
    }
    void RunPending(const std::string& tag)
    {
        Record(tag, "poll");
        if (suspended) return;
        std::vector<std::function<void()>> due;
        due.swap(pending);
        for (auto& send : due) send();
    }
};

class CFakeJoystick : public CZOVObject, public CJoystick, public CFakeDeviceState {
public:
    static constexpr uint32_t kClassID = 0x0F0075F1;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }

    int32_t Init(uint32_t index, void* windowHandle) override;
    void Suspend() override;
    void Resume() override;
    void Poll() override { RunPending(Tag()); }
    void ResetState() override { Record(Tag(), "reset"); }
    void Shutdown() override { Record(Tag(), "shutdown"); }
    void ReleaseEvent(CInputEvent* event) override;

    // Sends now; the event is owned by this device until released.
    void SendStick(float x, float y, int tag = 0, uint32_t stick = 0);
    void SendButton(uint32_t button, bool pressed);
    void SendStatus(uint32_t status);
    void QueueStick(float x, float y, int tag = 0);
    void QueueButton(uint32_t button, bool pressed);
    // Records the level and answers 0, as a pad that vibrates.
    int32_t SetVibration(float level) override
    {
        vibrations.push_back(level);
        return 0;
    }

    std::string Tag() const { return "joy" + std::to_string(GetDeviceIndex()); }

    std::vector<float> vibrations;  // every level given, in order
};

class CFakeMouse : public CZOVObject, public CMouse, public CFakeDeviceState {
public:
    static constexpr uint32_t kClassID = 0x0F0075F2;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }

    int32_t Init(uint32_t index, void* windowHandle) override;
    void Suspend() override;
    void Resume() override;
    void Poll() override { RunPending(Tag()); }
    void ResetState() override { Record(Tag(), "reset"); }
    void Shutdown() override { Record(Tag(), "shutdown"); }
    void ReleaseEvent(CInputEvent* event) override;

    void SendMove(float x, float y, int tag = 0);
    void SendButton(uint32_t button, bool pressed);
    void QueueMove(float x, float y, int tag = 0);

    std::string Tag() const { return "mouse" + std::to_string(GetDeviceIndex()); }
};

class CFakeKeyboard : public CZOVObject, public CKeyboard, public CFakeDeviceState {
public:
    static constexpr uint32_t kClassID = 0x0F0075F3;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }

    int32_t Init(uint32_t index, void* windowHandle) override;
    void Suspend() override;
    void Resume() override;
    void Poll() override { RunPending(Tag()); }
    void ResetState() override { Record(Tag(), "reset"); }
    void Shutdown() override { Record(Tag(), "shutdown"); }
    void ReleaseEvent(CInputEvent* event) override;

    // flags as CKeyboardEvent's (2 press, 1 release, 4 Shift, 8 Control).
    void SendKey(uint8_t keyCode, uint32_t flags);
    void QueueKey(uint8_t keyCode, uint32_t flags);

    std::string Tag() const { return "keyboard" + std::to_string(GetDeviceIndex()); }
};

// A game clock whose time the test sets; register it as "GameClock".
class CFakeGameClock : public CZOVObject, public CGameClock {
public:
    static constexpr uint32_t kClassID = 0x0F0075F4;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }

    int32_t StartGameClock() override { return 0; }
    int32_t StopGameClock() override { return 0; }
    void ToggleGameClockNow() override {}
    int32_t ResetGameClock() override
    {
        time = 0.0f;
        return 0;
    }
    int32_t SetGameTime(float ms) override
    {
        time = ms;
        return 0;
    }
    int32_t SetGameTimeFromParts(uint8_t, uint8_t, uint8_t) override { return 0; }
    float GetGameTime() override { return time; }
    void GetGameTimeParts(uint8_t& h, uint8_t& m, uint8_t& s) override { h = m = s = 0; }
    float GetRealTime() override { return time; }
    void SetTimeScale(float) override {}

    float time = 0.0f;
};
