#include "ai/filters/SimpleTransitionFilter.h"

#include <new>

#include "ai/Condition.h"
#include "ai/filters/FilterFields.h"
#include "ai/filters/ParentCast.h"
#include "core/Utilities.h"
#include "god/GameObject.h"

int32_t CSimpleTransitionFilter::ReadTarget(CSimpleCondition* transition, CVrmlNode& node, CZOVObject* parent)
{
    const CVrmlField* field = aifilter::FindField(node, "toNode");
    if (!field) return 1;
    const aifilter::CKeyText target(field->GetString());
    const auto* owner = aifilter::ParentAs<CGameObject>(parent);
    // Without "fromNode" the parent is the thinker the transition guards,
    // and its target is one of that thinker's siblings.
    if (owner && !aifilter::FindField(node, "fromNode")) owner = owner->GetParent();
    if (!owner) return 1;
    transition->SetTargetThinker(aifilter::ChildName(owner->GetFullName(), target.View()));
    return 0;
}

int32_t CSimpleTransitionFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                            std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject* parent,
                                            CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    auto* transition = new (std::nothrow) CSimpleCondition();
    if (!transition) return 100;
    const int32_t result = ReadTarget(transition, node, parent);
    if (result != 0) {
        delete transition;
        return result;
    }
    return AttachTransition(parent, node, transition);
}
