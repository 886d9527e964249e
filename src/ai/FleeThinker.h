#pragma once
// Runs from opposing targets within its radius and, while it has one,
// towards its flee point: a point behaviour (weight 1 only while a point
// is set) and an evade behaviour (weight 0 once the radius is switched
// off), blended with the brain's active behaviours.
#include <cstdint>

#include "ai/BehaviorThinker.h"
#include "ai/EvadeBehavior.h"
#include "ai/PointBehavior.h"

class CFleeThinker : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20027;

    CFleeThinker();
    ~CFleeThinker() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // With the flag: the point, weight 1. Without: weight 0, the point kept.
    void SetFleePoint(const CVector3& point, bool use);
    // Above 0: range r², flee distance |r|, weight 1; otherwise weight 0.
    void SetFleeRadius(float radius);

    const CPointBehavior& GetPointBehavior() const { return mPoint; }
    const CEvadeBehavior& GetEvadeBehavior() const { return mEvade; }

private:
    CPointBehavior mPoint{0.0f};
    CEvadeBehavior mEvade;
};
