#pragma once
// CTargetViewer shows one of two models for the current target: the
// "friendlymodel" when the target is on the owner craft's side, the
// "hostilemodel" when it is on the opposite side, and nothing for neutral,
// unaffiliated or team pairs. It holds one reference on each model (children
// of its own node); the owner craft is a plain pointer (the page that
// carries the viewer lives under it).
#include <cstdint>

#include "hud/ScreenWidget.h"

class CCraft;
class CGameObject;
class CWorldNode;

class CTargetViewer : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16137;

    CTargetViewer();
    ~CTargetViewer() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // Drops both models, then the widget's clean-up.
    void Cleanup() override;
    // The node to (x, y, depth); 0, or 2 for a point that is no finite
    // number.
    int32_t SetPosition(float x, float y) override;
    void SetDepth(float depth) override;
    // Loads the models the two properties name, hidden.
    void ApplyProperties() override;

    void SetOwnerCraft(CCraft* craft) { mpOwnerCraft = craft; }
    // Shows the model of the target's side; nothing without an owner craft.
    void SetTarget(CGameObject* target);

    CWorldNode* GetFriendlyNode() const { return mpFriendlyNode; }
    CWorldNode* GetHostileNode() const { return mpHostileNode; }

private:
    void DropModels();

    CWorldNode* mpFriendlyNode = nullptr;
    CWorldNode* mpHostileNode = nullptr;
    CCraft* mpOwnerCraft = nullptr;
};
