#pragma once
// Turns about an axis (Rodrigues, with the engine's fast sine and cosine)
// and the unit direction of a heading and an elevation: what the camera
// controllers and the laser deflections turn with. Shared maths below the
// 3D engine (geometry/math/); it includes nothing of the system but this
// set and core.
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

namespace axisrotation {

// A turn is skipped when its angle's magnitude is at most this...
constexpr float kMinTurnAngle = 0.001f;
// ... or the squared length of its axis (a cross product) at most this.
constexpr float kMinTurnAxis = 1e-6f;

CVector3 RotateVector(const CVector3& v, const CVector3& unitAxis, float angle);
// Every row of the rotation turned.
CMatrix3 RotateMatrix(const CMatrix3& m, const CVector3& unitAxis, float angle);
// The unit vector, or false (v untouched) for a zero vector.
bool TryNormalize(CVector3& v);
// d(h, e) = (sin h cos e, cos h cos e, sin e).
CVector3 Direction(float heading, float elevation);

}  // namespace axisrotation
