#pragma once
// Movers turn a brain's wishes into input. Once per frame, after the brain
// has thought, the brain runs its movers in list order; each reads the
// brain state and the craft and writes axes of the brain's joystick event,
// or pulls a weapon trigger. The brain then hands the event to the
// controller bound to the craft, which reads it as it reads a pad.
#include <cstdint>

#include "input/InputEvent.h"

class CBrainState;

// The virtual joystick a brain owns and its movers fill. X turns, Y pitches
// (or climbs, for hovering craft), Z rolls: stick commands of -1.0 to 1.0
// times the brain's maximum stick. T is the throttle, 0.0 to 1.0 and more
// while boosting. The brain never resets it: an axis keeps its last written
// value from frame to frame. Movers write the members directly and read
// them through the getters; the controllers read X and Y as a pad's stick,
// T as the third axis and Z as the sixth. No device owns the event. Final,
// so that the movers' reads of the axes are plain loads.
class CAIJoystickEvent final : public CJoystickEvent {
public:
    CAIJoystickEvent() = default;
    ~CAIJoystickEvent() override = default;

    float GetX() const override { return mX; }
    float GetY() const override { return mY; }
    float GetAxis3() const override { return mT; }
    float GetAxis4() const override { return mAxis4; }
    float GetAxis5() const override { return mAxis5; }
    float GetAxis6() const override { return mZ; }

    float mX = 0.0f;
    float mY = 0.0f;
    float mT = 0.0f;
    // Spare axes: no mover writes them.
    float mAxis4 = 0.0f;
    float mAxis5 = 0.0f;
    float mZ = 0.0f;
};

// The mover base. A brain owns its movers and deletes them with itself.
// Init runs each time the brain binds to its craft and controller (after
// the brain state's controller, craft, weapon craft and weapon group are
// set) and may run again after Shutdown; Shutdown drops what Init
// resolved. A non-zero Apply stops the rest of the brain's mover pass for
// that frame.
class CMover {
public:
    virtual ~CMover() = default;

    // 0 here.
    virtual int32_t Init(CBrainState* state);
    // 0 here.
    virtual int32_t Shutdown(CBrainState* state);
    virtual int32_t Apply(CBrainState* state) = 0;
};
