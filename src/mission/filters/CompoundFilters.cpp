#include "mission/filters/CompoundFilters.h"

#include "core/Utilities.h"
#include "mission/ConditionProxy.h"
#include "mission/NotCondition.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

int32_t CNotConditionFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                        std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                        CZOVObject* parent, CZOVObject*& childParent)
{
    return BuildCondition(new CNotCondition, node, children, childContext, parent, childParent,
                          [&](CMissionCondition&) {
                              // Only one node is negated: "event", else the first of "events".
                              const CVrmlField* field = OptionalField(node, "event", kVrmlFieldNode);
                              if (!field) field = OptionalField(node, "events", kVrmlFieldNode);
                              if (field && field->GetNode(0)) children.push_back(field->GetNode(0));
                              return true;
                          });
}

int32_t COnEventProxyFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                        std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                        CZOVObject* parent, CZOVObject*& childParent)
{
    auto* proxy = new CConditionProxy;
    return BuildCondition(proxy, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* field = RequiredField(node, "event", kVrmlFieldString);
        if (!field) return false;
        proxy->SetEventName(NormalizedKey(field->GetString()));
        return true;
    });
}
