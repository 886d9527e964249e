#pragma once
// An attack state for guns that leaves the course to the state before it:
// it only raises the attack-run flag while it is current.
#include <cstdint>

#include "ai/BehaviorThinker.h"

class CFiringThinker : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20047;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // Raises (lowers) the attack run, then the thinker's Enter (Exit).
    int32_t Enter(CBrainState* state) override;
    int32_t Exit(CBrainState* state) override;
    // No blend: the desired point stays as the state before left it. 0.
    int32_t Think(CBrainState*) override { return 0; }
};
