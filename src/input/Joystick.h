#pragma once
// The base of every pad. It sends stick events, status events (pad readable
// or lost) and button events through its three sources, and shapes raw
// stick deflections by a per-stick response curve, exponent and scale. The
// operations that touch hardware are the platform pad's; the base answers
// the neutral values (no buttons down, no pressure, no vibration).
#include <cstdint>
#include <utility>
#include <vector>

#include "input/InputDevice.h"
#include "input/InputEvent.h"

class CJoystick : public CInputDevice,
                  public CJoystickEventSource,
                  public CJoystickStatusEventSource,
                  public CButtonEventSource {
public:
    using CurvePoint = std::pair<float, float>;  // (input, output)
    using Curve = std::vector<CurvePoint>;

    explicit CJoystick(void* creationArgument = nullptr);
    ~CJoystick() override = default;

    // Deletes the event.
    void ReleaseEvent(CInputEvent* event) override;

    // Reserved query; answers 0.
    virtual uint32_t QueryJoystick() { return 0; }
    virtual uint32_t GetButtonCount() { return 2; }
    // Stores the index; 0. A non-zero answer makes the creator drop the device.
    virtual int32_t Init(uint32_t deviceIndex, void* windowHandle);
    // Moves the pad to a port (and slot) and sets it up again there: the
    // set-up's answer. Here the port is only stored.
    virtual int32_t AssignPort(uint32_t port, uint32_t slot);
    // While suspended a device's poll reads nothing and sends nothing.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Reads the hardware and sends joystick, status and button events.
    virtual void Poll() = 0;
    virtual bool IsButtonDown(uint32_t button);
    // Forgets held buttons.
    virtual void ResetState() {}
    virtual void Shutdown() {}
    virtual bool HasButtonPressure(uint32_t button);
    // 0.0 to 1.0.
    virtual float GetButtonPressure(uint32_t button);
    // Reserved operation; answers 0 here.
    virtual int32_t QueryActuators() { return 0; }
    // Strength 0.0 to 1.0; 2 (not supported) here.
    virtual int32_t SetVibration(float strength);

    // The shaped value of a raw deflection of stick 0 or 1: the magnitude
    // through the curve (linear between points, from (0, 0)), raised to the
    // exponent, the sign restored, times the scale.
    float ApplyAxisResponse(uint32_t stick, float value) const
    {
        if (IsOnlyScaled(stick)) return value * mScale[stick];
        return ShapeAxis(stick, value);
    }
    // A stick without a curve and with a power of one is only scaled: the
    // general shaping gives the same bits as value * scale (the magnitude
    // is the value's, its sign restored), so the pad's poll takes it in line.
    bool IsOnlyScaled(uint32_t stick) const
    {
        return stick <= 1 && mCurve[stick].empty() && mExponent[stick] == 1.0f;
    }

    uint32_t GetDeviceIndex() const { return mDeviceIndex; }
    void* GetCreationArgument() const { return mpCreationArgument; }

    // Sources by kind (the device derives from three).
    CJoystickEventSource& JoystickSource() { return *this; }
    CJoystickStatusEventSource& StatusSource() { return *this; }
    CButtonEventSource& ButtonSource() { return *this; }

    // Per-stick response settings, index 0 the left stick, 1 the right.
    float mScale[2] = {1.0f, 1.0f};
    float mExponent[2] = {1.0f, 1.0f};
    // Flipped by the game's axis commands, read by the platform pad.
    uint8_t mInvertX[2] = {0, 0};
    uint8_t mInvertY[2] = {0, 0};
    Curve mCurve[2];

private:
    float ShapeAxis(uint32_t stick, float value) const;

protected:
    void* mpCreationArgument;
    uint32_t mDeviceIndex = 0;
};
