#pragma once
// A bomblet that, where it strikes the world, sends a wave creeping along
// the ground away from the impact in the horizontal direction it was fired
// in. Every creation period it lays a damage ring and an explosion at the
// wave's front, which follows the terrain; with several lines the rings
// fan out over a cone about the vertical through the impact. Each ring
// grows at the expansion rate; an object inside rings is hit once per
// powerwave and takes the sum of their terms.
#include <cstdint>
#include <string>
#include <vector>

#include "weapons/Bomblet.h"

class CBombletPowerwave : public CBombletSuperClass {
public:
    static constexpr uint32_t kClassID = 16115;
    // More lines than this are refused: each is walked every creation.
    static constexpr uint32_t kMaxLines = 360;

    CBombletPowerwave();
    ~CBombletPowerwave() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBombletSuperClass::IsKindOf(classID);
    }

    // --- Properties: "lifeaftercollision", "terrainvelocity",
    // "creationfrequency", "creationlifetime" (seconds), "conehalfangle"
    // (degrees), "numberoflines", "friendlydamagemultiplier"; then the
    // bomblet's. A number that is not finite is ignored. ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // Before the impact the projectile's test; after it, the first ring
    // that holds the object, each object once.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // After the impact (or disarmed) a hull is reached by the rings' test
    // alone.
    bool TestsAgainstMeshes() override { return !IsExploded(); }
    // The impact: its explosion, the first ring and the front set out.
    void Explode(const CVector3* point, const CVector3* normal, bool onPlane) override;
    // The sum of the terms of the rings that hold the target after the
    // impact, the direct-hit damage before; scaled for the owner's side.
    float GetDamageAgainst(CActor* target) override;
    // The bomblet's launch, then the creep direction.
    void Launch() override;
    // Rings expire, grow and are laid while creations are due.
    void UpdateExplosion(float gameMs) override;

    // The scene's "powerwaveexplosionclass" (else "CCraftExplosion") at the
    // point, with "powerwavehititem" when asked.
    void SpawnExplosion(const CVector3& point, const CVector3& normal, bool withHitItem);

    struct SRing {
        float radius;
        CVector3 centre;
    };
    const std::vector<SRing>& GetRings() const { return mRings; }
    const CVector3& GetCreepDirection() const { return mDirection; }
    const CVector3& GetFrontPoint() const { return mFront; }

private:
    // The point's z put on the terrain; true when terrain was found.
    static bool PlaceOnTerrain(CVector3& point, CVector3& normal);
    void AdvanceFront();

    float mLifeAfterCollisionMs = 4000.0f;
    float mTerrainVelocity = 40.0f;
    float mCreationPeriodMs = 200.0f;
    float mCreationLifetimeMs = 2000.0f;
    float mNextCreationMark = 0.0f;
    CVector3 mDirection{0.0f, 1.0f, 0.0f};
    CVector3 mImpact;
    CVector3 mFront;
    uint32_t mLines = 1;
    float mConeHalfAngle = 0.0f;
    float mFriendlyMultiplier = 0.1f;
    std::vector<SRing> mRings;

    static CStaticNameSet msBuiltinNames;
};
