#include "geometry/math/Quaternion.h"

#include <cmath>

#include "core/Utilities.h"

CQuaternion CQuaternion::FromAxisAngle(const CVector3& unitAxis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return CQuaternion(std::cos(angle * 0.5f), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s);
}

CQuaternion CQuaternion::Multiply(const CQuaternion& a, const CQuaternion& b) {
    return CQuaternion(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                       a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
}

CQuaternion CQuaternion::Normalize(const CQuaternion& q) {
    const float len = std::sqrt(Dot(q, q));
    if (len < 1e-20f) return CQuaternion();
    const float inv = 1.0f / len;
    return CQuaternion(q.w * inv, q.x * inv, q.y * inv, q.z * inv);
}

void CQuaternion::Slerp(const CQuaternion& from, const CQuaternion& to, CQuaternion& out, float t) {
    CQuaternion a = from;
    float dot = Dot(a, to);
    if (dot < 0.0f) {
        a = CQuaternion(-a.w, -a.x, -a.y, -a.z);
        dot = -dot;
    }
    if (dot > 1.0f) dot = 1.0f;
    const float theta = FastAcos(dot);
    float wa;
    float wb;
    if (theta < 1e-7f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    const CQuaternion r(a.w * wa + to.w * wb, a.x * wa + to.x * wb, a.y * wa + to.y * wb, a.z * wa + to.z * wb);
    out = Normalize(r);
}

CQuaternion CQuaternion::Slerp(const CQuaternion& q0, const CQuaternion& q1, float t) {
    CQuaternion out;
    Slerp(q0, q1, out, t);
    return out;
}

void CQuaternion::ToAxisAngle(const CQuaternion& q, CVector3& axis, float& angle) {
    const float vecLenSq = q.x * q.x + q.y * q.y + q.z * q.z;
    float w = q.w;
    if (w > 1.0f) w = 1.0f;
    if (w < -1.0f) w = -1.0f;
    const float a = 2.0f * FastAcos(w);
    const float s = std::sin(a * 0.5f);
    if (vecLenSq < 1e-7f || std::fabs(s) < 1e-7f) {
        axis = CVector3(0.0f, 0.0f, 1.0f);
        angle = 0.0f;
        return;
    }
    axis = CVector3(q.x / s, q.y / s, q.z / s);
    angle = a;
}
