#include "mission/SequentialAndCondition.h"

#include <algorithm>

#include "mission/AbsMissionMgr.h"
#include "mission/MissionMgrTask.h"

CSequentialAndCondition::~CSequentialAndCondition()
{
    for (CMissionCondition* sub : mSubs) sub->RemoveSink(this);
    for (CMissionCondition* sub : mDeletePending) sub->RemoveSink(this);
}

bool CSequentialAndCondition::IsParkedSub(const CMissionCondition* sub) const
{
    return std::find(mParkedSubs.begin(), mParkedSubs.end(), sub) != mParkedSubs.end();
}

bool CSequentialAndCondition::Rewind()
{
    mPosition = 0;
    mpCurrent = mSubs.empty() ? nullptr : mSubs.front();
    return mpCurrent != nullptr;
}

bool CSequentialAndCondition::Advance()
{
    if (mPosition < mSubs.size()) ++mPosition;
    mpCurrent = mPosition < mSubs.size() ? mSubs[mPosition] : nullptr;
    return mpCurrent != nullptr;
}

void CSequentialAndCondition::ActivateCurrent()
{
    if (!mpCurrent || IsParkedSub(mpCurrent)) return;
    if (mpCurrent->IsPolled()) {
        if (!mPolled) {
            mPolled = 1;
            SendStatus(CConditionStatusEvent::kNeedsPolling);
        }
    } else if (mPolled && mDeletePending.empty() && !mpStopPending) {
        mPolled = 0;
        SendStatus(CConditionStatusEvent::kPollingDone);
    }
    if (mpCurrent && mpCurrent->IsEnabled()) mpCurrent->Start();
}

int32_t CSequentialAndCondition::AddSubCondition(CMissionCondition* condition)
{
    if (!condition || std::find(mSubs.begin(), mSubs.end(), condition) != mSubs.end()) return 1;
    mSubs.push_back(condition);
    condition->AddSink(this);
    if (IsParkedByMissionMgr(condition)) {
        mParkedSubs.push_back(condition);
        return 0;
    }
    if (IsRunning() && !mpCurrent && Rewind()) ActivateCurrent();
    return 0;
}

int32_t CSequentialAndCondition::Start()
{
    if (Rewind()) ActivateCurrent();
    return CMissionCondition::Start();
}

void CSequentialAndCondition::HandlePending(bool stopAlways)
{
    // Never while actions run: one may still be on the way back from its
    // own execution.
    CAbsMissionMgr* manager = FindMissionMgr();
    while (!mDeletePending.empty() && (!manager || manager->AreActionsIdle())) {
        CMissionCondition* sub = mDeletePending.front();
        mDeletePending.erase(mDeletePending.begin());
        // It may still be waiting to be stopped from an earlier execution.
        if (mpStopPending == sub) mpStopPending = nullptr;
        sub->RemoveSink(this);
        sub->Stop();
        delete sub;
    }
    if (CMissionCondition* sub = mpStopPending) {
        mpStopPending = nullptr;
        if (stopAlways || sub != mpCurrent) sub->Stop();
    }
}

int32_t CSequentialAndCondition::Poll()
{
    HandlePending(false);
    if (mpCurrent && mpCurrent->IsPolled()) {
        if (mpCurrent->IsEnabled()) mpCurrent->Poll();
    } else if (mPolled && mDeletePending.empty()) {
        mPolled = 0;
        SendStatus(CConditionStatusEvent::kPollingDone);
    }
    return 0;
}

int32_t CSequentialAndCondition::Stop()
{
    HandlePending(true);
    if (mpCurrent) {
        mpCurrent->Stop();
        mpCurrent = nullptr;
    }
    // By index: stopping one may delete another.
    for (size_t i = 0; i < mSubs.size(); ++i)
        if (!IsParkedSub(mSubs[i])) mSubs[i]->Stop();
    mPosition = mSubs.size();
    return CMissionCondition::Stop();
}

bool CSequentialAndCondition::HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*)
{
    CMissionCondition* sub = event.condition;
    if (event.kind == CConditionStatusEvent::kDestroyed) {
        auto it = std::find(mSubs.begin(), mSubs.end(), sub);
        const bool wasHeard = it != mSubs.end() && !IsParkedSub(sub);
        if (it != mSubs.end()) {
            const auto index = static_cast<size_t>(it - mSubs.begin());
            mSubs.erase(it);
            if (index < mPosition) --mPosition;
        }
        std::erase(mParkedSubs, sub);
        std::erase(mDeletePending, sub);
        if (mpStopPending == sub) mpStopPending = nullptr;
        // The one waited for is gone: the sequence cannot go on.
        if (mpCurrent == sub) {
            mpCurrent = nullptr;
            mPosition = mSubs.size();
        }
        if (wasHeard && IsRunning()) SendStatus(CConditionStatusEvent::kUnsatisfiable);
        return true;
    }
    if (!IsRunning() || IsParkedSub(sub) || std::find(mSubs.begin(), mSubs.end(), sub) == mSubs.end())
        return true;
    switch (event.kind) {
    case CConditionStatusEvent::kTriggered: {
        // Only the current one runs; another one's execution (started from
        // elsewhere) does not move the sequence.
        if (sub != mpCurrent) break;
        const bool completed = !Advance();
        if (completed)
            Trigger();
        else
            ActivateCurrent();
        if (!sub->IsPending()) {
            auto it = std::find(mSubs.begin(), mSubs.end(), sub);
            if (it != mSubs.end()) {
                const auto index = static_cast<size_t>(it - mSubs.begin());
                mSubs.erase(it);
                if (index < mPosition) --mPosition;
            }
            if (std::find(mDeletePending.begin(), mDeletePending.end(), sub) == mDeletePending.end())
                mDeletePending.push_back(sub);
            if (mpStopPending == sub) mpStopPending = nullptr;
        } else {
            if (mpStopPending && mpStopPending != sub && mpStopPending != mpCurrent) mpStopPending->Stop();
            mpStopPending = sub;
        }
        if (completed && Rewind()) ActivateCurrent();
        mPolled = 1;
        SendStatus(CConditionStatusEvent::kNeedsPolling);
        break;
    }
    case CConditionStatusEvent::kNeedsPolling:
        if (!mPolled) {
            mPolled = 1;
            SendStatus(CConditionStatusEvent::kNeedsPolling);
        }
        break;
    case CConditionStatusEvent::kPollingDone:
        if (mPolled && mDeletePending.empty() && !mpStopPending) {
            mPolled = 0;
            SendStatus(CConditionStatusEvent::kPollingDone);
        }
        break;
    case CConditionStatusEvent::kUnsatisfiable:
        SendStatus(CConditionStatusEvent::kUnsatisfiable);
        break;
    default:
        break;
    }
    return true;
}
