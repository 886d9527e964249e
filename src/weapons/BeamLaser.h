#pragma once
// CBeamLaser is a continuous beam glued to the emitter of the weapon that
// launched it. Every frame it is placed at the emitter, reaches forward to
// its maximum length and is cut short at the nearest thing it touches; it
// deals the laser's lifespan damage in pulses, at most once per damage
// interval, and reports the terrain at most once per terrain interval. It
// dies when its lifespan runs out or its weapon is disabled or gone.
#include <cstdint>
#include <string>

#include "weapons/Laser.h"

// A beat that is ready at first, is consumed, and is ready again once its
// interval (seconds) has passed.
struct SBeamPulse {
    float interval = 0.5f;
    float elapsed = 0.0f;
    bool ready = true;

    // Adds the seconds while not ready; ready again at the interval.
    void Advance(float seconds);
    // Whether it was ready; it is not afterwards.
    bool Consume();
};

class CBeamLaser : public CProjectile {
public:
    static constexpr uint32_t kClassID = 16199;
    static constexpr float kInitialLifespan = 4.0f;
    static constexpr float kInitialMaxLength = 1000.0f;

    CBeamLaser();
    ~CBeamLaser() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // --- Properties: the laser's damage keys and "maxlength",
    // "damageinterval", "terraincollisioninterval", matched by their
    // normalised text; "scalex", "scaley", "scalez" written only ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // --- The collision hooks ---
    // The beam, thickened by the hit radius, against another object; a
    // nearer hit shortens it. Never its owner.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // The beam clipped against one mesh: a nearer hit shortens it and aims
    // the velocity along it; a hit counts only when the terrain pulse is
    // ready. Never its owner's meshes.
    bool IntersectMesh(CCollisionRecord* own, CMeshCollisionShape* shape, float& distance,
                       CVector3& normal) override;
    // 0 for the owner or while the damage pulse is not ready; otherwise the
    // pulse is consumed and the laser's damage rule applies.
    float GetDamageAgainst(CActor* target) override;
    uint8_t GetDamageKind() override { return static_cast<uint8_t>(mDamage.damageMode); }
    // Keeps the time left on an object hit; the beam never expires on one.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;
    const char* GetEffectMaterialName() override { return "CMN_LASER_STANDARD"; }

    // --- The projectile's operations ---
    int32_t LoadDefaultModel() override { return LoadModel("BeamLaser.pmdl"); }
    bool IsRecyclable() override { return true; }
    // Every field back to its initial value but the model length.
    void ResetForReuse() override;
    // Placed at the emitter's world position and rotation at its full
    // length, or dead when the weapon is disabled or gone.
    void Update(float gameMs) override;
    // The hit radius, the model length, the full length; hidden until the
    // first update.
    void OnEnterPlay() override;
    // The rotation only.
    void SetLaunchTransform(const CMatrix3& rotation) override;
    const char* GetLaunchSoundName() override { return "CMN_LASER_STANDARD"; }

    const SLaserDamage& GetDamage() const { return mDamage; }
    float GetMaxLength() const { return mMaxLength; }
    float GetCurrentLength() const { return mCurrentLength; }
    float GetModelLength() const { return mModelLength; }
    const SBeamPulse& GetDamagePulse() const { return mDamagePulse; }
    const SBeamPulse& GetTerrainPulse() const { return mTerrainPulse; }

private:
    // The world start and the beam vector (the rotation on the length).
    CVector3 Start();
    CVector3 BeamVector() const;
    // The model stretched to the current length (Y scale 1 without a length
    // to measure by).
    void Stretch();
    // A hit at the squared distance shortens the beam when it is the
    // nearest so far.
    bool TakeNearerHit(float squaredDistance);

    SLaserDamage mDamage;
    float mMaxLength = kInitialMaxLength;
    float mModelLength = 0.0f;
    float mNearestHitSquared = -1.0f;
    float mCurrentLength = kInitialMaxLength;
    SBeamPulse mDamagePulse;
    SBeamPulse mTerrainPulse;
    bool mbHiddenUntilUpdate = false;

    static CStaticNameSet msBuiltinNames;
};
