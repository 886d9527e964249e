#include "ai/filters/AIConditionFilter.h"

#include <string>

#include "ai/Agent.h"
#include "ai/Condition.h"
#include "ai/Thinker.h"
#include "ai/filters/FilterFields.h"
#include "ai/filters/ParentCast.h"
#include "core/Utilities.h"

namespace {

int32_t Anchor(CZOVObject* parent, CVrmlNode& node, CCondition* transition)
{
    const CVrmlField* fromField = aifilter::FindField(node, "fromNode");
    if (!fromField) {
        auto* thinker = aifilter::ParentAs<CThinker>(parent);
        if (!thinker) return 1;
        thinker->AddChildTransition(transition);
        return 0;
    }
    auto* agent = aifilter::ParentAs<CAgent>(parent);
    if (!agent) return 1;
    const aifilter::CKeyText from(fromField->GetString());
    bool stack = false;
    aifilter::ReadBool(node, "stackTransition", stack);
    if (from.View() == "any") {
        if (stack)
            agent->AddStackTransition(transition);
        else
            agent->AddTransition(transition);
        return 0;
    }
    CThinker* thinker = agent->FindThinker(aifilter::ChildName(agent->GetFullName(), from.View()));
    if (!thinker) return 1;
    if (stack)
        thinker->AddStackExitTransition(transition);
    else
        thinker->AddExitTransition(transition);
    return 0;
}

}  // namespace

int32_t CAIConditionFilter::AttachTransition(CZOVObject* parent, CVrmlNode& node, CCondition* transition)
{
    if (!transition) return 100;
    const int32_t result = Anchor(parent, node, transition);
    if (result != 0) delete transition;
    return result;
}
