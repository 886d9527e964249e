#include "hud/CraftTracker.h"

#include "collision/CollisionTask.h"
#include "core/NamedObjectCache.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "weapons/Destructible.h"

namespace {

constexpr const char* kLineOfSight = "lineofsight";
// The property of each model, in the tracker's model order.
constexpr const char* kModelProperties[] = {"AllyTargetModel",         "OpponentTargetModel",
                                            "AllyObscuredTargetModel", "OpponentObscuredTargetModel",
                                            "AllyArrowModel",          "OpponentArrowModel"};
// Each tracker tests on every third frame.
constexpr uint32_t kLineOfSightPeriod = 3;

CCollisionTask* FindCollisionTask()
{
    static CNamedObjectCache<CCollisionTask> task{"CollisionTask"};
    return task.Get();
}

bool SameSide(const CGameObject* owner, const CActor* target)
{
    if (!owner || !target || !target->IsKindOf(CDestructible::kClassID)) return false;
    const uint8_t a = owner->GetAffiliation();
    const uint8_t b = target->GetAffiliation();
    return (a == kAffiliationFriendly && b == kAffiliationFriendly) ||
           (a == kAffiliationHostile && b == kAffiliationHostile);
}

} // namespace

uint32_t CCraftTracker::msConstructed = 0;

CCraftTracker::CCraftTracker() : mulLineOfSightCounter(msConstructed % kLineOfSightPeriod)
{
    ++msConstructed;
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kLineOfSight);
        CTargetTracker::AddBuiltinPropertyNames(msBuiltinNames);
    }
    FindCollisionTask();
}

CCraftTracker::~CCraftTracker() { DropModels(); }

void CCraftTracker::Cleanup()
{
    DropModels();
    CTargetTracker::Cleanup();
}

void CCraftTracker::DropModels()
{
    for (CWorldNode*& node : mpModels) DropModel(node);
    mpClearTargetNode = nullptr;
    mpObscuredTargetNode = nullptr;
    // The base's two fields were aliases: nothing of theirs to give back.
    mpArrowNode = nullptr;
    mpTargetNode = nullptr;
}

uint8_t CCraftTracker::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name != kLineOfSight) return CTargetTracker::GetBuiltinProperty(name, value);
    value.SetBool(mbLineOfSight != 0);
    return kPropertyHandled;
}

uint8_t CCraftTracker::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name != kLineOfSight) return CTargetTracker::SetBuiltinProperty(name, value);
    mbLineOfSight = value.AsBool() ? 1 : 0;
    return kPropertyHandled;
}

void CCraftTracker::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kLineOfSight] = CValue(mbLineOfSight != 0);
    CTargetTracker::GetBuiltinProperties(properties);
}

CPropertyNameSet& CCraftTracker::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CCraftTracker::SetDepth(float depth)
{
    CScreenWidget::SetDepth(depth);
    for (EModel model : {kAllyArrow, kAllyTarget, kOpponentArrow, kOpponentTarget, kAllyObscured, kOpponentObscured}) {
        CWorldNode* node = mpModels[model];
        if (!node) continue;
        const float* p = node->GetLocalPosition();
        node->SetLocalPosition(p[0], p[1], depth);
    }
}

void CCraftTracker::ApplyProperties()
{
    DropModels();
    for (int i = 0; i < kModelCount; ++i) mpModels[i] = LoadModelProperty(kModelProperties[i]);
    SetDepth(GetDepth());
    HideChildObjects();
    SetTarget(nullptr);
}

void CCraftTracker::HideAllModels()
{
    CTargetTracker::HideAllModels();
    for (CWorldNode* node : mpModels) SetNodeHidden(node, true);
}

void CCraftTracker::SetTarget(CActor* actor)
{
    CTargetTracker::SetTarget(actor);
    HideAllModels();
    const bool opponent = actor && actor->IsKindOf(CDestructible::kClassID) && !SameSide(mpOwnerCraft, actor);
    mpArrowNode = mpModels[opponent ? kOpponentArrow : kAllyArrow];
    mpClearTargetNode = mpModels[opponent ? kOpponentTarget : kAllyTarget];
    mpObscuredTargetNode = mpModels[opponent ? kOpponentObscured : kAllyObscured];
    mpTargetNode = mpClearTargetNode;
}

void CCraftTracker::Update(float realMs, float gameMs)
{
    CActor* target = gameMs != 0.0f && mbLineOfSight ? GetTarget() : nullptr;
    if (target && mpOwnerCraft && ++mulLineOfSightCounter >= kLineOfSightPeriod) {
        mulLineOfSightCounter = 0;
        CCollisionTask* task = FindCollisionTask();
        CSGNode* from = mpOwnerCraft->GetNode();
        CSGNode* to = target->GetNode();
        if (task && from && to) {
            const CVector3 start = CVector3::FromArray(from->GetBoundingSphere().centre);
            const CVector3 end = CVector3::FromArray(to->GetBoundingSphere().centre);
            const bool clear = task->TestSegment(start, end, mpOwnerCraft, target, true) != 0;
            mpTargetNode = clear ? mpClearTargetNode : mpObscuredTargetNode;
            SetNodeHidden(clear ? mpObscuredTargetNode : mpClearTargetNode, true);
        }
    }
    CTargetTracker::Update(realMs, gameMs);
}
