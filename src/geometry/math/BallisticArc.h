#pragma once
// A point moving under constant acceleration over a time window: the path of
// a shell, a falling body or a straight probe (zero gravity). Collision
// queries take arcs in a mesh's local frame, so translating or rotating an
// arc moves its start and turns its velocity and gravity with it.
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

struct CBallisticArc {
    float start[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float gravity[3] = {0.0f, 0.0f, 0.0f};
    float t0 = 0.0f;
    float t1 = 0.0f;

    // Window [0, duration] in seconds, gravity g along world Z (negative
    // falls).
    static void Init(CBallisticArc& arc, const CVector3& start, const CVector3& velocity, float duration,
                     float g);

    CVector3 GetStart() const { return CVector3::FromArray(start); }
    CVector3 GetVelocity() const { return CVector3::FromArray(velocity); }
    CVector3 GetGravity() const { return CVector3::FromArray(gravity); }
    // start + velocity * t + gravity * t^2 / 2.
    CVector3 GetPointAt(float t) const;
    // The velocity at time t.
    CVector3 GetVelocityAt(float t) const;

    void Translate(const CVector3& offset);
    // Turns start, velocity and gravity by the rotation (v * m: a local
    // vector of the rotation's frame into its parent's); pass the transpose
    // to go from the parent frame into the local one.
    void Rotate(const CMatrix3& m);
};
