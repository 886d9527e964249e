#pragma once
// An attack state for guns: it chases a lead point ahead of the target (a
// shot at 2000 units per second, one frame more, one unit further along
// the target's course), which is also the aim point, and sets the firing
// radius from the target's size. In a scene with terrain it keeps the
// radius it had against a player flying low over the ground.
#include <cstdint>

#include "ai/BehaviorThinker.h"
#include "ai/PointBehavior.h"

class CFiringLeader : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20025;

    // Copies the scene's terrain flag ("Scene"), when there is a scene.
    CFiringLeader();
    ~CFiringLeader() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // Raises the attack run, updates the radius with a target; the
    // thinker's Enter.
    int32_t Enter(CBrainState* state) override;
    // Without craft or target 0 (no blend); else the radius, the lead point
    // and the blend; 0.
    int32_t Think(CBrainState* state) override;
    // Lowers the attack run; the thinker's Exit.
    int32_t Exit(CBrainState* state) override;

    // The firing radius: the multiplier times the target's bounding radius,
    // unless the target is the player flying low over terrain.
    void UpdateFiringRadius(CBrainState* state);

    float GetRadiusMultiplier() const { return mRadiusMultiplier; }
    // 0 or less is taken as 1.
    void SetRadiusMultiplier(float multiplier) { mRadiusMultiplier = multiplier > 0.0f ? multiplier : 1.0f; }
    float GetWeight() const { return mPoint.GetWeight(); }
    void SetWeight(float weight) { mPoint.SetWeight(weight); }
    bool GetSceneHasTerrain() const { return mbSceneHasTerrain; }

private:
    CPointBehavior mPoint{8.0f};
    float mRadiusMultiplier = 2.0f;
    bool mbSceneHasTerrain = false;
};
