#pragma once
// The chase camera: moves its camera actor so that it trails its focus (the
// player's craft): zoom behind it and elevation above it along the focus's
// up axis, swinging round behind it through a heading spring when it turns,
// looking at a point focal distance ahead of it and rolling with it through
// a roll spring. The focus may carry its own settings ("chasezoom" ...);
// keys and script methods zoom and change the height. The terrain variant
// keeps the camera 3.0 above the terrain.
#include <cstdint>
#include <string>

#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/BindableController.h"
#include "god/GameObject.h"
#include "motion/CameraMath.h"
#include "motion/DampedRate.h"

class CChaseCtrl : public CBindableController {
public:
    static constexpr uint32_t kClassID = 21000;
    static constexpr uint32_t kCaps = kCapsFrameUpdate | kCapsHookKeyboard;
    static constexpr float kMinZoom = 0.1f;

    CChaseCtrl();
    ~CChaseCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    // Focus none, both rates 0, both dampings 0.9; the distances and the
    // springs stay.
    void Cleanup() override;
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }
    bool OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource* source) override;
    // "focus": the focus's chase settings are read and the camera is put
    // behind it at once.
    int32_t Bind(const std::string& roleName, CActor* actor) override;
    int32_t Unbind(const std::string& roleName) override;
    // The planned position of the camera; unchanged here.
    virtual void AdjustPosition(CVector3& position);

    // --- Script methods ---
    void BeginZoom(float rate);
    void EndZoom() { mZoomRate.Release(mConfiguredZoomDamping); }
    // The configured damping; also the one in effect unless a zoom runs.
    void SetZoomDamping(float damping);
    void UseGameTime(bool on);

    CActor* GetFocus() const { return mpFocus; }
    float GetZoom() const { return mZoom; }
    float GetElevation() const { return mElevation; }
    float GetZoomRate() const { return mZoomRate.rate; }
    float GetZoomDamping() const { return mZoomRate.damping; }
    float GetElevationRate() const { return mElevationRate.rate; }
    float GetElevationDamping() const { return mElevationRate.damping; }
    bool IsUsingGameTime() const { return mbUseGameTime != 0; }
    static float GetKeySpeedFactor();

private:
    CActor* mpFocus = nullptr;
    float mZoom = 15.0f;
    SDampedRate mZoomRate{0.0f, SDampedRate::kReleaseDamping};
    float mConfiguredZoomDamping = SDampedRate::kReleaseDamping;
    SDampedRate mElevationRate{0.0f, SDampedRate::kReleaseDamping};
    float mElevation = 5.0f;
    float mFocalDistance = 25.0f;
    float mHeadingSpring = 13.0f;
    float mRollSpring = 11.0f;
    uint8_t mbUseGameTime = 1;
    CVector3 mUpOffset;
    CVector3 mPreviousFocusPosition;
    CMatrix3 mPreviousFocusRotation;

    static CStaticNameSet msBuiltinNames;
};

class CChaseTerrainCtrl : public CChaseCtrl {
public:
    static constexpr uint32_t kClassID = 21034;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CChaseCtrl::IsKindOf(classID); }
    // At least 3.0 above the terrain under it.
    void AdjustPosition(CVector3& position) override;

private:
    CTerrainClearance mClearance;
};
