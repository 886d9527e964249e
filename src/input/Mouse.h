#pragma once
// The base of every mouse: it sends motion events and button events through
// its two sources. The exclusive flag comes from the configuration
// ("ExclusiveMouse"); sensitivity and the invert flags are read by the
// platform mouse when it fills its events.
#include <cstdint>

#include "input/InputDevice.h"
#include "input/InputEvent.h"

class CMouse : public CInputDevice, public CMouseEventSource, public CButtonEventSource {
public:
    explicit CMouse(void* creationArgument = nullptr);
    ~CMouse() override = default;

    // Deletes the event.
    void ReleaseEvent(CInputEvent* event) override;

    // Reserved query; answers 0.
    virtual uint32_t QueryMouse() { return 0; }
    virtual uint32_t GetButtonCount() { return 2; }
    // Stores the index; 0.
    virtual int32_t Init(uint32_t deviceIndex, void* windowHandle);
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void Poll() = 0;
    virtual bool IsButtonDown(uint32_t button);
    virtual void ResetState() {}
    virtual void Shutdown() {}

    uint32_t GetDeviceIndex() const { return mDeviceIndex; }
    void* GetCreationArgument() const { return mpCreationArgument; }
    CMouseEventSource& MouseSource() { return *this; }
    CButtonEventSource& ButtonSource() { return *this; }

    uint8_t mExclusive = 0;
    float mSensitivity = 1.0f;
    uint8_t mInvertX = 0;
    uint8_t mInvertY = 0;

protected:
    void* mpCreationArgument;
    uint32_t mDeviceIndex = 0;
};
