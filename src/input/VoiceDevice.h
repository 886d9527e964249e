#pragma once
// The interface of a voice-input device, with the keyboard's operations. No
// class of this system implements it; the input manager makes voice devices
// only when the configuration names a class and asks for at least one.
#include <cstdint>

#include "input/InputDevice.h"
#include "input/InputEvent.h"

class CVoiceDevice : public CInputDevice, public CVoiceEventSource {
public:
    ~CVoiceDevice() override = default;

    virtual int32_t Init(uint32_t deviceIndex, void* windowHandle) = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void Poll() = 0;
    virtual bool IsKeyDown(uint32_t keyCode) = 0;
    virtual void ResetState() = 0;
    virtual void Shutdown() = 0;

    CVoiceEventSource& VoiceSource() { return *this; }
};
