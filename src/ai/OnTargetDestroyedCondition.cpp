#include "ai/OnTargetDestroyedCondition.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/Destructible.h"

COnTargetDestroyedCondition::~COnTargetDestroyedCondition() { LeaveLifecycleRelay(this, mpRelay); }

int32_t COnTargetDestroyedCondition::Bind(CBrainState* state)
{
    LeaveLifecycleRelay(this, mpRelay);
    mpRelay = JoinLifecycleRelay(this);
    return CSimpleCondition::Bind(state);
}

int32_t COnTargetDestroyedCondition::Unbind(CBrainState*)
{
    LeaveLifecycleRelay(this, mpRelay);
    return 0;
}

bool COnTargetDestroyedCondition::Test(CBrainState* state)
{
    if (!mDestroyed) {
        CDestructible* target = GetCurrentTarget(state->mpCraft);
        mTargetNetID = target ? target->GetNetID() : 0;
        return false;
    }
    mDestroyed = 0;
    state->mReacquireRequest = 1;
    return true;
}

bool COnTargetDestroyedCondition::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && event.pObject && mTargetNetID &&
        NetIDSerial(event.pObject->GetNetID()) == NetIDSerial(mTargetNetID)) {
        mDestroyed = 1;
        mTargetNetID = 0;
    }
    return true;
}
