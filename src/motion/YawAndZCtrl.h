#pragma once
// CYawAndZCtrl flies a hovering vehicle that only turns about the world's
// vertical and moves up and down: the joystick's x axis turns its heading,
// its y axis makes it climb or sink and a throttle on the third axis drives
// it along its heading. There is no inertia: the velocity follows the stick
// at once. The vehicle leans into turns and climbs by small induced roll and
// pitch angles that follow the stick at set rates. CYawAndZAICtrl is the
// same model driven by an AI brain's virtual joystick: it hooks no pad.
//
// The heading h is the angle of the nose from world +y, counter-clockwise
// seen from above: the nose at heading h points along (-sin h, cos h, 0).
#include <cstdint>

#include "motion/FlightModel.h"
#include "motion/MotionUnits.h"

class CYawAndZCtrl : public CFlightModel {
public:
    static constexpr uint32_t kClassID = 21030;

    CYawAndZCtrl();
    ~CYawAndZCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CFlightModel::IsKindOf(classID); }

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "raiserate", "yawrate", "heighttolerance", then the game object's names.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // One step of hovering (nothing while paused, unbound, disabled or
    // without a horizontal direction). 0.
    int32_t Update(float realMs, float gameMs) override;
    // Per-frame updates and the pad.
    uint32_t GetCaps() override { return kCapsFrameUpdate | kCapsHookJoystick; }
    // Throttle from the third axis (never below 0), steering from x, climb
    // from minus y. Always true.
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override;
    // Copies the resource's values, then holds it. 0.
    int32_t SetFlightInfo(CFlightModelInfo* info) override;
    // The throttle.
    float GetSpeed() override { return mThrottle; }

    // --- State (radians, world units, seconds) ---
    float GetSteering() const { return mSteering; }
    float GetClimb() const { return mClimb; }
    float GetMaxVelocity() const { return mMaxVelocity; }
    float GetYawRate() const { return mYawRate; }
    float GetRaiseRate() const { return mRaiseRate; }
    float GetHeightTolerance() const { return mHeightTolerance; }
    float GetInducedPitch() const { return mInducedPitch; }
    float GetInducedRoll() const { return mInducedRoll; }
    float GetMaxInducedRoll() const { return mMaxInducedRoll; }
    float GetMaxInducedPitch() const { return mMaxInducedPitch; }
    float GetInducedRollRate() const { return mInducedRollRate; }
    float GetInducedPitchRate() const { return mInducedPitchRate; }

private:
    float mThrottle = 0.0f;
    float mSteering = 0.0f;
    float mClimb = 0.0f;
    float mMaxVelocity = 50.0f;
    float mYawRate = 45.0f * kDegreesToRadians;
    float mRaiseRate = 50.0f;
    float mInducedPitch = 0.0f;
    float mInducedRoll = 0.0f;
    float mMaxInducedRoll = 15.0f * kDegreesToRadians;
    float mMaxInducedPitch = 15.0f * kDegreesToRadians;
    float mInducedRollRate = 15.0f * kDegreesToRadians;
    float mInducedPitchRate = 15.0f * kDegreesToRadians;
    float mHeightTolerance = 0.0f;  // a dead zone of the climb for the induced pitch

    static CStaticNameSet msBuiltinNames;
};

// Driven by an AI brain's virtual joystick: no pad hook.
class CYawAndZAICtrl : public CYawAndZCtrl {
public:
    static constexpr uint32_t kClassID = 21031;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CYawAndZCtrl::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
};

// The heading brought into [0, 2π): what subtracting 2π while it is at least
// 2π and then adding 2π while it is below 0 gives, in a bounded number of
// steps. An angle that is no number comes back as 0.
float WrapHeading(float heading);
