#pragma once
// Extends away past or beside the target in the horizontal plane: on each
// entry it picks a point a million units out from the target, along the
// craft's horizontal heading turned by up to the cone half-angle to either
// side, at the desired height above the terrain there (or that height
// itself where there is no terrain), and flies to it through the blend.
#include <cstdint>

#include "ai/BehaviorThinker.h"
#include "ai/PointBehavior.h"

class CExtendInPlaneTargetRelative : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20036;

    CExtendInPlaneTargetRelative();
    ~CExtendInPlaneTargetRelative() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // Clears the signal flag; without a target 1 (the point kept, the
    // thinker's Enter still run); otherwise chooses the point and answers
    // the thinker's Enter.
    int32_t Enter(CBrainState* state) override;

    float GetDesiredHeight() const { return mDesiredHeight; }
    void SetDesiredHeight(float height) { mDesiredHeight = height; }
    // Radians.
    float GetConeHalfAngle() const { return mConeHalfAngle; }
    void SetConeHalfAngle(float radians) { mConeHalfAngle = radians; }
    const CVector3& GetPoint() const { return mPoint.GetPoint(); }

private:
    float mDesiredHeight = 0.0f;
    float mConeHalfAngle = 0.0f;
    CPointBehavior mPoint;
};
