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

inline void CPS2Mouse::SendButtons(uint32_t changed, uint32_t down)
{
    if (!ButtonSource().HasSinks()) return;
    CInputManager* const manager = GetDirectSink();
    const bool takes = CInputManager::TakesHandOver(manager, ButtonSource());
    // The changed buttons, lowest first.
    for (; changed != 0; changed &= changed - 1) {
        const uint32_t button = static_cast<uint32_t>(std::countr_zero(changed));
        CStdButtonEvent* event = mButtonPool.Take();
        if (!event) continue;
        event->mDeviceKind = kMouseButtonKind;
        event->mDeviceIndex = mDeviceIndex;
        event->mButton = button;
        event->mPressed = static_cast<uint8_t>((down >> button) & 1);
        CInputManager::HandOver(takes, manager, ButtonSource(), *event);
    }
}

int32_t CPS2Mouse::PollMouse()
{
    if (!mInitialised) return 1;
    if (mSuspended) return 0;
    const SUsbReport* report = GetUsbReport(EUsbReader::kMouse);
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
    const uint32_t down = static_cast<uint32_t>(report->buttons) & kButtonMask;
    mUnread = 0;
    if (const uint32_t changed = down ^ mButtons) {
        mButtons = down;
        // A button the last reset let go is let go silently.
        if (const uint32_t heard = changed & ~mSilenced) SendButtons(heard, down);
        mSilenced &= down;
    }
    return 0;
}

bool CPS2Mouse::IsButtonDown(uint32_t button)
{
    return button < kButtons && (((mButtons & ~mUnread) >> button) & 1) != 0;
}

void CPS2Mouse::ResetState()
{
    if (!mInitialised) return;
    // Held buttons are let go for the game and stay so until the player
    // lets them go: not pressed anew by the next report.
    const uint32_t held = mButtons & ~mSilenced;
    mSilenced |= held;
    mUnread = mButtons;
    if (held) SendButtons(held, 0);
}
