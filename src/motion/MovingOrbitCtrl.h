#pragma once
// The fly-around camera: circles its actor round the focus on its own at a
// rotation rate, at a radius and an elevation angle, always looking at the
// focus; keys change the radius. Scripts create it as "_orbitspin". The
// terrain variant keeps the camera 3.0 above the terrain.
#include <cstdint>
#include <string>

#include "god/BindableController.h"
#include "god/GameObject.h"
#include "motion/CameraMath.h"
#include "motion/DampedRate.h"

class CMovingOrbitCtrl : public CBindableController {
public:
    static constexpr uint32_t kClassID = 21026;
    static constexpr uint32_t kCaps = kCapsFrameUpdate | kCapsHookKeyboard;
    static constexpr float kFullCircle = 6.2831855f;

    CMovingOrbitCtrl();
    ~CMovingOrbitCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    // Also forgets the focus, so a later activation never reads a
    // destroyed one.
    void Cleanup() override;
    // "rotationrate" (degrees per second), "elevationangle" and "angle"
    // (degrees), "radius".
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }
    bool OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource* source) override;
    int32_t Bind(const std::string& roleName, CActor* actor) override;
    int32_t Unbind(const std::string& roleName) override;
    virtual void AdjustPosition(CVector3& position);

    CActor* GetFocus() const { return mpFocus; }
    float GetRotationRate() const { return mRotationRate; }
    float GetRadius() const { return mRadius; }
    float GetAngle() const { return mAngle; }
    float GetRadiusRate() const { return mRadiusRate.rate; }
    float GetKeySpeed() const { return mKeySpeed; }

private:
    CActor* mpFocus = nullptr;
    float mRotationRate = 0.39269909f;
    float mRadius = 10.0f;
    float mAngle = 0.0f;
    float mElevationAngle = 0.0f;
    SDampedRate mRadiusRate;
    float mKeySpeed = 10.0f;

    static CStaticNameSet msBuiltinNames;
};

class CMovingOrbitTerrainCtrl : public CMovingOrbitCtrl {
public:
    static constexpr uint32_t kClassID = 21032;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CMovingOrbitCtrl::IsKindOf(classID);
    }
    void AdjustPosition(CVector3& position) override;

private:
    CTerrainClearance mClearance;
};
