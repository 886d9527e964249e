#pragma once
// Holds while the target present when its thinker was entered has been
// neither destroyed nor killed (a precondition: the thinker is left in the
// frame after); a new target is followed at each test. From Bind to Unbind
// it hears destructions through the AI task's relay and kills from
// "ExplosionMgr"; the destructor ends what it still holds. Missing either
// manager, it does not hold.
#include <cstdint>

#include "ai/Condition.h"
#include "god/GameObjectClass.h"
#include "weapons/ExplosionEvents.h"

class CAITask;
class CExplosionManager;

class CTargetNotDestroyed : public CSimpleCondition,
                            public CGOBLifecycleSink,
                            public CEventSink<CObjectKilledEvent> {
public:
    CTargetNotDestroyed() = default;
    ~CTargetNotDestroyed() override;
    CTargetNotDestroyed(const CTargetNotDestroyed&) = delete;
    CTargetNotDestroyed& operator=(const CTargetNotDestroyed&) = delete;

    bool Test(CBrainState* state) override;
    int32_t Bind(CBrainState* state) override;
    int32_t Unbind(CBrainState* state) override;
    int32_t Start(CBrainState* state) override;
    int32_t Stop(CBrainState* state) override;

    // The watched target's destruction or kill clears alive. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleEvent(CObjectKilledEvent& event, CEventSource<CEventSink<CObjectKilledEvent>, CObjectKilledEvent>* source) override;

private:
    void EndSubscriptions();
    void Forget(uint32_t netID);

    uint32_t mTargetNetID = 0;
    uint8_t mAlive = 1;
    CAITask* mpRelay = nullptr;
    CExplosionManager* mpExplosionMgr = nullptr;
};
