#pragma once
// The lightning power: strikes the craft's current target for a few
// seconds, damaging it every frame, perhaps stunning or fully disabling it,
// and spreading to further crafts within a radius that grows during the
// strike. Each firing runs in an activation of its own, so one power may
// run several strikes; idle activations are reused. Bolts come from the
// lightning controller's pool; what happens is reported through the firing
// craft.
//
// Anything the strike calls may run outside code (damage, reports, console
// lines) and take the firing craft down: the strike reads the craft from
// its host again after each such call and ends its update when it is gone.
#include <cstdint>
#include <string>
#include <vector>

#include "god/GameObjectClass.h"
#include "powers/PowerSounds.h"
#include "powers/ZenthPower.h"
#include "powers/ZenthPowerEvents.h"

class CAbsGameObjectDB;
class CCraft;
class CDestructible;
class CGameObject;

// One struck target of a strike (zeroed: a free slot).
struct ZenthLightningTarget {
    CGameObject* pTarget = nullptr;
    CGameObject* pFrom = nullptr;  // where its jump arcs start
    float fTimer = 0.0f;          // seconds since it was disabled
    uint8_t bDone = 0;            // left the radius, stays disabled
    uint8_t bDisabled = 0;        // this strike holds a disable on it
};

class CZenthLightning;

class CZenthLightningActivation : public CGOBLifecycleSink, public CZenthPowerSource {
public:
    CZenthLightningActivation();
    // Stops the strike and its loop sound.
    virtual ~CZenthLightningActivation();
    CZenthLightningActivation(const CZenthLightningActivation&) = delete;
    CZenthLightningActivation& operator=(const CZenthLightningActivation&) = delete;

    // Copies the power's settings for the next strike.
    void CopyFrom(const CZenthLightning& power, float disableDuration);
    // 0 started; 1 refused (running already, no valid target).
    int32_t Start(CZenthHost* host, const std::string& key);
    // True while the strike goes on.
    bool UpdateStrike(CZenthHost* host, const std::string& key, float realSeconds, float gameSeconds);
    // Ends the strike at once.
    void Stop();
    // Ends the strike of a craft that is gone, without reaching it.
    void Abandon();
    // Destruction of a target (or the firing craft). True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    CCraft* GetSource() const { return mpSource; }
    const ZenthLightningTarget& GetPrimary() const { return mPrimary; }
    const std::vector<ZenthLightningTarget*>& GetSecondaries() const { return mSecondaries; }
    uint32_t GetNumSecondaries() const { return mNumSecondaries; }
    float GetCurrentRadius() const { return mfCurrentRadius; }
    float GetTimeToFullRadius() const { return mfTimeToFullRadius; }
    float GetElapsed() const { return mfElapsed; }
    // The primary target went during the strike: its end is still to be
    // reported (by the power's next update).
    bool IsFinishPending() const { return mbFinishPending; }
    // Sends the pending end report through the host's craft.
    void ReportPendingFinish(CZenthHost* host);

private:
    bool Disabling() const;
    // The craft of the host still fires this strike.
    bool SourceAlive(CZenthHost* host) const;
    void Report(CZenthHost* host, uint8_t eventKind, uint32_t detail, CGameObject* target);
    void Damage(CGameObject* target, float amount);
    void SetDeathExplosion(CGameObject* target);
    void PlayHitExplosion(CGameObject* target);
    void MakeBolts(ZenthLightningTarget& slot, int16_t jumpArcs, float lifetime, bool marked);
    void DisableTarget(CGameObject* target);
    void EndDisable(ZenthLightningTarget& slot, bool withSource);
    // False when the firing craft went on the way.
    bool FindSecondaries(CZenthHost* host);
    bool AddSecondary(CZenthHost* host, CCraft* craft, CGameObject* from);
    void FreeSlot(size_t index);
    bool HoldsDisables() const;
    void Follow(bool on);

    CCraft* mpSource = nullptr;
    std::string mKey;
    ZenthLightningTarget mPrimary;
    float mfElapsed = 0.0f;
    std::vector<ZenthLightningTarget*> mSecondaries;
    uint32_t mNumSecondaries = 0;
    float mfDuration = 0.0f;
    uint8_t mDisableType = 0;
    float mfDisableDuration = 0.0f;
    float mfRadius = 0.0f;
    float mfDamage = 0.0f;
    float mfTerminationDamage = 0.0f;
    uint8_t mbDoesHullDamage = 0;
    float mfSecondaryDamage = 0.0f;
    uint8_t mbDisableSecondary = 0;
    uint32_t mMaxSecondaries = 0;
    float mfTumble[3] = {};
    float mfGravityFactor = 0.0f;
    float mfSpaceFriction[3] = {};
    float mfTimeToFullRadius = 0.0f;
    float mfCurrentRadius = 0.0f;
    int16_t mNumJumpArcs = 0, mNumShipArcs = 0, mResolution = 0;
    float mfVariation = 0.0f, mfFrequency = 0.0f, mfOverdrive = 0.0f, mfScaleFactor = 0.0f;
    uint32_t mSoundHandle = 0;
    PowerSoundItems mSounds;
    float mfSoundRadius = 0.0f;
    std::string mHitExplosionClass, mDestroyedExplosionClass;
    uint8_t mbEndSoundPlayed = 0;
    bool mbFinishPending = false;
    CAbsGameObjectDB* mpDatabase = nullptr;  // where the lifecycle registration is
};

class CZenthLightning : public CZenthPower, public CZenthPowerSource {
public:
    static constexpr uint32_t kClassID = 16404;

    CZenthLightning();
    ~CZenthLightning() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZenthPower::IsKindOf(classID); }

    bool CanActivate(CZenthHost* host) override;
    // 0; 1 for a missing, not valid or out-of-range target; 100 when no
    // activation can be made.
    int32_t Activate(CZenthHost* host, ZenthPowerEntry* entry) override;
    // Only logs: running strikes go on.
    int32_t Deactivate(CZenthHost* host, ZenthPowerEntry* entry) override;
    int32_t QueryActive(uint8_t* active) override;
    bool Update(CZenthHost* host, ZenthPowerEntry* entry, float realSeconds, float gameSeconds) override;
    int32_t ReadParameters(const std::string& name, const CValue& value) override;
    // The strikes' explosions are kept ready for reuse (one a strike, each
    // living about a second), and the lightning controller's pool holds the
    // bolts of a strike.
    void PrepareForPlay(CZenthHost* host, SRoom& room) override;
    static constexpr size_t kKeptStrikeExplosions = 4;

    const std::vector<CZenthLightningActivation*>& GetActivations() const { return mActivations; }

private:
    friend class CZenthLightningActivation;
    void Report(CZenthHost* host, uint8_t eventKind, uint8_t level, uint32_t detail, CGameObject* target);

    std::vector<CZenthLightningActivation*> mActivations;
    float mfRange = 0.0f;
    float mfRadius = 180.0f;
    float mfTimeToFullRadius = 3.0f;
    float mfDuration = 3.0f;
    uint8_t mDisableType = 0;
    float mfDisableDuration = 5.0f;
    float mfDamage = 50.0f;
    float mfTerminationDamage = 0.0f;
    uint8_t mbDoesHullDamage = 0;
    float mfSecondaryDamageFactor = 1.0f;
    uint8_t mbDisableSecondary = 0;
    uint32_t mNumTargets = 8;
    float mfTumble[3] = {20.0f, 0.0f, 20.0f};
    float mfGravityFactor = 0.5f;
    float mfSpaceFriction[3] = {5.0f, 5.0f, 5.0f};
    uint8_t mbSelectNewTarget = 0;
    int16_t mNumJumpArcs = 3;
    int16_t mNumShipArcs = 0;
    int16_t mResolution = 64;
    float mfVariation = 0.5f;
    float mfFrequency = 0.5f;
    float mfOverdrive = 1.25f;
    float mfScaleFactor = 0.01f;
    std::string mSounds;
    float mfSoundRadius = 500.0f;
    std::string mHitExplosionClass;
    std::string mDestroyedExplosionClass;
};
