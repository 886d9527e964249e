#pragma once
// CProceduralLaser is a laser bolt drawn as a stretched model: it grows out
// of the muzzle to the full length of its model while it flies, and when it
// hits something its head stops and it shrinks from the tail until it
// vanishes. In everything else it is a laser (fields, keys, damage, launch),
// but it is a projectile of its own, not a kind of CLaser.
#include <cstdint>

#include "weapons/Laser.h"

class CProceduralLaser : public TBoltLaser<CProjectile> {
public:
    static constexpr uint32_t kClassID = 16200;
    static constexpr float kInitialLifespan = 4.0f;
    // Hit state bits.
    enum : uint8_t { kHeadStopped = 0x1, kHitWorld = 0x2, kObjectHitPending = 0x4, kWorldHitPending = 0x8 };

    CProceduralLaser();
    ~CProceduralLaser() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // --- Properties: the laser's ---
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The bolt's full length, from its tail to where its record last stood,
    // against another object; nothing once the head has stopped.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // The bolt's full length clipped against one mesh; nothing once it has
    // hit the world.
    bool IntersectMesh(CCollisionRecord* own, CMeshCollisionShape* shape, float& distance,
                       CVector3& normal) override;
    // A hit stops the head at the next update instead of ending the
    // lifespan; a touch of the owner changes nothing.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;

    // The laser's reset, then length 0 and no hits.
    void ResetForReuse() override;
    // The projectile's, then the model measured and the length 0.
    void OnEnterPlay() override;
    // Grows while flying; shrinks at its speed, the head standing, after a
    // hit, and is retired at length 0.
    void Update(float gameMs) override;

    uint8_t GetHitState() const { return mHitState; }
    float GetLengthFraction() const { return mLengthFraction; }
    float GetModelLength() const { return mModelLength; }
    float GetTravelled() const { return mTravelled; }

private:
    // The unit direction from the record's stored position to the node's.
    CVector3 Heading(CCollisionRecord* own, bool velocityWhenStill);

    uint8_t mHitState = 0;
    float mLengthFraction = 0.0f;
    float mModelLength = 0.0f;
    float mTravelled = 0.0f;

    static CStaticNameSet msBuiltinNames;
};
