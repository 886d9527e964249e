#include "geometry/math/BallisticArc.h"

void CBallisticArc::Init(CBallisticArc& arc, const CVector3& start, const CVector3& velocity, float duration,
                         float g) {
    start.ToArray(arc.start);
    velocity.ToArray(arc.velocity);
    CVector3(0.0f, 0.0f, g).ToArray(arc.gravity);
    arc.t0 = 0.0f;
    arc.t1 = duration;
}

CVector3 CBallisticArc::GetPointAt(float t) const {
    return GetStart() + GetVelocity() * t + GetGravity() * (0.5f * t * t);
}

CVector3 CBallisticArc::GetVelocityAt(float t) const { return GetVelocity() + GetGravity() * t; }

void CBallisticArc::Translate(const CVector3& offset) { (GetStart() + offset).ToArray(start); }

void CBallisticArc::Rotate(const CMatrix3& m) {
    m.Transform(GetStart()).ToArray(start);
    m.Transform(GetVelocity()).ToArray(velocity);
    m.Transform(GetGravity()).ToArray(gravity);
}
