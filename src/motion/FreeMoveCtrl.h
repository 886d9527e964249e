#pragma once
// The free-flying debug camera: 28 console commands in Begin/End pairs add
// and take away constant rates of turn (yaw, pitch and roll about the
// actor's own axes, yaw about the world's vertical) and of travel along the
// actor's own axes, so a key bound to a pair moves the actor while it is
// held and two opposite keys cancel. It runs on real time, so it keeps
// moving while the game clock is paused; the actor's lock flags block the
// commands of locked axes. The rates are the sums of the commands received
// (kept as counts of presses times the step) and outlive every binding. The application owns one ("_FreeMove") and
// registers its commands with the script engine.
#include <cstdint>
#include <string>

#include "core/ImplementsCommands.h"
#include "god/BindableController.h"

class CFreeMoveCtrl : public CBindableController, public CImplementsCommands {
public:
    static constexpr uint32_t kClassID = 21017;
    static constexpr uint32_t kCaps = kCapsFrameUpdate | kCapsHookKeyboard;

    // The rates, each changed by the commands of one axis.
    enum ERate : uint8_t { kYawRate, kGlobalYawRate, kRollRate, kPitchRate, kXRate, kYRate, kZRate, kRateCount };

    CFreeMoveCtrl() = default;
    ~CFreeMoveCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    // Only the real time is used.
    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }

    // The 28 Begin/End commands, without alias, usage or help.
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;
    // The command of that row of the command table (0 to 27): one step
    // added to or taken from its rate, unless no actor is bound or the
    // actor's lock flag of the axis is set.
    void RunCommand(size_t row);

    // --- Steps and rates ---
    // Degrees per second per rotation command; 50 at creation.
    float GetRotationStep() const { return mRotationStep; }
    // Rate units per translation command; 0.01 at creation.
    float GetTranslationStep() const { return mTranslationStep; }
    // A new step that also rescales the running rates of its kind (all
    // four turn rates, or the three travel rates) in proportion, so that a
    // motion in progress keeps its direction and its End command still
    // brings its rate back to 0.
    void SetRotationStep(float step);
    void SetTranslationStep(float step);
    float GetRate(ERate rate) const { return mRates[rate]; }

    // Command names in registration order (for listings and tests).
    static size_t GetCommandCount();
    static const char* GetCommandName(size_t row);

private:
    void Rescale(ERate first, ERate last, float newStep);

    float mRotationStep = 50.0f;
    float mTranslationStep = 0.01f;
    // Turn rates in degrees per second; travel rates move the actor
    // 0.0001 x rate units per real millisecond.
    float mRates[kRateCount] = {};
    // Begin commands less End commands, signed by direction, per rate: the
    // rate is always this count times its current step.
    int32_t mPresses[kRateCount] = {};
};
