#include "motion/CameraMan.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/Value.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Vector3.h"
#include "god/Camera.h"
#include "motion/ViewManager.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"

namespace {

CCamera* AsCamera(CGameObject* object)
{
    return object && object->IsKindOf(CCamera::kClassID) ? static_cast<CCamera*>(object) : nullptr;
}

CCamera* FindCamera(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? AsCamera(database->FindObjectByName(name)) : nullptr;
}

}  // namespace

// --- CCameraMan ---

std::string CCameraMan::ExternalCameraName(uint32_t index)
{
    return index == 0 ? std::string("_external") : "_external" + std::to_string(index + 1);
}

void CCameraMan::Send(CGameObject* oldCamera, CGameObject* newCamera, uint32_t index)
{
    CCameraChangeEvent event;
    event.pOldCamera = oldCamera;
    event.pNewCamera = newCamera;
    event.playerIndex = index;
    SendEvent(event);
}

bool CCameraMan::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) { return HandleGOBLifecycleEvent(event); }

bool CCameraMan::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    CCamera* camera = AsCamera(event.pObject);
    if (!camera) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) HandleObjectCreated(camera);
    else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) HandleObjectDestroyed(camera);
    return true;
}

int32_t CCameraMan::HandleObjectCreated(CCamera* camera)
{
    if (!mCameras.empty()) return 0;
    mCameras.push_back(camera);
    Send(nullptr, camera, 0);
    return 0;
}

int32_t CCameraMan::SetPlayerCamera(const std::string& name, uint32_t index)
{
    CCamera* camera = FindCamera(name);
    if (!camera) return 1;
    if (mCameras.size() <= index) mCameras.resize(static_cast<size_t>(index) + 1, nullptr);
    if (mCameras[index] == camera) return 0;
    Send(mCameras[index], camera, index);
    mCameras[index] = camera;
    return 0;
}

int32_t CCameraMan::HandleObjectDestroyed(CCamera* camera)
{
    for (uint32_t i = 0; i < mCameras.size(); ++i) {
        if (mCameras[i] != camera) continue;
        CCamera* fallback = FindCamera(ExternalCameraName(i));
        mCameras[i] = nullptr;
        // The dying camera is no fallback: sinks must not bind to it.
        const bool usable = fallback && fallback != camera;
        Send(camera, usable ? fallback : nullptr, i);
        if (usable) SetPlayerCamera(fallback->GetName(), i);
    }
    return 0;
}

CCamera* CCameraMan::GetPlayerCamera(uint32_t index) const { return index < mCameras.size() ? mCameras[index] : nullptr; }

CCamera* CCameraMan::GetNearestPlayerCamera(float x, float y, float z)
{
    return NearestCamera(GetActivePlayerCameras(), x, y, z);
}

std::span<CCamera* const> CCameraMan::GetActivePlayerCameras()
{
    // One view without a view manager.
    const CViewManager* manager = mViewManager.Get();
    const size_t views = manager ? manager->GetNumActiveViews() : 1;
    return std::span<CCamera* const>(mCameras.data(), std::min(mCameras.size(), views));
}

CCamera* CCameraMan::NearestCamera(std::span<CCamera* const> cameras, float x, float y, float z)
{
    const CVector3 position(x, y, z);
    CCamera* nearest = nullptr;
    float best = 0.0f;
    for (CCamera* camera : cameras) {
        CSGNode* node = camera ? camera->GetNode() : nullptr;
        if (!node) continue;
        if (node->GetDirtyBits() & 0x07) node->Refresh(0x07);
        const float squared = (CVector3::FromArray(node->GetWorldPosition()) - position).LengthSquared();
        if (!nearest || squared < best) {
            nearest = camera;
            best = squared;
        }
    }
    return nearest;
}

// --- CGameCameraMan ---

std::string CGameCameraMan::CurrentCameraVariable(uint32_t index)
{
    return index == 0 ? std::string("_CurrentCamera") : "_CurrentCamera" + std::to_string(index + 1);
}

CAbs3DEngine* CGameCameraMan::Engine()
{
    if (!mp3DEngine) mp3DEngine = FindNamedObject<CAbs3DEngine>("3DEngine");
    return mp3DEngine;
}

void CGameCameraMan::SetCurrentCamera(uint32_t index, const std::string& name)
{
    if (CScriptEngine* script = FindNamedObject<CScriptEngine>("ScriptEngine"))
        script->SetGlobalVar(CurrentCameraVariable(index), CValue(name));
}

int32_t CGameCameraMan::HandleObjectCreated(CCamera* camera)
{
    const bool wasEmpty = GetPlayerCameraCount() == 0;
    CCameraMan::HandleObjectCreated(camera);
    if (CScene* scene = FindNamedObject<CScene>("Scene")) {
        const CValue far = scene->GetProperty("farclip");
        if (!far.IsEmpty()) camera->SetProperty("far z", far);
        const CValue near = scene->GetProperty("nearclip");
        if (!near.IsEmpty()) camera->SetProperty("near z", near);
    }
    if (wasEmpty) {
        CCamera* first = GetPlayerCamera(0);
        SetCurrentCamera(0, first ? first->GetName() : std::string());
    }
    return 0;
}

int32_t CGameCameraMan::SetPlayerCamera(const std::string& name, uint32_t index)
{
    if (CCameraMan::SetPlayerCamera(name, index) != 0) return 0;
    CCamera* camera = GetPlayerCamera(index);
    if (CAbs3DEngine* engine = Engine()) engine->SetViewportCamera(camera->GetCameraNode(), index);
    SetCurrentCamera(index, camera->GetName());
    return 0;
}

int32_t CGameCameraMan::HandleObjectDestroyed(CCamera* camera)
{
    CCameraMan::HandleObjectDestroyed(camera);
    CAbs3DEngine* engine = Engine();
    CCameraNode* shown = nullptr;
    for (uint32_t i = 0;; ++i) {
        CCamera* player = GetPlayerCamera(i);
        if (player) shown = player->GetCameraNode();
        if (engine) engine->SetViewportCamera(shown, i);
        SetCurrentCamera(i, player ? player->GetName() : std::string());
        if (engine ? i >= CAbs3DEngine::kNumPlayerPanels : i + 1 >= GetPlayerCameraCount()) break;
    }
    return 0;
}
