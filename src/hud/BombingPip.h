#pragma once
// CBombingPip marks where a bomb released now from the player's craft would
// come down. Every "whichframe" counted updates it launches a ballistic arc
// from the craft (its velocity plus the bomb weapon's muzzle velocity) and
// asks the collision task where the arc first meets the world; between
// predictions the marker glides from the previous impact to the newest, so
// it trails the predictions by one interval. The marker is either laid flat
// on the hit surface in the 3D world ("use3d") or drawn over the screen at
// the projected point, full size when the view of the point is blocked and
// half size when it is clear. It works only in scenes with ground or water
// and flat gravity, and unhides only what it hid itself.
#include <cstdint>
#include <string>

#include "geometry/math/Vector3.h"
#include "hud/ScreenWidget.h"

class CCraft;

class CBombingPip : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16110;
    static constexpr float kGravity = -40.0f;
    static constexpr float kSurfaceLift = 0.1f;
    static constexpr float kBlockedScale = 1.0f;
    static constexpr float kClearScale = 0.5f;

    CBombingPip();
    // Takes the node out of the world when it was put there.
    ~CBombingPip() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // --- Properties: "offset" (no effect), "use3d", "weapon" (1-based
    // group number), "whichframe" (at least 1) ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The pipper model's nodes do not make the pip their owner.
    int32_t OnNodeOwnerAdded(CSGNode*) override { return 0; }
    using CScreenWidget::SetScale;
    void SetScale(const CVector3&, bool) override {}
    bool NeedsUpdate() override { return true; }
    void Update(float realMs, float gameMs) override;
    // The node becomes the "pippermodel" instance.
    void ApplyProperties() override;
    // Reads the muzzle velocity again; in 3D mode the node goes under the
    // world's dynamic root instead of the panel.
    int32_t Show(int32_t panel) override;

    void SetCraft(CCraft* craft);
    // "muzzlevelx/y/z" of the first weapon of the weapon group; absent
    // values keep their component.
    void ReadMuzzleVelocity();

    // --- Inspection ---
    CCraft* GetCraft() const { return mpCraft; }
    uint32_t GetFrameCounter() const { return muFrameCounter; }
    uint32_t GetPredictEvery() const { return muPredictEvery; }
    const CVector3& GetMuzzleVelocity() const { return mMuzzleVelocity; }
    const CVector3& GetImpactPoint() const { return mImpactPoint; }
    const CVector3& GetPreviousPoint() const { return mPreviousPoint; }
    bool HasHit() const { return mbHit != 0; }
    bool IsBlocked() const { return mbBlocked != 0; }
    bool IsHiddenByPip() const { return mbHiddenByPip != 0; }
    // The velocity the last prediction launched its arc with.
    const CVector3& GetLaunchVelocity() const { return mLaunchVelocity; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    void HideByPip();
    void UnhideByPip();
    void Predict();
    void Orient(const CVector3& normal);
    void PlaceOverlay(const CVector3& point, bool predicted);

    CCraft* mpCraft = nullptr;
    uint32_t muViewport = 0;
    float mfOffset = 2.0f;
    uint8_t mbUse3D = 0;
    uint8_t mbBlocked = 1;
    uint8_t mbHiddenByPip = 0;
    uint8_t mbWeaponIndex = 1;
    CVector3 mMuzzleVelocity{0.0f, 90.0f, 0.0f};
    uint32_t muFrameCounter = 0;
    uint32_t muPredictEvery = 5;
    float mfArcDuration = 20.0f;
    CVector3 mPreviousPoint;
    CVector3 mImpactPoint;
    CVector3 mImpactNormal{0.0f, 0.0f, 1.0f};
    CVector3 mLaunchVelocity;
    uint8_t mbHit = 0;
};
