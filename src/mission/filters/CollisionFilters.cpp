#include "mission/filters/CollisionFilters.h"

#include "core/Utilities.h"
#include "mission/CollisionConditions.h"
#include "mission/WaypointConditions.h"
#include "mission/ZenthPowerConditions.h"

#define ZOV_MISSION_NODE_ARGS                                                                                     \
    CVrmlNode &node, CZOVObject *, const std::string &, CAbsGameObjectDB *, std::vector<CVrmlNode *> &children, \
        CZOVObject *&childContext, CZOVObject *parent, CZOVObject *&childParent

uint8_t ZenthActivationLevel(const std::string& level)
{
    static const char* const kLevels[] = {"any", "standard", "perfect", "failed"};
    const std::string key = NormalizedKey(level);
    for (uint8_t i = 0; i < 4; ++i)
        if (key == kLevels[i]) return static_cast<uint8_t>(i + 1);
    return COnZenthPower::kAnyLevel;
}

template <class Condition>
int32_t CCollisionNodeFilter<Condition>::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new Condition;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* craft = RequiredField(node, "craft", kVrmlFieldString);
        if (!craft) return false;
        condition->SetCraft(craft->GetString());
        if (const CVrmlField* damager = OptionalField(node, "damager", kVrmlFieldString))
            condition->SetDamager(damager->GetString());
        condition->SetMinimumDamage(OptionalNumber(node, "damageDealt", 0.0f));
        return true;
    });
}

int32_t CTerrainCollisionNodeFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnTerrainCollision;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* craft = RequiredField(node, "craft", kVrmlFieldString);
        if (!craft) return false;
        condition->SetCraft(craft->GetString());
        condition->SetMinimumDamage(OptionalNumber(node, "damageDealt", 0.0f));
        return true;
    });
}

int32_t CConstraintsExitedNodeFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnConstraintsExited;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        // "player" counts from 1; truncated, below 1 the first player.
        condition->SetPlayerIndex(ToUnsigned(OptionalNumber(node, "player", 1.0f) - 1.0f));
        return true;
    });
}

template <class Condition>
int32_t CWaypointNodeFilter<Condition>::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new Condition;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* waypoint = RequiredField(node, "waypoint", kVrmlFieldString);
        if (!waypoint) return false;
        const CVrmlField* target = RequiredField(node, "target", kVrmlFieldString);
        if (!target) return false;
        condition->SetWaypoint(waypoint->GetString());
        condition->SetTarget(target->GetString());
        return true;
    });
}

int32_t COneReachesNodeFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnOneReachesWaypoint;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* waypoint = RequiredField(node, "waypoint", kVrmlFieldString);
        if (!waypoint) return false;
        condition->SetWaypoint(waypoint->GetString());
        // As written: "_anyplayer" is a name like any other here.
        return RequiredNames(node, "craft", kNamesAsWritten,
                             [&](const std::string& name) { condition->AddCraft(name); });
    });
}

template <uint8_t Direction>
int32_t CPlaneNodeFilter<Direction>::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnPlaneTraversed;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* plane = RequiredField(node, "plane", kVrmlFieldString);
        if (!plane) return false;
        condition->SetPlane(plane->GetString());
        if (!RequiredNames(node, "target", kNamesNormalized | kNamesAnyPlayer, [&](const std::string& name) { condition->AddTarget(name); }))
            return false;
        condition->SetDirection(Direction);
        return true;
    });
}

template <class Condition>
int32_t CZenthActivatedNodeFilter<Condition>::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new Condition;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        if (!RequiredNames(node, "sourcecraft", kNamesNormalized | kNamesAnyPlayer,
                           [&](const std::string& name) { condition->AddSourceCraft(name); }))
            return false;
        condition->SetEventKind(CZenthPowerEvent::kActivated);
        const CVrmlField* level = RequiredField(node, "level", kVrmlFieldString);
        if (!level) return false;
        condition->SetActivationLevel(ZenthActivationLevel(level->GetString()));
        if constexpr (std::is_same_v<Condition, COnZenthLightning>) condition->SetFailureReason(0);
        return true;
    });
}

template <uint8_t Reason>
int32_t CZenthFailureNodeFilter<Reason>::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnZenthLightning;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        if (!RequiredNames(node, "sourcecraft", kNamesNormalized | kNamesAnyPlayer,
                           [&](const std::string& name) { condition->AddSourceCraft(name); }))
            return false;
        condition->SetEventKind(CZenthPowerEvent::kReport);
        condition->SetFailureReason(Reason);
        return true;
    });
}

#undef ZOV_MISSION_NODE_ARGS

template class CCollisionNodeFilter<COnCraftCollision>;
template class CCollisionNodeFilter<COnProjectileCollision>;
template class CWaypointNodeFilter<COnWaypointReached>;
template class CWaypointNodeFilter<COnWaypointExited>;
template class CPlaneNodeFilter<0>;
template class CPlaneNodeFilter<1>;
template class CZenthActivatedNodeFilter<COnZenthLightning>;
template class CZenthActivatedNodeFilter<COnZenthShield>;
template class CZenthActivatedNodeFilter<COnZenthReflex>;
template class CZenthActivatedNodeFilter<COnZenthShockwave>;
template class CZenthFailureNodeFilter<3>;
template class CZenthFailureNodeFilter<4>;
template class CZenthFailureNodeFilter<5>;
