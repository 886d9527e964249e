#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "engine3d/CameraView.h"

namespace {

CCameraView MakeView(const CVector3& eye, const CMatrix3& rotation, int32_t w, int32_t h) {
    CCameraView view;
    view.Set(eye, rotation, 1.5707964f, 1.0f, 100.0f, w, h); // 90 degrees: tan(fov/2) = 1
    return view;
}

TEST(CameraView, WorldToViewAndProjectToScreenMatchHandValues) {
    CMatrix3 turned; // forward (+Y) turned to -X
    CMatrix3::SetAxisAngle(turned, CVector3(0, 0, 1), 1.5707964f);
    const CCameraView view = MakeView({10, 0, 0}, turned, 640, 448);
    CVector3 v;
    CCameraView::WorldToView(v, view, {0, 0, 5});
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.y, 10.0f, 1e-5f);
    EXPECT_NEAR(v.z, 5.0f, 1e-5f);
    CCameraView::WorldToView(v, view, {10, 3, 0}); // beside the eye, to its right
    EXPECT_NEAR(v.x, 3.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);

    struct Case {
        CVector3 v;
        float x, y;
    };
    const float aspect = 640.0f / 448.0f;
    const Case cases[] = {
        {{0, 10, 0}, 320, 224},
        {{0, 10, 5}, 320, 0.5f * (1.0f - 0.5f * aspect) * 448},
        {{10, 10, 0}, 640, 224},
        {{-5, 10, -5}, 160, 0.5f * (1.0f + 0.5f * aspect) * 448},
    };
    for (const Case& c : cases) {
        CVector3 s(9, 9, 9);
        ASSERT_TRUE(CCameraView::ProjectToScreen(s, view, c.v));
        EXPECT_NEAR(s.x, c.x, 1e-3f);
        EXPECT_NEAR(s.y, c.y, 1e-3f);
        EXPECT_EQ(s.z, 0.0f);
    }
    CVector3 s(9, 9, 9);
    EXPECT_FALSE(CCameraView::ProjectToScreen(s, view, {1, 0, 1})); // at the eye's depth: no division by 0
    EXPECT_EQ(s, CVector3(9, 9, 9));
    EXPECT_TRUE(CCameraView::IsOnScreen(view, {639.5f, 0, 0}));
    EXPECT_FALSE(CCameraView::IsOnScreen(view, {640, 224, 0}));
    EXPECT_FALSE(CCameraView::IsOnScreen(view, {10, -0.5f, 0}));
}

// The screen the renderer draws is the frustum's cross-section: its side
// planes hold the horizontal half-tangent tan(fov/2), its top and bottom
// that over the aspect. A point on each plane projects onto that edge of
// the panel, so a HUD mark placed by the projection sits on what is drawn
// there, off the middle row as well as on it.
TEST(CameraView, PointsOnTheFrustumsSidesProjectOntoThePanelsEdges) {
    for (const auto& [w, h] : {std::pair{640, 448}, {640, 480}, {448, 640}}) {
        const CCameraView view = MakeView({0, 0, 0}, CMatrix3(), w, h); // looks along +Y
        const float t = view.tanHalfFov, tv = t / view.aspect, depth = 20.0f;
        struct Case {
            const char* edge;
            CVector3 v;
            float x, y;
        };
        const Case cases[] = {
            {"left", {-t * depth, depth, 0}, 0.0f, 0.5f * float(h)},
            {"right", {t * depth, depth, 0}, float(w), 0.5f * float(h)},
            {"top", {0, depth, tv * depth}, 0.5f * float(w), 0.0f},
            {"bottom", {0, depth, -tv * depth}, 0.5f * float(w), float(h)},
            {"top left corner", {-t * depth, depth, tv * depth}, 0.0f, 0.0f},
            {"halfway up", {0, depth, 0.5f * tv * depth}, 0.5f * float(w), 0.25f * float(h)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + c.edge);
            // On the plane: inside it, within rounding.
            for (int i = CViewFrustum::kLeft; i <= CViewFrustum::kTop; ++i)
                EXPECT_GE(view.frustum.Distance(i, c.v), -1e-4f);
            CVector3 s;
            ASSERT_TRUE(CCameraView::ProjectToScreen(s, view, c.v));
            EXPECT_NEAR(s.x, c.x, 1e-2f);
            EXPECT_NEAR(s.y, c.y, 1e-2f);
        }
    }
}

TEST(CameraView, FrustumTable) {
    const CCameraView view = MakeView({0, 0, 0}, CMatrix3(), 640, 480); // looks along +Y
    struct SphereCase {
        const char* name;
        CVector3 centre;
        float radius;
        bool visible;
    };
    const SphereCase spheres[] = {
        {"inside", {0, 50, 0}, 1, true},
        {"straddling the left plane", {-50, 50, 0}, 1, true},
        {"just outside the left plane, reaching in", {-50.5f, 50, 0}, 1, true},
        {"wholly left", {-60, 50, 0}, 1, false},
        {"behind", {0, -5, 0}, 1, false},
        {"straddling the near plane", {0, 0.5f, 0}, 1, true},
        {"beyond far", {0, 102, 0}, 1, false},
        {"reaching back over far", {0, 102, 0}, 3, true},
        {"above the top plane", {0, 30, 30}, 1, false}, // vertical half-tangent 0.75
    };
    for (const SphereCase& c : spheres) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CViewFrustum::SphereVisible(view.frustum, CBoundingSphere(c.centre.x, c.centre.y, c.centre.z,
                                                                            c.radius)),
                  c.visible);
    }
    struct SegmentCase {
        const char* name;
        CVector3 a, b;
        bool visible;
    };
    const SegmentCase segments[] = {
        {"both ends outside the left plane", {-100, 10, 0}, {-50, 30, 0}, false},
        {"both ends behind", {-5, -1, 0}, {5, -2, 0}, false},
        {"one end inside", {0, 10, 0}, {-100, 10, 0}, true},
        {"ends outside different planes, crossing", {-100, 50, 0}, {100, 50, 0}, true},
    };
    for (const SegmentCase& c : segments) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CViewFrustum::SegmentVisible(view.frustum, c.a, c.b), c.visible);
    }
    EXPECT_TRUE(CCameraView::IsPointVisible(view, {0, 50, 0}));
    EXPECT_FALSE(CCameraView::IsPointVisible(view, {0, 0.5f, 0})); // nearer than near
    EXPECT_TRUE(CCameraView::IsDirectionVisible(view, {0, 1, 0}));
    EXPECT_TRUE(CCameraView::IsDirectionVisible(view, {0.9f, 1, 0.7f}));
    EXPECT_FALSE(CCameraView::IsDirectionVisible(view, {1, 0.9f, 0}));
    EXPECT_FALSE(CCameraView::IsDirectionVisible(view, {0, -1, 0}));
}

} // namespace
