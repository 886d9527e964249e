#pragma once
// The banner manager counts the animations running on each banner actor
// (class 16100) from the animation controller's events and destroys the
// banner when its last animation ends. Its time scale (1.0) is what the
// animation controller multiplies the time step of banners' animations by.
// The game registers it as "BannerMgr".
#include <cstdint>
#include <map>

#include "core/ZOVObject.h"
#include "geometry/AnimationCtrl.h"
#include "god/AbsGameObjectDB.h"

class CActor;

class CBannerManager : public CZOVObject, public CGOBLifecycleSink, public CAnimationSink {
public:
    static constexpr uint32_t kClassID = 16101;
    // The class of the actors whose animations are counted.
    static constexpr uint32_t kBannerClassID = 16100;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleEvent(CAnimationEvent& event, CAnimationSource* source) override;
    // Actors enter with count 0 when added and leave when destroyed. True.
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);
    // Starts and ends of a banner's animations (the animated object's
    // top-most ancestor); the end that leaves less than one destroys it.
    bool HandleAnimationEvent(CAnimationEvent& event);

    float GetTimeScale() const { return mTimeScale; }
    // The reflex power runs banners faster while it slows the world.
    void SetTimeScale(float scale) { mTimeScale = scale; }
    // The running animations counted for the actor; -1 without an entry.
    int32_t GetCount(const CActor* actor) const;

private:
    std::map<const CActor*, int32_t> mCounts;
    float mTimeScale = 1.0f;
};
