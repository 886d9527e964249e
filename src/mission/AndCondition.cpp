#include "mission/AndCondition.h"

void CAndCondition::HandleSubEvent(uint8_t kind, CMissionCondition* sub)
{
    switch (kind) {
    case CConditionStatusEvent::kTriggered: {
        if (!sub->IsPending()) QueueForDeletion(sub);
        for (CMissionCondition* listed : GetSubConditions())
            if (!listed->HasFired()) return;
        Trigger();
        break;
    }
    case CConditionStatusEvent::kNeedsPolling:
        NeedsPolling(sub);
        break;
    case CConditionStatusEvent::kPollingDone:
        RemovePolled(sub);
        break;
    case CConditionStatusEvent::kUnsatisfiable:
        RemovePolled(sub);
        SendStatus(CConditionStatusEvent::kUnsatisfiable);
        break;
    case CConditionStatusEvent::kDestroyed:
        SendStatus(CConditionStatusEvent::kUnsatisfiable);
        break;
    default:
        break;
    }
}
