#pragma once
// The condition nodes of collisions, special powers, waypoints and planes:
//   "oncraftcollision", "onprojectilecollision", "onterraincollision",
//   "onconstraintsexited", "onwaypointreached", "onwaypointexited",
//   "ononereacheswaypoint", "onbluetored", "onredtoblue",
//   "onzenthlightningactivated", "onzenthshieldactivated",
//   "onzenthreflexactivated", "onzenthshockwaveactivated",
//   "onzenthlightningnotarget", "onzenthlightningfriendly" and
//   "onzenthlightninginvalidtarget".
// Single names ("craft", "damager", "waypoint", "plane") and the "craft"
// list of "ononereacheswaypoint" are kept as written; the "target" lists of
// the planes and "sourcecraft" are lower-cased with "_anyplayer" standing
// for every player. A node missing a required field gives one error line
// naming the keyword and the field, builds nothing and answers 2.
#include <cstdint>
#include <string>
#include <vector>

#include "mission/filters/DamageFilters.h"

class COnCraftCollision;
class COnProjectileCollision;
class COnWaypointReached;
class COnWaypointExited;
class COnZenthLightning;
class COnZenthShield;
class COnZenthReflex;
class COnZenthShockwave;

namespace missionkeywords {
inline constexpr char kCraftCollision[] = "oncraftcollision";
inline constexpr char kProjectileCollision[] = "onprojectilecollision";
inline constexpr char kTerrainCollision[] = "onterraincollision";
inline constexpr char kConstraintsExited[] = "onconstraintsexited";
inline constexpr char kWaypointReached[] = "onwaypointreached";
inline constexpr char kWaypointExited[] = "onwaypointexited";
inline constexpr char kOneReachesWaypoint[] = "ononereacheswaypoint";
inline constexpr char kBlueToRed[] = "onbluetored";
inline constexpr char kRedToBlue[] = "onredtoblue";
inline constexpr char kZenthLightningActivated[] = "onzenthlightningactivated";
inline constexpr char kZenthShieldActivated[] = "onzenthshieldactivated";
inline constexpr char kZenthReflexActivated[] = "onzenthreflexactivated";
inline constexpr char kZenthShockwaveActivated[] = "onzenthshockwaveactivated";
inline constexpr char kZenthLightningNoTarget[] = "onzenthlightningnotarget";
inline constexpr char kZenthLightningFriendly[] = "onzenthlightningfriendly";
inline constexpr char kZenthLightningInvalidTarget[] = "onzenthlightninginvalidtarget";
}  // namespace missionkeywords

// The node handler's arguments, as every filter receives them.
#define ZOV_MISSION_NODE_HANDLER                                                                                \
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,                    \
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext, \
                       CZOVObject* parent, CZOVObject*& childParent) override

// "craft", "damager" and "damageDealt" of a craft or projectile collision.
template <class Condition>
class CCollisionNodeFilter : public CConditionFilter {
public:
    ZOV_MISSION_NODE_HANDLER;
};

// "waypoint" and "target" of a waypoint reached or exited.
template <class Condition>
class CWaypointNodeFilter : public CConditionFilter {
public:
    ZOV_MISSION_NODE_HANDLER;
};

// "plane" and the "target" list, then the direction.
template <uint8_t Direction>
class CPlaneNodeFilter : public CConditionFilter {
public:
    ZOV_MISSION_NODE_HANDLER;
};

// "sourcecraft", event kind 2, then "level" (the lightning's failure
// reason 0 after it).
template <class Condition>
class CZenthActivatedNodeFilter : public CConditionFilter {
public:
    ZOV_MISSION_NODE_HANDLER;
};

// "sourcecraft", event kind 1 and the lightning's failure reason.
template <uint8_t Reason>
class CZenthFailureNodeFilter : public CConditionFilter {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class CTerrainCollisionNodeFilter : public CConditionFilter {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class CConstraintsExitedNodeFilter : public CConditionFilter {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class COneReachesNodeFilter : public CConditionFilter {
public:
    ZOV_MISSION_NODE_HANDLER;
};

#undef ZOV_MISSION_NODE_HANDLER

// "level" after normalisation: "any" 1, "standard" 2, "perfect" 3,
// "failed" 4; any other text 1.
uint8_t ZenthActivationLevel(const std::string& level);

class COnCraftCollisionFilter
    : public CKeywordFilter<CCollisionNodeFilter<COnCraftCollision>, 19343, missionkeywords::kCraftCollision> {};
class COnProjectileCollisionFilter
    : public CKeywordFilter<CCollisionNodeFilter<COnProjectileCollision>, 19344, missionkeywords::kProjectileCollision> {};
class COnTerrainCollisionFilter : public CKeywordFilter<CTerrainCollisionNodeFilter, 19345, missionkeywords::kTerrainCollision> {};
class COnConstraintsExitedFilter : public CKeywordFilter<CConstraintsExitedNodeFilter, 19346, missionkeywords::kConstraintsExited> {};
class COnWaypointReachedFilter
    : public CKeywordFilter<CWaypointNodeFilter<COnWaypointReached>, 19306, missionkeywords::kWaypointReached> {};
class COnWaypointExitedFilter
    : public CKeywordFilter<CWaypointNodeFilter<COnWaypointExited>, 19307, missionkeywords::kWaypointExited> {};
class COnOneReachesWPFilter : public CKeywordFilter<COneReachesNodeFilter, 19336, missionkeywords::kOneReachesWaypoint> {};
class COnRedToBlueFilter : public CKeywordFilter<CPlaneNodeFilter<1>, 19327, missionkeywords::kRedToBlue> {};
class COnBlueToRedFilter : public CKeywordFilter<CPlaneNodeFilter<0>, 19328, missionkeywords::kBlueToRed> {};
class COnZenthLightningActivatedFilter
    : public CKeywordFilter<CZenthActivatedNodeFilter<COnZenthLightning>, 19350, missionkeywords::kZenthLightningActivated> {};
class COnZenthShieldActivatedFilter
    : public CKeywordFilter<CZenthActivatedNodeFilter<COnZenthShield>, 19351, missionkeywords::kZenthShieldActivated> {};
class COnZenthReflexActivatedFilter
    : public CKeywordFilter<CZenthActivatedNodeFilter<COnZenthReflex>, 19352, missionkeywords::kZenthReflexActivated> {};
class COnZenthShockwaveActivatedFilter
    : public CKeywordFilter<CZenthActivatedNodeFilter<COnZenthShockwave>, 19353, missionkeywords::kZenthShockwaveActivated> {};
class COnZenthLightningNoTargetFilter
    : public CKeywordFilter<CZenthFailureNodeFilter<3>, 19358, missionkeywords::kZenthLightningNoTarget> {};
class COnZenthLightningFriendlyFilter
    : public CKeywordFilter<CZenthFailureNodeFilter<4>, 19359, missionkeywords::kZenthLightningFriendly> {};
class COnZenthLightningInvalidTargetFilter
    : public CKeywordFilter<CZenthFailureNodeFilter<5>, 19360, missionkeywords::kZenthLightningInvalidTarget> {};
