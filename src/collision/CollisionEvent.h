#pragma once
// One reported collision, told by pointing at the striking record. The
// collision task fills the one event it owns and sends it; sinks read it
// during the send only.
#include "core/EventSource.h"
#include "geometry/math/Vector3.h"

class CActor;
class CCollisionRecord;
class CMeshCollisionShape;
class CPlanarCollisionShape;

struct alignas(16) CCollisionEvent {
    CCollisionRecord* pRecord = nullptr;
    CPlanarCollisionShape* pTerrain = nullptr;
    CMeshCollisionShape* pWorldObject = nullptr;
    CVector3 ownContactNormal;
    float spare = 0.0f;
    CVector3 otherContactNormal;

    // The striking record's object.
    CActor* GetCollider() const;
    // The object of the record it hit, or none.
    CActor* GetCollidee() const;
    void GetCollisionPoint(CVector3& point) const;
    void GetCollisionNormal(CVector3& normal) const;
    // A mesh shape or a planar shape was hit.
    bool IsWorldCollision() const { return pWorldObject != nullptr || pTerrain != nullptr; }
    // The actor whose own mesh shape was hit (a craft's collidable hull):
    // such a world collision is a hit on that actor, not on the world.
    // None for the ground, a shape of the scene or a record hit.
    CActor* GetStruckOwner() const;
    CMeshCollisionShape* GetWorldObject() const { return pWorldObject; }
    CPlanarCollisionShape* GetTerrain() const { return pTerrain; }
    const CVector3& GetColliderPosition() const;
    // Asked only when there is a collidee.
    const CVector3& GetCollideePosition() const;
};

using CCollisionEventSink = CEventSink<CCollisionEvent>;
using CCollisionEventSource = CEventSource<CEventSink<CCollisionEvent>, CCollisionEvent>;
