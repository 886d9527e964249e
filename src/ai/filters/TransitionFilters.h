#pragma once
// The transition filters other than "simpletransition": each creates one
// condition, reads its fields, gives it its target and anchors it. Every
// filter is one row: keyword, class ID and the node's processing; the
// class names are those registered with the class manager.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/filters/RowFilter.h"
#include "ai/filters/SimpleTransitionFilter.h"

// A transition filter over its row: its Process makes, reads, targets and
// anchors the condition.
template <class TRow, class TBase = CSimpleTransitionFilter>
using CTransitionFilter = CRowFilter<TRow, TBase>;

ZOV_FILTER_ROW(SBehindTargetTransitionRow, 20307, "behindtargettransition");
ZOV_FILTER_ROW(SIsAirTargetRow, 20312, "isairtarget");
ZOV_FILTER_ROW(SIsGroundTargetRow, 20311, "isgroundtarget");
ZOV_FILTER_ROW(SOnDamagedTransitionRow, 20308, "ondamaged");
ZOV_FILTER_ROW(SOnSignalFlagRow, 20310, "onsignalflag");
ZOV_FILTER_ROW(SOnTargetDestroyedRow, 20309, "ontargetdestroyed");
ZOV_FILTER_ROW(SOnTargetTargetedRow, 20128, "ontargettargeted");
ZOV_FILTER_ROW(SOnOpponentInRangeRow, 20130, "opponentinrange");
ZOV_FILTER_ROW(SRandomTimeTransitionRow, 20306, "randomtimetransition");
ZOV_FILTER_ROW(STargetExistsConditionRow, 20303, "targetexists");
ZOV_FILTER_ROW(SOnTargetingOpponentInRangeRow, 20129, "targetingopponentinrange");
ZOV_FILTER_ROW(STargetIsPlayerRow, 20314, "targetisplayer");
ZOV_FILTER_ROW(STargetNotDestroyedRow, 20127, "targetnotdestroyed");
ZOV_FILTER_ROW(SWeightedTransitionRow, 20305, "weightedtransition");
ZOV_FILTER_ROW(SWithinRangeTransitionRow, 20301, "withinrangecondition");
ZOV_FILTER_ROW(SWithoutRangeTransitionRow, 20302, "withoutrangecondition");
ZOV_FILTER_ROW(SWithoutRangeTarget2TransitionRow, 20313, "withoutrangetarget2condition");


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
