#pragma once
// The bases of the behaviour filters: a behaviour node's "weight" and the
// hand-over of its behaviour to the agent, brain, sub-brain or behaviour
// thinker whose "behaviors" list holds it; and, for the group behaviours,
// the member names of "targets". Neither base is registered.
#include <cstdint>

#include "storage/VrmlFilter.h"

class CBehavior;
class CGroupBehavior;

class CBehaviorFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 20200;

    ~CBehaviorFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }

    // "weight" into the behaviour's weight, when the node has it.
    static void ReadWeight(CVrmlNode& node, CBehavior& behavior);
    // The parent's AddBehavior: its result, 100 for no behaviour, 1 when the
    // parent holds no behaviours. A behaviour not taken is deleted.
    static int32_t AddToParent(CBehavior* behavior, CZOVObject* parent);
};

class CGroupBehaviorFilter : public CBehaviorFilter {
public:
    static constexpr uint32_t kClassID = 20205;

    ~CGroupBehaviorFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorFilter::IsKindOf(classID);
    }

    // Each text of "targets", in order, to AddTarget.
    static void ReadTargets(CVrmlNode& node, CGroupBehavior& behavior);
};
