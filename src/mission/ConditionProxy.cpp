#include "mission/ConditionProxy.h"

#include "mission/AbsMissionMgr.h"

CConditionProxy::~CConditionProxy()
{
    if (mpTarget) mpTarget->RemoveSink(this);
    mpTarget = nullptr;
    LeaveManager();
}

void CConditionProxy::LeaveManager()
{
    // Only while that manager is still the registered one: a manager that
    // went first took its source with it.
    if (mpManagerSource && FindMissionMgr() == mpManager) mpManagerSource->RemoveSink(this);
    mpManagerSource = nullptr;
    mpManager = nullptr;
}

void CConditionProxy::Bind(CMissionCondition* target)
{
    mpTarget = target;
    if (IsPending() && target->IsPending()) {
        const uint8_t own = GetRepeats();
        const uint8_t theirs = target->GetRepeats();
        if ((own == 0 && theirs != 0) || (theirs != 0 && theirs < own)) SetRepeats(theirs);
    } else if (!target->IsPending()) {
        SetRepeats(1);
    }
    target->AddSink(this);
}

int32_t CConditionProxy::Start()
{
    if (CAbsMissionMgr* manager = FindMissionMgr()) {
        CMissionCondition* target = manager->FindCondition(mEventName);
        if (target && target != this && !mpTarget) {
            Bind(target);
        } else if (!target) {
            if (auto* source = dynamic_cast<CConditionStatusSource*>(manager); source && !mpManagerSource) {
                mpManagerSource = source;
                mpManager = manager;
                source->AddSink(this);
            }
        }
    }
    return CMissionCondition::Start();
}

int32_t CConditionProxy::Stop()
{
    if (mpTarget) mpTarget->RemoveSink(this);
    mpTarget = nullptr;
    LeaveManager();
    return CMissionCondition::Stop();
}

void CConditionProxy::SetEventName(const std::string& name)
{
    if (!mpTarget) {
        mEventName = name;
        return;
    }
    Stop();
    mEventName = name;
    Start();
}

bool CConditionProxy::HandleEvent(CConditionStatusEvent& event, CConditionStatusSource* source)
{
    if (mpManagerSource && source == mpManagerSource) {
        if (event.kind == CConditionStatusEvent::kRegistered && !mpTarget && event.condition &&
            event.condition != this && event.condition->GetName() == mEventName)
            Bind(event.condition);
        return true;
    }
    if (!mpTarget || event.condition != mpTarget) return true;
    switch (event.kind) {
    case CConditionStatusEvent::kTriggered:
        if (mForwarding || !IsRunning() || !IsEnabled()) break;
        mForwarding = 1;
        Trigger();
        mForwarding = 0;
        break;
    case CConditionStatusEvent::kUnsatisfiable:
        if (mForwarding) break;
        mForwarding = 1;
        SendStatus(CConditionStatusEvent::kUnsatisfiable);
        mForwarding = 0;
        break;
    case CConditionStatusEvent::kDestroyed:
        // Its source is going: nothing to leave.
        mpTarget = nullptr;
        break;
    default:
        break;
    }
    return true;
}
