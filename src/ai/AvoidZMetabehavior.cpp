#include "ai/AvoidZMetabehavior.h"

#include "ai/AISupport.h"
#include "geometry/math/Matrix3.h"

CVector3 CAvoidZMetabehavior::ClimbOffset(const CVector3& up)
{
    CVector3 o;
    if (up.z > 0.0f) {
        o = up * 2.0f;
        if (up.z <= 0.1f) o.z += 0.5f;
    } else if (up.z < -0.1f) {
        o = up * -0.2f;
    } else {
        o = up * 2.0f;
        o.z -= 0.5f;
    }
    return o;
}

bool CAvoidZMetabehavior::AdjustGoal(CVector3& goal, CActor* actor)
{
    if (!actor) return false;
    if (mFloorMode ? goal.z > mfHeight : goal.z < mfHeight) return false;
    const CMatrix3& axes = GetWorldAxes(actor);
    const CVector3 position = GetWorldPosition(actor);
    const CVector3 forward = axes.GetRow(1);
    const CVector3 up = axes.GetRow(2);
    if (mFloorMode) {
        goal = position + forward + ClimbOffset(up);
        if (goal.z < position.z) goal.z = position.z + 1.0f;
        return true;
    }
    // The ceiling mirrors the floor: every offset turned round.
    goal = position + forward - ClimbOffset(up);
    if (goal.z > position.z) goal.z = position.z - 1.0f;
    return true;
}
