#include "ai/OnDamagedCondition.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"

COnDamagedCondition::~COnDamagedCondition() { EndSubscriptions(); }

void COnDamagedCondition::EndDamageSubscription()
{
    // The craft is found again by its Net ID: one that is gone took its
    // sinks along.
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CGameObject* craft = db && mCraftNetID ? db->FindObjectMadeHere(mCraftNetID) : nullptr;
    if (craft && craft->IsKindOf(CCraft::kClassID)) static_cast<CCraft*>(craft)->CDamageEventSource::RemoveSink(this);
    mCraftNetID = 0;
}

void COnDamagedCondition::EndSubscriptions()
{
    EndDamageSubscription();
    LeaveLifecycleRelay(this, mpRelay);
}

int32_t COnDamagedCondition::Bind(CBrainState* state)
{
    EndSubscriptions();
    mpRelay = JoinLifecycleRelay(this);
    if (mpRelay && state->mpCraft) {
        mCraftNetID = state->mpCraft->GetNetID();
        state->mpCraft->CDamageEventSource::AddSink(this);
    }
    return CSimpleCondition::Bind(state);
}

int32_t COnDamagedCondition::Unbind(CBrainState*)
{
    EndSubscriptions();
    return 0;
}

int32_t COnDamagedCondition::Start(CBrainState*)
{
    mDamaged = 0;
    return 0;
}

bool COnDamagedCondition::Test(CBrainState*)
{
    if (!mDamaged) return false;
    mDamaged = 0;
    return true;
}

bool COnDamagedCondition::HandleEvent(CDamageEvent& event, CDamageEventSource*)
{
    if (event.pTarget && mCraftNetID && NetIDSerial(event.pTarget->GetNetID()) == NetIDSerial(mCraftNetID) && event.fDamage > 0.0f)
        mDamaged = 1;
    return true;
}

bool COnDamagedCondition::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && event.pObject && mCraftNetID &&
        NetIDSerial(event.pObject->GetNetID()) == NetIDSerial(mCraftNetID))
        EndDamageSubscription();
    return true;
}
