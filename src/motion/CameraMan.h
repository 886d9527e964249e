#pragma once
// The camera manager keeps, for every player, the camera through which that
// player sees the world, tells its sinks when a player's camera changes and
// finds the player camera nearest to a point. It hears of cameras from the
// game-object database (lifecycle sink for the camera class): the first
// camera added becomes the first player's, and a destroyed player camera is
// replaced by that player's external camera ("_external", "_external2" ...).
// The game's variant (CGameCameraMan) also points the 3D engine's viewports
// at the players' camera nodes, keeps the script variables "_CurrentCamera"
// ("_CurrentCamera2" ...) in step and gives new cameras the scene's clipping
// distances. The game registers it as "CameraMan".
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/EventSource.h"
#include "core/NamedObjectCache.h"
#include "core/ZOVObject.h"
#include "god/AbsGameObjectDB.h"

class CAbs3DEngine;
class CViewManager;
class CCamera;
class CGameObject;
class CVector3;

// A player's camera changed; either camera may be none.
struct CCameraChangeEvent {
    CGameObject* pOldCamera = nullptr;
    CGameObject* pNewCamera = nullptr;
    uint32_t playerIndex = 0;
};
using CCameraChangeSink = CEventSink<CCameraChangeEvent>;
using CCameraChangeSource = CEventSource<CCameraChangeSink, CCameraChangeEvent>;

class CCameraMan : public CZOVObject, public CCameraChangeSource, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16005;

    CCameraMan() = default;
    ~CCameraMan() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // Kind 1 of a camera: HandleObjectCreated; kind 2: HandleObjectDestroyed.
    // True.
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);
    // The first camera while there is none becomes player 0's. 0.
    virtual int32_t HandleObjectCreated(CCamera* camera);
    // 0; 1 when the name (any case) names no camera.
    virtual int32_t SetPlayerCamera(const std::string& name, uint32_t index);
    // Every entry holding the camera falls back to its external camera. 0.
    virtual int32_t HandleObjectDestroyed(CCamera* camera);

    // None past the end or for an empty entry.
    CCamera* GetPlayerCamera(uint32_t index) const;
    // Among the cameras of the active views' players, the nearest (the lower
    // index on a tie); cameras without a scene node are passed over.
    CCamera* GetNearestPlayerCamera(float x, float y, float z);
    // The cameras of the active views' players, in player order (an entry
    // may be null). Valid until the cameras or the views change.
    std::span<CCamera* const> GetActivePlayerCameras();
    // Among `cameras`, the nearest to the point (the lower index on a tie);
    // null cameras and cameras without a scene node are passed over.
    static CCamera* NearestCamera(std::span<CCamera* const> cameras, float x, float y, float z);
    uint32_t GetPlayerCameraCount() const { return static_cast<uint32_t>(mCameras.size()); }

protected:
    // The external camera a player falls back to.
    static std::string ExternalCameraName(uint32_t index);

private:
    void Send(CGameObject* oldCamera, CGameObject* newCamera, uint32_t index);

    std::vector<CCamera*> mCameras;
    // Asked at every shot's sound: kept, not looked up by name each time.
    CNamedObjectCache<CViewManager> mViewManager{"ViewMgr"};
};

class CGameCameraMan : public CCameraMan {
public:
    static constexpr uint32_t kClassID = 22003;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CCameraMan::IsKindOf(classID); }

    int32_t HandleObjectCreated(CCamera* camera) override;
    // 0 in every case; a name that names no camera changes nothing.
    int32_t SetPlayerCamera(const std::string& name, uint32_t index) override;
    int32_t HandleObjectDestroyed(CCamera* camera) override;

    // "_CurrentCamera" for player 0, "_CurrentCamera2" for player 1 ...
    static std::string CurrentCameraVariable(uint32_t index);

private:
    CAbs3DEngine* Engine();
    static void SetCurrentCamera(uint32_t index, const std::string& name);

    CAbs3DEngine* mp3DEngine = nullptr;
};
