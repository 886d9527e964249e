#pragma once
// The condition nodes of properties, targeting, tractor beams, wings,
// timers and the mission's phases:
//   "onpropertycompare", "onpropertycompare2", "ontargetted",
//   "ontractorbeam" (alias "ontractorbeamcatch"), "ontractorbeamrelease",
//   "onwingdestroyed", "ontimer", "onmissionclock", "onmissionstart" (a
//   clock at 0 s), "onmissionload", "onitemend" and "onplayerdeath" (the
//   first player's total health reaching 0 percent).
// Field names are matched with their capitals ("timerName"). "comparison"
// reads "<", ">", "<=" and ">=", anything else meaning equality.
#include <cstdint>
#include <string>
#include <vector>

#include "mission/filters/DamageFilters.h"

namespace missionkeywords {
inline constexpr char kPropertyCompare[] = "onpropertycompare";
inline constexpr char kPropertyCompare2[] = "onpropertycompare2";
inline constexpr char kTargetted[] = "ontargetted";
inline constexpr char kTractorBeam[] = "ontractorbeam";
inline constexpr char kTractorBeamCatch[] = "ontractorbeamcatch";
inline constexpr char kTractorBeamRelease[] = "ontractorbeamrelease";
inline constexpr char kWingDestroyed[] = "onwingdestroyed";
inline constexpr char kTimer[] = "ontimer";
inline constexpr char kMissionClock[] = "onmissionclock";
inline constexpr char kMissionStart[] = "onmissionstart";
inline constexpr char kMissionLoad[] = "onmissionload";
inline constexpr char kItemEnd[] = "onitemend";
inline constexpr char kPlayerDeath[] = "onplayerdeath";
}  // namespace missionkeywords

// The operator code of a "comparison" text.
int32_t ComparisonCode(const std::string& text);

#define ZOV_MISSION_NODE_HANDLER                                                                                \
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,                    \
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext, \
                       CZOVObject* parent, CZOVObject*& childParent) override

#define ZOV_MISSION_FILTER(Name, ID, Keyword)                                        \
    class Name : public CKeywordFilter<CConditionFilter, ID, missionkeywords::Keyword> { \
    public:                                                                          \
        ZOV_MISSION_NODE_HANDLER;                                                    \
    }

ZOV_MISSION_FILTER(COnPropertyCompareFilter, 19322, kPropertyCompare);
ZOV_MISSION_FILTER(COnPropertyCompare2Filter, 19324, kPropertyCompare2);
ZOV_MISSION_FILTER(COnTargettedFilter, 19338, kTargetted);
ZOV_MISSION_FILTER(COnTractorBeamFilter, 19355, kTractorBeam);
ZOV_MISSION_FILTER(COnWingDestroyedFilter, 19333, kWingDestroyed);
ZOV_MISSION_FILTER(COnTimerFilter, 19331, kTimer);
ZOV_MISSION_FILTER(COnMissionClockFilter, 19300, kMissionClock);
ZOV_MISSION_FILTER(COnMissionStartFilter, 19301, kMissionStart);
ZOV_MISSION_FILTER(COnMissionLoadFilter, 19337, kMissionLoad);
ZOV_MISSION_FILTER(COnItemEndFilter, 19326, kItemEnd);
ZOV_MISSION_FILTER(COnPlayerDeathFilter, 19304, kPlayerDeath);

// Run the "ontractorbeam" handler, then set the awaited kind.
class COnTractorBeamCatchFilter
    : public CKeywordFilter<COnTractorBeamFilter, 19356, missionkeywords::kTractorBeamCatch> {
public:
    ZOV_MISSION_NODE_HANDLER;
};
class COnTractorBeamReleaseFilter
    : public CKeywordFilter<COnTractorBeamFilter, 19357, missionkeywords::kTractorBeamRelease> {
public:
    ZOV_MISSION_NODE_HANDLER;
};

#undef ZOV_MISSION_FILTER
#undef ZOV_MISSION_NODE_HANDLER
