#include "ai/WaypointBehavior.h"

#include <algorithm>

#include "ai/AISupport.h"
#include "collision/ProceduralPlane.h"
#include "collision/ProceduralSphere.h"
#include "god/Actor.h"

namespace {

// Heads for the centre unless it lies ahead and the nose's line already
// passes within the radius of it; then 100 units straight on.
void SteerThrough(CVector3& point, CActor* actor, const CVector3& centre, float radius)
{
    const CVector3 position = GetWorldPosition(actor);
    const CVector3 d = centre - position;
    // The world rotation's second row: the nose.
    const CVector3 f = GetWorldAxes(actor).GetRow(1);
    if (CVector3::Dot(f, d) < 0.0f) {
        point = centre;
        return;
    }
    const float along = CVector3::Dot(d, f);
    if (d.LengthSquared() - along * along < radius * radius) {
        point = position + f * 100.0f;
    } else {
        point = centre;
    }
}

}  // namespace

bool CWaypointBehavior::GetSteeringPoint(CVector3& point, CActor* actor, CGameObject*)
{
    if (!mpWaypoint) return false;
    SteerThrough(point, actor, GetWorldPosition(mpWaypoint), 0.5f * mpWaypoint->GetRadius());
    return true;
}

bool CWaypointPlaneBehavior::GetSteeringPoint(CVector3& point, CActor* actor, CGameObject*)
{
    if (!mpPlane) return false;
    SteerThrough(point, actor, GetWorldPosition(mpPlane), std::min(mpPlane->GetWidth(), mpPlane->GetHeight()));
    return true;
}

bool C2DWaypointBehavior::GetSteeringPoint(CVector3& point, CActor*, CGameObject*)
{
    if (!mpWaypoint) return false;
    point = GetWorldPosition(mpWaypoint);
    return true;
}
