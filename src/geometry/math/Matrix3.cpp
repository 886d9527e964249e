#include "geometry/math/Matrix3.h"

#include <cmath>

#include "geometry/math/Quaternion.h"

void CMatrix3::Set(CMatrix3& mat, float a, float b, float c, float d, float e, float f, float g, float h,
                   float i) {
    mat.m[0][0] = a; mat.m[1][0] = b; mat.m[2][0] = c;
    mat.m[0][1] = d; mat.m[1][1] = e; mat.m[2][1] = f;
    mat.m[0][2] = g; mat.m[1][2] = h; mat.m[2][2] = i;
    mat.m[0][3] = mat.m[1][3] = mat.m[2][3] = 0.0f;
}

void CMatrix3::Identity(CMatrix3& mat) { Set(mat, 1, 0, 0, 0, 1, 0, 0, 0, 1); }

void CMatrix3::SetAxisAngle(CMatrix3& mat, const CVector3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // Rows are the images of the axes: the transpose of the usual
    // column-vector rotation matrix.
    mat.m[0][0] = c + t * x * x;     mat.m[0][1] = t * x * y + s * z; mat.m[0][2] = t * x * z - s * y;
    mat.m[1][0] = t * x * y - s * z; mat.m[1][1] = c + t * y * y;     mat.m[1][2] = t * y * z + s * x;
    mat.m[2][0] = t * x * z + s * y; mat.m[2][1] = t * y * z - s * x; mat.m[2][2] = c + t * z * z;
    mat.m[0][3] = mat.m[1][3] = mat.m[2][3] = 0.0f;
}

void CMatrix3::Transpose(CMatrix3& out, const CMatrix3& in) {
    CMatrix3 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.m[r][c] = in.m[c][r];
    Copy(out, t);
}

void CMatrix3::FromQuaternion(CMatrix3& out, const CQuaternion& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    out.m[0][0] = 1 - 2 * (y * y + z * z); out.m[0][1] = 2 * (x * y + w * z);     out.m[0][2] = 2 * (x * z - w * y);
    out.m[1][0] = 2 * (x * y - w * z);     out.m[1][1] = 1 - 2 * (x * x + z * z); out.m[1][2] = 2 * (y * z + w * x);
    out.m[2][0] = 2 * (x * z + w * y);     out.m[2][1] = 2 * (y * z - w * x);     out.m[2][2] = 1 - 2 * (x * x + y * y);
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
}

void CMatrix3::ToQuaternion(CQuaternion& out, const CMatrix3& mat) {
    // R (column convention) is the transpose of mat: R[i][j] = m[j][i].
    auto R = [&mat](int i, int j) { return mat.m[j][i]; };
    const float trace = R(0, 0) + R(1, 1) + R(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        out.w = 0.25f * s;
        out.x = (R(2, 1) - R(1, 2)) / s;
        out.y = (R(0, 2) - R(2, 0)) / s;
        out.z = (R(1, 0) - R(0, 1)) / s;
    } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
        const float s = std::sqrt(1.0f + R(0, 0) - R(1, 1) - R(2, 2)) * 2.0f;
        out.w = (R(2, 1) - R(1, 2)) / s;
        out.x = 0.25f * s;
        out.y = (R(0, 1) + R(1, 0)) / s;
        out.z = (R(0, 2) + R(2, 0)) / s;
    } else if (R(1, 1) > R(2, 2)) {
        const float s = std::sqrt(1.0f + R(1, 1) - R(0, 0) - R(2, 2)) * 2.0f;
        out.w = (R(0, 2) - R(2, 0)) / s;
        out.x = (R(0, 1) + R(1, 0)) / s;
        out.y = 0.25f * s;
        out.z = (R(1, 2) + R(2, 1)) / s;
    } else {
        const float s = std::sqrt(1.0f + R(2, 2) - R(0, 0) - R(1, 1)) * 2.0f;
        out.w = (R(1, 0) - R(0, 1)) / s;
        out.x = (R(0, 2) + R(2, 0)) / s;
        out.y = (R(1, 2) + R(2, 1)) / s;
        out.z = 0.25f * s;
    }
}

bool CMatrix3::operator==(const CMatrix3& o) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != o.m[r][c]) return false;
    return true;
}
