#pragma once
// Test actors for the collision pass: they answer the pass's questions as
// told (projectile with its own segment test, mesh test, owner, OnCollision)
// and record what they were asked; an optional hook runs inside
// OnCollision so a test can destroy or create objects mid-report. A
// recording sink keeps a copy of every collision event it gets.
#include <functional>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "god/Actor.h"

class CTestCollisionActor : public CActor {
public:
    // The custom segment test: a hit at `segmentDistance` with the contact
    // point, against the objects in `hits` (any other object when empty).
    bool projectile = false;
    bool segmentHit = false;
    float segmentDistance = 1.0f;
    CVector3 segmentPoint;
    std::vector<CActor*> hits;
    // The own mesh test.
    bool meshTest = false;
    bool meshHit = false;
    float meshDistance = 1.0f;
    // When set, one distance per call in turn (then meshDistance).
    std::vector<float> meshDistances;
    CVector3 meshNormal;
    CActor* owner = nullptr;
    bool mayHitOwner = false;
    bool answer = true;
    float damage = 0.0f;  // what it deals to anything it hits
    std::function<void(CCollisionEvent*)> onCollision;

    // What OnCollision was given: the striking record's object, each time.
    std::vector<CActor*> collisions;

    bool IsProjectile() override { return projectile; }
    bool TestsAgainstMeshes() override { return meshTest; }
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    bool IntersectMesh(CCollisionRecord* own, CMeshCollisionShape* shape, float& distance, CVector3& contact) override;
    CActor* GetOwner() override { return owner; }
    bool CanHitOwner() override { return mayHitOwner; }
    float GetDamageAgainst(CActor*) override { return damage; }
    bool OnCollision(CCollisionEvent* event, uint32_t param) override;
};

// A copy of what a sink saw of one event.
struct SSeenCollision {
    CActor* collider = nullptr;
    CActor* collidee = nullptr;
    CMeshCollisionShape* worldObject = nullptr;
    CPlanarCollisionShape* terrain = nullptr;
    CVector3 point;
    CVector3 normal;
};

class CRecordingCollisionSink : public CEventSink<CCollisionEvent> {
public:
    bool answer = true;
    std::vector<SSeenCollision> seen;
    std::function<void(CCollisionEvent&)> hook;
    bool HandleEvent(CCollisionEvent& event, CEventSource<CEventSink<CCollisionEvent>, CCollisionEvent>*) override;
};
