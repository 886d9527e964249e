#pragma once
// CActor is the game object that stands in the world. Its transform lives in
// its scene-graph node (held by CSGGameObject); the actor adds a velocity, the
// settings the collision task reads (role, group masks, terrain collision),
// an opacity, axis locks, and an actor-change source that announces every
// change of position, rotation or velocity. It also declares the operations
// through which collision, weapons, damage and explosions treat any object in
// the world without knowing its class; the defaults here do nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "core/EventSource.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/GameObject.h"

class CActor;
class CAbsMesh;
class CAnimationRes;
class CComponent;
class CWorldNode;
struct CCollisionEvent;
class CCollisionRecord;
class CMeshCollisionShape;

// An empty base that gives the deriving class 16-byte alignment.
template <class T>
struct alignas(16) Aligned16 {};

// The actor's fields that a moving actor reads every frame besides its
// node pointer. They form bases of their own so that they sit right after
// CSGGameObject, whose last field is the node pointer, and before the
// actor-change source: with the actor's 64-byte alignment the node pointer,
// the velocity, the lock flags, a projectile's lifespan and the source's
// sink set share one cache line, the only line of a flying bolt that the
// projectile pass reads.
struct CActorMotion {
    CVector3 mVelocity;
    uint8_t mLockFlags = 0;
};
// A projectile's lifespan (seconds left), kept here for CProjectile alone so
// that it shares that line; other actors leave it at 0.
struct CActorLifespan {
    float mLifespan = 0.0f;
};

// What changed on an actor; sinks read the new value from the actor.
struct CActorChangeEvent {
    enum : uint8_t { kVelocity = 0, kPosition = 1, kRotation = 2 };
    CActor* pActor = nullptr;
    uint8_t ucKind = 0;
};
using CActorChangeSink = CEventSink<CActorChangeEvent>;
using CActorChangeSource = CEventSource<CEventSink<CActorChangeEvent>, CActorChangeEvent>;

// The components attached to a destructible object.
using CComponentList = std::vector<CComponent*>;

// Collision flag bits.
enum : uint8_t {
    kActorCollider = 0x01,
    kActorCollidee = 0x02,
    kActorTerrainCollisionOff = 0x04,
    kActorRoleMask = 0x03,
};

// Participation roles (the collision flags without the terrain bit).
enum : uint8_t {
    kRoleNonParticipant = 0,
    kRoleCollider = 1,
    kRoleCollidee = 2,
    kRoleColliderAndCollidee = 3,
};

// Lock flag bits.
enum : uint8_t {
    kLockX = 0x01,
    kLockY = 0x02,
    kLockZ = 0x04,
    kLockYaw = 0x08,
    kLockPitch = 0x10,
    kLockRoll = 0x20,
    kLockPosition = kLockX | kLockY | kLockZ,
    kLockRotation = kLockYaw | kLockPitch | kLockRoll,
};

// The text of a participation role ("NonParticipant" ...); null for others.
const char* GetCollisionRoleText(uint8_t role);
// "LockPosition" or the locked axes, then "LockRotation" or the locked
// turns, joined by ", "; "None" without a lock.
std::string GetLockText(uint8_t lockFlags);

class alignas(64) CActor : public CSGGameObject,
                           private CActorMotion,
                           protected CActorLifespan,
                           public CActorChangeSource {
public:
    static constexpr uint32_t kClassID = 16008;
    // Group masks SetCollision gives an actor that has none.
    static constexpr uint32_t kDefaultColliderGroups = 0x077777F7;
    static constexpr uint32_t kDefaultCollideeGroups = 0x077000F7;

    CActor();
    ~CActor() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGGameObject::IsKindOf(classID); }

    // Both event sources are bases; these pick the source by the sink's type.
    using CAttributeChangeSource::AddSink;
    using CActorChangeSource::AddSink;
    using CAttributeChangeSource::RemoveSink;
    using CActorChangeSource::RemoveSink;
    using CAttributeChangeSource::SetFilter;
    using CActorChangeSource::SetFilter;
    using CAttributeChangeSource::SendEvent;
    using CActorChangeSource::SendEvent;
    CActorChangeSource& GetActorChangeSource() { return *this; }
    CAttributeChangeSource& GetAttributeChangeSource() { return *this; }

    // --- Property hooks ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    void GetDebugInfo(CPropertyMap& info) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // Adds the actor's six names, then the game object's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // --- Virtual operations of every object in the world ---
    // The node's world position, brought up to date first. 0; 1 without a
    // node (position zero).
    virtual int32_t GetPosition(CVector3& position);
    // As GetPosition, and the node's bound radius as last computed (0
    // without a node).
    virtual int32_t GetPositionAndRadius(CVector3& position, float& radius);
    virtual bool IsProjectile() { return false; }
    virtual bool TestsAgainstMeshes() { return false; }
    // The object's own hit test against another object: entry and exit
    // distances along its path and the contact point; true on a hit.
    virtual bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                  CVector3& contact);
    // The object's own hit test against a placed mesh shape: distance and
    // contact point.
    virtual bool IntersectMesh(CCollisionRecord* own, CMeshCollisionShape* shape, float& distance, CVector3& contact);
    virtual bool IsTerrainPathChecked() { return false; }
    virtual bool HasExplosion() { return false; }
    // Plays the object's explosion (at the point and normal when given).
    virtual void Explode(const CVector3* point = nullptr, const CVector3* normal = nullptr, bool onPlane = false);
    // Stores the opacity (low 8 bits) and applies it to the node's mesh(es).
    virtual void SetTransparency(uint32_t opacity, uint8_t flag, bool recursive);
    virtual void ResetState() {}
    virtual float GetDamageAgainst(CActor* target);
    virtual uint8_t GetDamageKind() { return 0; }
    // The object that fired this one; none here.
    virtual CActor* GetOwner() { return nullptr; }
    virtual bool CanHitOwner() { return false; }
    virtual CComponentList* GetComponents() { return nullptr; }
    // Called for each contact the object takes part in; false ends the
    // handling of that contact.
    virtual bool OnCollision(CCollisionEvent* event, uint32_t param = 0);

    // --- Collision settings ---
    // Stores the whole flag byte; an actor without group masks gets the
    // default masks of its roles. Announces "collision" on a change.
    void SetCollision(uint8_t flags);
    // Clears (on) or sets (off) the terrain bit; announces "collision" on a change.
    void SetTerrainCollide(bool on);
    uint8_t GetCollisionFlags() const { return mCollisionFlags; }
    uint8_t GetCollisionRole() const { return mCollisionFlags & kActorRoleMask; }
    bool IsCollider() const { return (mCollisionFlags & kActorCollider) != 0; }
    bool IsCollidee() const { return (mCollisionFlags & kActorCollidee) != 0; }
    bool IsTerrainCollide() const { return (mCollisionFlags & kActorTerrainCollisionOff) == 0; }
    uint32_t GetColliderGroups() const { return mColliderGroups; }
    void SetColliderGroups(uint32_t groups) { mColliderGroups = groups; }
    uint32_t GetCollideeGroups() const { return mCollideeGroups; }
    void SetCollideeGroups(uint32_t groups) { mCollideeGroups = groups; }
    // Bit 0 is kept by the collision task while the model's meshes are
    // registered as collision geometry.
    uint8_t GetModelCollisionFlags() const { return mModelCollisionFlags; }
    void SetModelCollisionFlags(uint8_t flags) { mModelCollisionFlags = flags; }
    // The node's bound radius as last computed; 0 without a node.
    float GetBoundingRadius() const;
    uint8_t GetOpacity() const { return mOpacity; }

    // --- Transforms and motion (honouring the lock flags) ---
    uint8_t GetLockFlags() const { return mLockFlags; }
    void SetLockFlags(uint8_t flags) { mLockFlags = flags; }
    const CVector3& GetVelocity() const { return mVelocity; }
    void SetVelocity(const CVector3& velocity);
    // Radians per second: x pitch about local x, y roll about local y, z yaw
    // about local z. Flight models integrate it; it stays with the actor when
    // its flight model changes. No event.
    const CVector3& GetAngularVelocity() const { return mAngularVelocity; }
    void SetAngularVelocity(const CVector3& rates) { mAngularVelocity = rates; }
    // Local position; each locked coordinate keeps its current value.
    void SetLocalPosition(const CVector3& position);
    void SetLocalPositionXYZ(float x, float y, float z);
    // One local coordinate; nothing at all when that axis is locked.
    void SetPositionX(float x);
    void SetPositionY(float y);
    void SetPositionZ(float z);
    // Adds the offset to the local position, locked coordinates zeroed.
    void Translate(const CVector3& offset);
    // The world position, converted through the parent; locks ignored.
    void SetPosition(const CVector3& position);
    float GetPositionX() const;
    float GetPositionY() const;
    float GetPositionZ() const;
    // Local and world rotation; locks ignored.
    void SetRotation(const CMatrix3& rotation);
    void SetWorldRotation(const CMatrix3& rotation);
    // Turns the local rotation by the angle (radians); nothing when locked.
    void Pitch(float angle);
    void Yaw(float angle);
    void Roll(float angle);
    // Angles read from the local rotation (radians; 0 without a node).
    float GetYaw() const;
    float GetPitch() const;
    float GetRoll() const;
    // Turn the node to face a point or another actor; no event.
    void LookAt(const CVector3& point);
    void LookAtActor(CActor* other);
    CAnimationRes* GetNodeAnimation() const;

protected:
    // Sends the change when the actor-change source has a sink.
    void SendActorChange(uint8_t kind)
    {
        if (CActorChangeSource::HasSinks()) SendActorChangeToSinks(kind);
    }
    // Sends the attribute change when the attribute-change source has a sink.
    void SendAttributeChangeEvent(const std::string& name);
    // The node when it carries a transform (a world node), else none.
    CWorldNode* GetWorldNode() const
    {
        CSGNode* node = GetNode();
        return node && node->IsWorldNode() ? static_cast<CWorldNode*>(node) : nullptr;
    }

private:
    enum class ETurn { kPitch, kYaw, kRoll };
    void Turn(ETurn turn, float angle);
    float GetVelocityMagnitude() const;
    void SendActorChangeToSinks(uint8_t kind);

    CVector3 mAngularVelocity;
    uint8_t mCollisionFlags = kActorTerrainCollisionOff;
    uint8_t mOpacity = 255;
    uint32_t mCollideeGroups = 0;
    uint32_t mColliderGroups = 0;
    uint8_t mModelCollisionFlags = 0;

    static CStaticNameSet msBuiltinNames;
};
