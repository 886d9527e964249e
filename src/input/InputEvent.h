#pragma once
// The event records of the input subsystem. A device allocates every queued
// event (joystick, mouse, keyboard, button) and names itself as its owner;
// whoever consumes the event hands it back through the owner's ReleaseEvent
// (or, for an event of a device's pool, straight to the pool's free list,
// which is what the device would do with it). The joystick-status record and
// voice events are sent synchronously and stay with the sending device.
#include <cstddef>
#include <cstdint>

#include "core/EventSource.h"

class CInputDevice;
class CInputEvent;

// The free events of one pool, linked through the events themselves.
struct SInputEventFreeList {
    CInputEvent* mpHead = nullptr;
    size_t mCount = 0;

    inline void Put(CInputEvent* event);
};

class CInputEvent {
public:
    CInputEvent() = default;
    // A copy belongs to no pool.
    CInputEvent(const CInputEvent& other) : mpOwner(other.mpOwner), mTime(other.mTime) {}
    CInputEvent& operator=(const CInputEvent& other)
    {
        mpOwner = other.mpOwner;
        mTime = other.mTime;
        return *this;
    }
    virtual ~CInputEvent() = default;

    // The device that allocated the event (null for events made elsewhere).
    CInputDevice* mpOwner = nullptr;
    // Game milliseconds, stamped by the input manager when it queues the event.
    float mTime = 0.0f;
    // The pool the event goes back to when released (null: its owner
    // decides), and the next free event while it is there.
    SInputEventFreeList* mpFreeList = nullptr;
    CInputEvent* mpNextFree = nullptr;
};

inline void SInputEventFreeList::Put(CInputEvent* event)
{
    event->mpNextFree = mpHead;
    mpHead = event;
    ++mCount;
}

// The six axes of a joystick event as plain values, in the getters' order.
struct SJoystickAxes {
    float mX = 0.0f;
    float mY = 0.0f;
    float mAxis3 = 0.0f;
    float mAxis4 = 0.0f;
    float mAxis5 = 0.0f;
    float mAxis6 = 0.0f;
};

// One stick of one pad: the shaped deflection and four further axes that
// event classes of other subsystems fill.
class CJoystickEvent : public CInputEvent {
public:
    ~CJoystickEvent() override = default;
    // An event that keeps its axes as a plain record (stick 0 of pad 0,
    // the getters answering the record's values) names it here, so that a
    // reader on a busy path takes the axes without a call per axis; null
    // for any other event.
    const SJoystickAxes* GetPlainAxes() const { return mpPlainAxes; }
    // The six axes: the plain record's, else the getters' answers.
    SJoystickAxes GetAxes() const
    {
        if (mpPlainAxes) return *mpPlainAxes;
        return SJoystickAxes{GetX(), GetY(), GetAxis3(), GetAxis4(), GetAxis5(), GetAxis6()};
    }
    // GetStickIndex without the call for an event with plain axes (0).
    uint32_t GetStick() const { return mpPlainAxes ? 0 : GetStickIndex(); }

    virtual float GetX() const = 0;
    virtual float GetY() const = 0;
    // The pad's 0-based device index, a plain field: the input manager reads
    // it for every stick event it delivers.
    uint32_t GetJoystickIndex() const { return mJoystickIndex; }
    // 0 the left stick, 1 the right stick.
    virtual uint32_t GetStickIndex() const { return 0; }
    virtual float GetAxis3() const { return 0.0f; }
    virtual float GetAxis4() const { return 0.0f; }
    virtual float GetAxis5() const { return 0.0f; }
    virtual float GetAxis6() const { return 0.0f; }

    uint32_t mJoystickIndex = 0;

protected:
    const SJoystickAxes* mpPlainAxes = nullptr;
};

// A pad or mouse button going down or up. The four values are plain
// fields: the input manager reads the kind and the index of every button
// event it delivers, and handlers read the button and its state.
class CButtonEvent : public CInputEvent {
public:
    enum : uint32_t { kDeviceJoystick = 1 };  // any other kind is a mouse

    ~CButtonEvent() override = default;
    uint32_t GetDeviceKind() const { return mDeviceKind; }
    uint32_t GetButton() const { return mButton; }
    // 1 for a press, anything else a release.
    uint8_t IsPressed() const { return mPressed; }
    uint32_t GetDeviceIndex() const { return mDeviceIndex; }

    uint32_t mDeviceKind = 0;
    uint32_t mDeviceIndex = 0;
    uint32_t mButton = 0;
    uint8_t mPressed = 0;

protected:
    CButtonEvent() = default;
};

class CStdButtonEvent : public CButtonEvent {
public:
    CStdButtonEvent() = default;
    CStdButtonEvent(uint32_t deviceKind, uint32_t deviceIndex, uint32_t button, uint8_t pressed)
    {
        mDeviceKind = deviceKind;
        mDeviceIndex = deviceIndex;
        mButton = button;
        mPressed = pressed;
    }
    ~CStdButtonEvent() override = default;
};

class CMouseEvent : public CInputEvent {
public:
    ~CMouseEvent() override = default;
    virtual float GetX() const = 0;
    virtual float GetY() const = 0;
    // A plain field: the input manager reads it for every motion event.
    uint32_t GetMouseIndex() const { return mMouseIndex; }
    virtual float GetWheel() const { return 0.0f; }

    uint32_t mMouseIndex = 0;
};

// A key going down or up; the key code indexes the keyboard's key tables.
class CKeyboardEvent : public CInputEvent {
public:
    // Flag values (combinable: a press with Shift held is 6).
    enum : uint32_t {
        kKeyReleased = 1,
        kKeyPressed = 2,
        kShiftHeld = 4,
        kControlHeld = 8,
    };

    CKeyboardEvent() = default;
    CKeyboardEvent(uint32_t flags, uint8_t keyCode) : mFlags(flags), mKeyCode(keyCode) {}
    ~CKeyboardEvent() override = default;

    // There is one keyboard index.
    uint32_t GetKeyboardIndex() const { return 0; }
    // The key's character from the shifted map when Shift is held, else the
    // unshifted one; 0 for keys without a character.
    char GetCharacter() const;

    uint32_t mFlags = 0;
    uint8_t mKeyCode = 0;
};

// Voice input is passed through untouched; no device of this system makes it.
class CVoiceEvent {
public:
    virtual ~CVoiceEvent() = default;
};

// Sent at once through a joystick's status source, never queued.
struct CJoystickStatusEvent {
    enum : uint32_t { kPadReadable = 1, kPadLost = 2 };
    uint32_t mStatus = 0;
    uint32_t mJoystickIndex = 0;
};

using CJoystickEventSink = CEventSink<CJoystickEvent>;
using CJoystickStatusEventSink = CEventSink<CJoystickStatusEvent>;
using CButtonEventSink = CEventSink<CButtonEvent>;
using CMouseEventSink = CEventSink<CMouseEvent>;
using CKeyboardEventSink = CEventSink<CKeyboardEvent>;
using CVoiceEventSink = CEventSink<CVoiceEvent>;

using CJoystickEventSource = CEventSource<CEventSink<CJoystickEvent>, CJoystickEvent>;
using CJoystickStatusEventSource = CEventSource<CEventSink<CJoystickStatusEvent>, CJoystickStatusEvent>;
using CButtonEventSource = CEventSource<CEventSink<CButtonEvent>, CButtonEvent>;
using CMouseEventSource = CEventSource<CEventSink<CMouseEvent>, CMouseEvent>;
using CKeyboardEventSource = CEventSource<CEventSink<CKeyboardEvent>, CKeyboardEvent>;
using CVoiceEventSource = CEventSource<CEventSink<CVoiceEvent>, CVoiceEvent>;
