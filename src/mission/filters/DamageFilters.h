#pragma once
// The condition nodes of combat, distance, ammunition and animation:
//   "onactordamaged" (alias "onactordamagedhitpoints"), "onactordestroyed",
//   "ondamagedby" (aliases "ondamagedbyhitpoints", "ondamagedbyprojectile"
//   and "ondamagedbyprojectilehitpoints", the last two counting only
//   projectile damage), "oncumulativedamage", "onpercentagedestroyed"
//   (alias "onpercentagedestroyedby"), "oncloserthan", "onfurtherthan",
//   "onammochange" and "onanimationstatus".
// An alias is a filter class of its own (its own class ID, its base's in
// the class-ID test) that reads exactly its base's fields. Names in target
// lists are lower-cased (the damagers of "ondamagedby" and the targets of
// "onpercentagedestroyed" are kept as written), and "_anyplayer" stands for
// every player. A damage node with neither "hitpoints" nor "percentage"
// fails the file with 17100.
#include <cstdint>
#include <string>
#include <vector>

#include "mission/filters/ConditionFilter.h"

// The class ID, the class-ID test and the keyword of one node filter.
template <class Base, uint32_t ID, const char* Keyword>
class CKeywordFilter : public Base {
public:
    static constexpr uint32_t kClassID = ID;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || Base::IsKindOf(classID); }
    void GetKeyword(std::string& keyword) const override { keyword = Keyword; }
};

class COnDamagedBy;

// What the damage and distance nodes share: the thresholds of the damage
// nodes ("hitpoints" before "percentage") and the fields of the distance
// nodes.
class CDamageNodeFilter : public CConditionFilter {
protected:
    // Target lists: lower-cased, "_anyplayer" standing for every player.
    static constexpr uint8_t kPlayerNames = kNamesNormalized | kNamesAnyPlayer;

    struct SThreshold {
        bool hitpoints = false;
        float value = 0.0f;
    };
    // False when neither field is there.
    bool ReadThreshold(CVrmlNode& node, SThreshold& threshold) const;
    // "actor1", "actor2" and "distance" (stored squared); 0, or 2 after
    // reporting a bad field.
    template <class Condition>
    int32_t ReadDistanceFields(CVrmlNode& node, Condition& condition) const;
};

namespace missionkeywords {
inline constexpr char kActorDamaged[] = "onactordamaged";
inline constexpr char kActorDamagedHP[] = "onactordamagedhitpoints";
inline constexpr char kActorDestroyed[] = "onactordestroyed";
inline constexpr char kAmmoChange[] = "onammochange";
inline constexpr char kAnimationStatus[] = "onanimationstatus";
inline constexpr char kCloserThan[] = "oncloserthan";
inline constexpr char kFurtherThan[] = "onfurtherthan";
inline constexpr char kCumulativeDamage[] = "oncumulativedamage";
inline constexpr char kDamagedBy[] = "ondamagedby";
inline constexpr char kDamagedByHP[] = "ondamagedbyhitpoints";
inline constexpr char kDamagedByProjectile[] = "ondamagedbyprojectile";
inline constexpr char kDamagedByProjectileHP[] = "ondamagedbyprojectilehitpoints";
inline constexpr char kPercentageDestroyed[] = "onpercentagedestroyed";
inline constexpr char kPercentageDestroyedBy[] = "onpercentagedestroyedby";
}  // namespace missionkeywords

// The node handler's arguments, as every filter receives them.
#define ZOV_MISSION_NODE_HANDLER                                                                                \
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,                    \
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext, \
                       CZOVObject* parent, CZOVObject*& childParent) override

class COnActorDamagedFilter : public CKeywordFilter<CDamageNodeFilter, 19314, missionkeywords::kActorDamaged> {
public:
    ZOV_MISSION_NODE_HANDLER;
};
class COnActorDamagedHPFilter
    : public CKeywordFilter<COnActorDamagedFilter, 19321, missionkeywords::kActorDamagedHP> {};

class COnActorDestroyedFilter : public CKeywordFilter<CDamageNodeFilter, 19315, missionkeywords::kActorDestroyed> {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class COnAmmoChangeFilter : public CKeywordFilter<CDamageNodeFilter, 19354, missionkeywords::kAmmoChange> {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class COnAnimationStatusFilter
    : public CKeywordFilter<CDamageNodeFilter, 19325, missionkeywords::kAnimationStatus> {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class COnCloserThanFilter : public CKeywordFilter<CDamageNodeFilter, 19319, missionkeywords::kCloserThan> {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class COnFurtherThanFilter : public CKeywordFilter<CDamageNodeFilter, 19320, missionkeywords::kFurtherThan> {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class COnCumulativeDamageFilter
    : public CKeywordFilter<CDamageNodeFilter, 19340, missionkeywords::kCumulativeDamage> {
public:
    ZOV_MISSION_NODE_HANDLER;
};

class COnDamagedByFilter : public CKeywordFilter<CDamageNodeFilter, 19329, missionkeywords::kDamagedBy> {
public:
    ZOV_MISSION_NODE_HANDLER;
};
class COnDamagedByHPFilter : public CKeywordFilter<COnDamagedByFilter, 19330, missionkeywords::kDamagedByHP> {};

// Runs the "ondamagedby" handler, then counts only projectile damage.
class COnDamagedByProjectileFilter
    : public CKeywordFilter<COnDamagedByFilter, 19347, missionkeywords::kDamagedByProjectile> {
public:
    ZOV_MISSION_NODE_HANDLER;
};
class COnDamagedByProjectileHPFilter
    : public CKeywordFilter<COnDamagedByProjectileFilter, 19348, missionkeywords::kDamagedByProjectileHP> {};

class COnPercentageDestroyedFilter
    : public CKeywordFilter<CDamageNodeFilter, 19323, missionkeywords::kPercentageDestroyed> {
public:
    ZOV_MISSION_NODE_HANDLER;
};
class COnPercentageDestroyedByFilter
    : public CKeywordFilter<COnPercentageDestroyedFilter, 19332, missionkeywords::kPercentageDestroyedBy> {};

#undef ZOV_MISSION_NODE_HANDLER
