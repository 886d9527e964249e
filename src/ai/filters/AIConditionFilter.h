#pragma once
// The base of the transition filters: anchoring a new condition by its
// node's "fromNode" and "stackTransition".
#include <cstdint>

#include "storage/VrmlFilter.h"

class CCondition;

class CAIConditionFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 20114;

    ~CAIConditionFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }

    // With "fromNode" "any" (any case): a transition (or, with
    // "stackTransition" TRUE, a stack transition) of the parent agent; with
    // another "fromNode": an exit transition of the agent's thinker of that
    // name; without "fromNode": a precondition of the parent thinker. 0, or
    // 1 when the parent is not of the kind needed or names no such thinker;
    // 100 for no transition. A transition left unanchored is deleted.
    static int32_t AttachTransition(CZOVObject* parent, CVrmlNode& node, CCondition* transition);
};
