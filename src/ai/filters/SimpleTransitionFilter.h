#pragma once
// The transition filters' common reader of the target ("toNode") and the
// filter of the unconditional transition, "simpletransition".
#include <cstdint>
#include <string>
#include <vector>

#include "ai/filters/AIConditionFilter.h"

class CSimpleCondition;

class CSimpleTransitionFilter : public CAIConditionFilter {
public:
    static constexpr uint32_t kClassID = 20300;

    ~CSimpleTransitionFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CAIConditionFilter::IsKindOf(classID);
    }

    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;
    void GetKeyword(std::string& keyword) const override { keyword = "simpletransition"; }

    // Gives the transition the full name of the thinker "toNode" names
    // (trimmed and lower-cased): below the parent agent with "fromNode",
    // else below the parent thinker's own parent. 1 without "toNode" or
    // without an object to name the target from; 0 otherwise.
    static int32_t ReadTarget(CSimpleCondition* transition, CVrmlNode& node, CZOVObject* parent);
};
