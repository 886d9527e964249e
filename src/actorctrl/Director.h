#pragma once
// The automatic camera operator. While it runs it picks a craft to watch
// and a view for the first player's screen, holds the shot for a few
// seconds of real time, then cuts to another. Besides ordinary shots it
// flies by a marker placed ahead of a craft, and after a craft is destroyed
// it spins in slow motion around a marker that carries on along the wreck's
// path. It owns no camera: it works through the first player's view
// manager, camera controllers switched by console lines, the game clock's
// time scale and a few well-known objects of the database ("_orbitspin",
// "_SimpleMover", "_mark5", "_fbmark", "_external"). A shot whose helpers
// are missing is skipped with a warning naming what is missing.
//
// It listens to the explosion manager's kill announcements from the time
// it enters the database until it leaves it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PS2Timer.h"
#include "core/ValueList.h"
#include "god/Controller.h"
#include "weapons/ExplosionEvents.h"

class CCraft;
class CRandom;

class CDirector : public CController, public CEventSink<CObjectKilledEvent> {
public:
    static constexpr uint32_t kClassID = 16078;

    // The view numbers of the view manager that the director uses.
    enum EView : uint8_t {
        kViewNone = 0,
        kViewCockpit = 1,
        kViewChase = 2,
        kViewTrack = 3,
        kViewFocus = 4,
        kViewTarget = 5,
        kViewSpinFocus = 6,
        kViewSpinTarget = 7,
    };
    static constexpr float kKillShotTimeScale = 0.025f;
    static constexpr float kKillShotMs = 6000.0f;
    static constexpr float kKillSpinMs = 3000.0f;
    static constexpr float kFlyByMs = 4000.0f;

    CDirector();
    ~CDirector() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsPeriodicUpdate; }

    // "Activate" and "Deactivate", then the controller's.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    // "timeremaining" and "craft" are refused with 2.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    void OnAddedToDatabase() override;
    void OnRemovedFromDatabase() override;

    // Counts the shot down in real time; the stopwatch stands while game
    // time stands and starts again once it moves. A new shot when the cut
    // time has passed. 0.
    int32_t Update(float realMs, float gameMs) override;

    // Optional argument false: never the cockpit view. Chooses a shot at
    // once, also when already running. 0.
    int32_t Activate(const CValueList& args);
    // Stops the countdown; the view, the camera controllers and the time
    // scale stay as they are. 0.
    int32_t Deactivate();

    // Picks subject, view and cut time and applies them. 0.
    int32_t ChooseShot();

    // A destroyed craft without a parent starts a kill shot while the
    // director runs. Always lets other sinks see the event.
    bool HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType* source) override;
    int32_t HandleObjectKilledEvent(CObjectKilledEvent& event);

    int32_t StartKillShot(CCraft* craft);
    int32_t EndKillShot();
    int32_t StartFlyBy(CCraft* craft);
    int32_t EndFlyBy();
    // Switches off every camera controller the director may have switched on.
    void RemoveCameraControllers();
    // "_orbitspin", looked up again whenever the one held has gone.
    CGameObject* GetOrbitSpinController();

    bool IsRunning() const { return mbRunning; }
    bool IsKillShot() const { return mbKillShot; }
    bool IsFlyBy() const { return mbFlyBy; }
    bool IsNoCockpit() const { return mbNoCockpit; }
    float GetCutTime() const { return mfCutTime; }
    const std::string& GetCraftName() const { return mCraftName; }
    float GetTimeRemaining() const;
    const CPS2Timer& GetTimer() const { return mTimer; }

private:
    // (next random number & 0x7FFFFFFF) % n; 0 for n == 0.
    uint32_t Roll(uint32_t n);
    // Whether the view can be taken for the subject; sets the spin of the
    // orbit controller for the spin views and records its elevation.
    bool TestView(uint8_t view, CCraft* subject, int32_t& elevation);
    // Runs one console line through the script engine.
    void RunLine(const std::string& line);
    void RestartTimer();

    CPS2Timer mTimer;
    std::string mCraftName;
    float mfCutTime = 0.0f;
    bool mbRunning = false;
    bool mbKillShot = false;
    bool mbFlyBy = false;
    bool mbNoCockpit = false;
    uint32_t mOrbitSpinNetID = 0;
    CRandom* mpRandom = nullptr;  // valid during ChooseShot only
    // The shot choice's lists, kept for their room.
    std::vector<CGameObject*> mObjects;
    std::vector<CCraft*> mEligible;
    std::vector<CCraft*> mGroundAttack;

    static CStaticNameSet msBuiltinNames;
};
