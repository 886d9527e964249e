#pragma once
// CProjectile is the base of everything a weapon puts into the world: an
// actor that carries its owner (credited with its hits), its target (homing
// classes steer at it) and the weapon that launched it, counts down a
// lifespan, and tests its own hits along the path it covered in the frame.
// It never owns its owner, target or weapon; the projectile controller
// clears owner and target when those are destroyed, and a weapon clears
// itself from its shots when it goes back to the pool.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "god/Actor.h"

class CMeshNode;
class CWeapon;

class CProjectile : public CActor {
public:
    static constexpr uint32_t kClassID = 16018;

    // Collision role "Collider"; the class's names on first construction.
    CProjectile();
    ~CProjectile() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // --- Properties: "shouldaddtogod", "damagetoally", "lifespan" ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // --- The actor's collision hooks ---
    bool IsProjectile() override { return true; }
    // Its swept segment is clipped against each mesh of a hull that
    // collides mesh by mesh, and of the scene. A class whose own test
    // becomes an area (a trigger sphere, a burst) answers false then: the
    // collision pass asks that test of every actor, whatever shapes either
    // of them has, and a shape of the scene sweeps the projectile's motion
    // as it does any actor's.
    bool TestsAgainstMeshes() override { return true; }
    // The swept segment of this frame against another object's record.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // The swept segment clipped against one mesh shape; lowers distance.
    bool IntersectMesh(CCollisionRecord* own, CMeshCollisionShape* shape, float& distance,
                       CVector3& normal) override;
    CActor* GetOwner() override { return mpOwner; }
    bool CanHitOwner() override { return false; }
    // Expires the projectile unless it only touched its owner. Always true.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;
    // The collision look-ahead's material for the hit effect; none here.
    virtual const char* GetEffectMaterialName() { return ""; }

    // Loads through the scene-graph object and keeps the normalised name on
    // success. The loader's answer.
    int32_t LoadModel(const std::string& name) override;

    // --- Operations of every projectile class ---
    // The class's default model ("default.pmdl" here) through LoadModel.
    int32_t LoadDefaultModel() override;
    virtual bool IsRecyclable() { return false; }
    // Owner, target and weapon none, lifespan 0, damage to ally 1, not for
    // the database, hit radius 0; no stored property (their room kept)
    // unless its making stored some.
    virtual void ResetForReuse();
    // Its making is done: whether it stored properties of its own, which
    // a reuse then keeps.
    void NoteMade() { mbMadeWithStored = GetStoredCount() != 0; }
    // Room, in a projectile made ahead for the pool, for what a launch by a
    // weapon of these overrides will set: the places of the ones that are
    // no built-in property in its property store; a class adds the room of
    // its own built-in texts. No value is set.
    virtual void MakeRoomForOverrides(const std::map<std::string, CValue>& overrides);
    // Motion and lifespan countdown for the game milliseconds.
    virtual void Update(float gameMs) = 0;
    // True when the class's Update is AdvanceStraight alone: the projectile
    // controller then advances it itself, without the virtual call. A class
    // that overrides such an Update answers false again.
    virtual bool FliesStraight() const { return false; }
    // Called when the projectile is put into play: the hit radius from the
    // "haswidth" and "widthmultiplier" properties and the model's meshes.
    virtual void OnEnterPlay();
    // The rotation, then the velocity re-aimed along the new forward axis.
    virtual void SetLaunchTransform(const CMatrix3& rotation);
    virtual void Disarm() {}
    virtual const char* GetLaunchSoundName() { return ""; }
    virtual bool ReservedQuery() { return false; }
    // After the owner was set at launch or cleared by its destruction.
    virtual void OnOwnerChanged() {}
    // Straight on at the velocity for the seconds: the local position moves
    // as `SetLocalPosition` would move it (locked coordinates keep theirs),
    // unless the sum is not finite (a huge speed), when the projectile keeps
    // its last finite place. Nothing without a world node.
    [[gnu::always_inline]] void FlyStraight(float seconds)
    {
        CWorldNode* node = GetWorldNode();
        if (!node) return;
        const float* here = node->GetLocalPosition();
        CVector3 position = CVector3::FromArray(here) + GetVelocity() * seconds;
        // Finite when each coordinate less itself is 0 (an infinity or a NaN
        // gives a NaN): one test for the three.
        if (!((position.x - position.x) + (position.y - position.y) + (position.z - position.z) == 0.0f)) return;
        // Most bolts lock no coordinate: one test for them.
        if (const uint8_t locks = GetLockFlags() & kLockPosition) {
            if (locks & kLockX) position.x = here[0];
            if (locks & kLockY) position.y = here[1];
            if (locks & kLockZ) position.z = here[2];
        }
        node->SetLocalPosition(position);
        SendActorChange(CActorChangeEvent::kPosition);
    }
    // A bolt's frame: for a positive time, the lifespan counts its seconds
    // down to 0 and the projectile flies straight on for them.
    void AdvanceStraight(float gameMs)
    {
        if (!(gameMs > 0.0f)) return;
        AdvanceStraightSeconds(0.001f * gameMs);
    }
    // The same for a positive number of seconds.
    [[gnu::always_inline]] void AdvanceStraightSeconds(float seconds)
    {
        CountDownLifespan(seconds);
        FlyStraight(seconds);
    }
    // The lifespan counts the seconds down to 0.
    void CountDownLifespan(float seconds) { mLifespan = std::max(0.0f, mLifespan - seconds); }

    // --- Fields ---
    CActor* GetOwnerActor() const { return mpOwner; }
    void SetOwner(CActor* owner) { mpOwner = owner; }
    CGameObject* GetTarget() const { return mpTarget; }
    void SetTarget(CGameObject* target) { mpTarget = target; }
    CWeapon* GetWeapon() const { return mpWeapon; }
    void SetWeapon(CWeapon* weapon) { mpWeapon = weapon; }
    float GetLifespan() const { return mLifespan; }
    void SetLifespan(float seconds) { mLifespan = seconds; }
    float GetDamageToAlly() const { return mDamageToAlly; }
    void SetDamageToAlly(float damage) { mDamageToAlly = damage; }
    // The "shouldaddtogod" flag: read when the projectile enters play.
    bool ShouldAddToDatabase() const { return mbAddToDatabase; }
    void SetAddToDatabase(bool on) { mbAddToDatabase = on; }
    // Whether it entered the database when it was put into play (else the
    // collision task alone holds it). Kept for the whole flight: the flag
    // can be written meanwhile, and the projectile must leave from where it
    // entered.
    bool LivesInDatabase() const { return mbLivesInDatabase; }
    float GetHitRadius() const { return mHitRadius; }
    void SetHitRadius(float radius) { mHitRadius = radius; }
    const std::string& GetModelName() const { return mModelName; }

protected:
    // Keeps the name normalised (for classes that build their node
    // themselves).
    void SetModelName(const std::string& name);
    // The segment this frame swept (from the record's previous centre to
    // the tip of the bound along the motion), widened by the radius, against
    // the other record; counts as one laser-versus-actor check.
    bool SweptSegmentHits(CCollisionRecord* own, CCollisionRecord* other, float radius, CVector3& point);

private:
    friend class CProjectileCtrl;
    static constexpr uint32_t kNotInPlay = 0xFFFFFFFFu;

    // The lifespan is the actor's mLifespan (CActorLifespan), on the line of
    // the actor's motion fields.
    CActor* mpOwner = nullptr;
    CGameObject* mpTarget = nullptr;
    CWeapon* mpWeapon = nullptr;
    float mDamageToAlly = 1.0f;
    bool mbAddToDatabase = false;
    bool mbLivesInDatabase = false;  // set by the projectile controller
    float mHitRadius = 0.0f;
    bool mbMadeWithStored = false;
    std::string mModelName;
    uint32_t mPlaySlot = kNotInPlay;  // kept by the projectile controller

    static CStaticNameSet msBuiltinNames;
};

// The meshes of a projectile's model: the node itself when it is a mesh,
// else every mesh node below it.
void CollectModelMeshes(CSGNode* node, std::vector<CMeshNode*>& meshes);
