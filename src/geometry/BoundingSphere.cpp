#include "geometry/BoundingSphere.h"

void CBoundingSphere::Merge(CBoundingSphere& sphere, const CBoundingSphere& other) {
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
