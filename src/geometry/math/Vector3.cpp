#include "geometry/math/Vector3.h"

#include <cmath>

CVector3 CVector3::Cross(const CVector3& a, const CVector3& b) {
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

CVector3 CVector3::Normalize(const CVector3& v) {
    CVector3 r = v;
    r.Normalize();
    return r;
}

float CVector3::Normalize() {
    const float len = Length();
    if (len > 0.0f) {
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    return len;
}
