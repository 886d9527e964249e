#pragma once
// CTerrainDriveCtrl drives a ground vehicle, a craft, over the terrain: the
// joystick's x axis turns it against an angular drag, a throttle (the
// third axis, or a button that ramps it) drives it along its nose against
// a linear drag, it keeps a height offset over the ground that wanders at
// random within a variance, may refuse slopes steeper than its limits and
// leans smoothly onto the terrain's normal. The exact ground query under
// the craft runs on one frame in five, the vehicles staggered by their
// order of construction; between queries the height follows the plane of
// the last normal. CTerrainDriveAICtrl is the same model driven by an AI
// brain's virtual joystick: it hooks no pad.
//
// The heading h is the angle of the nose from world +y, counter-clockwise
// seen from above: the nose at heading h points along (-sin h, cos h, 0).
#include <cstdint>

#include "geometry/math/Quaternion.h"
#include "geometry/math/Vector3.h"
#include "motion/FlightModel.h"
#include "motion/MotionUnits.h"
#include "motion/OffsetWander.h"

class CCraft;

class CTerrainDriveCtrl : public CFlightModel {
public:
    static constexpr uint32_t kClassID = 21024;
    static constexpr uint32_t kQueryPeriod = 5;

    CTerrainDriveCtrl();
    ~CTerrainDriveCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CFlightModel::IsKindOf(classID); }

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    // Values that are no finite number are ignored.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "offset", "offsetvariance", "offsetvelocity", "allowedupangle",
    // "alloweddownangle", "yawrate", "useterrainnormals",
    // "offsetiszrelative", then the game object's names.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // One step of driving; nothing while no craft is bound, paused or
    // disabled. 0.
    int32_t Update(float realMs, float gameMs) override;
    // Per-frame updates and the pad.
    uint32_t GetCaps() override { return kCapsFrameUpdate | kCapsHookJoystick; }
    // Steering from x; the throttle from the third axis (never below 0)
    // unless in button-throttle mode. Always true.
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override;
    // A craft is first set down on the terrain below it (tilt set up, the
    // current offset added to its height) unless the offset is an absolute
    // height; then the flight model's binding, whose result it answers.
    int32_t SetActor(CActor* actor) override;
    // Copies the resource's values, draws a first offset, then holds it. 0.
    int32_t SetFlightInfo(CFlightModelInfo* info) override;
    // The throttle.
    float GetSpeed() override { return mThrottle; }

    // --- Script-method work ---
    void SetButtonThrottle(bool on);
    void SetThrottleHeld(bool held) { mThrottleHeld = held; }
    // The new base and target; the current offset starts from the old base
    // (or, for an absolute offset of a bound craft, from its height).
    void ChangeOffset(float offset);
    void SetMaxVelocity(float velocity) { mMaxVelocity = velocity; }
    void SetYawRate(float radiansPerSecond) { mYawRate = radiansPerSecond; }
    // Radians; 0 leaves that direction unlimited.
    void SetSlopeLimits(float up, float down)
    {
        mAllowedUpAngle = up;
        mAllowedDownAngle = down;
    }

    // --- State (radians, world units, seconds) ---
    float GetThrottle() const { return mThrottle; }
    float GetSteering() const { return mSteering; }
    float GetMaxVelocity() const { return mMaxVelocity; }
    float GetYawRate() const { return mYawRate; }
    float GetBaseOffset() const { return mBaseOffset; }
    float GetCurrentOffset() const { return mOffset.current; }
    float GetTargetOffset() const { return mOffset.target; }
    float GetOffsetVariance() const { return mOffsetVariance; }
    float GetAllowedUpAngle() const { return mAllowedUpAngle; }
    float GetAllowedDownAngle() const { return mAllowedDownAngle; }
    bool IsButtonThrottle() const { return mButtonThrottle; }
    bool IsOffsetAbsolute() const { return mOffsetIsZRelative; }
    bool UsesTerrainNormals() const { return mUseTerrainNormals; }
    float GetTiltBlend() const { return mTiltBlend; }
    const CQuaternion& GetCurrentTilt() const { return mCurrentTilt; }
    const CQuaternion& GetTargetTilt() const { return mTargetTilt; }
    const CVector3& GetLastUp() const { return mLastUp; }
    uint32_t GetFrameCounter() const { return mFrameCounter; }

private:
    // Tilt set-up and the offset added to the height of a craft being bound.
    void SetDown(CCraft& craft);
    // The offset held in the other sense when the flag changes on a bound
    // craft over terrain.
    void SetOffsetAbsolute(bool on);
    // Whether a move onto ground of the normal is within the slope limit of
    // the way the vehicle faces (uphill or downhill).
    bool SlopeAllows(CActor& actor, const CVector3& normal) const;

    float mThrottle = 0.0f;
    float mSteering = 0.0f;
    float mThrottleUpRate = 1.0f;
    float mThrottleDownRate = 1.0f;
    float mAngularDrag = 4.0f;
    float mLinearDrag = 4.0f;
    float mMaxVelocity = 30.0f;
    float mYawRate = 30.0f * kDegreesToRadians;
    float mBaseOffset = 0.0f;
    SOffsetWander mOffset;
    float mOffsetVariance = 0.0f;
    float mOffsetVelocity = 5.0f;
    float mAllowedUpAngle = 0.0f;    // 0: no limit
    float mAllowedDownAngle = 0.0f;  // 0: no limit
    bool mButtonThrottle = false;
    bool mThrottleHeld = false;
    bool mUseTerrainNormals = true;
    bool mOffsetIsZRelative = false;  // the offset is an absolute height
    float mTiltBlendRate = 1.0f;
    float mTiltBlend = 1.0f;
    float mPreviousOffset = 0.0f;
    CVector3 mLastUp{0.0f, 0.0f, 1.0f};
    CQuaternion mCurrentTilt;
    CQuaternion mTargetTilt;
    uint32_t mFrameCounter = 0;
    uint32_t mQueryPeriod = kQueryPeriod;
    // The slope test's own ground-query hint.
    uint32_t mSlopeHint = 0;

    static uint32_t msInstances;
    static CStaticNameSet msBuiltinNames;
};

// Driven by an AI brain's virtual joystick: no pad hook.
class CTerrainDriveAICtrl : public CTerrainDriveCtrl {
public:
    static constexpr uint32_t kClassID = 21025;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CTerrainDriveCtrl::IsKindOf(classID);
    }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
};
