#pragma once
// CFlightModelPYCtrl flies a fighter from four joystick inputs: throttle,
// yaw, pitch and roll. Each update drives the actor's angular velocity
// toward the commanded turn rates with a first-order lag, turns the actor by
// the resulting angles and pushes it along its nose toward a speed set by
// the throttle, again with a first-order lag. The turn rates rise from the
// zero-speed rates at rest to the corner rates at the corner speed and move
// on to the full-speed rates at maximum velocity. Terrain flight yaws about
// the world's vertical, limits the bank and levels the wings when the stick
// is centred. The angular velocity lives in the actor, so swapping models
// keeps it. CFlightModelPYAICtrl is the same model for actors an AI brain
// drives through a virtual joystick: it hooks no pad.
//
// The world is z-up; an orientation's rows are the right, forward and up
// axes; angular velocity is pitch about x, roll about y, yaw about z.
#include <cstdint>

#include "geometry/math/Vector3.h"
#include "motion/FlightAxes.h"
#include "motion/FlightModel.h"
#include "motion/MotionUnits.h"

class CActor;
class CFlightModelInfo;

class CFlightModelPYCtrl : public CFlightModel {
public:
    static constexpr uint32_t kClassID = 21009;

    CFlightModelPYCtrl();
    ~CFlightModelPYCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CFlightModel::IsKindOf(classID); }
    // Throttle target and throttle back to 1, then the flight model's.
    void Cleanup() override;

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "twojoysticks", "twojoystickweight", "usezaxisrotforroll", then the
    // game object's names.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // One step of flight (nothing while paused, unbound or disabled). 0.
    int32_t Update(float realMs, float gameMs) override;
    // Per-frame updates and the pad.
    uint32_t GetCaps() override { return kCapsFrameUpdate | kCapsHookJoystick; }

    // Reads throttle, yaw, pitch and roll from the event; the pad's second
    // stick is ignored. Always true.
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override;

    // Copies the resource's values, then holds it. 0.
    int32_t SetFlightInfo(CFlightModelInfo* info) override;
    // The throttle.
    float GetSpeed() override { return mThrottle; }
    // The throttle target: the boost (brake) multiplier when on, 1 when off.
    // It moves the throttle only in button-throttle mode.
    virtual void SetBoost(bool on);
    virtual void SetBrake(bool on);

    // The turn rates (pitch, roll, yaw) for the bound actor's speed.
    virtual CVector3 ComputeTurnRates();

    // --- State, for the script methods and whoever inspects the model ---
    float GetThrottleTarget() const { return mThrottleTarget; }
    float GetYawInput() const { return mYaw; }
    float GetPitchInput() const { return mPitch; }
    float GetRollInput() const { return mRoll; }
    float GetMaxVelocity() const { return mMaxVelocity; }
    void SetMaxVelocity(float velocity);
    float GetAngularFriction() const { return mAngularFriction; }
    void SetAngularFriction(float friction) { mAngularFriction = friction; }
    float GetLinearFriction() const { return mLinearFriction; }
    bool IsButtonThrottle() const { return mButtonThrottle; }
    void SetButtonThrottle(bool on) { mButtonThrottle = on; }
    void SetThrottleTarget(float target) { mThrottleTarget = target; }
    bool IsTerrainFlight() const { return mTerrain; }
    void SetTerrainFlight(bool on) { mTerrain = on; }
    bool IsExpert() const { return mExpert; }
    void SetExpert(bool on) { mExpert = on; }
    bool IsAutoLevel() const { return mAutoLevel; }
    void SetAutoLevel(bool on) { mAutoLevel = on; }

protected:
    // The values the resource gives this model, reciprocals recomputed.
    void CopyFlightValues(const CFlightModelInfo& info);
    // With the button throttle off the throttle follows the third axis (never
    // below 0), the linear friction following the direction of the change.
    void FollowThrottleAxis(float z);
    // With the button throttle on, the throttle moves toward its target.
    void RampThrottle(float dt);
    // Terrain flight's yaw about the world's vertical and its roll: the
    // auto-level when the stick is centred, else the limited bank.
    void FlyOverTerrain(CActor& actor, SFlightAxes& axes, float yawAngle, float rollAngle, float dt);
    // The step of position and velocity along the (new) nose.
    void Move(CActor& actor, const CVector3& forward, float dt, CVector3& position, CVector3& velocity);

    // How a step of dt of a first-order lag v' = k (target - v), advanced as
    // v += k (target - v) h, is cut: one step while k dt < 2 (the largest
    // stable step), else sub-steps with k h <= 1 so a long game step stays
    // finite. Past kMaxSubSteps the stiffness is capped at 1 / h instead.
    struct SSubSteps {
        uint32_t count = 1;
        float length = 0.0f;
        float stiffnessCap = 0.0f;  // infinite for a single step
    };
    static constexpr uint32_t kMaxSubSteps = 4096;
    static SSubSteps PlanSubSteps(float stiffness, float dt);
    // Turns the angular velocity `w` towards `target` with each axis's own
    // friction (capped by the plan) over the planned steps; the angles turned.
    static CVector3 IntegrateTurn(CVector3& w, const CVector3& target, const CVector3& friction,
                                  const SSubSteps& steps);

    // What the joystick event reads, on the line the base's range limits
    // begin (GetJoystickLine): the axes, the flags and the frictions the
    // throttle chooses between.
    float mThrottle = 0.0f;
    float mYaw = 0.0f;
    float mPitch = 0.0f;
    float mRoll = 0.0f;
    bool mButtonThrottle = false;
    bool mExpert = false;
    bool mAutoLevel = true;
    bool mUseZRotForRoll = true;
    bool mTwoJoysticks = false;
    float mLinearFriction = 1.0f;
    float mThrottleUpFriction = 1.0f;
    float mThrottleDownFriction = 1.0f;
    float mThrottleUpRate = 1.0f;
    float mThrottleDownRate = 1.0f;
    float mThrottleTarget = 1.0f;
    float mMaxVelocity = 112.5f;
    float mInvMaxVelocity = 1.0f / 112.5f;
    float mPushMult = 0.75f;
    float mCounterRollMult = 1.0f;
    CVector3 mTurnRateFull{70.0f * kDegreesToRadians, 60.0f * kDegreesToRadians, 60.0f * kDegreesToRadians};
    CVector3 mTurnRateCorner{84.0f * kDegreesToRadians, 72.0f * kDegreesToRadians, 72.0f * kDegreesToRadians};
    CVector3 mTurnRateZero{70.0f * kDegreesToRadians, 60.0f * kDegreesToRadians, 60.0f * kDegreesToRadians};
    CVector3 mCornerFractions{0.7f, 0.7f, 0.7f};
    CVector3 mInvCornerFractions{1.0f / 0.7f, 1.0f / 0.7f, 1.0f / 0.7f};
    CVector3 mInvAboveCorner{1.0f / 0.3f, 1.0f / 0.3f, 1.0f / 0.3f};
    float mAngularFriction = 4.0f;
    bool mTerrain = false;
    float mMaxTerrainRoll = 90.0f * kDegreesToRadians;
    float mBoostMultiplier = 4.0f / 3.0f;
    float mBrakeMultiplier = 0.75f;
    float mTwoJoystickWeight = 0.6f;  // half the weight written
    float mCounterRollSpeed = 90.0f * kDegreesToRadians;

private:
    static CStaticNameSet msBuiltinNames;
};

// Driven by an AI brain's virtual joystick: no pad hook.
class CFlightModelPYAICtrl : public CFlightModelPYCtrl {
public:
    static constexpr uint32_t kClassID = 21010;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CFlightModelPYCtrl::IsKindOf(classID);
    }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
};
