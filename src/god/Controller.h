#pragma once
// CController is the base of every game object that does work for others
// each pass of a controller task: flight models, camera and effect
// controllers, the director, view and page managers. It carries an
// activation count (active while not 0), an update priority that orders the
// task's calls (smaller first) and capability flags that choose the update
// task and the input devices the controller listens to. The count is raised
// by the controller manager per activation, by the input manager per input
// source it hooks the controller to, and by owners of controllers that run
// without activation; it never goes below 0.
#include <cstdint>
#include <string>

#include "god/GameObject.h"

class CController : public CGameObject {
public:
    static constexpr uint32_t kClassID = 0x0F000002;

    // Capability flags (GetCaps).
    enum : uint32_t {
        kCapsHookMouse = 0x0001,
        kCapsHookMouseExcl = 0x0002,
        kCapsHookJoystick = 0x0008,
        kCapsHookJoystickExcl = 0x0010,
        kCapsHookKeyboard = 0x0040,
        kCapsHookKeyboardExcl = 0x0080,
        kCapsPeriodicUpdate = 0x1000,
        kCapsFrameUpdate = 0x2000,
    };
    static constexpr uint32_t kDefaultUpdatePriority = 250;

    CController() = default;
    ~CController() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // One pass of work; 0 lets the task's pass go on, anything else ends it.
    virtual int32_t Update(float realMs, float gameMs);
    // The game clock's time scale changed.
    virtual void OnTimeScaleChanged(float oldScale, float newScale);
    // Smaller is updated first.
    virtual uint32_t GetUpdatePriority();
    virtual uint32_t GetCaps() = 0;

    // Adds "Caps" (the flag names) and "Active" to the game object's entries.
    void GetDebugInfo(CPropertyMap& info) override;

    // --- Activation count ---
    uint32_t GetActivationCount() const { return mActivationCount; }
    bool IsActive() const { return mActivationCount != 0; }
    // Asks the cache for what a pass over the controllers reads first (the
    // table of virtual functions' pointer and the activation count).
    void PrefetchForUpdate() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&mActivationCount);
    }
    void RaiseActivation() { ++mActivationCount; }
    // Never below 0.
    void LowerActivation()
    {
        if (mActivationCount != 0) --mActivationCount;
    }

    // The "Caps" text of a set of flags ("HookMouse, FrameUpdate" ...).
    static std::string FormatCaps(uint32_t caps);

private:
    uint32_t mActivationCount = 0;
};
