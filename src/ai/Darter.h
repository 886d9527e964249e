#pragma once
// A behaviour thinker that breaks hard to one side: entering it throws the
// stick fully left or right on the toss of a coin, leaving it recentres
// the stick. Its blend is that of the brain's active behaviours unless
// behaviours are attached to it.
#include <cstdint>

#include "ai/BehaviorThinker.h"

class CDarter : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20028;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // The joystick's X at minus the maximum stick for an odd std::rand,
    // plus it otherwise; then the thinker's Enter.
    int32_t Enter(CBrainState* state) override;
    // X back to 0; then the thinker's Exit.
    int32_t Exit(CBrainState* state) override;
};
