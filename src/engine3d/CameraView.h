#pragma once
// What one panel's camera sees this frame: the eye, the rotation (rows: the
// view's right, forward and up in world coordinates, i.e. the camera node's
// world rotation), the horizontal field of view, near and far distances,
// the panel's size in pixels and the frustum made from them. View
// coordinates are x right, y depth, z up; screen coordinates are pixels of
// the panel, origin top-left, y down.
#include <cstdint>

#include "engine3d/ViewFrustum.h"
#include "geometry/math/Matrix3.h"

class CCameraView {
public:
    float eye[3] = {0.0f, 0.0f, 0.0f};
    CMatrix3 rotation;
    CViewFrustum frustum;
    float fov = 0.0f;        // horizontal, radians
    float tanHalfFov = 0.0f; // tan(fov / 2)
    float aspect = 1.0f;     // width / height
    float nearZ = 0.0f;
    float farZ = 0.0f;
    int32_t width = 0;
    int32_t height = 0;

    // Stores the values and derives tan(fov/2), the aspect and the frustum.
    void Set(const CVector3& eyePosition, const CMatrix3& rot, float fieldOfView, float nearDistance,
             float farDistance, int32_t pixelsWide, int32_t pixelsHigh);
    CVector3 GetEye() const { return CVector3::FromArray(eye); }

    // out = (r0 . (p - eye), r1 . (p - eye), r2 . (p - eye)).
    static void WorldToView(CVector3& out, const CCameraView& view, const CVector3& p);
    // A view point in front of the eye (v.y > 0) to panel pixels; z is 0.
    // A point at or behind the eye gives false and leaves out alone.
    static bool ProjectToScreen(CVector3& out, const CCameraView& view, const CVector3& v);
    // Inside all six planes.
    static bool IsPointVisible(const CCameraView& view, const CVector3& p);
    // A direction from the eye inside the four side planes.
    static bool IsDirectionVisible(const CCameraView& view, const CVector3& d);
    // 0 <= x < width and 0 <= y < height.
    static bool IsOnScreen(const CCameraView& view, const CVector3& s);
};
