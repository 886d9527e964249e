#include "ai/filters/AgentFilter.h"

#include <new>

#include "ai/Agent.h"
#include "ai/filters/FilterFields.h"

int32_t CAgentFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB* database,
                                 std::vector<CVrmlNode*>& children, CZOVObject*& childContext, CZOVObject* parent,
                                 CZOVObject*& childParent)
{
    childContext = nullptr;
    auto* agent = new (std::nothrow) CAgent();
    childParent = agent;
    if (!agent) return AddToParent(nullptr, parent, database);
    ReadCommonFields(node, agent, children);
    aifilter::AppendNodes(node, "behaviors", children);
    aifilter::AppendNodes(node, "thinkers", children);
    aifilter::AppendNodes(node, "transitions", children);
    bool booster = false;
    if (aifilter::ReadBool(node, "booster", booster)) agent->SetBooster(booster);
    return AddToParent(agent, parent, database);
}
