#pragma once
// The counter to bomblets: a missile that flies straight for a set time,
// bursts into a cloud and, while the cloud lives, destroys each frame the
// nearest bomblet within its kill radius; the cloud also hits every object
// inside its damage radius once.
#include <cstdint>
#include <string>
#include <vector>

#include "weapons/Projectile.h"

class CChaffMissile : public CProjectile {
public:
    static constexpr uint32_t kClassID = 16194;

    // Lives until its time to detonate.
    CChaffMissile();
    ~CChaffMissile() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // --- Properties: "velocitymag" (also sets the velocity along the
    // forward direction), "timetodetonate", "chafflifetime", "damagedealt",
    // "damageradius", "bombletkillradius" (the radii kept squared). Keys are
    // told apart by their hash. A number that is not finite is ignored. ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // Before the burst the projectile's test; after it, each object within
    // the damage radius once, the hit placed at the object's record.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // The cloud is no segment: a hull is reached by the cloud's test alone.
    bool TestsAgainstMeshes() override { return !mbDetonated; }
    float GetDamageAgainst(CActor*) override { return mDamageDealt; }
    // Flies, bursts when its time is up, then ends one bomblet a frame.
    void Update(float gameMs) override;
    // The rotation, then the velocity along the new forward direction.
    void SetLaunchTransform(const CMatrix3& rotation) override;

    bool IsDetonated() const { return mbDetonated; }

private:
    void Burst();
    void KillNearestBomblet();

    bool mbDetonated = false;
    float mTimeToDetonate = 3.0f;
    float mChaffLifetime = 1.0f;
    float mSpeed = 500.0f;
    float mKillRadiusSquared = 100000.0f;
    float mDamageRadiusSquared = 100000.0f;
    float mDamageDealt = 1.0f;
    std::vector<uint32_t> mHitNetIDs;  // by Net ID: an address can be reused

    static CStaticNameSet msBuiltinNames;
};
