#pragma once
// An attack state for bombs: it flies over a point above the target's
// predicted position, at a height chosen on each entry, and keeps the aim
// point where a bomb released now would meet the target. The attack-run
// flag is up while it is current.
#include <cstdint>

#include "ai/BehaviorThinker.h"
#include "ai/PointBehavior.h"

class CBombingRun : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20042;

    CBombingRun();
    ~CBombingRun() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // Raises the attack run and draws the height (mean ± a draw of the
    // variance); the thinker's Enter.
    int32_t Enter(CBrainState* state) override;
    // Without a target 0 (no blend); else the aim point, the firing radius
    // (20 plus the target's bounding radius), the point over the aim point,
    // and the blend.
    int32_t Think(CBrainState* state) override;
    // Lowers the attack run; the thinker's Exit.
    int32_t Exit(CBrainState* state) override;

    float GetOffsetHeight() const { return mOffsetHeight; }
    float GetMeanOffsetHeight() const { return mMeanOffsetHeight; }
    void SetMeanOffsetHeight(float height) { mMeanOffsetHeight = height; }
    float GetOffsetHeightVariance() const { return mOffsetHeightVariance; }
    void SetOffsetHeightVariance(float variance) { mOffsetHeightVariance = variance; }
    const CVector3& GetPoint() const { return mPoint.GetPoint(); }

private:
    CPointBehavior mPoint{8.0f};
    float mOffsetHeight = 100.0f;
    float mMeanOffsetHeight = 75.0f;
    float mOffsetHeightVariance = 25.0f;
};
