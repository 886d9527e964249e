#pragma once
// The "agent" node: a thinker that is itself a state machine of thinkers,
// nested in a brain, sub-brain or agent. It queues its preconditions,
// behaviours, thinkers and transitions in that order.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/filters/ThinkerFilter.h"

class CAgentFilter : public CThinkerFilter {
public:
    static constexpr uint32_t kClassID = 20102;

    ~CAgentFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CThinkerFilter::IsKindOf(classID); }

    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;
    void GetKeyword(std::string& keyword) const override { keyword = "agent"; }
};
