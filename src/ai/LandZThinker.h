#pragma once
// Sets a craft down: on entry it saves the throttle and cuts it, and aims
// an embedded point behaviour 10 units ahead of the marker (or the craft),
// at the landing altitude over the terrain below the craft (an absolute
// height where there is no terrain). Leaving restores the throttle.
//
// The marker is kept by its Net ID and looked up at each entry, so that a
// marker destroyed meanwhile counts as none.
#include <cstdint>

#include "ai/BehaviorThinker.h"
#include "ai/PointBehavior.h"

class CSGGameObject;

class CLandZThinker : public CBehaviorThinker {
public:
    static constexpr uint32_t kClassID = 20044;
    static constexpr float kPointWeight = 8.0f;
    // How far ahead of the marker the craft aims.
    static constexpr float kLeadDistance = 10.0f;

    CLandZThinker();
    ~CLandZThinker() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    int32_t Enter(CBrainState* state) override;
    int32_t Exit(CBrainState* state) override;

    void SetLandingAltitude(float altitude) { mfLandingAltitude = altitude; }
    float GetLandingAltitude() const { return mfLandingAltitude; }
    // Null clears the marker.
    void SetMarker(CSGGameObject* marker);
    uint32_t GetMarkerNetID() const { return mMarkerNetID; }
    float GetSavedThrottle() const { return mfSavedThrottle; }
    const CPointBehavior& GetPointBehavior() const { return mPoint; }

private:
    CPointBehavior mPoint{kPointWeight};
    float mfLandingAltitude = 0.0f;
    float mfSavedThrottle = 0.0f;
    uint32_t mMarkerNetID = 0;
};
