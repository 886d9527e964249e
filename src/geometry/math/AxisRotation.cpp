#include "geometry/math/AxisRotation.h"

#include <cmath>

#include "core/Utilities.h"

namespace axisrotation {

CVector3 RotateVector(const CVector3& v, const CVector3& k, float angle)
{
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    const CVector3 cross = CVector3::Cross(k, v);
    const float dot = CVector3::Dot(k, v);
    return v * c + cross * s + k * (dot * (1.0f - c));
}

CMatrix3 RotateMatrix(const CMatrix3& m, const CVector3& k, float angle)
{
    CMatrix3 out;
    for (int row = 0; row < 3; ++row) out.SetRow(row, RotateVector(m.GetRow(row), k, angle));
    return out;
}

bool TryNormalize(CVector3& v)
{
    const float length = v.Length();
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    v = v * (1.0f / length);
    return true;
}

CVector3 Direction(float heading, float elevation)
{
    const float ce = FastCos(elevation);
    return CVector3(FastSin(heading) * ce, FastCos(heading) * ce, FastSin(elevation));
}

}  // namespace axisrotation
