#include "collision/ConstraintSphere.h"

#include <cmath>

#include "collision/ShapeFrame.h"

namespace {
// Closer to the centre than this, a point gives no direction.
constexpr float kMinDistanceSquared = 1e-6f;
}  // namespace

bool CConstraintSphere::ContainsPoint(const CVector3& point)
{
    const float radius = GetRadius();
    return (point - CShapeFrame(GetNode()).GetPosition()).LengthSquared() <= radius * radius;
}

CVector3 CConstraintSphere::GetCrossingNormal(const CVector3& from, const CVector3& to)
{
    const CVector3 centre = CShapeFrame(GetNode()).GetPosition();
    CVector3 d = from - centre;
    if (d.LengthSquared() < kMinDistanceSquared) d = to - centre;
    const float square = d.LengthSquared();
    if (square < kMinDistanceSquared) return CVector3(0.0f, 0.0f, -1.0f);
    return d * (-1.0f / std::sqrt(square));
}

void CConstraintSphere::RebuildMesh() { GiveBareNode(); }
