#include "ai/filters/TransitionFilters.h"

#include <cmath>
#include <limits>
#include <new>
#include <span>

#include "ai/BehindTargetTransition.h"
#include "ai/IsAirTarget.h"
#include "ai/OnDamagedCondition.h"
#include "ai/OnOpponentInRange.h"
#include "ai/OnSignalFlag.h"
#include "ai/OnTargetDestroyedCondition.h"
#include "ai/OnTargetTargetedCondition.h"
#include "ai/RandomTimeTransition.h"
#include "ai/TargetExistsCondition.h"
#include "ai/TargetIsPlayer.h"
#include "ai/TargetNotDestroyed.h"
#include "ai/WeightedTransition.h"
#include "ai/WithinRangeCondition.h"
#include "ai/filters/FilterFields.h"
#include "ai/filters/ParentCast.h"
#include "god/GameObject.h"

namespace {

using aifilter::ReadBool;
using aifilter::ReadFloat;

enum class ETarget { kAfterFields, kBeforeFields };

// Makes the condition, reads its fields (readFields answers 0 or the
// node's error) and its target in the order given, and anchors it; a
// condition that fails on the way is deleted.
template <class TCondition, class TRead>
int32_t ProcessCondition(CVrmlNode& node, CZOVObject* parent, ETarget order, TRead readFields)
{
    auto* condition = new (std::nothrow) TCondition();
    if (!condition) return 100;
    int32_t result = 0;
    if (order == ETarget::kBeforeFields) {
        result = CSimpleTransitionFilter::ReadTarget(condition, node, parent);
        if (result == 0) result = readFields(*condition);
    } else {
        result = readFields(*condition);
        if (result == 0) result = CSimpleTransitionFilter::ReadTarget(condition, node, parent);
    }
    if (result != 0) {
        delete condition;
        return result;
    }
    return CAIConditionFilter::AttachTransition(parent, node, condition);
}

template <class TCondition>
int32_t ProcessPlain(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessCondition<TCondition>(node, parent, ETarget::kAfterFields, [](TCondition&) { return 0; });
}

// "range" is required; "useSecondaryTarget" defaults to the condition's.
template <class TCondition>
int32_t ProcessOpponentInRange(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessCondition<TCondition>(node, parent, ETarget::kAfterFields, [&node](TCondition& condition) {
        float range = 0.0f;
        if (!ReadFloat(node, "range", range)) return 1;
        condition.SetRangeSquared(range * range);
        bool secondary = false;
        if (ReadBool(node, "useSecondaryTarget", secondary)) condition.SetUseSecondaryTarget(secondary);
        return 0;
    });
}

// The three range conditions read their target first.
template <class TCondition>
int32_t ProcessRange(CVrmlNode& node, CZOVObject* parent, bool readTwoDimensional)
{
    return ProcessCondition<TCondition>(node, parent, ETarget::kBeforeFields,
                                        [&node, readTwoDimensional](TCondition& condition) {
                                            float value = 0.0f;
                                            if (ReadFloat(node, "farRange", value))
                                                condition.SetFarRangeSquared(value * value);
                                            if (ReadFloat(node, "nearRange", value))
                                                condition.SetNearRangeSquared(value * value);
                                            bool flat = false;
                                            if (readTwoDimensional && ReadBool(node, "use2d", flat))
                                                condition.SetTwoDimensional(flat);
                                            return 0;
                                        });
}

// The whole-number part of a player number counted from 1, as an index.
int32_t PlayerIndex(float player)
{
    if (!std::isfinite(player)) return 0;
    const double whole = std::trunc(static_cast<double>(player)) - 1.0;
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(whole < kLow ? kLow : whole > kHigh ? kHigh : whole);
}

}  // namespace

int32_t SBehindTargetTransitionRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessCondition<CBehindTargetTransition>(
        node, parent, ETarget::kAfterFields, [&node](CBehindTargetTransition& condition) {
            float value = 0.0f;
            if (ReadFloat(node, "distance", value)) condition.SetDistance(value);
            if (ReadFloat(node, "coneAngle", value)) condition.SetConeAngle(value * aifilter::kDegreesToRadians);
            return 0;
        });
}

int32_t SIsAirTargetRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessPlain<CIsAirTarget>(node, parent);
}

int32_t SIsGroundTargetRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessCondition<CIsGroundTarget>(node, parent, ETarget::kAfterFields, [&node](CIsGroundTarget& condition) {
        bool include = false;
        if (ReadBool(node, "includeLargeCraft", include)) condition.SetIncludeLargeCraft(include);
        return 0;
    });
}

int32_t SOnDamagedTransitionRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessPlain<COnDamagedCondition>(node, parent);
}

int32_t SOnSignalFlagRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessPlain<COnSignalFlag>(node, parent);
}

int32_t SOnTargetDestroyedRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessPlain<COnTargetDestroyedCondition>(node, parent);
}

int32_t SOnTargetTargetedRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessPlain<COnTargetTargetedCondition>(node, parent);
}

int32_t SOnOpponentInRangeRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessOpponentInRange<COnOpponentInRange>(node, parent);
}

int32_t SRandomTimeTransitionRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessCondition<CRandomTimeTransition>(node, parent, ETarget::kAfterFields,
                                                   [&node](CRandomTimeTransition& condition) {
                                                       float value = 0.0f;
                                                       if (ReadFloat(node, "centerTime", value))
                                                           condition.SetCentreTime(value);
                                                       if (ReadFloat(node, "diffTime", value))
                                                           condition.SetTimeSpread(value);
                                                       return 0;
                                                   });
}

int32_t STargetExistsConditionRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessPlain<CTargetExistsCondition>(node, parent);
}

int32_t SOnTargetingOpponentInRangeRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessOpponentInRange<COnTargetingOpponentInRange>(node, parent);
}

int32_t STargetIsPlayerRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessCondition<CTargetIsPlayer>(node, parent, ETarget::kAfterFields, [&node](CTargetIsPlayer& condition) {
        float player = 0.0f;
        if (ReadFloat(node, "player", player)) condition.SetPlayerIndex(PlayerIndex(player));
        return 0;
    });
}

int32_t STargetNotDestroyedRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessPlain<CTargetNotDestroyed>(node, parent);
}

int32_t SWeightedTransitionRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    const CVrmlField* weightsField = aifilter::FindField(node, "weights");
    const CVrmlField* targetsField = aifilter::FindField(node, "toNodes");
    if (!weightsField || !targetsField) return 1;
    const std::span<const float> weights = weightsField->GetFloats();
    const std::span<const std::string> targets = targetsField->GetStrings();
    // Every target needs its weight; the targets are named below the parent.
    const auto* owner = aifilter::ParentAs<CGameObject>(parent);
    if (weights.size() < targets.size() || !owner) return 1;
    auto* transition = new (std::nothrow) CWeightedTransition();
    if (!transition) return 100;
    for (size_t i = 0; i < targets.size(); ++i)
        transition->AddTarget(owner->GetFullName() + "\\" + targets[i], weights[i]);
    return CAIConditionFilter::AttachTransition(parent, node, transition);
}

int32_t SWithinRangeTransitionRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessRange<CWithinRangeCondition>(node, parent, true);
}

int32_t SWithoutRangeTransitionRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessRange<CWithoutRangeCondition>(node, parent, true);
}

int32_t SWithoutRangeTarget2TransitionRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessRange<CWithoutRangeTarget2Condition>(node, parent, false);
}
