#pragma once
// An orientation as the flight models turn it: the right (local x), forward
// (local y, the nose) and up (local z) axes in the parent's coordinates,
// turned about its own axes with the engine's fast sine and cosine. A turn
// by exactly 0 changes nothing. Nothing re-orthonormalises on its own.
#include <algorithm>

#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

// The world's vertical.
inline const CVector3 kWorldUp(0.0f, 0.0f, 1.0f);

struct SFlightAxes {
    CVector3 right;
    CVector3 forward;
    CVector3 up;

    static SFlightAxes FromMatrix(const CMatrix3& m) { return {m.GetRow(0), m.GetRow(1), m.GetRow(2)}; }
    CMatrix3 ToMatrix() const;

    // About the up axis: the right axis turns toward the nose.
    void Yaw(float angle);
    // About the forward axis: the right axis turns toward down.
    void Roll(float angle);
    // About the right axis: the nose turns toward up.
    void Pitch(float angle);
    // About the world's vertical (0, 0, 1), each axis alike.
    void YawAboutWorldUp(float angle);
    // Each axis made unit length and square to the ones before it (right,
    // then forward, then up); a zero axis stays zero.
    void Orthonormalize();
};

// The angle between two directions, from the clamped cosine; 0 when either
// has no length.
float AngleBetween(const CVector3& a, const CVector3& b);
// The value clamped to [low, high]; bounds set one at a time may have low
// above high, and then high wins.
inline float Limit(float value, float low, float high) { return std::min(std::max(value, low), high); }
// Same sign, zero counting as positive.
inline bool SameSign(float a, float b) { return (a >= 0.0f) == (b >= 0.0f); }
