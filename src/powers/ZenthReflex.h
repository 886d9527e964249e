#pragma once
// The reflex power slows the world down for a while: it lowers the game
// clock's multiplier (the "ZRMult" console line), runs the views and
// banners at the inverse rate, lengthens camera shakes, and speeds the
// craft's turning, weapons, power timers and shield recharge up by factors
// of their own, while the renderer blurs and zooms. All of it ramps in at
// the start and out before the end; its own timers run in unslowed time.
//
// Console lines, events and damage may run outside code that takes the
// craft down: the craft is read from the host again after each of them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "powers/PowerSounds.h"
#include "powers/ZenthPower.h"
#include "powers/ZenthPowerEvents.h"

class CCraft;

class CZenthReflex : public CZenthPower, public CZenthPowerSource {
public:
    static constexpr uint32_t kClassID = 16406;

    CZenthReflex() = default;
    // Stops the attached sound.
    ~CZenthReflex() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZenthPower::IsKindOf(classID); }

    // 0: the ramp-up begins with the next update.
    int32_t Activate(CZenthHost* host, ZenthPowerEntry* entry) override;
    // Everything restored at once, no end sound, no event. 0.
    int32_t Deactivate(CZenthHost* host, ZenthPowerEntry* entry) override;
    int32_t QueryActive(uint8_t* active) override;
    bool Update(CZenthHost* host, ZenthPowerEntry* entry, float realSeconds, float gameSeconds) override;
    int32_t ReadParameters(const std::string& name, const CValue& value) override;

    bool IsRunning() const { return mbRunning != 0; }
    float GetElapsed() const { return mfElapsed; }
    float GetTimeMultiplier() const { return mfTimeMultiplier; }
    bool AreFactorsApplied() const { return mbFactorsApplied != 0; }
    // Speed, turn rate, fire rate, meditation time, shield recharge rate.
    const std::array<float, 5>& GetAppliedFactors() const { return mafAppliedFactors; }

private:
    void UpdateRamp(CZenthHost* host, float step);
    void ApplyPlayerFactors(CZenthHost* host, const std::array<float, 5>& factors);
    void RestorePlayerFactors(CZenthHost* host);
    // Scales (or with `restore`, unscales) the values of up to two crafts:
    // the host's and, when asked, the other player's.
    void ScaleCrafts(CZenthHost* host, const std::array<float, 5>& factors, bool restore);
    // The clock, views, banners, shakes, player values, blur and zoom
    // back to normal.
    void RestoreAll(CZenthHost* host);
    void SetWorldTimeScale(float multiplier, float shakeFactor);
    void Report(CZenthHost* host, ZenthPowerEntry* entry, uint8_t eventKind);
    // Runs the head followed by the value.
    void RunLine(const char* head, const std::string& value);

    uint8_t mbRunning = 0;
    float mfDuration = 15.0f;
    float mfFactor = 0.5f;
    float mfRampUpTime = 2.5f;
    float mfRampDownTime = 2.5f;
    float mfPlayerSpeedFactor = 1.0f;
    float mfPlayerTurnRateFactor = 2.0f;
    float mfPlayerFireRateFactor = 2.0f;
    float mfPlayerMeditationTimeFactor = 0.5f;
    // Unchanged shield recharge unless a class asks for more.
    float mfPlayerShieldRechargeRateFactor = 1.0f;
    float mfElapsed = 0.0f;
    float mfRampElapsed = 0.0f;
    uint8_t mbRampingUp = 0;
    uint8_t mbRampingDown = 0;
    float mfBlur = 0.5f;
    float mfZoom = 10.0f;
    float mfTimeMultiplier = 1.0f;
    uint8_t mbFactorsApplied = 0;
    std::array<float, 5> mafAppliedFactors{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t mSoundHandle = 0;
    std::string mSounds;
    float mfSoundRadius = 500.0f;
    uint8_t mbAdjustOtherPlayer = 0;
    // The crafts holding the applied factors, by Net ID (found again
    // through FindObjectMadeHere, so a destroyed one is skipped).
    std::vector<uint32_t> mAdjustedCrafts;
    std::string mLine;
};
