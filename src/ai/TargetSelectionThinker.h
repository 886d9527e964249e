#pragma once
// Picks a new target once each time it is entered, by its own targeting
// method: entry hands that method to the brain state before acquiring.
#include <cstdint>
#include <string>

#include "ai/BrainState.h"
#include "ai/Thinker.h"

class CTargetSelectionThinker : public CThinker {
public:
    static constexpr uint32_t kClassID = 20037;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CThinker::IsKindOf(classID); }

    // Without a craft 1 (nothing else); otherwise the brain state takes the
    // method and acquires, then the thinker's Enter.
    int32_t Enter(CBrainState* state) override;
    // 0.
    int32_t Think(CBrainState*) override { return 0; }

    // The keyword trimmed and lower-cased among the next, previous and
    // nearest methods; any other (the random ones included) leaves the
    // method as it is.
    void SetMethod(const std::string& keyword);
    uint8_t GetMethod() const { return mMethod; }

private:
    uint8_t mMethod = CBrainState::kTargetNearestOpponent;
};
