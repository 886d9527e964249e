#include "ai/FleeThinker.h"

#include <cmath>

CFleeThinker::CFleeThinker()
{
    mEvade.SetRangeSquared(1.0e6f);
    mEvade.SetFleeDistance(CEvadeBehavior::kDefaultFleeDistance);
    AddBehavior(&mPoint);
    AddBehavior(&mEvade);
}

CFleeThinker::~CFleeThinker()
{
    ForgetBehavior(&mPoint);
    ForgetBehavior(&mEvade);
}

void CFleeThinker::SetFleePoint(const CVector3& point, bool use)
{
    if (use) {
        mPoint.SetPoint(point);
        mPoint.SetWeight(1.0f);
    } else {
        mPoint.SetWeight(0.0f);
    }
}

void CFleeThinker::SetFleeRadius(float radius)
{
    if (radius > 0.0f) {
        mEvade.SetRangeSquared(radius * radius);
        mEvade.SetFleeDistance(std::fabs(radius));
        mEvade.SetWeight(1.0f);
    } else {
        mEvade.SetWeight(0.0f);
    }
}
