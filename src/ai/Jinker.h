#pragma once
// Breaks away once each time it is entered: a point 500 units from the
// craft, straight up in its own frame turned 20 to 90 degrees to the left
// or right about its nose, flown to through the blend.
#include <cstdint>

#include "ai/BehaviorThinker.h"
#include "ai/PointBehavior.h"

class CJinker : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20022;

    CJinker();
    ~CJinker() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // Without a craft 1 (the thinker's Enter not run); else the jink point,
    // then the thinker's Enter.
    int32_t Enter(CBrainState* state) override;

    const CVector3& GetJinkPoint() const { return mPoint.GetPoint(); }

private:
    CPointBehavior mPoint;
};
