#pragma once
// Noses the actor up over its target when the target lies inside the
// cone ahead and will be reached within the avoid time at the actor's
// speed. Large targets (not small craft) use their own time and widen the
// cone by their size factor.
#include "ai/Behavior.h"

class CAvoidTargetBehavior : public CBehavior {
public:
    bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) override;

    float GetAvoidTime() const { return mAvoidTime; }
    void SetAvoidTime(float seconds) { mAvoidTime = seconds; }
    float GetLargeAvoidTime() const { return mLargeAvoidTime; }
    void SetLargeAvoidTime(float seconds) { mLargeAvoidTime = seconds; }
    float GetLargeSizeFactor() const { return mLargeSizeFactor; }
    void SetLargeSizeFactor(float factor) { mLargeSizeFactor = factor; }

private:
    float mAvoidTime = 1.0f;
    float mLargeAvoidTime = 2.0f;
    float mLargeSizeFactor = 1.0f;
};
