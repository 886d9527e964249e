#pragma once
// The one thinker of a turret's brain. It moves nothing: it chooses
// targets at random intervals, keeps the aim point on the target with a
// simple lead, raises the attack run while it has a target in range, and
// turns on a craft of another side that hits it. Two states: searching
// (no target engaged) and engaged.
//
// The attacker is kept by Net ID and looked up at the next think, so a
// craft destroyed in between is simply not found. The damage subscription
// lives from Enter to Unbind (or the thinker's end) on the craft
// remembered by Net ID; an Enter with another craft leaves the old one's
// events first. Its Enter, Exit and Unbind do not run the thinker's own:
// its transitions are never started, stopped or unbound by it.
#include <cstdint>

#include "ai/Thinker.h"
#include "weapons/DamageEvent.h"

class CCraft;

class CStationaryTurretThinker : public CThinker, public CDamageEventSink {
public:
    static constexpr uint32_t kClassID = 20048;

    CStationaryTurretThinker() = default;
    // Leaves the remembered craft's damage events.
    ~CStationaryTurretThinker() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CThinker::IsKindOf(classID); }

    // Without a craft 1. Otherwise searching, the first choice about 0.1 s
    // away, no attacker, the craft remembered and its damage events joined;
    // 0.
    int32_t Enter(CBrainState* state) override;
    // Leaves the remembered craft's damage events; 0.
    int32_t Unbind(CBrainState* state) override;
    // 0.
    int32_t Exit(CBrainState*) override { return 0; }
    // The target cycle; 0.
    int32_t Think(CBrainState* state) override;

    bool HandleEvent(CDamageEvent& event, CDamageEventSource*) override { return HandleDamageEvent(event); }
    // A craft that dealt the damage becomes the attacker when a draw of
    // "Random" is below the retarget-on-damager chance. True.
    bool HandleDamageEvent(CDamageEvent& event);
    // With a target: the firing radius from its size and the aim point led
    // by 0.0005 s per unit of distance.
    void UpdateAimPoint(CBrainState* state);

    float GetRetargetTime() const { return mRetargetTime; }
    void SetRetargetTime(float seconds) { mRetargetTime = seconds; }
    float GetRetargetVariance() const { return mRetargetVariance; }
    void SetRetargetVariance(float seconds) { mRetargetVariance = seconds; }
    float GetRetargetDamagerChance() const { return mRetargetDamagerChance; }
    void SetRetargetDamagerChance(float chance) { mRetargetDamagerChance = chance; }
    float GetOutOfRangeTime() const { return mOutOfRangeTime; }
    void SetOutOfRangeTime(float seconds) { mOutOfRangeTime = seconds; }
    float GetOutOfRangeVariance() const { return mOutOfRangeVariance; }
    void SetOutOfRangeVariance(float seconds) { mOutOfRangeVariance = seconds; }
    // Kept for the node's sake; the range test uses the brain state's
    // firing range.
    float GetTargetRangeSquared() const { return mTargetRangeSquared; }
    void SetTargetRangeSquared(float rangeSquared) { mTargetRangeSquared = rangeSquared; }
    float GetRadiusMultiplier() const { return mRadiusMultiplier; }
    void SetRadiusMultiplier(float multiplier) { mRadiusMultiplier = multiplier; }

    bool IsSearching() const { return mbSearching; }
    float GetTimeLimit() const { return mTimeLimit; }
    float GetElapsed() const { return mElapsed; }
    uint32_t GetAttackerNetID() const { return mAttackerNetID; }

private:
    // centre ± variance × a draw; the time limit, elapsed 0.
    void StartInterval(float centre, float variance);
    // The craft remembered by Net ID, or none.
    CCraft* FindRememberedCraft() const;
    void LeaveDamageEvents();
    // The attacker, looked up now; none when it has gone.
    CCraft* TakeAttacker();

    float mRetargetTime = 0.5f;
    float mRetargetVariance = 0.25f;
    float mRetargetDamagerChance = 0.5f;
    float mOutOfRangeTime = 2.0f;
    float mOutOfRangeVariance = 1.0f;
    float mTargetRangeSquared = 1.0e6f;
    float mTimeLimit = 0.0f;
    float mElapsed = 0.0f;
    float mRadiusMultiplier = 0.5f;
    bool mbSearching = false;
    uint32_t mAttackerNetID = 0;
    uint32_t mCraftNetID = 0;
};
