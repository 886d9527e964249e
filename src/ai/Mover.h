#pragma once
// Movers turn a brain's wishes into input. Once per frame, after the brain
// has thought, the brain runs its movers in list order; each reads the
// brain state and the craft and writes axes of the brain's joystick event,
// or pulls a weapon trigger. The brain then hands the event to the
// controller bound to the craft, which reads it as it reads a pad.
#include <atomic>
#include <cstdint>

#include "input/InputEvent.h"

class CBrainState;

// The virtual joystick a brain owns and its movers fill. X turns, Y pitches
// (or climbs, for hovering craft), axis 6 rolls: stick commands of -1.0 to
// 1.0 times the brain's maximum stick. Axis 3 is the throttle, 0.0 to 1.0
// and more while boosting; axes 4 and 5 are spare, no mover writes them.
// The brain never resets it: an axis keeps its last written value from
// frame to frame. Movers write the members directly and read them through
// the getters; the controllers read X and Y as a pad's stick, the throttle
// as the third axis and the roll as the sixth. No device owns the event.
// The axes are the event's plain record, which the controllers read
// without a call per axis; final, so that the movers' reads are plain
// loads too.
class CAIJoystickEvent final : public CJoystickEvent, public SJoystickAxes {
public:
    CAIJoystickEvent() { mpPlainAxes = this; }
    // A copy names its own record.
    CAIJoystickEvent(const CAIJoystickEvent& other) : CJoystickEvent(other), SJoystickAxes(other)
    {
        mpPlainAxes = this;
    }
    CAIJoystickEvent& operator=(const CAIJoystickEvent& other)
    {
        CJoystickEvent::operator=(other);
        SJoystickAxes::operator=(other);
        mpPlainAxes = this;
        return *this;
    }
    ~CAIJoystickEvent() override = default;

    float GetX() const override { return mX; }
    float GetY() const override { return mY; }
    float GetAxis3() const override { return mAxis3; }
    float GetAxis4() const override { return mAxis4; }
    float GetAxis5() const override { return mAxis5; }
    float GetAxis6() const override { return mAxis6; }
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

    // Counts every change of what a brain copies from its common movers
    // (their settings, and a boost mover's state changed outside the
    // brain's pass): a brain whose copy was made at another count makes it
    // again before its pass reads it.
    static uint64_t GetCopiedEdits() { return sCopiedEdits.load(std::memory_order_relaxed); }

protected:
    static void NoteCopiedEdit() { sCopiedEdits.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> sCopiedEdits{0};
};
