#pragma once
// Fires once when the target it saw at its previous test has been
// destroyed, and raises the brain state's reacquire request. It must be
// tested each frame to follow target changes. It hears destructions
// through the AI task's relay from Bind to Unbind (the destructor leaves
// it too); without "AITask" it never fires.
#include <cstdint>

#include "ai/Condition.h"
#include "god/GameObjectClass.h"

class CAITask;

class COnTargetDestroyedCondition : public CSimpleCondition, public CGOBLifecycleSink {
public:
    COnTargetDestroyedCondition() = default;
    ~COnTargetDestroyedCondition() override;
    COnTargetDestroyedCondition(const COnTargetDestroyedCondition&) = delete;
    COnTargetDestroyedCondition& operator=(const COnTargetDestroyedCondition&) = delete;

    bool Test(CBrainState* state) override;
    int32_t Bind(CBrainState* state) override;
    int32_t Unbind(CBrainState* state) override;

    // The remembered target's destruction is noted. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

private:
    uint32_t mTargetNetID = 0;
    uint8_t mDestroyed = 0;
    CAITask* mpRelay = nullptr;
};
