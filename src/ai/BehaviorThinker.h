#pragma once
// The thinker that steers: each frame it asks its own behaviours, then the
// brain state's active behaviours, where each would fly, sums their
// answers as weighted unit directions from the craft and writes the craft's
// position plus that sum as the desired point. An own behaviour of weight
// 0 is still asked; an active one of weight 0 is skipped. One point buffer
// serves every behaviour in turn. Thinkers derived from it steer by
// behaviours of their own, usually an embedded point behaviour.
//
// The thinker owns the behaviours of its list; a derived thinker that
// embeds one takes it out of the list in its destructor.
#include <cstdint>
#include <vector>

#include "ai/Thinker.h"

class CBehavior;

class CBehaviorThinker : public CThinker, public CHasBehaviors {
public:
    static constexpr uint32_t kClassID = 20024;

    CBehaviorThinker() = default;
    ~CBehaviorThinker() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // The blend; 0.
    int32_t Think(CBrainState* state) override;
    // Appended unless held; 0 either way.
    int32_t AddBehavior(CBehavior* behavior) override;

    const std::vector<CBehavior*>& GetBehaviors() const { return mBehaviors; }

protected:
    // Takes an embedded behaviour out of the list before the destructor
    // deletes the rest.
    void ForgetBehavior(CBehavior* behavior);

private:
    std::vector<CBehavior*> mBehaviors;
};
