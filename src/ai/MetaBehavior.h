#pragma once
// A rule that may rewrite a brain's desired point after its agent has
// thought and before the movers fly it. The brain owns its meta-behaviours.
class CActor;
struct CVector3;

class CMetaBehavior {
public:
    virtual ~CMetaBehavior() = default;

    // May read and overwrite the goal; true when it did rewrite it, false
    // when it left the goal as it found it.
    virtual bool AdjustGoal(CVector3& goal, CActor* actor) = 0;
};
