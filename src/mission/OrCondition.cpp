#include "mission/OrCondition.h"

void COrCondition::HandleSubEvent(uint8_t kind, CMissionCondition* sub)
{
    switch (kind) {
    case CConditionStatusEvent::kTriggered:
        if (!sub->IsPending()) QueueForDeletion(sub);
        Trigger();
        break;
    case CConditionStatusEvent::kNeedsPolling:
        NeedsPolling(sub);
        break;
    case CConditionStatusEvent::kPollingDone:
        RemovePolled(sub);
        break;
    case CConditionStatusEvent::kUnsatisfiable:
        RemoveListed(sub);
        if (GetSubConditions().empty()) SendStatus(CConditionStatusEvent::kUnsatisfiable);
        QueueForDeletion(sub);
        break;
    case CConditionStatusEvent::kDestroyed:
        if (GetSubConditions().empty()) SendStatus(CConditionStatusEvent::kUnsatisfiable);
        break;
    default:
        break;
    }
}
