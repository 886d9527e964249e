#include "motion/FlightAxes.h"

#include <algorithm>
#include <cmath>

#include "core/Utilities.h"

CMatrix3 SFlightAxes::ToMatrix() const
{
    CMatrix3 m;
    m.SetRow(0, right);
    m.SetRow(1, forward);
    m.SetRow(2, up);
    return m;
}

namespace {
// a' = c·a + s·b, b' = c·b - s·a for the angle (s taken with the sign).
void Turn(CVector3& a, CVector3& b, float angle, float sign)
{
    if (angle == 0.0f) return;
    const float c = FastCos(angle);
    const float s = sign * FastSin(angle);
    const CVector3 oldA = a;
    a = oldA * c + b * s;
    b = b * c - oldA * s;
}
}  // namespace

void SFlightAxes::Yaw(float angle) { Turn(right, forward, angle, 1.0f); }

void SFlightAxes::Roll(float angle) { Turn(right, up, angle, -1.0f); }

void SFlightAxes::Pitch(float angle) { Turn(forward, up, angle, 1.0f); }

void SFlightAxes::YawAboutWorldUp(float angle)
{
    if (angle == 0.0f) return;
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    for (CVector3* v : {&right, &forward, &up}) *v = CVector3(c * v->x - s * v->y, s * v->x + c * v->y, v->z);
}

void SFlightAxes::Orthonormalize()
{
    right.Normalize();
    forward = forward - right * CVector3::Dot(forward, right);
    forward.Normalize();
    up = up - right * CVector3::Dot(up, right) - forward * CVector3::Dot(up, forward);
    up.Normalize();
}

float AngleBetween(const CVector3& a, const CVector3& b)
{
    const float lengths = a.Length() * b.Length();
    if (!(lengths > 0.0f)) return 0.0f;
    return FastAcos(std::clamp(CVector3::Dot(a, b) / lengths, -1.0f, 1.0f));
}
