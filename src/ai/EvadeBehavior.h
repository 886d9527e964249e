#pragma once
// Flight from the actor's current target when it is an opponent and, with
// a range, within it: the point lies the flee distance away from the
// target, on the far side of the actor. A target that is no opponent, or
// one beyond the range, gets no answer.
#include <cstdint>

#include "ai/Behavior.h"

class CEvadeBehavior : public CBehavior {
public:
    // The flee distance without a "radius" is the flee thinker's own.
    static constexpr float kDefaultFleeDistance = 1000.0f;

    bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) override;

    // Friendly opposes Hostile, Hostile opposes Friendly, any other
    // affiliation opposes every target.
    static bool IsOpposed(uint8_t actorAffiliation, uint8_t targetAffiliation);

    // 0: no limit.
    float GetRangeSquared() const { return mRangeSquared; }
    void SetRangeSquared(float rangeSquared) { mRangeSquared = rangeSquared; }
    float GetFleeDistance() const { return mFleeDistance; }
    void SetFleeDistance(float distance) { mFleeDistance = distance; }

private:
    float mRangeSquared = 0.0f;
    float mFleeDistance = kDefaultFleeDistance;
};
