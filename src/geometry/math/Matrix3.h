#pragma once
// A 3x3 rotation stored as three rows of four floats (the fourth is padding).
// Row 0 is the frame's +X (right), row 1 its +Y (forward), row 2 its +Z (up),
// each expressed in the parent frame; a local point (x, y, z) lies at
// x*row0 + y*row1 + z*row2 (row vectors multiply from the left).
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
#include "geometry/math/Vector3.h"

struct CQuaternion;

struct CMatrix3 {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    // The nine values column by column: a, b, c fill column 0 (rows 0, 1, 2).
    static void Set(CMatrix3& mat, float a, float b, float c, float d, float e, float f, float g, float h,
                    float i);
    void Set(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
        Set(*this, a, b, c, d, e, f, g, h, i);
    }
    static void Copy(CMatrix3& dst, const CMatrix3& src);
    static void Identity(CMatrix3& mat);
    // The rotation by angle (radians) about a unit axis; the rows are the
    // images of the local axes.
    static void SetAxisAngle(CMatrix3& mat, const CVector3& axis, float angle);
    static void Transpose(CMatrix3& out, const CMatrix3& in);
    // out = a * b in the row convention: a rotation a expressed in frame b.
    // out may be a or b.
    static void Multiply(CMatrix3& out, const CMatrix3& a, const CMatrix3& b);
    static void FromQuaternion(CMatrix3& out, const CQuaternion& q);
    static void ToQuaternion(CQuaternion& out, const CMatrix3& mat);

    CVector3 GetRow(int row) const { return CVector3(m[row][0], m[row][1], m[row][2]); }
    void SetRow(int row, const CVector3& v) {
        m[row][0] = v.x;
        m[row][1] = v.y;
        m[row][2] = v.z;
        m[row][3] = 0.0f;
    }
    // v * M: a local vector turned into the parent frame.
    CVector3 Transform(const CVector3& v) const;
    // v * transpose(M): a parent-frame vector turned into the local frame.
    CVector3 TransformTransposed(const CVector3& v) const;
    // Compares the nine elements (padding ignored).
    bool operator==(const CMatrix3& o) const;
    bool operator!=(const CMatrix3& o) const { return !(*this == o); }
};

// The small ones are here so that the scene graph's and the collision
// pass's per-node loops do not pay a call for each.
inline void CMatrix3::Copy(CMatrix3& dst, const CMatrix3& src) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) dst.m[r][c] = src.m[r][c];
}

inline void CMatrix3::Multiply(CMatrix3& out, const CMatrix3& a, const CMatrix3& b) {
    CMatrix3 t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            t.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
        t.m[r][3] = 0.0f;
    }
    Copy(out, t);
}

inline CVector3 CMatrix3::Transform(const CVector3& v) const {
    return CVector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                    v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                    v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

inline CVector3 CMatrix3::TransformTransposed(const CVector3& v) const {
    return CVector3(v.x * m[0][0] + v.y * m[0][1] + v.z * m[0][2],
                    v.x * m[1][0] + v.y * m[1][1] + v.z * m[1][2],
                    v.x * m[2][0] + v.y * m[2][1] + v.z * m[2][2]);
}
