#include "mission/NotCondition.h"

#include "mission/AbsMissionMgr.h"
#include "mission/MissionMgrTask.h"

CNotCondition::CNotCondition()
{
    SetFired(true);
}

CNotCondition::~CNotCondition()
{
    Release();
}

void CNotCondition::Release()
{
    if (mpSub) mpSub->RemoveSink(this);
    mpSub = nullptr;
    mParked = 0;
}

int32_t CNotCondition::AddSubCondition(CMissionCondition* condition)
{
    if (!condition) return 1;
    if (condition == mpSub) return 0;
    Release();
    mpSub = condition;
    condition->AddSink(this);
    if (IsParkedByMissionMgr(condition)) {
        mParked = 1;
        return 0;
    }
    if (IsRunning() && condition->IsEnabled()) condition->Start();
    SendStatus(condition->IsPolled() ? CConditionStatusEvent::kNeedsPolling : CConditionStatusEvent::kPollingDone);
    return 0;
}

bool CNotCondition::IsPolled() const
{
    return mpSub && !mParked && mpSub->IsPolled();
}

int32_t CNotCondition::Start()
{
    SetRepeats(0);
    const bool wasRunning = IsRunning();
    if (mpSub && !mParked && !wasRunning && mpSub->IsEnabled()) mpSub->Start();
    CMissionCondition::Start();
    SetFired(true);
    return 0;
}

int32_t CNotCondition::Stop()
{
    if (mpSub && !mParked) mpSub->Stop();
    SetRepeats(1);
    CMissionCondition::Stop();
    SetFired(false);
    return 0;
}

int32_t CNotCondition::Poll()
{
    if (mpSub && !mParked && mpSub->IsPolled() && mpSub->IsEnabled() && mpSub->Poll() == 1) {
        SetFired(false);
        return 0;
    }
    return 1;
}

bool CNotCondition::HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*)
{
    if (event.condition != mpSub) return true;
    if (event.kind == CConditionStatusEvent::kDestroyed) {
        // The source is going: nothing to leave.
        const bool heard = !mParked;
        mpSub = nullptr;
        mParked = 0;
        if (!heard || !IsRunning()) return true;
    } else if (mParked || !IsRunning()) {
        return true;
    }
    switch (event.kind) {
    case CConditionStatusEvent::kTriggered:
        // Used up before the news goes out, so the manager retires it.
        SetFired(false);
        SetRepeats(1);
        SendStatus(CConditionStatusEvent::kUnsatisfiable);
        break;
    case CConditionStatusEvent::kNeedsPolling:
    case CConditionStatusEvent::kPollingDone:
        SendStatus(event.kind);
        break;
    case CConditionStatusEvent::kUnsatisfiable:
    case CConditionStatusEvent::kDestroyed:
        SetRepeats(0);
        SetFired(true);
        Trigger();
        break;
    default:
        break;
    }
    return true;
}
