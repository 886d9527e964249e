#pragma once
// The platform pad: one per pad port, read through the port's record. After
// initialisation it walks a short setup (analog mode with lock, pressure
// mode when offered, actuator alignment and query) and then, on each new
// reading, sends the stick events of an analog pad and a button event for
// each changed button. A pad that becomes readable or is lost sends a status
// event, and a pad plugged back in runs the setup again.
#include <cstdint>

#include "core/ZOVObject.h"
#include "input/Joystick.h"
#include "input/ps2/EventPool.h"
#include "input/ps2/PS2JoystickEvent.h"
#include "input/ps2/PadData.h"

class CPS2Joystick : public CJoystick, public CZOVObject {
public:
    static constexpr uint32_t kClassID = 0x0F007541;
    static constexpr uint32_t kButtonCount = 16;
    static constexpr uint32_t kPoolSize = 20;

    explicit CPS2Joystick(void* creationArgument = nullptr);
    // Frees both pools and closes the port's record.
    ~CPS2Joystick() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    void ReleaseEvent(CInputEvent* event) override;
    uint32_t GetButtonCount() override { return kButtonCount; }
    // 1 for a port without a pad record, else 0.
    int32_t Init(uint32_t deviceIndex, void* windowHandle) override;
    // The record of the port left is closed; the setup starts over on the
    // new one. 1 for a port without a pad record (the pad stays where it is).
    int32_t AssignPort(uint32_t port, uint32_t slot) override;
    void Suspend() override { mSuspended = 1; }
    void Resume() override { mSuspended = 0; }
    void Poll() override { PollPad(); }
    // 0, or 1 when not initialised or in an impossible setup state.
    int32_t PollPad();
    bool IsButtonDown(uint32_t button) override;
    void ResetState() override;
    void Shutdown() override { mInitialised = 0; }
    bool HasButtonPressure(uint32_t button) override;
    float GetButtonPressure(uint32_t button) override;
    int32_t QueryActuators() override { return 2; }
    // 1 when the pad's last data is not valid; else the large motor runs at
    // the strength (clamped to 0 to 1, not a number giving 0), the small
    // motor stays off, and 0.
    int32_t SetVibration(float strength) override;

    // A stick reading (0 to 255) as a deflection from -1 to 1. The 256
    // readings have no middle one, and a stick at rest reads 128 (or 127):
    // both read 0, so a pad left alone steers nothing, and each side's 128
    // readings run from there to its end, 0 reading -1 and 255 reading 1.
    static float StickDeflection(uint8_t reading);

    uint8_t GetSetupState() const { return mSetupState; }
    const CPadData& GetData() const { return mData; }
    const uint8_t* GetActuatorBytes() const { return mActuators; }

private:
    // One step of the setup; the port must be stable or finding its pad.
    void StepSetup();
    void SendStatus(uint32_t status);
    // Keeps a new reading: the silenced buttons let go are silenced no more,
    // and the reading is read.
    void Store(const CPadData& fresh);

    CPadData mData;
    // What a reset changes about the reading kept: the buttons it let go
    // that are still held send nothing until they are let go, and then
    // nothing either (silenced); until the next reading no button reads as
    // held (unread).
    uint16_t mSilenced = 0;
    uint16_t mUnread = 0;
    uint8_t mInitialised = 0;
    uint8_t mPressureAvailable = 0;
    uint8_t mSuspended = 0;
    uint8_t mFirstData = 1;
    CEventPool<CPS2JoystickEvent> mStickPool;
    CEventPool<CStdButtonEvent> mButtonPool;
    uint8_t mSetupState = 0;
    uint32_t mSlot = 0;
    uint8_t mActuatorsPresent = 0;
    uint8_t mActuators[6] = {};
};
