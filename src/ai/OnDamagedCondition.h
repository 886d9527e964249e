#pragma once
// Fires once when the craft took damage since its thinker was entered or
// the test last fired (several hits between two tests fire once; a hit of
// no damage does not count). From Bind to Unbind it hears the craft's
// damage events and, through the AI task's relay, the craft's destruction;
// the destructor ends what it still holds. Without "AITask" it never fires.
#include <cstdint>

#include "ai/Condition.h"
#include "god/GameObjectClass.h"
#include "weapons/DamageEvent.h"

class CAITask;

class COnDamagedCondition : public CSimpleCondition, public CDamageEventSink, public CGOBLifecycleSink {
public:
    COnDamagedCondition() = default;
    ~COnDamagedCondition() override;
    COnDamagedCondition(const COnDamagedCondition&) = delete;
    COnDamagedCondition& operator=(const COnDamagedCondition&) = delete;

    bool Test(CBrainState* state) override;
    int32_t Bind(CBrainState* state) override;
    int32_t Unbind(CBrainState* state) override;
    int32_t Start(CBrainState* state) override;

    // A hit above 0.0 on the craft marks it damaged. True.
    bool HandleEvent(CDamageEvent& event, CDamageEventSource* source) override;
    // The craft's destruction ends the damage subscription. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

private:
    void EndDamageSubscription();
    void EndSubscriptions();

    uint8_t mDamaged = 0;
    uint32_t mCraftNetID = 0;
    CAITask* mpRelay = nullptr;
};
