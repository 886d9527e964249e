#pragma once
// Drives every halo of the database from the 3D engine's panel draws: just
// before each viewport is drawn, each halo tests (when due) whether that
// viewport's camera sees it and fades accordingly, so each player's view
// has its own fade. The object the player's camera sits on never hides a
// halo. It has no per-frame update. It learns of halos only when made
// while a database exists; halos stay the database's.
#include <cstdint>
#include <vector>

#include "core/NamedObjectCache.h"
#include "engine3d/PanelDrawEvent.h"
#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"

class CAbs3DEngine;
class CCameraMan;
class CGameClock;
class CHalo;
class CViewManager;

class CHaloCtrl : public CController, public CGOBLifecycleSink, public CPanelDrawSink {
public:
    static constexpr uint32_t kClassID = 16074;

    CHaloCtrl();
    ~CHaloCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return 0; }
    uint32_t GetUpdatePriority() override { return 250; }
    int32_t Update(float, float) override { return 0; }

    // Halos join when added and leave when destroyed. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // Before a viewport is drawn: every halo for that viewport. True.
    bool HandleEvent(CPanelDrawEvent& event, CPanelDrawSource* source) override;

    // The object at the top of the camera's parents (the camera itself
    // when it has none).
    static CGameObject* GetRootObject(CGameObject* camera);

    const std::vector<CHalo*>& GetHalos() const { return mHalos; }
    float GetFrameTime() const { return mfFrameTime; }

private:
    std::vector<CHalo*> mHalos;
    float mfLastRealTime = 0.0f;
    float mfFrameTime = 0.0f;
    CAbsGameObjectDB* mpDatabase = nullptr;
    CPanelDrawSource* mpDrawSource = nullptr;
    CNamedObjectCache<CAbs3DEngine> m3DEngine{"3DEngine"};
    CNamedObjectCache<CGameClock> mGameClock{"GameClock"};
    CNamedObjectCache<CCameraMan> mCameraMan{"CameraMan"};
    CNamedObjectCache<CViewManager> mViewMgr{"ViewMgr"};
};
