#include "actorctrl/HaloCtrl.h"

#include <algorithm>

#include "actorctrl/Halo.h"
#include "core/GameClock.h"
#include "engine3d/Abs3DEngine.h"
#include "god/Camera.h"
#include "motion/CameraMan.h"
#include "motion/ViewManager.h"

CHaloCtrl::CHaloCtrl()
{
    mHalos.reserve(4);
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        database && database->AddLifecycleSink(CHalo::kClassID, this) == 0)
        mpDatabase = database;
    if (CAbs3DEngine* engine = m3DEngine.Get()) {
        mpDrawSource = engine;
        mpDrawSource->AddSink(this);
    }
    if (CGameClock* clock = mGameClock.Get()) mfLastRealTime = 0.001f * clock->GetRealTime();
}

CHaloCtrl::~CHaloCtrl()
{
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
    // Only while the engine it joined is still the one published.
    if (mpDrawSource && static_cast<CPanelDrawSource*>(m3DEngine.Get()) == mpDrawSource)
        mpDrawSource->RemoveSink(this);
}

bool CHaloCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* halo = dynamic_cast<CHalo*>(event.pObject);
    if (!halo) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        mHalos.push_back(halo);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        const auto found = std::find(mHalos.begin(), mHalos.end(), halo);
        if (found != mHalos.end()) mHalos.erase(found);
    }
    return true;
}

CGameObject* CHaloCtrl::GetRootObject(CGameObject* camera)
{
    CGameObject* root = camera;
    while (root && root->GetParent()) root = root->GetParent();
    return root;
}

bool CHaloCtrl::HandleEvent(CPanelDrawEvent& event, CPanelDrawSource*)
{
    if (event.phase != kPanelDrawBefore || mHalos.empty()) return true;
    if (event.panel == 0) {
        if (CGameClock* clock = mGameClock.Get()) {
            const float now = 0.001f * clock->GetRealTime();
            mfFrameTime = now - mfLastRealTime;
            mfLastRealTime = now;
        }
    }
    CViewManager* views = mViewMgr.Get();
    if (mfFrameTime <= 0.0f && views && views->GetNumActiveViews() == 1) return true;
    CCameraMan* cameras = mCameraMan.Get();
    CCamera* camera = cameras ? cameras->GetPlayerCamera(event.panel) : nullptr;
    if (!event.view || !camera) return true;
    CGameObject* ignored = GetRootObject(camera);
    for (CHalo* halo : mHalos) halo->Draw(*event.view, ignored, event.panel, mfFrameTime);
    return true;
}
