#include "geometry/MatrixRotation.h"

#include "core/Utilities.h"

namespace {

// a' = c a + s b; b' = c b - s a, over the rows a and b.
void TurnRows(CMatrix3& matrix, int a, int b, float radians)
{
    if (radians == 0.0f) return;
    const float c = FastCos(radians);
    const float s = FastSin(radians);
    for (int i = 0; i < 3; ++i) {
        const float ra = matrix.m[a][i];
        const float rb = matrix.m[b][i];
        matrix.m[a][i] = c * ra + s * rb;
        matrix.m[b][i] = c * rb - s * ra;
    }
}

} // namespace

void RotateMatrixAboutXAxis(CMatrix3& matrix, float radians) { TurnRows(matrix, 1, 2, radians); }
void RotateMatrixAboutYAxis(CMatrix3& matrix, float radians) { TurnRows(matrix, 2, 0, radians); }
void RotateMatrixAboutZAxis(CMatrix3& matrix, float radians) { TurnRows(matrix, 0, 1, radians); }
