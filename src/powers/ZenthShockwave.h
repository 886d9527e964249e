#pragma once
// The shockwave power: a sphere that grows from its source (the craft's
// target, or the craft itself) to its full radius over its duration,
// hitting each craft and each component it reaches once, with damage of
// the shockwave kind; the effect model grows and fades with it, placed at
// the centre or travelling glued to the source.
//
// The source, the effect and the hit objects are kept by Net ID; damage,
// reports and sounds may run outside code that takes the craft down, so
// the craft is read from the host again after each.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/math/Vector3.h"
#include "god/Actor.h"
#include "powers/ZenthPower.h"
#include "powers/ZenthPowerEvents.h"

class CCraft;
class CDestructible;
class CGameObject;

class CZenthShockwave : public CZenthPower, public CZenthPowerSource, public Aligned16<CZenthShockwave> {
public:
    static constexpr uint32_t kClassID = 16407;

    CZenthShockwave() = default;
    // Destroys the effect and stops the sound.
    ~CZenthShockwave() override;
    CZenthShockwave(const CZenthShockwave&) = delete;
    CZenthShockwave& operator=(const CZenthShockwave&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZenthPower::IsKindOf(classID); }

    bool CanActivate(CZenthHost* host) override;
    // 0; 1 while running, or without a source.
    int32_t Activate(CZenthHost* host, ZenthPowerEntry* entry) override;
    // The effect goes; the sphere grows on to its end. 0.
    int32_t Deactivate(CZenthHost* host, ZenthPowerEntry* entry) override;
    int32_t QueryActive(uint8_t* active) override;
    bool Update(CZenthHost* host, ZenthPowerEntry* entry, float realSeconds, float gameSeconds) override;
    int32_t ReadParameters(const std::string& name, const CValue& value) override;

    float GetCurrentRadius() const { return mfCurrentRadius; }
    float GetElapsed() const { return mfElapsed; }
    const CVector3& GetCenter() const { return mvCenter; }
    // Null when not made or gone.
    CActor* GetEffect();
    const std::vector<uint32_t>& GetHitObjects() const { return mHitObjects; }

private:
    CCraft* Craft() const;
    CGameObject* Source();
    // False when the craft went on the way.
    bool ApplyDamage();
    // False when the craft went on the way.
    bool TryHit(CDestructible* object, bool component);
    bool Hit(CDestructible* object, bool component);
    void Report(CZenthHost* host, const std::string& key, uint8_t eventKind, uint32_t detail, CGameObject* target);

    std::string mEntryKey;
    float mfDuration = 5.0f;
    float mfRadius = 200.0f;
    float mfDamage = 40.0f;
    float mfFriendlyDamageFactor = 1.0f;
    float mfElapsed = 0.0f;
    float mfCurrentRadius = 0.0f;
    uint8_t mbAffectPlayer = 0;
    uint8_t mbAffectAllies = 0;
    uint8_t mbAttachToSource = 0;
    uint8_t mbPlayerIsSource = 0;
    CZenthHost* mpHost = nullptr;  // set while the shockwave runs
    CVector3 mvCenter;
    uint32_t mSourceID = 0;  // the craft's target as the source, by Net ID
    std::string mShockwaveGeometry;
    float mfShockwaveGeometryScale = 1.0f;
    uint32_t mEffect = 0;  // Net ID
    // The effect's bounding radius as first read, before the wave scaled it:
    // the size the scale is taken against. Read again it would hold the
    // wave's own scale as soon as anything refreshed the effect's bound.
    float mfEffectBound = 0.0f;
    uint8_t mbScaleEffect = 1;
    uint8_t mbFadeEffect = 1;
    float mfMinShockwaveOpacity = 0.0f;
    float mfMaxShockwaveOpacity = 1.0f;
    std::string mHitExplosionClass;
    uint32_t mSoundHandle = 0;
    std::string mSounds;
    float mfSoundRadius = 500.0f;
    std::string mShockwaveHitSound;
    std::vector<uint32_t> mHitObjects;  // Net IDs hit by this activation
    struct SListedCraft {
        CCraft* craft;
        uint32_t netID;
    };
    std::vector<SListedCraft> mCrafts;  // the craft list of a frame, reused
    bool mbHitThisFrame = false;
};
