#include "ai/EvadeBehavior.h"

#include "ai/AISupport.h"
#include "god/Actor.h"

bool CEvadeBehavior::IsOpposed(uint8_t actorAffiliation, uint8_t targetAffiliation)
{
    if (actorAffiliation == kAffiliationFriendly) return targetAffiliation == kAffiliationHostile;
    if (actorAffiliation == kAffiliationHostile) return targetAffiliation == kAffiliationFriendly;
    return true;
}

bool CEvadeBehavior::GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target)
{
    if (!target || !actor) return false;
    if (!IsOpposed(actor->GetAffiliation(), target->GetAffiliation())) return false;
    const CVector3 position = GetWorldPosition(actor);
    const CVector3 threat = GetWorldPosition(AsSceneObject(target));
    CVector3 away = position - threat;
    if (mRangeSquared != 0.0f && away.LengthSquared() > mRangeSquared) return false;
    away.Normalize();
    point = position + away * mFleeDistance;
    return true;
}
