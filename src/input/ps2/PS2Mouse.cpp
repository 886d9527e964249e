#include "input/ps2/PS2Mouse.h"

#include <bit>

#include "input/InputManager.h"
#include "input/ps2/UsbInput.h"

namespace {

constexpr uint32_t kMouseButtonKind = 2;
// 0.1010101 as the float with these bits.
const float kCountScale = std::bit_cast<float>(0x3DCEDE62u);

}  // namespace

CPS2Mouse::CPS2Mouse(void* creationArgument)
    : CMouse(creationArgument), mMotionPool(this, kPoolSize), mButtonPool(this, kPoolSize)
{
}

float CPS2Mouse::ScaleCount(int32_t count, float sensitivity)
{
    if (count >= 1) return static_cast<float>(count - 1) * kCountScale * sensitivity;
    if (count <= -1) return static_cast<float>(count + 1) * kCountScale * sensitivity;
    return 0.0f;
}

void CPS2Mouse::ReleaseEvent(CInputEvent* event)
{
    PutBack(event, mMotionPool, mButtonPool);
}

int32_t CPS2Mouse::Init(uint32_t deviceIndex, void* windowHandle)
{
    CMouse::Init(deviceIndex, windowHandle);
    mInitialised = 1;
    return 0;
}

void CPS2Mouse::SendButton(uint32_t button, uint8_t pressed)
{
    if (!ButtonSource().HasSinks()) return;
    CStdButtonEvent* event = mButtonPool.Take();
    if (!event) return;
    event->mDeviceKind = kMouseButtonKind;
    event->mDeviceIndex = mDeviceIndex;
    event->mButton = button;
    event->mPressed = pressed;
    CInputManager::HandOver(GetDirectSink(), ButtonSource(), *event);
}

int32_t CPS2Mouse::PollMouse()
{
    if (!mInitialised) return 1;
    if (mSuspended) return 0;
    const SUsbReport* report = GetUsbReport();
    if (report->reports == 0 || !MouseSource().HasSinks()) return 0;
    if (CPS2MouseEvent* event = mMotionPool.Take()) {
        event->mX = ScaleCount(report->x, mSensitivity);
        event->mY = ScaleCount(report->y, mSensitivity);
        event->mWheel = static_cast<float>(report->wheel);
        if (mInvertX) event->mX = -event->mX;
        if (mInvertY) event->mY = -event->mY;
        event->mMouseIndex = mDeviceIndex;
        CInputManager::HandOver(GetDirectSink(), MouseSource(), *event);
    }
    for (uint32_t button = 0; button < kButtons; ++button) {
        const uint8_t down = (report->buttons >> button) & 1;
        if (down == mButtonState[button]) continue;
        mButtonState[button] = down;
        SendButton(button, down);
    }
    return 0;
}

bool CPS2Mouse::IsButtonDown(uint32_t button) { return button < kButtons && mButtonState[button] != 0; }

void CPS2Mouse::ResetState()
{
    if (!mInitialised) return;
    for (uint32_t button = 0; button < kButtons; ++button) {
        if (!mButtonState[button]) continue;
        mButtonState[button] = 0;
        SendButton(button, 0);
    }
}
