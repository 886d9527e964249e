#pragma once
// CBoatCtrl moves a craft over a surface like a boat: the joystick's x axis
// turns its heading, the third axis (never below 0) drives it along its
// nose at a set speed, it rides at a height over the ground that bobs at
// random within a variance, and a move that would leave the ground is
// undone (the new heading and velocity stay). Only crafts are bound.
// CBoatAICtrl is the same model driven by an AI brain's virtual joystick:
// it hooks no pad.
#include <cstdint>

#include "motion/FlightModel.h"
#include "motion/MotionUnits.h"
#include "motion/OffsetWander.h"

class CBoatCtrl : public CFlightModel {
public:
    static constexpr uint32_t kClassID = 21035;

    CBoatCtrl();
    ~CBoatCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CFlightModel::IsKindOf(classID); }

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    // Numbers that are not finite are ignored.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "yawrate", "speed", "offset", "offsetvariance", "offsetvelocity",
    // "pitchactor", then the game object's names.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // One step; nothing while paused, without a craft or disabled. 0.
    int32_t Update(float realMs, float gameMs) override;
    // Per-frame updates and the pad.
    uint32_t GetCaps() override { return kCapsFrameUpdate | kCapsHookJoystick; }
    // Steering from x, the throttle from the third axis (never below 0).
    // Always true.
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override;
    // Null unbinds; an actor that is no craft is refused with 1 and changes
    // nothing; a craft also becomes the pitch actor. Else the flight
    // model's binding, whose result it answers.
    int32_t SetActor(CActor* actor) override;
    // Copies the resource's values, then holds it.
    int32_t SetFlightInfo(CFlightModelInfo* info) override;
    // The throttle.
    float GetSpeed() override { return mThrottle; }

    // The pitch actor while it is in the database; null otherwise.
    CActor* GetPitchActor() const;

    // --- State (radians, world units, seconds) ---
    float GetThrottle() const { return mThrottle; }
    float GetSteering() const { return mSteering; }
    float GetYawRate() const { return mYawRate; }
    float GetCruiseSpeed() const { return mSpeed; }
    float GetBaseOffset() const { return mBaseOffset; }
    float GetOffsetVariance() const { return mOffsetVariance; }
    float GetOffsetVelocity() const { return mOffsetVelocity; }
    float GetCurrentOffset() const { return mOffset.current; }
    float GetTargetOffset() const { return mOffset.target; }

private:
    // Held by Net ID, so that an actor destroyed meanwhile is never reached.
    uint32_t mPitchActorNetID = 0;
    float mThrottle = 0.0f;
    float mSteering = 0.0f;
    float mYawRate = 30.0f * kDegreesToRadians;
    float mSpeed = 75.0f;
    SOffsetWander mOffset;
    float mOffsetVariance = 0.0f;
    float mBaseOffset = 0.0f;
    float mOffsetVelocity = 5.0f;

    static CStaticNameSet msBuiltinNames;
};

// Driven by an AI brain's virtual joystick: no pad hook.
class CBoatAICtrl : public CBoatCtrl {
public:
    static constexpr uint32_t kClassID = 21036;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CBoatCtrl::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
};
