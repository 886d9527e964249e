#pragma once
// A triangle prepared for intersection tests: its unit plane normal n, the
// plane distance d (n . p = d on the plane) and its three vertices. The
// normal follows the winding (v1 - v0) x (v2 - v0); the tests are two-sided
// and count points on the edges as inside. A degenerate triangle (no area,
// or a coordinate that is not finite) gets normal 0 and answers false to
// every test, so no NaN reaches a caller.
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
#include "geometry/math/Vector3.h"

struct CBallisticArc;

struct CTriangle {
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float d = 0.0f;
    float v0[3] = {0.0f, 0.0f, 0.0f};
    float v1[3] = {0.0f, 0.0f, 0.0f};
    float v2[3] = {0.0f, 0.0f, 0.0f};

    // False for a degenerate triangle.
    bool Build(const CVector3& a, const CVector3& b, const CVector3& c);
    bool IsDegenerate() const { return normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f; }

    CVector3 GetNormal() const { return CVector3::FromArray(normal); }
    CVector3 GetVertex(int i) const { return CVector3::FromArray(i == 0 ? v0 : i == 1 ? v1 : v2); }

    // The segment crosses or touches the triangle; hit is the crossing point.
    // A segment lying in the triangle's plane does not cross it.
    bool IntersectSegment(const CVector3& from, const CVector3& to, CVector3& hit) const;
    // The earliest time in the arc's window, strictly below t, at which the
    // arc crosses the triangle: t becomes that time and point the arc's
    // point then. False leaves both alone.
    bool IntersectRay(const CBallisticArc& arc, float& t, CVector3& point) const;

    // A point of the triangle's plane lies within the edges (inclusive).
    bool ContainsPlanePoint(const CVector3& p) const;
    // The point of the triangle nearest to p.
    CVector3 ClosestPoint(const CVector3& p) const;
};

// How near (in x, y) a probe must come to a vertex to take the vertex's own
// height.
constexpr float kTriangleVertexSnap = 0.01f;

// The vertical line at (x, y) meets the triangle (edges inclusive): the
// height there and the triangle's normal. Within 0.01 of a vertex (in x, y)
// the vertex's own height is used, so probes at shared vertices never fall
// through the crack between neighbours. Vertical triangles answer false.
bool GetTriangleHeightAt(const CTriangle& tri, float x, float y, float& height, CVector3& normal);

// A sphere of the radius moving from `from` to `to` touches the triangle on
// the way; contact is where it first touches (the point of the triangle).
// motion is the caller's to - from and motionLength its length: motions
// shorter than 1e-5 never hit.
bool SweepSphereAgainstTriangle(const CTriangle& tri, const CVector3& from, const CVector3& to,
                                const CVector3& motion, float radius, float motionLength, CVector3& contact);
