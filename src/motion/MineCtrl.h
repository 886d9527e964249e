#pragma once
// CMineCtrl moves a floating mine: the actor spins about an axis of its own,
// that axis precesses about the world's vertical, and the actor bobs up and
// down between two heights around the height it was placed at. It takes no
// input. Binding an actor starts it at a random height offset, precession
// phase and spin phase from the "Random" object, so that mines placed
// together do not move in step.
#include <cstdint>

#include "geometry/math/Vector3.h"
#include "motion/FlightModel.h"
#include "motion/MotionUnits.h"

class CMineCtrl : public CFlightModel {
public:
    static constexpr uint32_t kClassID = 21040;

    CMineCtrl();
    ~CMineCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CFlightModel::IsKindOf(classID); }

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "processionrate", "rotationrate", then the game object's names.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // One step of bobbing, spin and precession (nothing while paused or
    // unbound). 0.
    int32_t Update(float realMs, float gameMs) override;
    // Per-frame updates only: a mine reads no input.
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    // A new actor gets a random height offset, precession phase and spin
    // phase; then the binding's answer.
    int32_t SetActor(CActor* actor) override;
    // Takes the bobbing range and speed, the spin axis and both rates, starts
    // at a random end of the range, then holds the resource. A spin axis
    // without length keeps the current one. 0.
    int32_t SetFlightInfo(CFlightModelInfo* info) override;
    float GetSpeed() override { return 0.0f; }

    // --- State (radians, world units, seconds) ---
    const CVector3& GetSpinAxis() const { return mSpinAxis; }
    float GetProcessionRate() const { return mProcessionRate; }
    float GetRotationRate() const { return mRotationRate; }
    float GetHeightStep() const { return mHeightStep; }
    float GetCurrentOffset() const { return mCurrentOffset; }
    float GetOffsetVelocity() const { return mOffsetVelocity; }
    float GetTargetOffset() const { return mTargetOffset; }
    float GetOffset() const { return mOffset; }
    float GetOffsetVariance() const { return mOffsetVariance; }

private:
    // Each local axis of the actor turned by the angle about the spin axis.
    void Spin(CActor& actor, float angle);
    // The spin axis turned by the angle about the world's vertical.
    void Precess(float angle);

    CVector3 mSpinAxis;
    float mProcessionRate = 30.0f * kDegreesToRadians;
    float mRotationRate = 45.0f * kDegreesToRadians;
    float mHeightStep = 0.0f;  // applied at the start of the next update
    float mCurrentOffset = 0.0f;
    float mOffsetVelocity = 5.0f;
    float mTargetOffset = 0.0f;
    float mOffset = 0.0f;           // the middle of the bobbing range
    float mOffsetVariance = 15.0f;  // half the bobbing range
    bool mStepHeld = false;         // the last update found the offset on its target

    static CStaticNameSet msBuiltinNames;
};
