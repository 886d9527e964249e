#pragma once
// A point or direction of three single-precision floats. Plain data: no
// identity, copied freely. Lengths come in static and member forms because
// callers use both.
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
#include <cmath>
#include <cstdint>

struct CVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CVector3() = default;
    constexpr CVector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    // From three consecutive floats (a node's position array, a vertex).
    static CVector3 FromArray(const float* p) { return CVector3(p[0], p[1], p[2]); }
    void ToArray(float* p) const { p[0] = x; p[1] = y; p[2] = z; }

    static float LengthSquared(const CVector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    static float Length(const CVector3& v) { return std::sqrt(LengthSquared(v)); }
    float LengthSquared() const { return LengthSquared(*this); }
    float Length() const { return Length(*this); }

    static float Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static CVector3 Cross(const CVector3& a, const CVector3& b);
    // The unit vector of v; the zero vector stays zero.
    static CVector3 Normalize(const CVector3& v);
    // Normalises in place and answers the former length.
    float Normalize();

    CVector3 operator+(const CVector3& o) const { return CVector3(x + o.x, y + o.y, z + o.z); }
    CVector3 operator-(const CVector3& o) const { return CVector3(x - o.x, y - o.y, z - o.z); }
    CVector3 operator-() const { return CVector3(-x, -y, -z); }
    CVector3 operator*(float s) const { return CVector3(x * s, y * s, z * s); }
    CVector3& operator+=(const CVector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    CVector3& operator-=(const CVector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    CVector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const CVector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const CVector3& o) const { return !(*this == o); }
    // Every coordinate a finite number.
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};
