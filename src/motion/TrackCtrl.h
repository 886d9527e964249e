#pragma once
// The track camera keeps two objects in one picture: it stands on the far
// side of its focus (the player's craft) from its link (the craft's
// target), zoom away and elevation higher, looking at the link. Scripts
// create it as "_track". The terrain variant keeps it 3.0 above the terrain.
#include <cstdint>
#include <string>

#include "god/BindableController.h"
#include "god/GameObject.h"
#include "motion/CameraMath.h"
#include "motion/DampedRate.h"

class CTrackCtrl : public CBindableController {
public:
    static constexpr uint32_t kClassID = 21005;
    static constexpr uint32_t kCaps = kCapsFrameUpdate | kCapsHookKeyboard;

    CTrackCtrl();
    ~CTrackCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    void Cleanup() override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }
    bool OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource* source) override;
    // "focus" also sizes zoom and elevation from its bounding radius.
    int32_t Bind(const std::string& roleName, CActor* actor) override;
    int32_t Unbind(const std::string& roleName) override;
    virtual void AdjustPosition(CVector3& position);

    CActor* GetFocus() const { return mpFocus; }
    CActor* GetLink() const { return mpLink; }
    float GetZoom() const { return mZoom; }
    float GetElevation() const { return mElevation; }
    float GetZoomRate() const { return mZoomRate.rate; }

private:
    CActor* mpLink = nullptr;
    CActor* mpFocus = nullptr;
    float mElevation = 3.0f;
    SDampedRate mElevationRate;
    SDampedRate mZoomRate;
    float mZoom = 15.0f;
    float mKeySpeed = 10.0f;

    static CStaticNameSet msBuiltinNames;
};

class CTrackTerrainCtrl : public CTrackCtrl {
public:
    static constexpr uint32_t kClassID = 21033;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTrackCtrl::IsKindOf(classID); }
    void AdjustPosition(CVector3& position) override;

private:
    CTerrainClearance mClearance;
};
