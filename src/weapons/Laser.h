#pragma once
// The bolt weapons. A laser flies straight at a fixed speed for a few
// seconds; the longer it has flown, the less it deals (the lifespan damage
// rule, which the beam shares). A flak laser also counts a near miss within
// its proximity radius as a hit, dealing its proximity damage and playing an
// impact of its own.
#include <cstdint>
#include <string>

#include "weapons/Projectile.h"

class CCollisionEvent;

// Damage by the time a bolt has left (milliseconds): the maximum above the
// maximum-damage time, the minimum below the minimum-damage time, linear in
// between. Equal times with the time left on them give the maximum.
float LaserLifespanDamage(float msLeft, float minDamage, float maxDamage, float minDamageMs, float maxDamageMs);

// How a class matches the laser keys: the bolt lasers by their hash, the
// beam by their normalised text.
enum class ELaserKeyMatch : uint8_t { kHash, kText };

// The damage fields every laser-like shot carries, with their property
// handling: the two damages and their times, the time left at impact and
// the damage mode (0 shield or hull, 1 shield only, 2 hull only). The keys
// are "damage", "mindamage", "maxdamage", "lifespanmindamage",
// "lifespanmaxdamage" (seconds), "shielddamageonly", "hulldamageonly", and
// "scalex", "scaley", "scalez" written only.
struct SLaserDamage {
    float minDamage = 10.0f;
    float maxDamage = 10.0f;
    float minDamageMs = 1000.0f;
    float maxDamageMs = 3000.0f;
    float timeLeftAtImpactMs = 4000.0f;
    int8_t damageMode = 0;

    float LifespanDamage(float msLeft) const
    {
        return LaserLifespanDamage(msLeft, minDamage, maxDamage, minDamageMs, maxDamageMs);
    }
    // 0 for the shot's owner, the damage to ally for the owner's side, else
    // the lifespan damage with the time left at impact.
    float DamageAgainst(const CProjectile& shot, CActor* target) const;
    // An object hit (not the world) keeps the shot's time left.
    void NoteImpact(const CProjectile& shot, const CCollisionEvent* event);
    // The keys for the projectile carrying these fields; false for any other
    // key. Numbers that are not finite are taken and ignored.
    bool GetProperty(CProjectile& shot, const std::string& name, CValue& value, ELaserKeyMatch match) const;
    bool SetProperty(CProjectile& shot, const std::string& name, const CValue& value, ELaserKeyMatch match);
    void GetProperties(CProjectile& shot, CPropertyMap& properties) const;
    static void AddPropertyNames(CPropertyNameSet& names);
};

// A bolt adds its speed ("velocitymag", re-aiming the velocity) to the
// damage fields; its keys go by their hash.
struct SLaserBolt : SLaserDamage {
    float speed = 2000.0f;

    bool GetProperty(CProjectile& bolt, const std::string& name, CValue& value) const;
    bool SetProperty(CProjectile& bolt, const std::string& name, const CValue& value);
    void GetProperties(CProjectile& bolt, CPropertyMap& properties) const;
    static void AddPropertyNames(CPropertyNameSet& names);
    // The rotation, then the velocity along the new forward axis at the speed.
    void Launch(CProjectile& bolt, const CMatrix3& rotation) const;
    // The lifespan counts the seconds down to 0.
    static void CountDown(CProjectile& bolt, float seconds);
    // The bolt flies straight on for the seconds (a bolt has no parent: its
    // local position is its world position, and the locked coordinates keep
    // theirs).
    static void Fly(CProjectile& bolt, float seconds);
};

// What every bolt laser shares over its projectile base: the bolt's fields
// as properties, the damage rule and mode, the look-ahead at the terrain,
// the launch along the forward axis, recycling and the laser's effect and
// launch sound.
template <class Base>
class TBoltLaser : public Base {
public:
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override
    {
        if (mBolt.GetProperty(*this, name, value)) return kPropertyHandled;
        return Base::GetBuiltinProperty(name, value);
    }
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override
    {
        if (mBolt.SetProperty(*this, name, value)) return kPropertyHandled;
        return Base::SetBuiltinProperty(name, value);
    }
    void GetBuiltinProperties(CPropertyMap& properties) override
    {
        Base::GetBuiltinProperties(properties);
        mBolt.GetProperties(*this, properties);
    }
    static void AddBuiltinPropertyNames(CPropertyNameSet& names)
    {
        SLaserBolt::AddPropertyNames(names);
        Base::AddBuiltinPropertyNames(names);
    }

    // The whole remaining path is tested against the terrain once.
    bool IsTerrainPathChecked() override { return true; }
    float GetDamageAgainst(CActor* target) override { return mBolt.DamageAgainst(*this, target); }
    uint8_t GetDamageKind() override { return static_cast<uint8_t>(mBolt.damageMode); }
    const char* GetEffectMaterialName() override { return "CMN_LASER_STANDARD"; }
    int32_t LoadDefaultModel() override { return this->LoadModel("Laser.pmdl"); }
    bool IsRecyclable() override { return true; }
    void SetLaunchTransform(const CMatrix3& rotation) override { mBolt.Launch(*this, rotation); }
    const char* GetLaunchSoundName() override { return "CMN_LASER_STANDARD"; }

    const SLaserBolt& GetBolt() const { return mBolt; }

protected:
    SLaserBolt mBolt;
};

class CLaser : public TBoltLaser<CProjectile> {
public:
    static constexpr uint32_t kClassID = 16020;
    static constexpr float kInitialLifespan = 4.0f;

    CLaser();
    ~CLaser() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // --- Properties: "velocitymag", "damage", "mindamage", "maxdamage",
    // "lifespanmindamage", "lifespanmaxdamage" (seconds), "shielddamageonly",
    // "hulldamageonly"; "scalex", "scaley", "scalez" written only ---
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // Keeps the time left on an object hit, then expires unless it touched
    // its owner.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;
    void ResetForReuse() override;
    // Straight flight; the lifespan counts down to 0 (AdvanceStraight).
    void Update(float gameMs) override;
    bool FliesStraight() const override { return true; }

private:
    static CStaticNameSet msBuiltinNames;
};

class CFlakLaser : public CLaser {
public:
    static constexpr uint32_t kClassID = 16201;

    CFlakLaser();
    ~CFlakLaser() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CLaser::IsKindOf(classID); }

    // --- Properties: "proximityradius", "proximitydamage",
    // "proximityexplosionclass", "proximityexplosionsound" ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // First the path widened to the proximity radius, then, on a hit, the
    // direct test: a near miss leaves the proximity flag set, a direct hit
    // clears it.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // The proximity damage for a near miss, else the laser's.
    float GetDamageAgainst(CActor* target) override;
    // A near miss on anything but the owner plays the proximity impact.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;
    void ResetForReuse() override;

    bool IsProximityHit() const { return mbProximityHit; }

private:
    bool mbProximityHit = false;
    float mProximityRadius = 40.0f;
    float mProximityDamage = 5.0f;
    std::string mProximityClass;
    std::string mProximitySound;

    static CStaticNameSet msBuiltinNames;
};

// The length of a laser's model along its Y axis: the greatest full Y extent
// of the meshes under the node (0 without a node or meshes).
float LaserModelLength(CSGNode* node);
// The shot's model stretched along Y by the factor (x and z kept), on the
// node and its subtree.
void StretchLaserModel(CProjectile& shot, float factor);
