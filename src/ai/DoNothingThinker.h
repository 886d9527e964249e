#pragma once
// The idle state ("donothing"): it thinks nothing, and while it is current
// the brain's sub-brains (turrets) neither think nor move. Its Enter and
// Exit do only that, so its transitions are neither started nor stopped.
#include <cstdint>

#include "ai/Thinker.h"

class CDoNothingThinker : public CThinker {
public:
    static constexpr uint32_t kClassID = 20046;

    CDoNothingThinker() = default;
    ~CDoNothingThinker() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // Clears the sub-brains-active flag; 0.
    int32_t Enter(CBrainState* state) override;
    // 0.
    int32_t Think(CBrainState* state) override;
    // Sets the sub-brains-active flag; 0.
    int32_t Exit(CBrainState* state) override;
};
