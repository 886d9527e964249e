#include "mission/ChainEventAction.h"

#include <algorithm>

#include "mission/AbsMissionMgr.h"

CChainEventAction::~CChainEventAction()
{
    for (CMissionCondition* condition : mChained) condition->RemoveSink(this);
}

int32_t CChainEventAction::AddChild(CNamedParentObject* child)
{
    auto* condition = dynamic_cast<CMissionCondition*>(child);
    if (!condition) return 1;
    if (std::find(mChained.begin(), mChained.end(), condition) != mChained.end()) return 1;
    mChained.push_back(condition);
    condition->AddSink(this);
    return 0;
}

int32_t CChainEventAction::Start()
{
    mRunning = 1;
    return 0;
}

int32_t CChainEventAction::Execute()
{
    CAbsMissionMgr* manager = FindMissionMgr();
    if (!manager) return 1;
    // One at a time from the front: activating one may destroy another,
    // whose destroyed event takes it off the list before its turn. One whose
    // actions took the mission down ends the chain: the rest are that
    // mission's.
    const uint32_t unloads = manager->GetMissionUnloads();
    while (!mChained.empty() && manager->GetMissionUnloads() == unloads) {
        CMissionCondition* condition = mChained.front();
        mChained.erase(mChained.begin());
        condition->RemoveSink(this);
        manager->ActivateCondition(condition, 0);
    }
    return 0;
}

int32_t CChainEventAction::Stop()
{
    // By index: stopping a condition may destroy another chained one.
    for (size_t i = 0; i < mChained.size(); ++i) mChained[i]->Stop();
    mRunning = 0;
    return 0;
}

bool CChainEventAction::HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*)
{
    if (event.kind == CConditionStatusEvent::kDestroyed) std::erase(mChained, event.condition);
    return true;
}
