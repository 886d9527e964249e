#pragma once
// Steers clear of the nearest other craft when it lies inside a cone
// twice its size ahead and closer than twice the actor's speed: up or
// down (the vertical mode) or to a side. Each instance works on one call
// in three, instances taking consecutive slots, so that a wing spreads its
// craft-manager queries over three frames.
#include <cstdint>

#include "ai/Behavior.h"

class CCollideeAvoidBehavior : public CBehavior {
public:
    // Takes the next frame slot (0, 1, 2, then 0 again).
    CCollideeAvoidBehavior();

    bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) override;

    // Stored for the node's sake; no step reads it.
    float GetAvoidRadiusSquared() const { return mAvoidRadiusSquared; }
    void SetAvoidRadiusSquared(float radiusSquared) { mAvoidRadiusSquared = radiusSquared; }
    float GetSearchRadius() const { return mSearchRadius; }
    void SetSearchRadius(float radius) { mSearchRadius = radius; }
    bool GetVerticalMode() const { return mVerticalMode != 0; }
    void SetVerticalMode(bool vertical) { mVerticalMode = vertical ? 1 : 0; }
    uint8_t GetFrameSlot() const { return mFrameSlot; }

private:
    float mAvoidRadiusSquared = 0.0f;
    float mSearchRadius = 0.0f;
    uint8_t mVerticalMode = 1;
    uint8_t mFrameSlot = 0;
    uint8_t mFrameCounter = 0;
};
