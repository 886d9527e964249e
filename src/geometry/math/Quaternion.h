#pragma once
// A rotation quaternion stored w first. Used by animation sampling and by
// the controllers that blend orientations; converts to and from CMatrix3.
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
#include "geometry/math/Vector3.h"

struct CQuaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CQuaternion() = default;
    constexpr CQuaternion(float aw, float ax, float ay, float az) : w(aw), x(ax), y(ay), z(az) {}

    static CQuaternion FromAxisAngle(const CVector3& unitAxis, float angle);
    static float Dot(const CQuaternion& a, const CQuaternion& b) {
        return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // a * b: rotate by b, then by a.
    static CQuaternion Multiply(const CQuaternion& a, const CQuaternion& b);
    static CQuaternion Conjugate(const CQuaternion& q) { return CQuaternion(q.w, -q.x, -q.y, -q.z); }
    // Unit length; a quaternion shorter than 1e-20 becomes the identity.
    static CQuaternion Normalize(const CQuaternion& q);

    // Spherical interpolation on the shorter arc: from at t = 0, to at t = 1.
    // Nearly equal inputs fall back to linear weights; the result is unit.
    static void Slerp(const CQuaternion& from, const CQuaternion& to, CQuaternion& out, float t);
    static CQuaternion Slerp(const CQuaternion& q0, const CQuaternion& q1, float t);

    // The rotation as a unit axis and an angle; a rotation too small to give
    // an axis answers axis (0, 0, 1) and angle 0.
    static void ToAxisAngle(const CQuaternion& q, CVector3& axis, float& angle);
};
