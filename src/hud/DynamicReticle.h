#pragma once
// CDynamicReticle is an aiming reticle: it carries a whole state icon (its
// looks, switched by name) and places it every frame where the screen shows
// a point a fixed distance ahead of the actor at the top of its parent
// chain (on a HUD page, the craft that carries the page). The reticle has
// no node of its own; the icon's node is what is drawn. Placement,
// database, hide and enable calls go on to the icon. The icon's blinking is
// never run: a reticle's looks do not blink.
#include <cstdint>
#include <string>

#include "hud/StateIcon.h"

class CActor;

class CDynamicReticle : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16102;

    CDynamicReticle();
    ~CDynamicReticle() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // The icon's first, then the reticle's own.
    void OnAddedToDatabase() override;
    void OnRemovedFromDatabase() override;
    void SetHidden(bool hide) override;
    void Enable() override;
    void Disable() override;

    // --- Properties: "apparentdistance" (world units); every other name is
    // the icon's ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // Passed on to the icon.
    using CSGGameObject::SetScale;
    void SetScale(const CVector3& scale, bool recursive) override { mIcon.SetScale(scale, recursive); }
    int32_t SetPosition(float x, float y) override { return mIcon.SetPosition(x, y); }
    int32_t SetSize(float height, float width) override { return mIcon.SetSize(height, width); }
    void SetDepth(float depth) override;
    void ApplyProperties() override { mIcon.ApplyProperties(); }
    int32_t Show(int32_t panel) override;
    void Hide(int32_t panel) override { mIcon.Hide(panel); }
    bool NeedsUpdate() override { return true; }
    // Places the icon over the aimed point; runs while the game is paused.
    void Update(float realMs, float gameMs) override;

    int32_t SetStateByName(const std::string& name) { return mIcon.SetStateByName(name); }

    // --- Inspection ---
    CStateIcon& GetIcon() { return mIcon; }
    CActor* GetOwner() const { return mpOwner; }
    // The panel it was last shown on: the viewport it places itself in.
    uint32_t GetPanel() const { return mulPanel; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    float mfApparentDistance = 5.0f;
    uint32_t mulPanel = 0;
    CStateIcon mIcon;
    // The top of the parent chain, found on the first update; it outlives
    // the reticle, which is one of its descendants.
    CActor* mpOwner = nullptr;
};
