#include "ai/AttackOtherThinker.h"

#include "ai/Brain.h"
#include "ai/BrainState.h"
#include "core/Log.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"

namespace {

int32_t SetOtherHandler(CImplementsDispatchMethods* object, const CValueList& args)
{
    return static_cast<CAttackOtherThinker*>(object)->SetOther(args);
}

}  // namespace

int32_t CAttackOtherThinker::RegisterDispatchMethods()
{
    RegisterMethod("SetOther", &SetOtherHandler);
    return CPushThinker::RegisterDispatchMethods();
}

int32_t CAttackOtherThinker::UnregisterDispatchMethods()
{
    UnregisterMethod("SetOther");
    return CPushThinker::UnregisterDispatchMethods();
}

int32_t CAttackOtherThinker::SetOther(const CValueList& args)
{
    if (args.GetCount() != 1) {
        LogInfo("This method requires one argument: the name of the other target");
        return 0;
    }
    mOtherTargetName = args.GetAt(0).AsString();
    LogInfo("Other target set to be %s.", mOtherTargetName.c_str());
    return 0;
}

int32_t CAttackOtherThinker::Think(CBrainState* state)
{
    if (mbPushed) {
        mbPushed = false;
        return 0;
    }
    CBrain* brain = state->mpBrain;
    if (!brain) return 1;
    brain->PushState();
    CCraft* craft = state->mpCraft;
    CDestructible* reserve = state->mpSecondaryTarget;
    CGameObject* former = craft ? craft->GetTarget() : nullptr;
    if (craft) state->SetTarget(reserve);
    if (mbUseSecondaryTarget) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        CGameObject* named = former && database ? database->FindObjectByName(former->GetFullName()) : nullptr;
        state->mpSecondaryTarget = dynamic_cast<CDestructible*>(named);
    } else {
        state->mpSecondaryTarget = craft;
    }
    JumpOrDropRecord(*brain, state);
    mbPushed = true;
    return 0;
}
