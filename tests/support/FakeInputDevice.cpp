#include "support/FakeInputDevice.h"

// --- Pad ---

int32_t CFakeJoystick::Init(uint32_t index, void* windowHandle)
{
    ++initCalls;
    lastWindowHandle = windowHandle;
    CJoystick::Init(index, windowHandle);
    Record(Tag(), "init");
    return initAnswer;
}

void CFakeJoystick::Suspend()
{
    suspended = true;
    Record(Tag(), "suspend");
}

void CFakeJoystick::Resume()
{
    suspended = false;
    Record(Tag(), "resume");
}

void CFakeJoystick::ReleaseEvent(CInputEvent* event)
{
    if (event) ++releasedEvents;
    delete event;
}

void CFakeJoystick::SendStick(float x, float y, int tag, uint32_t stick)
{
    auto* event = new CFakeJoystickEvent;
    event->mpOwner = this;
    event->x = x;
    event->y = y;
    event->mJoystickIndex = GetDeviceIndex();
    event->stickIndex = stick;
    event->tag = tag;
    JoystickSource().SendEvent(*event);
}

void CFakeJoystick::SendButton(uint32_t button, bool pressed)
{
    auto* event = new CStdButtonEvent(CButtonEvent::kDeviceJoystick, GetDeviceIndex(), button, pressed ? 1 : 0);
    event->mpOwner = this;
    ButtonSource().SendEvent(*event);
}

void CFakeJoystick::SendStatus(uint32_t status)
{
    CJoystickStatusEvent event;
    event.mStatus = status;
    event.mJoystickIndex = GetDeviceIndex();
    StatusSource().SendEvent(event);
}

void CFakeJoystick::QueueStick(float x, float y, int tag)
{
    pending.push_back([this, x, y, tag] { SendStick(x, y, tag); });
}

void CFakeJoystick::QueueButton(uint32_t button, bool pressed)
{
    pending.push_back([this, button, pressed] { SendButton(button, pressed); });
}

// --- Mouse ---

int32_t CFakeMouse::Init(uint32_t index, void* windowHandle)
{
    ++initCalls;
    lastWindowHandle = windowHandle;
    CMouse::Init(index, windowHandle);
    Record(Tag(), "init");
    return initAnswer;
}

void CFakeMouse::Suspend()
{
    suspended = true;
    Record(Tag(), "suspend");
}

void CFakeMouse::Resume()
{
    suspended = false;
    Record(Tag(), "resume");
}

void CFakeMouse::ReleaseEvent(CInputEvent* event)
{
    if (event) ++releasedEvents;
    delete event;
}

void CFakeMouse::SendMove(float x, float y, int tag)
{
    auto* event = new CFakeMouseEvent;
    event->mpOwner = this;
    event->x = x;
    event->y = y;
    event->mMouseIndex = GetDeviceIndex();
    event->tag = tag;
    MouseSource().SendEvent(*event);
}

void CFakeMouse::SendButton(uint32_t button, bool pressed)
{
    auto* event = new CStdButtonEvent(0, GetDeviceIndex(), button, pressed ? 1 : 0);
    event->mpOwner = this;
    ButtonSource().SendEvent(*event);
}

void CFakeMouse::QueueMove(float x, float y, int tag)
{
    pending.push_back([this, x, y, tag] { SendMove(x, y, tag); });
}

// --- Keyboard ---

int32_t CFakeKeyboard::Init(uint32_t index, void* windowHandle)
{
    ++initCalls;
    lastWindowHandle = windowHandle;
    CKeyboard::Init(index, windowHandle);
    Record(Tag(), "init");
    return initAnswer;
}

void CFakeKeyboard::Suspend()
{
    suspended = true;
    Record(Tag(), "suspend");
}

void CFakeKeyboard::Resume()
{
    suspended = false;
    Record(Tag(), "resume");
}

void CFakeKeyboard::ReleaseEvent(CInputEvent* event)
{
    if (event) ++releasedEvents;
    delete event;
}

void CFakeKeyboard::SendKey(uint8_t keyCode, uint32_t flags)
{
    auto* event = new CKeyboardEvent(flags, keyCode);
    event->mpOwner = this;
    KeyboardSource().SendEvent(*event);
}

void CFakeKeyboard::QueueKey(uint8_t keyCode, uint32_t flags)
{
    pending.push_back([this, keyCode, flags] { SendKey(keyCode, flags); });
}
