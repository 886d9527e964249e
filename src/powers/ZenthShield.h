#pragma once
// The shield power: a deflector around the craft for as long as it has hit
// points. A ricochet or redirect collision strategy, made at the first
// activation and kept, bounces off (or turns into homing missiles) what
// hits the craft and tells the shield of each deflection, which costs hit
// points; the shield also drains by itself. A shield model glued to the
// craft fades with the hit points, a hit model flashes at every deflection.
//
// The effect objects are kept by Net ID. The shield removes from the craft
// only its own strategy: one the craft had before keeps working. As the
// mission's load ends the strategy and the first activation's effect
// objects are made ahead.
#include <cstdint>
#include <string>

#include "collision/CollisionStrategy.h"
#include "powers/PowerEffects.h"
#include "powers/ZenthPower.h"
#include "powers/ZenthPowerEvents.h"

class CActor;
class CCraft;

class CZenthShield : public CZenthPower, public CZenthPowerSource, public CDeflectionSource {
public:
    static constexpr uint32_t kClassID = 16405;

    CZenthShield() = default;
    // Takes its strategy off the craft, destroys its effects and stops its
    // sound.
    ~CZenthShield() override;
    CZenthShield(const CZenthShield&) = delete;
    CZenthShield& operator=(const CZenthShield&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZenthPower::IsKindOf(classID); }

    // Up with full hit points. 0.
    int32_t Activate(CZenthHost* host, ZenthPowerEntry* entry) override;
    // Strategy and effects off at once; the hit points drain on until the
    // shield finishes as usual. 0.
    int32_t Deactivate(CZenthHost* host, ZenthPowerEntry* entry) override;
    int32_t QueryActive(uint8_t* active) override;
    bool Update(CZenthHost* host, ZenthPowerEntry* entry, float realSeconds, float gameSeconds) override;
    int32_t ReadParameters(const std::string& name, const CValue& value) override;
    // The strategy, and the effect objects of one activation for the
    // host's craft.
    void PrepareForPlay(CZenthHost* host, SRoom& room) override;
    void ReleaseStocks() override;

    // A deflected hit: hit points by the factor of its side (a negative
    // factor heals, up to the maximum), the flash restarted, the hit sound.
    void PlayShieldHitSound(uint8_t friendly, float damage) override;
    // The shield's parameter set into a missile made from a deflected shot.
    void CopyPropertiesTo(CGameObject* object) override;

    float GetHitPoints() const { return mfHitPoints; }
    CCollisionStrategy* GetStrategy() const { return mpStrategy; }
    // Null when not made or gone.
    CActor* GetShieldEffect();
    CActor* GetShieldHitEffect();

private:
    CCraft* Craft() const;
    // The strategy, made once and kept.
    void MakeStrategy();
    // Off the craft, when it is this shield's.
    void RemoveStrategy();
    void DestroyEffects();
    void Report(CZenthHost* host, ZenthPowerEntry* entry, uint8_t eventKind);

    float mfMaxHitPoints = 20.0f;
    float mfDrainPerSecond = 2.0f;
    float mfDamageFactor = 1.0f;
    float mfFriendlyDamageFactor = 1.0f;
    float mfHitPoints = 0.0f;
    uint8_t mbRedirect = 0;
    uint8_t mbTrack = 1;
    CCollisionStrategy* mpStrategy = nullptr;  // owned
    uint8_t mbStrategyAhead = 0;               // made ahead, no activation since
    CZenthHost* mpHost = nullptr;              // set while the shield is up
    // Effect objects made ahead for an activation to take.
    CPowerEffectStock mShieldStock;
    CPowerEffectStock mShieldHitStock;
    std::string mShieldGeometry;
    float mfShieldGeometryScale = 1.0f;
    uint32_t mShieldEffect = 0;  // Net ID
    uint8_t mbFadeEffect = 1;
    float mfMinShieldOpacity = 0.0f;
    float mfMaxShieldOpacity = 1.0f;
    std::string mShieldHitGeometry;
    float mfShieldHitGeometryScale = 1.0f;
    uint32_t mShieldHitEffect = 0;  // Net ID
    uint8_t mbFadeHitEffect = 1;
    float mfMinShieldHitOpacity = 0.0f;
    float mfMaxShieldHitOpacity = 1.0f;
    float mfShieldHitDuration = 1.0f;
    float mfHitElapsed = 0.0f;
    uint8_t mbHitShowing = 0;
    uint32_t mSoundHandle = 0;
    std::string mSounds;
    float mfSoundRadius = 500.0f;
    std::string mShieldHitSound;
};
