#pragma once
// Keeps the goal over a floor height (floor mode) or under a ceiling: a
// goal on the wrong side is replaced by a point just ahead of the craft,
// pushed away from the limit along the craft's up axis, and never past the
// craft's own height towards the limit.
#include <cstdint>

#include "ai/MetaBehavior.h"
#include "geometry/math/Vector3.h"

class CAvoidZMetabehavior : public CMetaBehavior {
public:
    CAvoidZMetabehavior() = default;
    CAvoidZMetabehavior(float height, bool floor) : mfHeight(height), mFloorMode(floor ? 1 : 0) {}

    bool AdjustGoal(CVector3& goal, CActor* actor) override;

    // The offset from the point ahead that climbs, for the up axis n:
    // 2n (and +0.5 in z while nearly level), -0.2n when inverted, 2n less
    // 0.5 in z when slightly nose-over.
    static CVector3 ClimbOffset(const CVector3& up);

    void SetHeight(float height) { mfHeight = height; }
    float GetHeight() const { return mfHeight; }
    void SetFloorMode(bool floor) { mFloorMode = floor ? 1 : 0; }
    bool IsFloorMode() const { return mFloorMode != 0; }

private:
    float mfHeight = 0.0f;
    uint8_t mFloorMode = 0;
};
