#pragma once
// Holds when the craft's target is a player; otherwise makes the player of
// its index the craft's target, when that player is a craft, and holds.
#include <cstdint>

#include "ai/Condition.h"

class CTargetIsPlayer : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;

    void SetPlayerIndex(int32_t index) { mPlayerIndex = index; }
    int32_t GetPlayerIndex() const { return mPlayerIndex; }

private:
    int32_t mPlayerIndex = 0;
};
