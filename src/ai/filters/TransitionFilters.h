#pragma once
// The transition filters other than "simpletransition": each creates one
// condition, reads its fields, gives it its target and anchors it. Every
// filter is one row: keyword, class ID and the node's processing; the
// class names are those registered with the class manager.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/filters/SimpleTransitionFilter.h"

// A transition filter over its row. The row gives kClassID, kKeyword and
// Process (node, parent), which makes, reads, targets and anchors the
// condition and answers the node's code.
template <class TRow, class TBase = CSimpleTransitionFilter>
class CTransitionFilter : public TBase {
public:
    static constexpr uint32_t kClassID = TRow::kClassID;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || TBase::IsKindOf(classID); }

    int32_t HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                       std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject* parent,
                       CZOVObject*& childParent) override
    {
        childContext = nullptr;
        childParent = nullptr;
        return TRow::Process(node, parent);
    }
    void GetKeyword(std::string& keyword) const override { keyword = TRow::kKeyword; }
};

#define ZOV_TRANSITION_ROW(Row, id, keyword)                         \
    struct Row {                                                     \
        static constexpr uint32_t kClassID = id;                     \
        static constexpr const char* kKeyword = keyword;             \
        static int32_t Process(CVrmlNode& node, CZOVObject* parent); \
    }

ZOV_TRANSITION_ROW(SBehindTargetTransitionRow, 20307, "behindtargettransition");
ZOV_TRANSITION_ROW(SIsAirTargetRow, 20312, "isairtarget");
ZOV_TRANSITION_ROW(SIsGroundTargetRow, 20311, "isgroundtarget");
ZOV_TRANSITION_ROW(SOnDamagedTransitionRow, 20308, "ondamaged");
ZOV_TRANSITION_ROW(SOnSignalFlagRow, 20310, "onsignalflag");
ZOV_TRANSITION_ROW(SOnTargetDestroyedRow, 20309, "ontargetdestroyed");
ZOV_TRANSITION_ROW(SOnTargetTargetedRow, 20128, "ontargettargeted");
ZOV_TRANSITION_ROW(SOnOpponentInRangeRow, 20130, "opponentinrange");
ZOV_TRANSITION_ROW(SRandomTimeTransitionRow, 20306, "randomtimetransition");
ZOV_TRANSITION_ROW(STargetExistsConditionRow, 20303, "targetexists");
ZOV_TRANSITION_ROW(SOnTargetingOpponentInRangeRow, 20129, "targetingopponentinrange");
ZOV_TRANSITION_ROW(STargetIsPlayerRow, 20314, "targetisplayer");
ZOV_TRANSITION_ROW(STargetNotDestroyedRow, 20127, "targetnotdestroyed");
ZOV_TRANSITION_ROW(SWeightedTransitionRow, 20305, "weightedtransition");
ZOV_TRANSITION_ROW(SWithinRangeTransitionRow, 20301, "withinrangecondition");
ZOV_TRANSITION_ROW(SWithoutRangeTransitionRow, 20302, "withoutrangecondition");
ZOV_TRANSITION_ROW(SWithoutRangeTarget2TransitionRow, 20313, "withoutrangetarget2condition");

#undef ZOV_TRANSITION_ROW

using CBehindTargetTransitionFilter = CTransitionFilter<SBehindTargetTransitionRow>;
using CIsAirTargetFilter = CTransitionFilter<SIsAirTargetRow>;
using CIsGroundTargetFilter = CTransitionFilter<SIsGroundTargetRow>;
using COnDamagedTransitionFilter = CTransitionFilter<SOnDamagedTransitionRow>;
using COnSignalFlagFilter = CTransitionFilter<SOnSignalFlagRow>;
using COnTargetDestroyedFilter = CTransitionFilter<SOnTargetDestroyedRow>;
using COnTargetTargetedFilter = CTransitionFilter<SOnTargetTargetedRow>;
using COnOpponentInRangeFilter = CTransitionFilter<SOnOpponentInRangeRow>;
using CRandomTimeTransitionFilter = CTransitionFilter<SRandomTimeTransitionRow>;
using CTargetExistsConditionFilter = CTransitionFilter<STargetExistsConditionRow>;
using COnTargetingOpponentInRangeFilter = CTransitionFilter<SOnTargetingOpponentInRangeRow>;
using CTargetIsPlayerFilter = CTransitionFilter<STargetIsPlayerRow>;
using CTargetNotDestroyedFilter = CTransitionFilter<STargetNotDestroyedRow>;
// The weighted transition names its targets itself ("toNodes").
using CWeightedTransitionFilter = CTransitionFilter<SWeightedTransitionRow, CAIConditionFilter>;
using CWithinRangeTransitionFilter = CTransitionFilter<SWithinRangeTransitionRow>;
using CWithoutRangeTransitionFilter = CTransitionFilter<SWithoutRangeTransitionRow>;
using CWithoutRangeTarget2TransitionFilter = CTransitionFilter<SWithoutRangeTarget2TransitionRow>;
