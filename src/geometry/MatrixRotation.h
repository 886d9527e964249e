#pragma once
// Turns of a rotation about one of its own axes, as the HUD's trackers,
// viewers and gauges build their orientations: each rotates two rows of the
// matrix by the angle (radians) with the engine's fast sine and cosine. An
// angle of exactly 0 leaves the matrix as it is.
#include "geometry/math/Matrix3.h"

// row1' = c row1 + s row2; row2' = c row2 - s row1.
void RotateMatrixAboutXAxis(CMatrix3& matrix, float radians);
// row0' = c row0 - s row2; row2' = c row2 + s row0.
void RotateMatrixAboutYAxis(CMatrix3& matrix, float radians);
// row0' = c row0 + s row1; row1' = c row1 - s row0.
void RotateMatrixAboutZAxis(CMatrix3& matrix, float radians);
