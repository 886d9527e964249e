#include "collision/CollisionEvent.h"

#include "collision/CollisionRecord.h"
#include "collision/MeshCollisionShape.h"

CActor* CCollisionEvent::GetCollider() const { return pRecord ? pRecord->GetObject() : nullptr; }

CActor* CCollisionEvent::GetCollidee() const
{
    if (!pRecord || !pRecord->GetCollidee()) return nullptr;
    return pRecord->GetCollidee()->GetObject();
}

CActor* CCollisionEvent::GetStruckOwner() const { return pWorldObject ? pWorldObject->GetOwner() : nullptr; }

void CCollisionEvent::GetCollisionPoint(CVector3& point) const
{
    CVector3 normal;
    pRecord->GetHitPointAndNormal(point, normal);
}

void CCollisionEvent::GetCollisionNormal(CVector3& normal) const
{
    CVector3 point;
    pRecord->GetHitPointAndNormal(point, normal);
}

const CVector3& CCollisionEvent::GetColliderPosition() const { return pRecord->GetStoredPosition(); }

const CVector3& CCollisionEvent::GetCollideePosition() const { return pRecord->GetCollidee()->GetStoredPosition(); }
