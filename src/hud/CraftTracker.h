#pragma once
// CCraftTracker is a target tracker for crafts: it shows ally or opponent
// models by the sides of the owner craft and the target, and, with
// "lineofsight", switches the marker to an obscured model while something
// blocks the view from the owner to the target. The line of sight is tested
// every third frame; consecutive trackers are spread over the three frames.
// The tracker holds one reference on each of its six models; the marker and
// arrow of the base are only aliases of two of them.
#include <cstdint>
#include <string>

#include "hud/TargetTracker.h"

class CCraftTracker : public CTargetTracker {
public:
    static constexpr uint32_t kClassID = 16129;

    CCraftTracker();
    ~CCraftTracker() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTargetTracker::IsKindOf(classID); }

    void Cleanup() override;

    // --- Properties: "lineofsight" (bool), then the tracker's ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The line-of-sight test when it is due, then the tracker's frame.
    void Update(float realMs, float gameMs) override;
    // The six models take the depth; the gauges keep theirs.
    void SetDepth(float depth) override;
    // Loads the six models from "AllyTargetModel", "OpponentTargetModel",
    // "AllyObscuredTargetModel", "OpponentObscuredTargetModel",
    // "AllyArrowModel" and "OpponentArrowModel".
    void ApplyProperties() override;
    // The tracker's, then everything hidden and the models chosen by side.
    void SetTarget(CActor* actor) override;
    void HideAllModels() override;

    // --- Inspection ---
    CWorldNode* GetAllyTargetNode() const { return mpModels[kAllyTarget]; }
    CWorldNode* GetOpponentTargetNode() const { return mpModels[kOpponentTarget]; }
    CWorldNode* GetAllyObscuredNode() const { return mpModels[kAllyObscured]; }
    CWorldNode* GetOpponentObscuredNode() const { return mpModels[kOpponentObscured]; }
    CWorldNode* GetAllyArrowNode() const { return mpModels[kAllyArrow]; }
    CWorldNode* GetOpponentArrowNode() const { return mpModels[kOpponentArrow]; }
    uint32_t GetLineOfSightCounter() const { return mulLineOfSightCounter; }
    // Test seam: the next tracker made starts its count from this.
    static void SetConstructionCount(uint32_t count) { msConstructed = count; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    // The six models, in the order ApplyProperties loads them.
    enum EModel {
        kAllyTarget,
        kOpponentTarget,
        kAllyObscured,
        kOpponentObscured,
        kAllyArrow,
        kOpponentArrow,
        kModelCount
    };

    void DropModels();

    CWorldNode* mpModels[kModelCount] = {};
    CWorldNode* mpClearTargetNode = nullptr;
    CWorldNode* mpObscuredTargetNode = nullptr;
    uint32_t mulLineOfSightCounter = 0;
    uint8_t mbLineOfSight = 0;

    static uint32_t msConstructed;
};
