#include "ai/Waypoint.h"

#include "collision/ShapeFrame.h"

CWaypoint::CWaypoint()
{
    SetCollision(static_cast<uint8_t>(kRoleNonParticipant) | static_cast<uint8_t>(kActorTerrainCollisionOff));
}

bool CWaypoint::ContainsPoint(const CVector3& point)
{
    const float radius = GetRadius();
    return (point - CShapeFrame(GetNode()).GetPosition()).LengthSquared() <= radius * radius;
}

uint8_t CWaypoint::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == "collision" || name == "terraincollide") return kPropertyHandled;
    return CProceduralSphere::SetBuiltinProperty(name, value);
}

int32_t CWaypoint::LoadDefaultModel()
{
    GiveBareNode();
    return GetNode() ? 0 : 1;
}
