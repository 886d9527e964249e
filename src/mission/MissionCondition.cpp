#include "mission/MissionCondition.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "mission/AbsMissionMgr.h"
#include "mission/MissionAction.h"
#include "platform/host/ShownText.h"

CAbsMissionMgr* FindMissionMgr()
{
    // Asked several times for every condition a mission file registers: the
    // name lookup and its cross-cast are paid again only when the named
    // instances change.
    static CNamedObjectCache<CAbsMissionMgr> manager("MissionMgrTask");
    return manager.Get();
}

CMissionCondition::~CMissionCondition()
{
    SendStatus(CConditionStatusEvent::kDestroyed);
    for (CMissionAction* action : mActions) delete action;
    mActions.clear();
}

int32_t CMissionCondition::AddChild(CNamedParentObject*)
{
    return 1;
}

void CMissionCondition::SendStatus(uint8_t kind)
{
    CConditionStatusEvent event;
    event.kind = kind;
    event.condition = this;
    SendEvent(event);
}

void CMissionCondition::StartActions()
{
    for (CMissionAction* action : mActions) action->Start();
}

void CMissionCondition::StopActions()
{
    for (CMissionAction* action : mActions) action->Stop();
}

int32_t CMissionCondition::Start()
{
    StartActions();
    mRunning = 1;
    mFired = 0;
    return 0;
}

int32_t CMissionCondition::Stop()
{
    mRunning = 0;
    StopActions();
    return 0;
}

int32_t CMissionCondition::AddAction(CMissionAction* action)
{
    if (!action) return kNullAction;
    if (std::find(mActions.begin(), mActions.end(), action) != mActions.end()) return kDuplicateAction;
    mActions.push_back(action);
    if (mRunning) action->Start();
    return 0;
}

int32_t CMissionCondition::Enable()
{
    if (mEnabled) return 0;
    mEnabled = 1;
    SendStatus(CConditionStatusEvent::kEnabled);
    return 1;
}

int32_t CMissionCondition::Disable()
{
    if (!mEnabled) return 0;
    mEnabled = 0;
    SendStatus(CConditionStatusEvent::kDisabled);
    return 1;
}

bool CMissionCondition::RollPercentage() const
{
    if (mExecutePercentage == 100) return true;
    // Without the generator there is no roll to win.
    CRandom* random = FindNamedObject<CRandom>("Random");
    if (!random) return false;
    // r = truncate(100 x u / 2^32) in single precision, 0 to 99 (the
    // draw's fraction stays below 1), kept to its low 8 bits.
    const float fraction = random->NextUnit();
    const uint8_t roll = static_cast<uint8_t>(static_cast<int32_t>(100.0f * fraction) & 0xFF);
    return roll <= mExecutePercentage;
}

int32_t CMissionCondition::Trigger()
{
    if (mDone) return 0;
    // Actions that fire their own condition again, directly or through
    // others, would nest without end.
    if (mExecuting) {
        Log(kLogWarning, "Mission condition %s was fired by its own actions; ignored.",
            host::CShownText(GetName()).c_str());
        return 0;
    }
    if (++mIntervalCount < mExecuteInterval) return 0;
    mIntervalCount = 0;
    if (!RollPercentage()) return 0;
    if (mDelay != 0.0f) {
        // A delayed trigger needs the manager's clock; without a manager
        // nothing would ever run it.
        CAbsMissionMgr* manager = FindMissionMgr();
        return manager ? manager->ScheduleDelayedTrigger(this, mDelay) : 1;
    }
    return ExecuteActions();
}

int32_t CMissionCondition::ExecuteActions()
{
    // The flag goes back to what it was, not to "idle": an action may
    // trigger another condition, and the outer actions still run after the
    // inner ones end.
    CAbsMissionMgr* manager = FindMissionMgr();
    const bool wasIdle = manager ? manager->AreActionsIdle() : true;
    if (manager) manager->SetActionsIdle(false);
    const uint32_t unloads = manager ? manager->GetMissionUnloads() : 0;
    // By index: an action may add an action to its own condition.
    mExecuting = 1;
    for (size_t i = 0; i < mActions.size(); ++i) {
        mActions[i]->Execute();
        // An action took the mission down: the rest of it, and whoever
        // listens to this condition, belongs to a mission that is gone.
        if (manager && manager->GetMissionUnloads() != unloads) {
            mExecuting = 0;
            manager->SetActionsIdle(wasIdle);
            return 0;
        }
    }
    mExecuting = 0;
    mFired = 1;
    SendStatus(CConditionStatusEvent::kTriggered);
    if (manager) manager->SetActionsIdle(wasIdle);
    if (mRepeats >= 2) --mRepeats;
    return 0;
}

int32_t CMissionMgrObject::AddChildCondition(CMissionCondition* condition)
{
    return AddChild(condition);
}

int32_t CMCondWSubConds::AddChild(CNamedParentObject* child)
{
    auto* condition = dynamic_cast<CMissionCondition*>(child);
    if (!condition) return 1;
    return AddSubCondition(condition);
}
