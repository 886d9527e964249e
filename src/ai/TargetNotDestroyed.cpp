#include "ai/TargetNotDestroyed.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"

CTargetNotDestroyed::~CTargetNotDestroyed() { EndSubscriptions(); }

void CTargetNotDestroyed::EndSubscriptions()
{
    LeaveLifecycleRelay(this, mpRelay);
    // A manager that went away took its sinks along.
    if (mpExplosionMgr && mpExplosionMgr == FindExplosionManager())
        mpExplosionMgr->GetKilledSource().RemoveSink(this);
    mpExplosionMgr = nullptr;
}

int32_t CTargetNotDestroyed::Bind(CBrainState* state)
{
    if (!mpRelay) mpRelay = JoinLifecycleRelay(this);
    if (!mpExplosionMgr) {
        mpExplosionMgr = FindExplosionManager();
        if (mpExplosionMgr) mpExplosionMgr->GetKilledSource().AddSink(this);
    }
    return CSimpleCondition::Bind(state);
}

int32_t CTargetNotDestroyed::Unbind(CBrainState*)
{
    EndSubscriptions();
    return 0;
}

int32_t CTargetNotDestroyed::Start(CBrainState* state)
{
    CDestructible* target = GetCurrentTarget(state->mpCraft);
    mTargetNetID = target ? target->GetNetID() : 0;
    mAlive = 1;
    return 0;
}

int32_t CTargetNotDestroyed::Stop(CBrainState*)
{
    mAlive = 1;
    return 0;
}

bool CTargetNotDestroyed::Test(CBrainState* state)
{
    if (!mAlive || !mpRelay || !mpExplosionMgr) return false;
    if (CDestructible* target = GetCurrentTarget(state->mpCraft)) mTargetNetID = target->GetNetID();
    return true;
}

void CTargetNotDestroyed::Forget(uint32_t netID)
{
    if (mTargetNetID && NetIDSerial(netID) == NetIDSerial(mTargetNetID)) mAlive = 0;
}

bool CTargetNotDestroyed::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && event.pObject) Forget(event.pObject->GetNetID());
    return true;
}

bool CTargetNotDestroyed::HandleEvent(CObjectKilledEvent& event,
                                      CEventSource<CEventSink<CObjectKilledEvent>, CObjectKilledEvent>*)
{
    if (event.mpKilled) Forget(event.mpKilled->GetNetID());
    return true;
}
