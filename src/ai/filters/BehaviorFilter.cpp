#include "ai/filters/BehaviorFilter.h"

#include "ai/Behavior.h"
#include "ai/GroupBehavior.h"
#include "ai/Thinker.h"
#include "ai/filters/FilterFields.h"
#include "ai/filters/ParentCast.h"

void CBehaviorFilter::ReadWeight(CVrmlNode& node, CBehavior& behavior)
{
    float weight = 0.0f;
    if (aifilter::ReadFloat(node, "weight", weight)) behavior.SetWeight(weight);
}

int32_t CBehaviorFilter::AddToParent(CBehavior* behavior, CZOVObject* parent)
{
    if (!behavior) return 100;
    auto* holder = aifilter::ParentAs<CHasBehaviors>(parent);
    const int32_t result = holder ? holder->AddBehavior(behavior) : 1;
    if (result != 0) delete behavior;
    return result;
}

void CGroupBehaviorFilter::ReadTargets(CVrmlNode& node, CGroupBehavior& behavior)
{
    const CVrmlField* field = aifilter::FindField(node, "targets");
    if (!field || field->GetKind() != kVrmlFieldString) return;
    for (const std::string& name : field->GetStrings()) behavior.AddTarget(name);
}
