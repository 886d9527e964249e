#include "support/TestCollisionActor.h"

#include <algorithm>

bool CTestCollisionActor::IntersectSegment(CCollisionRecord*, CCollisionRecord* other, float& entry, float&,
                                           CVector3& contact)
{
    if (!segmentHit) return false;
    if (!hits.empty() && std::find(hits.begin(), hits.end(), other->GetObject()) == hits.end()) return false;
    entry = segmentDistance;
    contact = segmentPoint;
    return true;
}

bool CTestCollisionActor::IntersectMesh(CCollisionRecord*, CMeshCollisionShape*, float& distance, CVector3& contact)
{
    if (!meshHit) return false;
    distance = meshDistance;
    if (!meshDistances.empty()) {
        distance = meshDistances.front();
        meshDistances.erase(meshDistances.begin());
    }
    contact = meshNormal;
    return true;
}

bool CTestCollisionActor::OnCollision(CCollisionEvent* event, uint32_t)
{
    collisions.push_back(event->GetCollider());
    if (onCollision) onCollision(event);
    return answer;
}

bool CRecordingCollisionSink::HandleEvent(CCollisionEvent& event,
                                          CEventSource<CEventSink<CCollisionEvent>, CCollisionEvent>*)
{
    SSeenCollision copy;
    copy.collider = event.GetCollider();
    copy.collidee = event.GetCollidee();
    copy.worldObject = event.GetWorldObject();
    copy.terrain = event.GetTerrain();
    event.GetCollisionPoint(copy.point);
    event.GetCollisionNormal(copy.normal);
    seen.push_back(copy);
    if (hook) hook(event);
    return answer;
}
