#include "engine3d/CameraView.h"

#include <cmath>

namespace {

// A plane given in view coordinates (x right, y depth, z up) turned into
// world coordinates: n_world = sum n_i * row_i, d_world = d - n_world . eye.
void SetPlane(float out[4], const CCameraView& view, const CVector3& n, float d) {
    CVector3 w = view.rotation.GetRow(0) * n.x + view.rotation.GetRow(1) * n.y + view.rotation.GetRow(2) * n.z;
    float dw = d - CVector3::Dot(w, view.GetEye());
    const float len = w.Length();
    if (len > 0.0f) {
        w *= 1.0f / len;
        dw /= len;
    }
    out[0] = w.x;
    out[1] = w.y;
    out[2] = w.z;
    out[3] = dw;
}

} // namespace

bool CViewFrustum::SphereVisible(const CViewFrustum& frustum, const CBoundingSphere& sphere) {
    const CVector3 c = sphere.GetCentre();
    for (int i = 0; i < kNumPlanes; ++i)
        if (frustum.Distance(i, c) < -sphere.radius) return false;
    return true;
}

bool CViewFrustum::SegmentVisible(const CViewFrustum& frustum, const CVector3& a, const CVector3& b) {
    for (int i = 0; i < kNumPlanes; ++i)
        if (frustum.Distance(i, a) < 0.0f && frustum.Distance(i, b) < 0.0f) return false;
    return true;
}

void CCameraView::Set(const CVector3& eyePosition, const CMatrix3& rot, float fieldOfView, float nearDistance,
                      float farDistance, int32_t pixelsWide, int32_t pixelsHigh) {
    eyePosition.ToArray(eye);
    rotation = rot;
    fov = fieldOfView;
    tanHalfFov = std::tan(fov * 0.5f);
    nearZ = nearDistance;
    farZ = farDistance;
    width = pixelsWide;
    height = pixelsHigh;
    aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const float t = tanHalfFov;
    const float tv = t / aspect;
    SetPlane(frustum.planes[CViewFrustum::kLeft], *this, CVector3(1, t, 0), 0.0f);
    SetPlane(frustum.planes[CViewFrustum::kRight], *this, CVector3(-1, t, 0), 0.0f);
    SetPlane(frustum.planes[CViewFrustum::kBottom], *this, CVector3(0, tv, 1), 0.0f);
    SetPlane(frustum.planes[CViewFrustum::kTop], *this, CVector3(0, tv, -1), 0.0f);
    SetPlane(frustum.planes[CViewFrustum::kNear], *this, CVector3(0, 1, 0), -nearZ);
    SetPlane(frustum.planes[CViewFrustum::kFar], *this, CVector3(0, -1, 0), farZ);
}

void CCameraView::WorldToView(CVector3& out, const CCameraView& view, const CVector3& p) {
    out = view.rotation.TransformTransposed(p - view.GetEye());
}

bool CCameraView::ProjectToScreen(CVector3& out, const CCameraView& view, const CVector3& v) {
    if (!(v.y > 0.0f) || !(view.tanHalfFov > 0.0f)) return false;
    const float t = view.tanHalfFov;
    out.x = 0.5f * (1.0f + (v.x / v.y) / t) * static_cast<float>(view.width);
    // The vertical half-tangent is t / aspect, as the frustum's and the
    // renderer's: a mark placed here sits on what is drawn there.
    out.y = 0.5f * (1.0f - (v.z / v.y) * view.aspect / t) * static_cast<float>(view.height);
    out.z = 0.0f;
    return true;
}

bool CCameraView::IsPointVisible(const CCameraView& view, const CVector3& p) {
    for (int i = 0; i < CViewFrustum::kNumPlanes; ++i)
        if (view.frustum.Distance(i, p) < 0.0f) return false;
    return true;
}

bool CCameraView::IsDirectionVisible(const CCameraView& view, const CVector3& d) {
    for (int i = CViewFrustum::kLeft; i <= CViewFrustum::kTop; ++i) {
        const float* pl = view.frustum.planes[i];
        if (pl[0] * d.x + pl[1] * d.y + pl[2] * d.z < 0.0f) return false;
    }
    return true;
}

bool CCameraView::IsOnScreen(const CCameraView& view, const CVector3& s) {
    return s.x >= 0.0f && s.x < static_cast<float>(view.width) && s.y >= 0.0f &&
           s.y < static_cast<float>(view.height);
}
