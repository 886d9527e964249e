#pragma once
// The six planes bounding what a camera view sees, in world coordinates: a
// point p is inside a plane (n, d) when n . p + d >= 0. Planes 0-3 are the
// sides (left, right, bottom, top), 4 the near and 5 the far plane.
#include "geometry/math/BoundingSphere.h"
#include "geometry/math/Vector3.h"

struct CViewFrustum {
    enum : int { kLeft, kRight, kBottom, kTop, kNear, kFar, kNumPlanes };
    float planes[kNumPlanes][4] = {};

    float Distance(int plane, const CVector3& p) const {
        return planes[plane][0] * p.x + planes[plane][1] * p.y + planes[plane][2] * p.z + planes[plane][3];
    }

    // Not wholly behind any plane.
    static bool SphereVisible(const CViewFrustum& frustum, const CBoundingSphere& sphere);
    // False when both ends lie outside one plane (conservative otherwise).
    static bool SegmentVisible(const CViewFrustum& frustum, const CVector3& a, const CVector3& b);
};
