#pragma once
// Steers a flier towards the desired point the way a pilot does: roll the
// point into the plane of the nose and the up axis, then pull. It reports
// through the on-course flag whether the point is reached or straight
// ahead (the wings-level mover then takes over the roll). It stands aside
// while another writer turns the craft with X.
//
// Kept as data expects it: the full-deflection roll command has the
// opposite sign to the proportional and fine ones.
#include <cmath>
#include <cstdint>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "ai/KeptMover.h"
#include "ai/Mover.h"
#include "core/Utilities.h"
#include "craft/Craft.h"

class CStickMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;
    // Apply's body, inline: the brain's mover pass runs it without a call.
    int32_t Run(CBrainState* state) { return Steer(state, mSteering); }
    // The same body over a copy of the settings.
    static int32_t Steer(CBrainState* state, const SStickSteering& steering);
    // Thousandths of a radian per second; a negative value is refused with
    // 101 and changes nothing.
    virtual int32_t SetRollRate(float value);
    virtual int32_t SetPullRate(float value);

    // Radians.
    void SetRollTolerance(float value) { Set(mSteering.rollTolerance, value); }
    void SetPitchTolerance(float value) { Set(mSteering.pitchTolerance, value); }
    void SetInvertedRollPitchLimit(float value) { Set(mSteering.invertedRollPitchLimit, value); }
    float GetRollRate() const { return mSteering.rollRate; }
    float GetPullRate() const { return mPullRate; }
    float GetRollTolerance() const { return mSteering.rollTolerance; }
    float GetPitchTolerance() const { return mSteering.pitchTolerance; }
    const SStickSteering& GetSteering() const { return mSteering; }

private:
    // Beyond 150 degrees of roll a point a little below the nose is reached
    // faster by flying inverted.
    static constexpr float kStickInvertedRollAngle = 2.6179938f;
    static constexpr float kStickHalfDegree = 0.008726646f;
    static constexpr float kStickSmallOffset = 0.01f;
    static float StickSign(float value) { return value <= 0.0f ? -1.0f : 1.0f; }
    static void Set(float& setting, float value)
    {
        setting = value;
        NoteCopiedEdit();
    }

    SStickSteering mSteering;
    // Takes no part in the steering.
    float mPullRate = 1.2217305f;
};

inline int32_t CStickMover::Steer(CBrainState* state, const SStickSteering& steering)
{
    CAIJoystickEvent& stick = GetJoystick(state);
    if (stick.GetX() != 0.0f) {
        stick.mY = 0.0f;
        stick.mAxis6 = 0.0f;
        state->mOnCourse = 0;
        return 0;
    }
    const SBrainReach& reach = state->Reach();
    if (!reach.craft) return 0;
    CVector3 local = GetNodeLocalOffset(reach.craftNode, state->mDesiredPoint);
    if (local.LengthSquared() <= 0.2f) {
        stick.mX = 0.0f;
        stick.mY = 0.0f;
        stick.mAxis6 = 0.0f;
        state->mOnCourse = 1;
        return 0;
    }
    if (std::fabs(local.x) < kStickSmallOffset) local.x = 0.0f;
    if (std::fabs(local.y) < kStickSmallOffset) local.y = 0.0f;
    if (std::fabs(local.z) < kStickSmallOffset) local.z = 0.0f;
    if (local.x == 0.0f && local.z == 0.0f && local.y >= 0.0f) {
        stick.mY = 0.0f;
        stick.mAxis6 = 0.0f;
        state->mOnCourse = 1;
        return 0;
    }
    float a = FastAtan2(local.x, local.z);  // roll of the point about the nose, 0 straight up
    const float b = FastAtan2(local.z, local.y);  // the point above the nose
    if (std::fabs(a) > kStickInvertedRollAngle && b < 0.0f && b > -steering.invertedRollPitchLimit)
        a = (aimath::kPi - std::fabs(a)) * (a < 0.0f ? -1.0f : 1.0f);

    float r = 0.0f;
    if (std::fabs(a) > steering.rollTolerance) {
        const float m = steering.rollRate * state->mFrameTime;
        r = m <= std::fabs(a) ? -StickSign(a) : a / (2.0f * m);
    } else if (std::fabs(a) > kStickHalfDegree) {
        r = a < 0.0f ? -0.05f : 0.05f;
    }
    float p = 0.0f;
    if (std::fabs(b) > steering.pitchTolerance)
        p = StickSign(b) * (1.0f - 0.9f * std::fabs(r));
    else if (std::fabs(b) > kStickHalfDegree)
        p = StickSign(b) * 0.4f * (1.0f - std::fabs(r));
    stick.mY = p * state->mMaxStick;
    stick.mAxis6 = r * state->mMaxStick;
    state->mOnCourse = 0;
    return 0;
}
