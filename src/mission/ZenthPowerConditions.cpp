#include "mission/ZenthPowerConditions.h"

#include "mission/ActionContext.h"
#include "weapons/Destructible.h"

COnZenthPower::~COnZenthPower()
{
    UnwatchAll();
}

int32_t COnZenthPower::AddSourceCraft(const std::string& name)
{
    mSources.Add(name);
    return 0;
}

void COnZenthPower::Watch(CNameBound<CCraft>& entry)
{
    if (entry.pBound) entry.pBound->GetZenthPowerSource().AddSink(this);
}

void COnZenthPower::UnwatchAll()
{
    for (auto& entry : mSources.Entries()) {
        if (entry.pBound) entry.pBound->GetZenthPowerSource().RemoveSink(this);
        entry.Unbind();
    }
}

int32_t COnZenthPower::Start()
{
    ListenToLifecycle(CDestructible::kClassID);
    UnwatchAll();
    CAbsGameObjectDB* database = Database();
    for (auto& entry : mSources.Entries()) {
        entry.Bind(database);
        Watch(entry);
    }
    return CMissionCondition::Start();
}

int32_t COnZenthPower::Stop()
{
    StopListening();
    // A stopped condition keeps no craft: the next start looks every name
    // up again.
    UnwatchAll();
    return CMissionCondition::Stop();
}

void COnZenthPower::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (auto* entry = mSources.FindUnbound(event.pObject->GetName())) {
            entry->BindTo(event.pObject);
            Watch(*entry);
        }
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        // Every entry: "_player" and the craft's own name may both hold it.
        mSources.Forget(event.pObject);
    }
}

void COnZenthPower::HandlePowerEvent(CZenthPowerEvent& event)
{
    if (mLatch.Blocks(*this)) return;
    if (!event.pCraft || !mSources.FindBound(event.pCraft)) return;
    if (event.ucEventKind != mEventKind) return;
    if (mActivationLevel != kAnyLevel && mActivationLevel != event.ucLevel) return;
    mLatch.Pass(*this);
    HandActionContext(GetActions(), {{"sourcecraft", event.pCraft->GetName()}});
    Trigger();
}

void COnZenthLightning::HandleZenthPowerEvent(CZenthPowerEvent& event)
{
    if (event.ucPowerKind != CZenthPowerEvent::kLightning || event.ulDetail != mFailureReason) return;
    switch (mFailureReason) {
    case CZenthPowerEvent::kNoTarget:
    case CZenthPowerEvent::kFriendlyTarget:
    case CZenthPowerEvent::kInvalidTarget:
        // A failure of any source craft counts at once: no kind, level,
        // latch or context.
        Trigger();
        return;
    default: HandlePowerEvent(event); return;
    }
}
