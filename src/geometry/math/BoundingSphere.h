#pragma once
// A sphere: centre, one spare float (keeps the radius 16 bytes in), radius.
// There is no empty state: radius 0 is a point at the centre.
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
#include "geometry/math/Vector3.h"

struct CBoundingSphere {
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float spare = 0.0f;
    float radius = 0.0f;

    CBoundingSphere() = default;
    CBoundingSphere(float cx, float cy, float cz, float r) : centre{cx, cy, cz}, radius(r) {}

    CVector3 GetCentre() const { return CVector3(centre[0], centre[1], centre[2]); }
    void SetCentre(const CVector3& c) { c.ToArray(centre); }

    // Grows sphere to the smallest sphere enclosing both; when one already
    // holds the other, the larger one is the answer.
    static void Merge(CBoundingSphere& sphere, const CBoundingSphere& other);
};

inline void CBoundingSphere::Merge(CBoundingSphere& sphere, const CBoundingSphere& other) {
    const CVector3 c1 = sphere.GetCentre();
    const CVector3 c2 = other.GetCentre();
    const float d = CVector3::Length(c2 - c1);
    if (sphere.radius >= d + other.radius) return;
    if (other.radius >= d + sphere.radius) {
        sphere.SetCentre(c2);
        sphere.radius = other.radius;
        return;
    }
    const float r = (d + sphere.radius + other.radius) * 0.5f;
    // d > 0 here: equal centres are settled by the two tests above.
    sphere.SetCentre(c1 + (c2 - c1) * ((r - sphere.radius) / d));
    sphere.radius = r;
}
