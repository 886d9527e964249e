#include "ai/ExtendInPlaneTargetRelative.h"

#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "collision/CollisionTask.h"
#include "core/Random.h"
#include "core/Utilities.h"

CExtendInPlaneTargetRelative::CExtendInPlaneTargetRelative() { AddBehavior(&mPoint); }

CExtendInPlaneTargetRelative::~CExtendInPlaneTargetRelative() { ForgetBehavior(&mPoint); }

int32_t CExtendInPlaneTargetRelative::Enter(CBrainState* state)
{
    state->mSignalFlag = 0;
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    if (!target) {
        CBehaviorThinker::Enter(state);
        return 1;
    }
    float angle = 0.0f;
    if (CRandom* random = FindRandom()) {
        const float r1 = DrawUniform(*random);
        const float r2 = DrawUniform(*random);
        angle = mConeHalfAngle * r2;
        if (r1 < 0.5f) angle = -angle;
    }
    CVector3 heading;
    craft->GetForwardVector(heading);
    if (std::fabs(heading.x) <= 0.1f && std::fabs(heading.y) <= 0.1f) {
        heading = CVector3(0.0f, 1.0f, 0.0f);
    } else {
        heading = CVector3::Normalize(CVector3(heading.x, heading.y, 0.0f));
    }
    // About the vertical axis: (A × H) is (-H.y, H.x, 0) and A · H is 0.
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    const CVector3 turned(heading.x * c - heading.y * s, heading.y * c + heading.x * s, 0.0f);
    CVector3 point = GetWorldPosition(target) + turned * 1e6f;
    float height = mDesiredHeight;
    if (CCollisionTask* collision = FindCollisionTask()) {
        CVector3 ground = point;
        CVector3 normal;
        if (collision->GetTerrainHeight(ground, normal) != 0) height += ground.z;
    }
    point.z = height;
    mPoint.SetPoint(point);
    return CBehaviorThinker::Enter(state);
}
