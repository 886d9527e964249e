#pragma once
// CTurretCtrl turns a turret-like actor about one of its own axes, at a rate
// scaled by one chosen joystick axis, and keeps the turn made since binding
// between a minimum and a maximum angle (no limits when the minimum lies
// above the maximum). The actor's orientation when bound is the zero of the
// limits. CTurretAICtrl is the same model driven by an AI brain's virtual
// joystick: it hooks no pad.
#include <cstdint>

#include "motion/FlightModel.h"
#include "motion/MotionUnits.h"

class CTurretCtrl : public CFlightModel {
public:
    static constexpr uint32_t kClassID = 21028;

    // The rotation axes by their property names; a minus turns the same way.
    enum ERotationAxis : uint8_t { kAxisX = 0, kAxisY, kAxisZ, kAxisMinusX, kAxisMinusY, kAxisMinusZ };
    // The joystick event's x, y and third axes and its rotation about z.
    enum EJoystickAxis : uint8_t { kJoyX = 0, kJoyY, kJoyZ, kJoyZRot };

    CTurretCtrl();
    ~CTurretCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CFlightModel::IsKindOf(classID); }

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    // "axis" and "joyaxis" refuse (2) a text that names no axis.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "axis", "minangle", "maxangle", "rotationrate", "joyaxis", then the
    // game object's names.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // One step of turning (nothing while paused, unbound or disabled). 0.
    int32_t Update(float realMs, float gameMs) override;
    // Per-frame updates and the pad.
    uint32_t GetCaps() override { return kCapsFrameUpdate | kCapsHookJoystick; }
    // Reads the chosen axis, negated for a turn about z. Always true.
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override;
    // A new actor starts at the zero of the limits.
    int32_t SetActor(CActor* actor) override;
    // Takes the limits, the rate and the two axes (an unknown axis name
    // keeps the axis), then holds the resource. 0.
    int32_t SetFlightInfo(CFlightModelInfo* info) override;
    float GetSpeed() override { return 0.0f; }

    // --- State (radians) ---
    float GetMinAngle() const { return mMinAngle; }
    float GetMaxAngle() const { return mMaxAngle; }
    float GetRotationRate() const { return mRotationRate; }
    float GetStickValue() const { return mStick; }
    uint8_t GetRotationAxis() const { return mAxis; }
    uint8_t GetJoystickAxis() const { return mJoyAxis; }
    // The turn made since the actor was bound.
    float GetAccumulatedAngle() const { return mAngle; }

private:
    // The joystick event reads the axes and writes the stick here, on the
    // line the base's range limits begin (GetJoystickLine).
    float mMinAngle = -kPi;
    float mMaxAngle = kPi;
    float mRotationRate = 45.0f * kDegreesToRadians;
    float mStick = 0.0f;
    uint8_t mAxis = kAxisX;
    uint8_t mJoyAxis = kJoyX;
    float mAngle = 0.0f;

    static CStaticNameSet msBuiltinNames;
};

// Driven by an AI brain's virtual joystick: no pad hook.
class CTurretAICtrl : public CTurretCtrl {
public:
    static constexpr uint32_t kClassID = 21029;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTurretCtrl::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
};
