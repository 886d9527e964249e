#pragma once
// CPlayerFlightModel flies the player's craft: the pitch-yaw model with a
// pad-stick mode that reads both analog sticks, a per-axis choice between
// the angular friction (while a stick is pushed further) and the down
// angular friction (while it is released), turn rates blended by speed
// between the minimum- and the maximum-velocity rate sets, a cosmetic bank in
// space flight that follows the yaw input, one-shot auto-level requests for
// roll and pitch, boost and brake models (further information resources
// whose values replace the model's own while boosting or braking; one
// reference each), a limit on the angle between velocity and nose, separate
// time multipliers for turning and for speed, and a re-orthonormalised
// orientation after every step. No step writes a non-number into its actor:
// directions that have no length are left alone.
#include <cstdint>

#include "motion/FlightModelPYCtrl.h"

class CPlayerFlightModel : public CFlightModelPYCtrl {
public:
    static constexpr uint32_t kClassID = 21041;

    CPlayerFlightModel();
    // Gives the boost and brake models back through "ResMgr".
    ~CPlayerFlightModel() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CFlightModelPYCtrl::IsKindOf(classID);
    }
    // The bank back to 0, then the pitch-yaw model's.
    void Cleanup() override;

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    // With an actor: the current turn rates and the actor's speed.
    void GetDebugInfo(CPropertyMap& info) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    int32_t Update(float realMs, float gameMs) override;
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override;

    // Copies the player values and the pitch-yaw values, holds the resource
    // and its boost and brake models. The expert flag stays as it was. 0.
    int32_t SetFlightInfo(CFlightModelInfo* info) override;
    // Gives the resource and the boost and brake models back (only through
    // "ResMgr").
    void ReleaseFlightInfo() override;
    // With a boost (brake) model: on replaces every handling value by the
    // model's, off puts the held resource's back; without one only the
    // throttle target changes. Off always sets the target to 1.
    void SetBoost(bool on) override;
    void SetBrake(bool on) override;

    // The rates blended between the maximum-velocity rates at or above their
    // speed and the minimum-velocity rates below theirs.
    CVector3 ComputeTurnRates() override;

    // --- State ---
    CFlightModelInfo* GetBoostModel() const { return mpBoostModel; }
    CFlightModelInfo* GetBrakeModel() const { return mpBrakeModel; }
    float GetBankState() const { return mBankState; }
    bool IsPadStickMode() const { return mPadStickMode; }
    void SetPadStickMode(bool on) { mPadStickMode = on; }
    float GetRightStickX() const { return mRightX; }
    float GetRightStickY() const { return mRightY; }
    bool IsAutoLevelRollRequested() const { return mAutoLevelRollRequest; }
    bool IsAutoLevelPitchRequested() const { return mAutoLevelPitchRequest; }
    void RequestAutoLevelRoll() { mAutoLevelRollRequest = true; }
    void RequestAutoLevelPitch() { mAutoLevelPitchRequest = true; }
    // The expert flag a boost or brake model's values leave in place.
    void SaveExpert() { mSavedExpert = mExpert; }
    bool IsRollGrowing() const { return mRollGrowing; }
    bool IsPitchGrowing() const { return mPitchGrowing; }
    bool IsYawGrowing() const { return mYawGrowing; }

private:
    void CopyPlayerValues(const CFlightModelInfo& info);
    void ApplyModelValues(const CFlightModelInfo& model);
    void RestoreModelValues();
    // Boost or brake on or off, with its model (or none) and multiplier.
    void SwitchModel(bool on, const CFlightModelInfo* model, float multiplier);
    // The growing flags from the input magnitudes before and after.
    void TrackGrowth(float oldRoll, float oldYaw, float oldPitch);
    // The pad's two sticks as this step's inputs.
    void ReadPadSticks();
    // The auto-level requests' roll and pitch angles for this step.
    void AutoLevelRoll(CActor& actor, float dt, float& rollAngle);
    void AutoLevelPitch(CActor& actor, float dt, float& pitchAngle);
    // Turns the velocity toward the nose within the allowed angle of attack.
    void LimitAngleOfAttack(CActor& actor, CVector3& velocity) const;

    bool mRollGrowing = true;
    bool mPitchGrowing = true;
    bool mYawGrowing = true;
    bool mAutoLevelRollRequest = false;
    bool mAutoLevelPitchRequest = false;
    bool mSavedExpert = false;
    bool mPadStickMode = false;
    float mAngularFrictionDown = 10.0f;
    float mBankAngle = 7.0f * kDegreesToRadians;
    float mBankRate = 10.0f * kDegreesToRadians;
    float mBankState = 0.0f;
    float mMaxRateSpeed = 0.0f;
    float mMinRateSpeed = 0.0f;
    float mAutoLevelRollRate = 360.0f * kDegreesToRadians;
    float mAutoLevelPitchRate = 360.0f * kDegreesToRadians;
    float mBankCounterForce = 20.0f;
    float mBankForce = 27.0f;
    float mLeftX = 0.0f;
    float mRightX = 0.0f;
    float mLeftY = 0.0f;
    float mRightY = 0.0f;
    CVector3 mTurnRateMin{70.0f * kDegreesToRadians, 60.0f * kDegreesToRadians, 60.0f * kDegreesToRadians};
    CFlightModelInfo* mpBoostModel = nullptr;
    CFlightModelInfo* mpBrakeModel = nullptr;
    float mAllowedAoa = 1.0f;
    float mSpeedTimeMult = 1.0f;
    float mTurnTimeMult = 1.0f;

    static CStaticNameSet msBuiltinNames;
};
