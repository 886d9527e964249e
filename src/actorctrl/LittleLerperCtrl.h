#pragma once
// Advances every little lerper of the database once a frame with the game
// time (0 included) and destroys, after its pass, those that answered that
// they have finished. Lerpers join through the lifecycle events of their
// class that the application routes here, and leave with their destruction.
#include <cstdint>
#include <set>

#include "actorctrl/ObjectSetCtrl.h"

class CLittleLerper;

class CLittleLerperCtrl : public CObjectSetCtrl<CLittleLerper> {
public:
    static constexpr uint32_t kClassID = 16185;

    CLittleLerperCtrl() = default;
    ~CLittleLerperCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }

    // 0 always.
    int32_t Update(float realMs, float gameMs) override;
    // Added lerpers join, destroyed ones leave. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    const std::set<CLittleLerper*>& GetLerpers() const { return GetObjects(); }
};
