#pragma once
// Makes one pad vibrate: the pad whose index is the controller number. A
// vibration starts at an amplitude and falls linearly to nothing over a
// duration of real time (so it runs down while the game is paused too);
// every level sent is the amplitude times the multiplier, limited to 0..1.
// The pad is told 0 once when a vibration ends, and when the controller
// goes in the middle of one, so no pad is left running. Scripts start
// vibrations through "SetAmplitude"; a shake the explosion manager
// ("ExplosionMgr") raises for the player who holds the pad starts one
// through ApplyShake. Made by class name from scripts.
#include <cstdint>

#include "core/NamedObjectCache.h"
#include "core/ValueList.h"
#include "input/InputController.h"
#include "weapons/ExplosionEvents.h"

class CExplosionManager;
class CInputManager;

class CForceFeedbackCtrl : public CInputController, public CEventSink<CShakeEvent> {
public:
    static constexpr uint32_t kClassID = 16082;
    static constexpr uint32_t kCaps = kCapsHookJoystick | kCapsFrameUpdate;

    // Counts itself active and joins the input manager ("InputMgr") and
    // the shake source of "ExplosionMgr"; either, when missing, is joined
    // in the first update that finds it.
    CForceFeedbackCtrl();
    // Stops a running vibration, then leaves the input manager and the
    // shake source it joined (while they are still registered).
    ~CForceFeedbackCtrl() override;
    CForceFeedbackCtrl(const CForceFeedbackCtrl&) = delete;
    CForceFeedbackCtrl& operator=(const CForceFeedbackCtrl&) = delete;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    // The input controller's own ID is not answered.
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }

    // "SetDuration", "SetAmplitude", "SetAmplitudeMultiplier", then the
    // input controller's.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // Runs the vibration down by the real time and sends the level. 0.
    int32_t Update(float realMs, float gameMs) override;

    // A shake of `object`: taken only when it is the player of this pad and
    // the pad flag is 1. A positive duration restarts the countdown with
    // it; otherwise the running countdown goes on.
    void ApplyShake(const CGameObject* object, float padAmplitude, float padDuration, uint8_t padFlag);
    // A shake of the explosion manager: its pad part goes to ApplyShake. True.
    bool HandleEvent(CShakeEvent& event, CEventSink<CShakeEvent>::SourceType* source) override;
    using CInputController::HandleEvent;

    // --- Script methods: 1 when the argument count is not 1, else 0; a
    // value that is not a finite number changes nothing ---
    // A positive duration restarts the countdown with it.
    int32_t SetDuration(const CValueList& args);
    // Starts (or restarts at) the amplitude, keeping the countdown.
    int32_t SetAmplitude(const CValueList& args);
    int32_t SetAmplitudeMultiplier(const CValueList& args);

    bool IsVibrating() const { return mbActive != 0; }
    float GetAmplitude() const { return mfAmplitude; }
    float GetDuration() const { return mfDuration; }
    float GetElapsed() const { return mfElapsed; }
    float GetAmplitudeMultiplier() const { return mfMultiplier; }

private:
    // The input manager, looked up again while missing; joins it once found.
    CInputManager* InputManager();
    // Joins the shake source of the explosion manager registered now, when
    // it is not the one joined already.
    void JoinShakes();
    void SendLevel(float level);

    uint8_t mbActive = 0;
    float mfAmplitude = 1.0f;
    float mfDuration = 2.0f;  // seconds
    float mfElapsed = 0.0f;   // seconds
    float mfMultiplier = 1.0f;
    CInputManager* mpInputMgr = nullptr;
    CNamedObjectCache<CExplosionManager> mExplosions{"ExplosionMgr"};
    CExplosionManager* mpShakeSource = nullptr;  // the manager whose shakes it hears
};
