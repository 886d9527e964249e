#pragma once
// Follows the current target at a fixed offset in world axes: each think
// moves its point behaviour to the target's position plus the offset and
// runs the blend. Without a target it answers 1 and leaves the desired
// point alone.
#include <cstdint>

#include "ai/BehaviorThinker.h"
#include "ai/PointBehavior.h"

class CPurePursuit : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20011;

    CPurePursuit();
    ~CPurePursuit() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    int32_t Think(CBrainState* state) override;

    const CVector3& GetOffset() const { return mOffset; }
    void SetOffset(const CVector3& offset) { mOffset = offset; }
    // Raises each offset component by a draw of "Random" between 0 and the
    // variance's component.
    void SetFollowDistance(const CVector3& variance);

private:
    CVector3 mOffset{0.0f, 0.0f, 0.0f};
    CPointBehavior mPoint;
};
