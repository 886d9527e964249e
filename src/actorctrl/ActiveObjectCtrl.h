#pragma once
// Runs every active object of the database each frame on real time (a frame
// longer than 50 ms counts as 50 ms, so a stall does not jump the effects)
// and destroys, after its pass, those that answered that they have
// finished. Objects join through the lifecycle events of their class that
// the application routes here, and leave with their destruction.
#include <cstdint>
#include <set>

#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"

class CActiveObject;

class CActiveObjectCtrl : public CController, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16092;
    static constexpr float kMaxFrameMs = 50.0f;

    CActiveObjectCtrl() = default;
    ~CActiveObjectCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // 0 always.
    int32_t Update(float realMs, float gameMs) override;
    // Added active objects join, destroyed ones leave. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    const std::set<CActiveObject*>& GetObjects() const { return mLive; }

private:
    std::set<CActiveObject*> mLive;
    std::set<CActiveObject*> mFinished;
    // Destroyed while the pass runs (an object's update or its event sinks
    // may destroy others): skipped, and taken out of mLive after the pass.
    std::set<CActiveObject*> mGone;
    bool mbUpdating = false;
};
