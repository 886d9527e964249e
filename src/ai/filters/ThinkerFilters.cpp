#include "ai/filters/ThinkerFilters.h"

#include <cmath>
#include <new>

#include "ai/AttackOtherThinker.h"
#include "ai/BehaviorThinker.h"
#include "ai/BombingRun.h"
#include "ai/Darter.h"
#include "ai/ExtendInPlaneTargetRelative.h"
#include "ai/FiringLeader.h"
#include "ai/FiringThinker.h"
#include "ai/FleeThinker.h"
#include "ai/FollowRoute.h"
#include "ai/Jinker.h"
#include "ai/PurePursuit.h"
#include "ai/PushThinker.h"
#include "ai/StationaryTurretThinker.h"
#include "ai/TargetSelectionThinker.h"
#include "ai/filters/FilterFields.h"

namespace {

using aifilter::ReadFloat;

// What a thinker node's processing is handed.
struct SThinkerNode {
    CVrmlNode& node;
    CZOVObject* parent;
    CAbsGameObjectDB* database;
    std::vector<CVrmlNode*>& children;
    CZOVObject*& created;
};

// Makes the thinker, names it and queues its preconditions with it as
// their parent, lets readFields read its own fields and hands it to the
// agent: the hand-over's code.
template <class TThinker, class TRead>
int32_t ProcessThinker(const SThinkerNode& in, TRead readFields)
{
    auto* thinker = new (std::nothrow) TThinker();
    in.created = thinker;
    if (thinker) {
        CThinkerFilter::ReadCommonFields(in.node, thinker, in.children);
        readFields(*thinker);
    }
    return CThinkerFilter::AddToParent(thinker, in.parent, in.database);
}

template <class TThinker>
int32_t ProcessPlainThinker(const SThinkerNode& in)
{
    return ProcessThinker<TThinker>(in, [](TThinker&) {});
}

// The push and attack-other nodes: the thinker stands under its agent
// before "node" is resolved relative to it. 1 without "node".
template <class TThinker, class TRead>
int32_t ProcessJumpingThinker(const SThinkerNode& in, TRead readRest)
{
    TThinker* thinker = nullptr;
    const int32_t result = ProcessThinker<TThinker>(in, [&thinker](TThinker& made) { thinker = &made; });
    if (result != 0) return result;
    std::string node;
    if (!aifilter::ReadString(in.node, "node", node)) return 1;
    thinker->SetNode(node);
    readRest(*thinker);
    return result;
}

}  // namespace

#define ZOV_THINKER_NODE SThinkerNode{node, parent, database, children, created}

int32_t SPurePursuitRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                 std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessThinker<CPurePursuit>(ZOV_THINKER_NODE, [&node](CPurePursuit& thinker) {
        CVector3 value;
        if (aifilter::ReadVector(node, "distance", value)) thinker.SetOffset(value);
        if (aifilter::ReadVector(node, "variance", value)) thinker.SetFollowDistance(value);
    });
}

int32_t SJinkerRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                            std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessPlainThinker<CJinker>(ZOV_THINKER_NODE);
}

int32_t SBehaviorThinkerRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                     std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    // The behaviours are queued after the preconditions.
    return ProcessThinker<CBehaviorThinker>(ZOV_THINKER_NODE, [&node, &children](CBehaviorThinker&) {
        aifilter::AppendNodes(node, "behaviors", children);
    });
}

int32_t SFiringLeaderRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                  std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessThinker<CFiringLeader>(ZOV_THINKER_NODE, [&node](CFiringLeader& thinker) {
        float value = 0.0f;
        if (ReadFloat(node, "weight", value)) thinker.SetWeight(value);
        if (ReadFloat(node, "radMult", value)) thinker.SetRadiusMultiplier(value);
    });
}

int32_t SFollowWPRouteRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                   std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessThinker<CFollowRoute>(ZOV_THINKER_NODE, [&node](CFollowRoute& thinker) {
        // Names that name no sphere are skipped by the route itself.
        const CVrmlField* field = aifilter::FindField(node, "route");
        if (field && field->GetKind() == kVrmlFieldString) {
            const auto names = field->GetStrings();
            thinker.SetRoute(std::vector<std::string>(names.begin(), names.end()));
        }
    });
}

int32_t SFleeThinkerRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                 std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessThinker<CFleeThinker>(ZOV_THINKER_NODE, [&node](CFleeThinker& thinker) {
        float radius = 0.0f;
        if (ReadFloat(node, "radius", radius)) thinker.SetFleeRadius(radius);
        CVector3 point;
        if (aifilter::ReadVector(node, "point", point)) thinker.SetFleePoint(point, true);
    });
}

int32_t SDarterRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                            std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessPlainThinker<CDarter>(ZOV_THINKER_NODE);
}

int32_t SPushThinkerRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                 std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessJumpingThinker<CPushThinker>(ZOV_THINKER_NODE, [](CPushThinker&) {});
}

int32_t SPopThinkerRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessPlainThinker<CPopThinker>(ZOV_THINKER_NODE);
}

int32_t SAttackOtherThinkerRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                        std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessJumpingThinker<CAttackOtherThinker>(ZOV_THINKER_NODE, [&node](CAttackOtherThinker& thinker) {
        bool use = true;
        if (aifilter::ReadBool(node, "useSecondaryTarget", use)) thinker.SetUseSecondaryTarget(use);
    });
}

int32_t SExtendInPlaneRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                   std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessThinker<CExtendInPlaneTargetRelative>(
        ZOV_THINKER_NODE, [&node](CExtendInPlaneTargetRelative& thinker) {
            float value = 0.0f;
            if (ReadFloat(node, "desiredHeight", value)) thinker.SetDesiredHeight(value);
            if (ReadFloat(node, "coneHalfAngle", value)) thinker.SetConeHalfAngle(value * aifilter::kDegreesToRadians);
        });
}

int32_t STargetSelectionRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                     std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessThinker<CTargetSelectionThinker>(ZOV_THINKER_NODE, [&node](CTargetSelectionThinker& thinker) {
        std::string method;
        if (aifilter::ReadString(node, "method", method)) thinker.SetMethod(method);
    });
}

int32_t SBombingRunRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessThinker<CBombingRun>(ZOV_THINKER_NODE, [&node](CBombingRun& thinker) {
        float value = 0.0f;
        if (ReadFloat(node, "offsetHeight", value)) thinker.SetMeanOffsetHeight(value);
        if (ReadFloat(node, "offsetHeightVariance", value)) thinker.SetOffsetHeightVariance(value);
    });
}

int32_t SFiringThinkerRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                   std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessPlainThinker<CFiringThinker>(ZOV_THINKER_NODE);
}

int32_t SStationaryTurretRow::Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,
                                      std::vector<CVrmlNode*>& children, CZOVObject*& created)
{
    return ProcessThinker<CStationaryTurretThinker>(ZOV_THINKER_NODE, [&node](CStationaryTurretThinker& thinker) {
        float value = 0.0f;
        if (ReadFloat(node, "retargetTime", value)) {
            thinker.SetRetargetTime(value);
            if (ReadFloat(node, "retargetVar", value)) thinker.SetRetargetVariance(value);
        }
        if (ReadFloat(node, "outOfRangeTime", value)) {
            thinker.SetOutOfRangeTime(value);
            if (ReadFloat(node, "outOfRangeVar", value)) thinker.SetOutOfRangeVariance(value);
        }
        if (ReadFloat(node, "targetRange", value)) thinker.SetTargetRangeSquared(value * value);
        if (ReadFloat(node, "retargetDamager", value)) thinker.SetRetargetDamagerChance(value);
        if (ReadFloat(node, "radiusmultiplier", value)) {
            value = std::fabs(value);
            thinker.SetRadiusMultiplier(value == 0.0f ? 1.0f : value);
        }
    });
}
#undef ZOV_THINKER_NODE
