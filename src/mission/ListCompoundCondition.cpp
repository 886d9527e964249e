#include "mission/ListCompoundCondition.h"

#include <algorithm>

#include "mission/AbsMissionMgr.h"
#include "mission/MissionMgrTask.h"

namespace {

constexpr size_t kFirstSubCapacity = 4;

bool Holds(const std::vector<CMissionCondition*>& list, const CMissionCondition* condition)
{
    return std::find(list.begin(), list.end(), condition) != list.end();
}

}  // namespace

CListCompoundCondition::~CListCompoundCondition()
{
    for (CMissionCondition* sub : mSubs) sub->RemoveSink(this);
    for (CMissionCondition* sub : mDeleteQueue) sub->RemoveSink(this);
}

bool CListCompoundCondition::IsListed(const CMissionCondition* sub) const
{
    return Holds(mSubs, sub);
}

int32_t CListCompoundCondition::AddSubCondition(CMissionCondition* condition)
{
    if (!condition || Holds(mSubs, condition)) return 1;
    // Compounds mostly hold a few: one allocation for them.
    if (mSubs.empty()) mSubs.reserve(kFirstSubCapacity);
    mSubs.push_back(condition);
    // Heard from now on, if only to learn of its deletion.
    condition->AddSink(this);
    if (IsParkedByMissionMgr(condition)) {
        mParkedSubs.push_back(condition);
        return 0;
    }
    if (condition->IsPolled()) NeedsPolling(condition);
    if (IsRunning() && condition->IsEnabled()) condition->Start();
    return 0;
}

int32_t CListCompoundCondition::Start()
{
    mWorking = mSubs;
    for (size_t i = 0; i < mWorking.size(); ++i) {
        CMissionCondition* sub = mWorking[i];
        if (sub && !Holds(mParkedSubs, sub) && sub->IsEnabled()) sub->Start();
    }
    mWorking.clear();
    // Nothing to announce: a polled sub-condition asked for polling when it
    // arrived and none has left since.
    return CMissionCondition::Start();
}

void CListCompoundCondition::DeleteQueued()
{
    // Never while actions run: the sub-condition whose execution queued
    // itself may still be on the way back from sending it.
    CAbsMissionMgr* manager = FindMissionMgr();
    if (manager && !manager->AreActionsIdle()) return;
    while (!mDeleteQueue.empty()) {
        CMissionCondition* sub = mDeleteQueue.front();
        mDeleteQueue.erase(mDeleteQueue.begin());
        std::erase(mSubs, sub);
        std::erase(mPolledSubs, sub);
        sub->RemoveSink(this);
        sub->Stop();
        delete sub;
    }
}

int32_t CListCompoundCondition::Stop()
{
    DeleteQueued();
    mWorking = mSubs;
    for (size_t i = 0; i < mWorking.size(); ++i) {
        CMissionCondition* sub = mWorking[i];
        if (sub && !Holds(mParkedSubs, sub)) sub->Stop();
    }
    mWorking.clear();
    return CMissionCondition::Stop();
}

int32_t CListCompoundCondition::Poll()
{
    DeleteQueued();
    mWorking = mPolledSubs;
    for (size_t i = 0; i < mWorking.size(); ++i) {
        CMissionCondition* sub = mWorking[i];
        if (sub && sub->IsEnabled()) sub->Poll();
    }
    mWorking.clear();
    if (mPolledSubs.empty() && mDeleteQueue.empty() && mPolled) {
        mPolled = 0;
        SendStatus(CConditionStatusEvent::kPollingDone);
    }
    return 0;
}

void CListCompoundCondition::QueueForDeletion(CMissionCondition* sub)
{
    std::erase(mSubs, sub);
    std::erase(mPolledSubs, sub);
    if (!Holds(mDeleteQueue, sub)) mDeleteQueue.push_back(sub);
    mPolled = 1;
    SendStatus(CConditionStatusEvent::kNeedsPolling);
}

void CListCompoundCondition::NeedsPolling(CMissionCondition* sub)
{
    if (!Holds(mPolledSubs, sub)) mPolledSubs.push_back(sub);
    if (!mPolled) {
        mPolled = 1;
        SendStatus(CConditionStatusEvent::kNeedsPolling);
    }
}

void CListCompoundCondition::RemovePolled(CMissionCondition* sub)
{
    std::erase(mPolledSubs, sub);
}

void CListCompoundCondition::RemoveListed(CMissionCondition* sub)
{
    std::erase(mSubs, sub);
    std::erase(mPolledSubs, sub);
}

void CListCompoundCondition::Forget(CMissionCondition* sub)
{
    std::erase(mSubs, sub);
    std::erase(mPolledSubs, sub);
    std::erase(mDeleteQueue, sub);
    std::erase(mParkedSubs, sub);
    std::replace(mWorking.begin(), mWorking.end(), sub, static_cast<CMissionCondition*>(nullptr));
}

bool CListCompoundCondition::HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*)
{
    CMissionCondition* sub = event.condition;
    if (event.kind == CConditionStatusEvent::kDestroyed) {
        const bool wasHeard = Holds(mSubs, sub) && !Holds(mParkedSubs, sub);
        Forget(sub);
        // One the compound was waiting for is gone for good.
        if (wasHeard && IsRunning()) HandleSubEvent(CConditionStatusEvent::kDestroyed, sub);
        return true;
    }
    if (!IsRunning() || !Holds(mSubs, sub) || Holds(mParkedSubs, sub)) return true;
    HandleSubEvent(event.kind, sub);
    return true;
}
