#pragma once
// A coordinate of a vector by its index, for code that walks the three axes
// (properties named per axis, boxes tested axis by axis): 0 is x, 1 is y and
// any other index z.
#include "geometry/math/Vector3.h"

inline float& VectorAxis(CVector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
inline float VectorAxis(const CVector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
