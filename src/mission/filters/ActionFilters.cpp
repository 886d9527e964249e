#include "mission/filters/ActionFilters.h"

#include "core/Utilities.h"
#include "mission/ChainEventAction.h"
#include "mission/MissionAction.h"
#include "mission/MissionCondition.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

namespace {

// Adds the action to the condition; one it does not take is deleted. 0.
int32_t AddTo(CMissionCondition& condition, CMissionAction* action)
{
    if (condition.AddAction(action) != 0) delete action;
    return 0;
}

// The script line as it is kept: trimmed, nothing when empty or a comment.
void AddScriptLine(CScriptAction& action, std::string line)
{
    TrimLeft(line);
    TrimRight(line);
    if (!line.empty() && line.front() != '/') action.AddCommandLine(line);
}

}  // namespace

int32_t CChainEventActionFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                            std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                            CZOVObject* parent, CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    CMissionCondition* condition = RequireParentCondition(parent);
    if (!condition) return 2;
    const CVrmlField* events = RequiredField(node, "events", kVrmlFieldNode);
    if (!events) return 2;
    auto* action = new CChainEventAction;
    action->SetName(condition->GetName());
    for (size_t i = 0; i < events->GetValueCount(); ++i)
        if (CVrmlNode* nested = events->GetNode(i)) children.push_back(nested);
    if (condition->AddAction(action) != 0) {
        delete action;
        children.clear();
        return 2;
    }
    childParent = action;
    return 0;
}

int32_t CDoItemActionFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                        std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject* parent,
                                        CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    CMissionCondition* condition = RequireParentCondition(parent);
    std::string item;
    if (!condition || !RequiredString(node, "item", item)) return 2;
    auto* action = new CDoItemAction;
    action->SetItem(NormalizedKey(item));
    if (const CVrmlField* speaker = OptionalField(node, "speaker", kVrmlFieldString))
        action->SetSpeaker(speaker->GetString());
    return AddTo(*condition, action);
}

int32_t CDestroyEventFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                        std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject* parent,
                                        CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    CMissionCondition* condition = RequireParentCondition(parent);
    std::string name;
    if (!condition || !RequiredString(node, "event", name)) return 2;
    auto* action = new CDestroyEvent;
    action->SetEventName(NormalizedKey(name));
    return AddTo(*condition, action);
}

int32_t CScriptActionFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                        std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject* parent,
                                        CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    CMissionCondition* condition = RequireParentCondition(parent);
    if (!condition) return 2;
    const CVrmlField* script = RequiredField(node, "script", kVrmlFieldString);
    if (!script) return 2;
    auto* action = new CScriptAction;
    for (const std::string& line : script->GetStrings()) AddScriptLine(*action, line);
    return AddTo(*condition, action);
}

int32_t CSetPropertyFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                       std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject* parent,
                                       CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    CMissionCondition* condition = RequireParentCondition(parent);
    if (!condition) return 2;
    std::string object, property, value;
    if (!RequiredString(node, "object", object) || !RequiredString(node, "property", property) ||
        !RequiredString(node, "value", value))
        return 2;
    auto* action = new CScriptAction;
    AddScriptLine(*action, "call " + object + ", updateprop, " + property + ", " + value);
    return AddTo(*condition, action);
}
