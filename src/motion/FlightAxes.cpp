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

void SFlightAxes::Yaw(float angle)
{
    if (angle == 0.0f) return;
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    const CVector3 r = right;
    right = r * c + forward * s;
    forward = forward * c - r * s;
}

void SFlightAxes::Roll(float angle)
{
    if (angle == 0.0f) return;
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    const CVector3 r = right;
    right = r * c - up * s;
    up = up * c + r * s;
}

void SFlightAxes::Pitch(float angle)
{
    if (angle == 0.0f) return;
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    const CVector3 f = forward;
    forward = f * c + up * s;
    up = up * c - f * s;
}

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
