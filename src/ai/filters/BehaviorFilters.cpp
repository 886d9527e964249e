#include "ai/filters/BehaviorFilters.h"

#include <cmath>
#include <new>

#include "ai/AvoidTargetBehavior.h"
#include "ai/CollideeAvoidBehavior.h"
#include "ai/EvadeBehavior.h"
#include "ai/GroupBehavior.h"
#include "ai/PointBehavior.h"
#include "ai/filters/FilterFields.h"

namespace {

using aifilter::ReadBool;
using aifilter::ReadFloat;

// Makes the behaviour, reads its weight, lets readFields read the rest and
// hands it to the parent.
template <class TBehavior, class TRead>
int32_t ProcessBehavior(CVrmlNode& node, CZOVObject* parent, TRead readFields)
{
    auto* behavior = new (std::nothrow) TBehavior();
    if (!behavior) return 100;
    CBehaviorFilter::ReadWeight(node, *behavior);
    readFields(*behavior);
    return CBehaviorFilter::AddToParent(behavior, parent);
}

// "radius" stored squared.
void ReadRadius(CVrmlNode& node, CGroupBehavior& behavior)
{
    float radius = 0.0f;
    if (ReadFloat(node, "radius", radius)) behavior.SetRadiusSquared(radius * radius);
}

}  // namespace

int32_t SAlignBehaviorRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessBehavior<CAlignBehavior>(node, parent, [&node](CAlignBehavior& behavior) {
        ReadRadius(node, behavior);
        CVector3 axis;
        if (aifilter::ReadVector(node, "offsetAxis", axis)) {
            // An axis of length 0 keeps the default one.
            const float length = axis.Length();
            float angle = 0.0f;
            ReadFloat(node, "offsetAngle", angle);
            behavior.SetOffset(length > 0.0f ? axis * (1.0f / length) : behavior.GetOffsetAxis(), angle);
        }
        CGroupBehaviorFilter::ReadTargets(node, behavior);
    });
}

int32_t SCohereBehaviorRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessBehavior<CCohereBehavior>(node, parent, [&node](CCohereBehavior& behavior) {
        ReadRadius(node, behavior);
        CGroupBehaviorFilter::ReadTargets(node, behavior);
    });
}

int32_t SEvadeBehaviorRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessBehavior<CEvadeBehavior>(node, parent, [&node](CEvadeBehavior& behavior) {
        float radius = 0.0f;
        if (ReadFloat(node, "radius", radius)) {
            behavior.SetRangeSquared(radius * radius);
            behavior.SetFleeDistance(std::fabs(radius));
        }
    });
}

int32_t SPointBehaviorRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessBehavior<CPointBehavior>(node, parent, [&node](CPointBehavior& behavior) {
        CVector3 point;
        if (aifilter::ReadVector(node, "point", point)) behavior.SetPoint(point);
    });
}

int32_t SCollideeAvoidBehaviorRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessBehavior<CCollideeAvoidBehavior>(node, parent, [&node](CCollideeAvoidBehavior& behavior) {
        float value = 0.0f;
        if (ReadFloat(node, "avoidRadius", value)) behavior.SetAvoidRadiusSquared(value * value);
        if (ReadFloat(node, "minRadius", value)) behavior.SetSearchRadius(value);
        bool pull = true;
        if (ReadBool(node, "usePull", pull)) behavior.SetVerticalMode(pull);
    });
}

int32_t SAvoidTargetBehaviorRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessBehavior<CAvoidTargetBehavior>(node, parent, [&node](CAvoidTargetBehavior& behavior) {
        float value = 0.0f;
        if (ReadFloat(node, "avoidTime", value)) behavior.SetAvoidTime(value);
        if (ReadFloat(node, "largeAvoidTime", value)) behavior.SetLargeAvoidTime(value);
        if (ReadFloat(node, "largeAvoidMultiplier", value)) behavior.SetLargeSizeFactor(value);
    });
}
