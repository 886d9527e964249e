#include "input/ps2/PS2Joystick.h"

#include <bit>
#include <cmath>

#include "input/InputManager.h"
#include "input/ps2/PadPort.h"
#include "platform/pad/Pad.h"

namespace {

constexpr uint8_t kSetupDone = 5;
constexpr int32_t kMainModeAnalog = 1;
constexpr int32_t kMainModeLock = 3;
// Small motor on command byte 0, large motor on byte 1, none on the others.
constexpr uint8_t kActuatorAlignment[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};

bool Reachable(int32_t state) { return state == kPadStateStable || state == kPadStateFindController; }

}  // namespace

CPS2Joystick::CPS2Joystick(void* creationArgument)
    : CJoystick(creationArgument), mStickPool(this, kPoolSize), mButtonPool(this, kPoolSize)
{
}

CPS2Joystick::~CPS2Joystick()
{
    if (CPadPort* port = FindPadPort(mDeviceIndex); port && mInitialised) ClosePadPort(*port);
}

void CPS2Joystick::ReleaseEvent(CInputEvent* event)
{
    PutBack(event, mStickPool, mButtonPool);
}

int32_t CPS2Joystick::Init(uint32_t deviceIndex, void* windowHandle)
{
    // A port the records have no slot for is not a pad.
    if (deviceIndex >= CPadPort::kPortCount) return 1;
    CJoystick::Init(deviceIndex, windowHandle);
    if (scePadSetMainMode(static_cast<int32_t>(deviceIndex), static_cast<int32_t>(mSlot), kMainModeAnalog,
                          kMainModeLock) == 1)
        mSetupState = 1;
    CPadData* data = GetPadData(deviceIndex);
    if (!data) return 1;
    mData = *data;
    mInitialised = 1;
    return 0;
}

int32_t CPS2Joystick::AssignPort(uint32_t port, uint32_t slot)
{
    if (port >= CPadPort::kPortCount) return 1;
    if (CPadPort* old = FindPadPort(mDeviceIndex); old && mInitialised && port != mDeviceIndex) ClosePadPort(*old);
    mInitialised = 0;
    mSetupState = 0;
    mSlot = slot;
    return Init(port, nullptr);
}

void CPS2Joystick::StepSetup()
{
    const auto port = static_cast<int32_t>(mDeviceIndex);
    const auto slot = static_cast<int32_t>(mSlot);
    switch (mSetupState) {
    case 0:
        if (scePadSetMainMode(port, slot, kMainModeAnalog, kMainModeLock) == 1) mSetupState = 1;
        break;
    case 1:
        if (scePadInfoPressMode(port, slot) == 1) {
            mPressureAvailable = 1;
            if (scePadEnterPressMode(port, slot) == 1) mSetupState = 2;
        } else {
            mPressureAvailable = 0;
            mSetupState = 2;
        }
        break;
    case 2:
        if (scePadSetActAlign(port, slot, kActuatorAlignment) == 1) mSetupState = 3;
        break;
    case 3:
        if (scePadInfoAct(port, slot, -1, 0) > 0) mActuatorsPresent = 1;
        mSetupState = 4;
        break;
    case 4:
        mSetupState = kSetupDone;
        break;
    default:
        break;
    }
}

float CPS2Joystick::StickDeflection(uint8_t reading)
{
    const int32_t fromCentre = reading >= 128 ? reading - 128 : reading - 127;
    return static_cast<float>(fromCentre) / 127.0f;
}

void CPS2Joystick::SendStatus(uint32_t status)
{
    CJoystickStatusEvent event;
    event.mStatus = status;
    event.mJoystickIndex = mDeviceIndex;
    StatusSource().SendEvent(event);
}

int32_t CPS2Joystick::PollPad()
{
    if (mSetupState > kSetupDone) return 1;
    if (!mInitialised) return 1;
    if (mSuspended) return 0;
    if (mSetupState < kSetupDone) {
        if (Reachable(scePadGetState(static_cast<int32_t>(mDeviceIndex), static_cast<int32_t>(mSlot)))) StepSetup();
        return 0;
    }

    const CPadData* fresh = GetPadData(mDeviceIndex);
    if (!fresh || fresh->GetReadCount() == mData.GetReadCount()) return 0;
    if (mFirstData || fresh->IsValid() != mData.IsValid()) {
        mFirstData = 0;
        if (fresh->IsValid()) {
            mSetupState = 0;
            SendStatus(CJoystickStatusEvent::kPadReadable);
        } else {
            SendStatus(CJoystickStatusEvent::kPadLost);
        }
        Store(*fresh);
        return 0;
    }
    // A lost pad's last block is no news.
    if (!fresh->IsValid()) {
        Store(*fresh);
        return 0;
    }

    CInputManager* const manager = GetDirectSink();
    // A source the manager takes events from has a sink.
    bool takes = fresh->IsAnalog() && CInputManager::TakesHandOver(manager, JoystickSource());
    if (fresh->IsAnalog() && (takes || JoystickSource().HasSinks())) {
        for (uint32_t stick = 0; stick < 2; ++stick) {
            CPS2JoystickEvent* event = mStickPool.Take();
            if (!event) break;
            event->mJoystickIndex = mDeviceIndex;
            event->mStickIndex = stick;
            const float dx = StickDeflection(fresh->GetStickX(stick));
            const float dy = StickDeflection(fresh->GetStickY(stick));
            float x, y;
            // Both axes of a stick take the same shaping; a plain scale is
            // asked about once.
            if (IsOnlyScaled(stick)) {
                x = -(dx * mScale[stick]);
                y = dy * mScale[stick];
            } else {
                x = -ApplyAxisResponse(stick, dx);
                y = ApplyAxisResponse(stick, dy);
            }
            if (mInvertX[stick]) x = -x;
            if (mInvertY[stick]) y = -y;
            // Adding 0 turns a negated centre (-0) into 0.
            event->mX = x + 0.0f;
            event->mY = y + 0.0f;
            CInputManager::HandOver(takes, manager, JoystickSource(), *event);
        }
    }
    takes = CInputManager::TakesHandOver(manager, ButtonSource());
    if (takes || ButtonSource().HasSinks()) {
        const uint16_t now = fresh->GetButtons();
        // The changed buttons, lowest first; a button the last reset let go
        // is let go silently, and until then says nothing.
        for (uint32_t changed = (mData.GetButtons() ^ now) & ~uint32_t(mSilenced) & ((1u << kButtonCount) - 1);
             changed != 0; changed &= changed - 1) {
            const uint32_t button = static_cast<uint32_t>(std::countr_zero(changed));
            CStdButtonEvent* event = mButtonPool.Take();
            if (!event) continue;
            event->mDeviceKind = CButtonEvent::kDeviceJoystick;
            event->mDeviceIndex = mDeviceIndex;
            event->mButton = button;
            event->mPressed = (now >> button) & 1;
            CInputManager::HandOver(takes, manager, ButtonSource(), *event);
        }
    }
    Store(*fresh);
    return 0;
}

void CPS2Joystick::Store(const CPadData& fresh)
{
    mData = fresh;
    mSilenced &= mData.GetButtons();
    mUnread = 0;
}

bool CPS2Joystick::IsButtonDown(uint32_t button)
{
    if (button + 1 > GetButtonCount()) return false;
    return ((mData.GetButtons() & ~mUnread) >> button) & 1;
}

void CPS2Joystick::ResetState()
{
    if (!mInitialised) return;
    // The held buttons are let go for the game, and stay so until the
    // player lets them go: a button held across a change of its binding
    // (a menu rising, a map pushed) acted once, and is not pressed anew by
    // the next reading.
    const uint16_t held = mData.GetButtons() & ~mSilenced;
    mSilenced |= held;
    mUnread = mData.GetButtons();
    if (ButtonSource().HasSinks()) {
        const bool takes = CInputManager::TakesHandOver(GetDirectSink(), ButtonSource());
        for (uint32_t button = 0; button < kButtonCount; ++button) {
            if (!((held >> button) & 1)) continue;
            CStdButtonEvent* event = mButtonPool.Take();
            if (!event) continue;
            event->mDeviceKind = CButtonEvent::kDeviceJoystick;
            event->mDeviceIndex = mDeviceIndex;
            event->mButton = button;
            event->mPressed = 0;
            CInputManager::HandOver(takes, GetDirectSink(), ButtonSource(), *event);
        }
    }
}

bool CPS2Joystick::HasButtonPressure(uint32_t button)
{
    return mPressureAvailable && (button < 8 || (button >= 12 && button < 16));
}

float CPS2Joystick::GetButtonPressure(uint32_t button)
{
    return static_cast<float>(mData.GetButtonPressure(button)) / 255.0f;
}

int32_t CPS2Joystick::SetVibration(float strength)
{
    if (!mData.IsValid()) return 1;
    // The conversion is defined only for 0 to 1; anything not a number is 0.
    float clamped = std::isfinite(strength) ? strength : 0.0f;
    if (clamped < 0.0f) clamped = 0.0f;
    if (clamped > 1.0f) clamped = 1.0f;
    mActuators[0] = 0;
    mActuators[1] = static_cast<uint8_t>(clamped * 255.0f);
    if (mActuatorsPresent)
        scePadSetActDirect(static_cast<int32_t>(mDeviceIndex), static_cast<int32_t>(mSlot), mActuators);
    return 0;
}
