#include "ai/AvoidTargetBehavior.h"

#include <cmath>

#include "ai/AISupport.h"
#include "god/Actor.h"
#include "weapons/Destructible.h"

bool CAvoidTargetBehavior::GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target)
{
    if (!target || !actor || !target->IsKindOf(CDestructible::kClassID)) return false;
    auto* object = static_cast<CDestructible*>(target);
    float time = mAvoidTime;
    float sizeFactor = 1.0f;
    if (IsLargeCraft(object)) {
        time = mLargeAvoidTime;
        sizeFactor = mLargeSizeFactor;
    }
    const float reach = time * actor->GetVelocity().Length();
    const CVector3 position = GetWorldPosition(actor);
    const CVector3 d = GetWorldPosition(object) - position;
    const float distanceSquared = d.LengthSquared();
    if (distanceSquared >= reach * reach) return false;
    const float distance = std::sqrt(distanceSquared);
    if (distance <= 1e-6f) return false;
    const CVector3 forward = GetUnitForward(actor);
    if (!IsInAvoidanceCone(forward, d * (1.0f / distance), distance, sizeFactor, object->GetBoundingRadius()))
        return false;
    point = position + forward + GetWorldAxes(actor).GetRow(2) * 2.0f;
    return true;
}
