#pragma once
// A mine thrown by a weapon. It leaves the launcher with a muzzle velocity
// and a random scatter, tumbles about a random axis while it travels,
// falls where the scene has terrain and sticks where it lands; after its
// arming time it explodes when an object comes within its trigger radius
// (each object triggers it once), or when its expiration time is up. Before
// it is armed it explodes on direct contact only. It never counts its
// lifespan down: it stays in play until it explodes or is disarmed.
//
// The armed sub-node named by the plain property "armedmodel" is the
// object "<mine name><path>" of the database; the mine sets its "hidden"
// property, and a path that names no object does nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "weapons/Projectile.h"

class CProximityMine : public CProjectile {
public:
    static constexpr uint32_t kClassID = 16196;

    CProximityMine();
    ~CProximityMine() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // --- Properties: "muzzlevelx/y/z", "muzzlevarx/y/z", "friendlytrigger",
    // "prearmeddamage", "armeddamage", "friendlydamagefactor", "radius",
    // "expirationtime", "expirationexplosionsoundname",
    // "expirationexplosionclassname", "armingtime", "traveltime",
    // "explosionsoundname", "explosionclassname". A number that is not
    // finite is ignored. ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // Spent: never. Armed: the trigger sphere (a craft's box grown by the
    // radius), each object once. Before: the projectile's swept test.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // Armed, the trigger sphere reaches a hull, not its segment; spent, it
    // reaches nothing.
    bool TestsAgainstMeshes() override { return !mbArmed && !mbSpent; }
    // The armed or pre-armed damage, scaled by the friendly factor for the
    // mine's own side.
    float GetDamageAgainst(CActor* target) override;
    // Armed, its own owner sets it off too.
    bool CanHitOwner() override { return mbArmed; }
    // Sticks where it meets the world; explodes on anything else, a hull
    // of an actor's own model too. True.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;
    int32_t LoadDefaultModel() override { return LoadModel("bomblet.pmdl"); }
    bool IsRecyclable() override { return false; }
    void Update(float gameMs) override;
    void Disarm() override;

    // --- The phases ---
    // Scatter, spin and the armed sub-node hidden; the clock starts.
    virtual void LaunchMine();
    virtual void PreArmUpdate(float gameMs);
    virtual void ArmedUpdate(float gameMs);
    virtual void TravelUpdate(float gameMs);
    virtual void Arm();

    bool IsArmed() const { return mbArmed; }
    bool IsSpent() const { return mbSpent; }
    bool IsTravelling() const { return mbTravelling; }
    bool IsLaunched() const { return mbLaunched; }
    float GetSpinRate() const { return mSpinRate; }
    const CVector3& GetSpinAxis() const { return mSpinAxis; }
    float GetElapsed() const { return mElapsed; }

private:
    // Shows or hides the armed sub-node.
    void HideArmedModel(bool hide);
    void PlayImpact(const std::string& className, const std::string& sound);

    bool mbSpent = false;
    bool mbArmed = false;
    bool mbTravelling = true;
    bool mbLaunched = false;
    bool mbFriendlyTrigger = true;
    float mSpinRate = 0.0f;
    float mPreArmedDamage = 75.0f;
    float mArmedDamage = 100.0f;
    float mFriendlyDamageFactor = 1.0f;
    float mRadius = 110.0f;
    CVector3 mSpinAxis{0.0f, 1.0f, 0.0f};
    CVector3 mMuzzleVelocity{0.0f, 90.0f, 0.0f};
    CVector3 mMuzzleVariance;
    float mArmingTime = 5.0f;
    float mTravelTime = 5.0f;
    float mExpirationTime = -1.0f;
    std::string mExpirationSound;
    std::string mExpirationClass;
    std::string mExplosionSound;
    std::string mExplosionClass;
    float mElapsed = 0.0f;
    std::vector<uint32_t> mHitNetIDs;  // the objects that set it off, by Net ID serial

    static CStaticNameSet msBuiltinNames;
};
