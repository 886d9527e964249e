#pragma once
// Runs every surface of the database: each frame the ones that ask for it
// (flag 2) are updated with the game time, and those that answer that they
// have finished are destroyed through the database after the pass; just
// before each viewport is drawn the ones that draw themselves (flag 4) are
// handed the panel draw. Surfaces join through the lifecycle events of
// their class that the application routes here, and leave with their
// destruction.
#include <cstdint>
#include <set>

#include "actorctrl/ObjectSetCtrl.h"
#include "engine3d/PanelDrawEvent.h"

class CSurface;

class CSurfaceCtrl : public CObjectSetCtrl<CSurface>, public CPanelDrawSink {
public:
    static constexpr uint32_t kClassID = 16187;

    CSurfaceCtrl() = default;
    ~CSurfaceCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }

    // Surfaces get the game milliseconds, as the lerpers do: a scrolling
    // surface moves with game time and stands while the clock stands. 0.
    int32_t Update(float realMs, float gameMs) override;
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleEvent(CPanelDrawEvent& event, CPanelDrawSource* source) override;

    const std::set<CSurface*>& GetSurfaces() const { return GetObjects(); }
};
