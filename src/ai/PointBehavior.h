#pragma once
// The behaviour that always heads for its stored world point. Thinkers
// that steer by moving one point embed it; "pointbehavior" nodes make
// stand-alone ones.
#include "ai/Behavior.h"
#include "geometry/math/Vector3.h"
#include "god/Actor.h"

class CPointBehavior : public CBehavior, public Aligned16<CPointBehavior> {
public:
    CPointBehavior() = default;
    explicit CPointBehavior(float weight) { mWeight = weight; }

    bool GetSteeringPoint(CVector3& point, CActor*, CGameObject*) override
    {
        point = mPoint;
        return true;
    }

    const CVector3& GetPoint() const { return mPoint; }
    void SetPoint(const CVector3& point) { mPoint = point; }

private:
    CVector3 mPoint{0.0f, 0.0f, 0.0f};
};
