#pragma once
// Bomblets are ballistic projectiles: they tumble, fall under the scene's
// gravity and, where they strike the world, become a growing spherical
// shockwave that damages each object it reaches once. CBombletSuperClass is
// the flight, the launch scatter, the hit bookkeeping and the properties
// every kind shares; CBomblet draws its own shockwave with two spheres
// (CBombletShockwave) and bursts in open space when its time runs out.
// Every live bomblet is listed in the bomblet manager ("BombletMgr"), where
// chaff and anti-bomblet turrets find them.
#include <cstdint>
#include <string>
#include <vector>

#include "collision/ProceduralSphere.h"
#include "weapons/Projectile.h"

// A sphere the bomblet sizes, colours and fades; nothing of its own.
class CBombletShockwave : public CProceduralSphere {
public:
    static constexpr uint32_t kClassID = 16059;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CProceduralSphere::IsKindOf(classID);
    }
};

class CBombletSuperClass : public CProjectile {
public:
    static constexpr uint32_t kClassID = 16114;

    // Listed with the bomblet manager; lives 5 s in a scene without water,
    // else 20 s.
    CBombletSuperClass();
    ~CBombletSuperClass() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // --- Properties: "muzzlevelx/y/z", "muzzlevarx/y/z",
    // "damageatepicenter", "damageatextents", "damageondirecthit",
    // "expansionrate", "maxradius" (0 or less refused), "initialradius".
    // Keys are told apart by their hash, so a key of the same hash counts
    // as that key. A number that is not finite is ignored. ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    bool HasExplosion() override { return true; }
    void Explode(const CVector3*, const CVector3*, bool) override {}
    bool CanHitOwner() override { return mbExploded; }
    // The world: exploded, terrain collision off. An object (its own
    // collidable hull too): the lifespan ends unless exploded, and
    // "objecthititem" plays. True.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;
    int32_t LoadDefaultModel() override { return LoadModel("bomblet.pmdl"); }
    // Lifespan down; the explosion once exploded, else launch (once) and fly.
    void Update(float gameMs) override;
    // Exploded and disarmed, out of the manager's list; the caller ends its
    // lifespan.
    void Disarm() override;

    // --- The steps of an update ---
    // Owner's velocity plus the muzzle velocity and scatter; a random spin.
    virtual void Launch();
    // One ballistic step.
    virtual void Fly(float gameMs);
    virtual void UpdateExplosion(float) {}

    // The catalog's sound item at the point, heard from player 0's camera;
    // nothing for an empty name.
    void PlayHitItem(const CVector3& point, const std::string& itemName);

    bool IsExploded() const { return mbExploded; }
    bool IsLaunched() const { return mbLaunched; }
    bool IsDisarmed() const { return mbDisarmed; }
    float GetSpinRate() const { return mSpinRate; }
    const CVector3& GetSpinAxis() const { return mSpinAxis; }
    float GetShockwaveRadius() const { return mShockwaveRadius; }
    float GetMaxRadius() const { return mMaxRadius; }
    float GetExpansionRate() const { return mExpansionRate; }
    float GetDamageOnDirectHit() const { return mDamageOnDirectHit; }
    const CVector3& GetMuzzleVelocity() const { return mMuzzleVelocity; }

protected:
    // The damage of the shockwave at its present radius.
    float ShockwaveDamage() const;
    // The lifespan the shockwave needs to grow to its maximum; 0 when it
    // cannot grow.
    float ShockwaveLifespan() const;
    // Sphere, then craft box or sphere test of the shockwave against the
    // object; each object once.
    bool ShockwaveHits(CActor* object, CVector3& contact);
    void SetExploded() { mbExploded = true; }
    void SetShockwaveRadius(float radius) { mShockwaveRadius = radius; }
    float GetDamageAtEpicenter() const { return mDamageAtEpicenter; }
    // The shockwave's record of the objects it hit.
    bool HasHit(const CActor* object) const;
    void AddHit(const CActor* object) { mHitNetIDs.push_back(object->GetNetID()); }

private:
    bool mbExploded = false;
    bool mbLaunched = false;
    bool mbDisarmed = false;
    float mSpinRate = 0.0f;
    float mDamageAtEpicenter = 50.0f;
    float mDamageAtExtents = 0.0f;
    float mDamageOnDirectHit = 100.0f;
    float mExpansionRate = 30.0f;
    float mMaxRadius = 110.0f;
    float mMaxRadiusReciprocal = 1.0f / 110.0f;
    float mShockwaveRadius = 20.0f;
    CVector3 mSpinAxis{0.0f, 1.0f, 0.0f};
    CVector3 mMuzzleVelocity{0.0f, 90.0f, 0.0f};
    CVector3 mMuzzleVariance;
    // The objects the shockwave has hit, by Net ID: an address can be
    // reused by a later object.
    std::vector<uint32_t> mHitNetIDs;

    static CStaticNameSet msBuiltinNames;
};

class CBomblet : public CBombletSuperClass {
public:
    static constexpr uint32_t kClassID = 16058;
    static constexpr uint32_t kMainColour = 0x803278AA;
    static constexpr uint32_t kFlashColour = 0x14A0C8F0;
    static constexpr uint8_t kShockwaveAlpha = 140;

    CBomblet();
    // Destroys both spheres.
    ~CBomblet() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBombletSuperClass::IsKindOf(classID);
    }
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // Disarmed: nothing. Before the explosion: the projectile's test. After
    // it: the shockwave's.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // Exploded (or disarmed, which counts as exploded): no segment is left,
    // a hull is reached by the shockwave's test alone.
    bool TestsAgainstMeshes() override { return !IsExploded(); }
    // The impact: the scene's plane or terrain explosion class, else the
    // bomblet's own spheres; its children destroyed.
    void Explode(const CVector3* point, const CVector3* normal, bool onPlane) override;
    // The shockwave's falloff once exploded, else the direct-hit damage.
    float GetDamageAgainst(CActor* target) override;
    // Flies while it has time or the scene has water; bursts in space when
    // its time runs out.
    void Fly(float gameMs) override;
    void UpdateExplosion(float gameMs) override;

    // The vertex colours of a sphere: every vertex with alpha 140, or, on a
    // plane, the lower half and vertex 1 clear.
    void ColorShockwaveTerrain(CBombletShockwave* sphere);
    void ColorShockwavePlane(CBombletShockwave* sphere);
    // Red rises by 0.2 a second, alpha falls by 0.4 a second down to 0.
    static void FadeShockwave(CBombletShockwave* sphere, float seconds);

    CBombletShockwave* GetMainShockwave() const { return mpMainShockwave; }
    CBombletShockwave* GetFlashShockwave() const { return mpFlashShockwave; }
    float GetFlashRadius() const { return mFlashRadius; }
    bool IsFlashFinished() const { return mbFlashFinished; }

private:
    void ColorShockwave(CBombletShockwave* sphere, bool plane);
    // A sphere of the radius and colour at the bomblet's position, shown.
    CBombletShockwave* MakeShockwave(float radius, uint32_t colour);
    void ClearShockwaves();
    void DestroyChildren();

    bool mbFlashFinished = false;
    float mFlashRadius = 10.0f;
    CBombletShockwave* mpMainShockwave = nullptr;
    CBombletShockwave* mpFlashShockwave = nullptr;

    static CStaticNameSet msBuiltinNames;
};
