#pragma once
// A rotation drawn uniformly from all rotations, from three uniform draws in
// [0, 1) (Arvo's fast random rotation): the first sets how far the pole is
// deflected, the second the direction of that deflection, the third the
// turn about the pole. Objects that tumble at random take their spin axes
// from it.
#include "geometry/math/Matrix3.h"

CMatrix3 UniformRandomRotation(float u1, float u2, float u3);
