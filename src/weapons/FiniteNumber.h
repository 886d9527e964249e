#pragma once
// Numbers written to a projectile's properties are data: one that is not a
// finite number is taken and ignored, so that no later frame moves, turns or
// times the projectile by it; and a state worked out from data is written
// only when it is finite.
#include <cmath>

#include "core/Value.h"
#include "geometry/math/Matrix3.h"

// The value as a float in `out`; false, `out` untouched, when not finite.
inline bool ReadFiniteNumber(const CValue& value, float& out)
{
    const float number = value.AsFloat();
    if (!std::isfinite(number)) return false;
    out = number;
    return true;
}

// All nine elements of the rotation are finite numbers.
inline bool IsFiniteRotation(const CMatrix3& m)
{
    return m.GetRow(0).IsFinite() && m.GetRow(1).IsFinite() && m.GetRow(2).IsFinite();
}
