#pragma once
// Keeps every light of the game-object database registered with the 3D
// engine: a light is registered when it enters the database and taken off
// when it is destroyed, and all of them are registered afresh when a
// renderer is selected or changes its display mode, so the renderer that
// now serves the engine knows them. Each light held carries one reference
// of the manager's; the manager never deletes a light. The application
// makes one and subscribes its render-change sink; the constructor joins
// the installed database's lifecycle events of lights.
#include <cstdint>
#include <set>

#include "core/EventSource.h"
#include "core/ZOVObject.h"
#include "engine3d/RenderEvents.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CLight;
class CSGNode;

class CLightManager : public CZOVObject, public CGOBLifecycleSink, public CEventSink<CRenderChangeEvent> {
public:
    static constexpr uint32_t kClassID = 16025;

    CLightManager();
    // Takes every light off the engine and gives its reference back, and
    // leaves the database, while that database is still installed; once it
    // is gone its lights went with it and are not touched.
    ~CLightManager() override;
    CLightManager(const CLightManager&) = delete;
    CLightManager& operator=(const CLightManager&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // 0, or 1 when the light is held already. Hangs the light's node under
    // the parent when one is given, then registers it with the engine
    // ("3DEngine"; without one the light is only held).
    int32_t AddLight(CLight* light, CSGNode* parent);
    // 0, or 1 when the light is not held.
    int32_t RemoveLight(CLight* light);
    bool HoldsLight(CLight* light) const { return mLights.count(light) != 0; }
    size_t GetLightCount() const { return mLights.size(); }

    // Lights entering and leaving the database. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // A renderer selected (1) or a mode changed (3): every light registered
    // again. True.
    bool HandleEvent(CRenderChangeEvent& event, CEventSource<CEventSink<CRenderChangeEvent>, CRenderChangeEvent>* source) override;

private:
    std::set<CLight*> mLights;  // ordered by address
    CAbsGameObjectDB* mpDatabase = nullptr;
};
