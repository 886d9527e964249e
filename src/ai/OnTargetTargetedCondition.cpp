#include "ai/OnTargetTargetedCondition.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/TargetManager.h"
#include "craft/Targeter.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/Destructible.h"

COnTargetTargetedCondition::~COnTargetTargetedCondition() { EndSubscription(); }

void COnTargetTargetedCondition::EndSubscription()
{
    // A manager that went away took its sinks along.
    if (mpTargetMgr && mpTargetMgr == FindTargetManager()) mpTargetMgr->CTargetChangeSource::RemoveSink(this);
    mpTargetMgr = nullptr;
}

int32_t COnTargetTargetedCondition::Bind(CBrainState* state)
{
    CTargetManager* manager = FindTargetManager();
    if (!manager) return 1;
    if (manager != mpTargetMgr) {
        EndSubscription();
        mpTargetMgr = manager;
        manager->CTargetChangeSource::AddSink(this);
    }
    return CSimpleCondition::Bind(state);
}

int32_t COnTargetTargetedCondition::Unbind(CBrainState*)
{
    const bool known = FindTargetManager() != nullptr;
    EndSubscription();
    return known ? 0 : 1;
}

int32_t COnTargetTargetedCondition::Start(CBrainState* state)
{
    mTargeted = 0;
    mpRememberedTarget = GetCurrentTarget(state->mpCraft);
    mbHasTargeter = false;
    return 0;
}

int32_t COnTargetTargetedCondition::Stop(CBrainState*)
{
    mTargeted = 0;
    mpRememberedTarget = nullptr;
    mbHasTargeter = false;
    return 0;
}

bool COnTargetTargetedCondition::HandleEvent(CTargetChangeEvent& event, CTargetChangeSource*)
{
    if (event.pTarget && event.pTarget == mpRememberedTarget && event.pTargeter &&
        event.pTargeter->IsOpponentOf(event.pTarget)) {
        mTargeted = 1;
        mTargeterName = event.pTargeter->GetName();
        mbHasTargeter = true;
    }
    return true;
}

bool COnTargetTargetedCondition::Test(CBrainState* state)
{
    CGameObject* target = GetCurrentTarget(state->mpCraft);
    if (target != mpRememberedTarget) {
        mpRememberedTarget = target;
        mTargeted = 0;
        return false;
    }
    if (!mpTargetMgr) return false;
    if (mTargeted && mbHasTargeter) {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        CGameObject* object = db ? db->FindObjectByName(mTargeterName) : nullptr;
        state->mpSecondaryTarget =
            object && object->IsKindOf(CDestructible::kClassID) ? static_cast<CDestructible*>(object) : nullptr;
        mbHasTargeter = false;
    }
    return mTargeted != 0;
}
