#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geometry/AnimatedMesh.h"
#include "geometry/math/BBox.h"
#include "geometry/math/BallisticArc.h"
#include "geometry/math/Triangle.h"

namespace {

// A quad over [0,10]x[0,10] sloping up along x (z = x / 10), two triangles.
void BuildSlope(CAbsMesh& mesh) {
    CAbsSubMesh* s = mesh.AddSubMesh();
    s->AddVertex(0, 0, 0);
    s->AddVertex(10, 0, 1);
    s->AddVertex(10, 10, 1);
    s->AddVertex(0, 10, 0);
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
}

// Base on z = 0, apex (1, 1, 3), outward faces.
void BuildTetrahedron(CAbsMesh& mesh) {
    CAbsSubMesh* s = mesh.AddSubMesh();
    s->AddVertex(0, 0, 0);
    s->AddVertex(4, 0, 0);
    s->AddVertex(0, 4, 0);
    s->AddVertex(1, 1, 3);
    s->AddTriangle(0, 2, 1);
    s->AddTriangle(0, 1, 3);
    s->AddTriangle(1, 2, 3);
    s->AddTriangle(2, 0, 3);
}

// n triangles in a strip along x, each in its own unit cell at height z.
void BuildStrip(CAbsMesh& mesh, uint32_t n, float x0 = 0.0f, float z = 0.0f) {
    CAbsSubMesh* s = mesh.AddSubMesh();
    for (uint32_t i = 0; i < n; ++i) {
        const float x = x0 + static_cast<float>(i);
        const auto a = static_cast<uint16_t>(s->AddVertex(x, 0, z));
        const auto b = static_cast<uint16_t>(s->AddVertex(x + 0.9f, 0, z));
        const auto c = static_cast<uint16_t>(s->AddVertex(x, 0.9f, z));
        s->AddTriangle(a, b, c);
    }
}

TEST(MeshQueries, SegmentCasesOnSlopeAndTetrahedron) {
    CAnimatedMesh slope, tetra;
    BuildSlope(slope);
    BuildTetrahedron(tetra);
    struct Case {
        const char* name;
        CAbsMesh* mesh;
        CVector3 from, to;
        float distance; // in
        bool hit;
        float expected; // out distance on a hit
    };
    const float big = 1e9f;
    const Case cases[] = {
        {"slope from above", &slope, {2, 3, 10}, {2, 3, -10}, big, true, 9.8f},
        {"slope from below", &slope, {2, 3, -10}, {2, 3, 10}, big, true, 10.2f},
        {"slope miss beside", &slope, {12, 3, 10}, {12, 3, -10}, big, false, 0},
        {"slope ends short", &slope, {2, 3, 10}, {2, 3, 1}, big, false, 0},
        {"slope grazing the shared edge", &slope, {5, 5, 10}, {5, 5, -10}, big, true, 9.5f},
        {"slope grazing the outer edge", &slope, {10, 4, 10}, {10, 4, -10}, big, true, 9.0f},
        {"slope distance already smaller", &slope, {2, 3, 10}, {2, 3, -10}, 5.0f, false, 0},
        {"slope segment in its plane", &slope, {-1, 5, -0.1f}, {11, 5, 1.1f}, big, false, 0},
        {"tetra apex side", &tetra, {1, 1, 10}, {1, 1, -10}, big, true, 7.0f},
        {"tetra base from below", &tetra, {0.5f, 0.5f, -5}, {0.5f, 0.5f, 5}, big, true, 5.0f},
        {"tetra miss", &tetra, {5, 5, 10}, {5, 5, -10}, big, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float d = c.distance;
        CVector3 n(7, 7, 7);
        EXPECT_EQ(c.mesh->IntersectSegment(c.from, c.to, d, n, true), c.hit);
        if (c.hit) {
            EXPECT_NEAR(d, c.expected, 1e-4f);
            EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
        } else {
            EXPECT_EQ(d, c.distance);
            EXPECT_EQ(n, CVector3(7, 7, 7));
        }
    }
    // Without nearest the first hit ends the search; with it the nearer face wins.
    float d = 1e9f;
    CVector3 n;
    ASSERT_TRUE(tetra.IntersectSegment({1, 1, -10}, {1, 1, 10}, d, n, true));
    EXPECT_NEAR(d, 10.0f, 1e-4f);
    EXPECT_NEAR(n.z, -1.0f, 1e-5f);
}

TEST(MeshQueries, ArcCases) {
    CAnimatedMesh slope, tetra;
    BuildSlope(slope);
    BuildTetrahedron(tetra);
    struct Case {
        const char* name;
        CAbsMesh* mesh;
        CVector3 start, velocity;
        float duration, g, time;
        bool hit;
        float expected;
    };
    const Case cases[] = {
        // Falls 10 - 0.2 = 9.8 under g = -10: t = sqrt(1.96) = 1.4.
        {"drop onto slope", &slope, {2, 3, 10}, {0, 0, 0}, 5, -10, 100, true, 1.4f},
        {"window ends first", &slope, {2, 3, 10}, {0, 0, 0}, 1, -10, 100, false, 0},
        {"time already smaller", &slope, {2, 3, 10}, {0, 0, 0}, 5, -10, 1.0f, false, 0},
        {"thrown up then down", &slope, {5, 5, 1}, {0, 0, 10}, 5, -10, 100, true, 2.0488088f}, // 1 + 10t - 5t^2 = 0.5
        {"flies past", &slope, {-5, 5, 2}, {1, 0, 0}, 30, 0, 100, false, 0},
        {"straight into tetra apex", &tetra, {1, 1, 10}, {0, 0, -7}, 5, 0, 100, true, 1.0f},
        {"lobbed over tetra", &tetra, {-10, 1, 1}, {20, 0, 20}, 2, -10, 100, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBallisticArc arc;
        CBallisticArc::Init(arc, c.start, c.velocity, c.duration, c.g);
        float t = c.time;
        CVector3 n;
        EXPECT_EQ(c.mesh->IntersectSphere(arc, t, n), c.hit);
        EXPECT_NEAR(t, c.hit ? c.expected : c.time, 1e-4f);
    }
}

TEST(MeshQueries, HeightCasesIncludingVertexSnap) {
    CAnimatedMesh slope, tetra;
    BuildSlope(slope);
    BuildTetrahedron(tetra);
    struct Case {
        const char* name;
        CAbsMesh* mesh;
        float x, y;
        bool hit;
        float height;
    };
    const Case cases[] = {
        {"inside", &slope, 2, 3, true, 0.2f},
        {"on the shared edge", &slope, 5, 5, true, 0.5f},
        {"outside", &slope, 11, 3, false, 0},
        {"just outside a vertex snaps to it", &slope, 10.005f, -0.005f, true, 1.0f},
        {"beyond the snap", &slope, 10.02f, -0.02f, false, 0},
        {"tetra apex", &tetra, 1, 1, true, 3.0f},
        {"near the apex takes its height", &tetra, 1.006f, 1.006f, true, 3.0f},
        {"tetra highest face", &tetra, 2, 1, true, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float h = -99;
        CVector3 n;
        uint32_t sub = 99;
        EXPECT_EQ(c.mesh->GetHeightAt(c.x, c.y, h, n, sub), c.hit);
        if (c.hit) {
            EXPECT_NEAR(h, c.height, 1e-5f);
            EXPECT_EQ(sub, 0u);
            EXPECT_GT(n.z, 0.0f);
        }
    }
}

// A hilly 4 x 4 grid of 10-unit cells and, in a second sub-mesh, one roof
// triangle 20 above the cell at (0, 0).
void BuildHillsWithRoof(CAbsMesh& mesh) {
    CAbsSubMesh* s = mesh.AddSubMesh();
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) s->AddVertex(10.0f * i, 10.0f * j, 3.0f * std::sin(i * 0.9f) * std::cos(j * 0.7f));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const auto a = static_cast<uint16_t>(j * 5 + i);
            s->AddTriangle(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 6));
            s->AddTriangle(a, static_cast<uint16_t>(a + 6), static_cast<uint16_t>(a + 5));
        }
    CAbsSubMesh* roof = mesh.AddSubMesh();
    roof->AddVertex(1, 1, 20);
    roof->AddVertex(9, 1, 20);
    roof->AddVertex(1, 9, 20);
    roof->AddTriangle(0, 1, 2);
}

TEST(MeshQueries, AHeightCellAnswersAsTheSearchOnlyWhereItsTriangleAloneLies) {
    CAnimatedMesh mesh, twin;
    BuildHillsWithRoof(mesh);
    BuildHillsWithRoof(twin);
    float h = 0, cellH = 0;
    CVector3 n, cellN;
    uint32_t sub = 0, cellSub = 0;

    // A ground triangle away from the roof: inside it the cell gives the
    // search's own answer, to the bit; at its sides and beyond it declines.
    SHeightProbeCell cell;
    ASSERT_TRUE(mesh.GetHeightAt(27, 13, h, n, sub, &cell));
    ASSERT_TRUE(cell.alone);
    int answered = 0, declined = 0;
    for (int j = 0; j <= 40; ++j)
        for (int i = 0; i <= 40; ++i) {
            const float x = 19.5f + 0.275f * i, y = 9.5f + 0.275f * j;
            if (!mesh.GetHeightInCell(cell, x, y, cellH, cellN, cellSub)) {
                ++declined;
                continue;
            }
            ++answered;
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            ASSERT_TRUE(mesh.GetHeightAt(x, y, h, n, sub));
            EXPECT_EQ(cellH, h);
            EXPECT_EQ(cellN, n);
            EXPECT_EQ(cellSub, sub);
        }
    EXPECT_GT(answered, 200);
    EXPECT_GT(declined, 600);
    EXPECT_FALSE(mesh.GetHeightInCell(cell, 30, 10, cellH, cellN, cellSub)) << "a vertex";
    EXPECT_FALSE(mesh.GetHeightInCell(cell, 25.005f, 15, cellH, cellN, cellSub)) << "by the shared diagonal";
    EXPECT_FALSE(twin.GetHeightInCell(cell, 27, 13, cellH, cellN, cellSub)) << "another mesh's cell";

    // Under the roof the ground triangle is not alone: the search answers.
    SHeightProbeCell under;
    under.alone = 1;
    ASSERT_TRUE(mesh.GetHeightAt(8.5f, 9.5f, h, n, sub, &under));
    EXPECT_EQ(sub, 0u);
    EXPECT_FALSE(under.alone) << "the roof reaches over part of it";
    EXPECT_FALSE(mesh.GetHeightInCell(under, 8.5f, 9.5f, cellH, cellN, cellSub));
    ASSERT_TRUE(mesh.GetHeightAt(3, 3, h, n, sub, &under));
    EXPECT_EQ(h, 20.0f);
    EXPECT_FALSE(under.alone) << "the ground lies under the roof";

    // Changed geometry outdates every cell of the mesh.
    mesh.ResetSubMeshes();
    CAbsSubMesh* flat = mesh.GetWritableSubMesh(0);
    flat->AddVertex(0, 0, 5);
    flat->AddVertex(40, 0, 5);
    flat->AddVertex(0, 40, 5);
    flat->AddTriangle(0, 1, 2);
    EXPECT_FALSE(mesh.GetHeightInCell(cell, 27, 13, cellH, cellN, cellSub));
    ASSERT_TRUE(mesh.GetHeightAt(27, 13, h, n, sub));
    EXPECT_EQ(h, 5.0f);
}

TEST(Triangle, DegenerateTriangleAnswersFalseEverywhere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CVector3 corners[][3] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},   // collinear
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},   // a point
        {{0, 0, 0}, {1, 0, 0}, {0, nan, 0}}, // not finite
    };
    for (const auto& c : corners) {
        CTriangle tri;
        EXPECT_FALSE(tri.Build(c[0], c[1], c[2]));
        EXPECT_TRUE(tri.IsDegenerate());
        CVector3 hit, n;
        float t = 10, h;
        EXPECT_FALSE(tri.IntersectSegment({0.5f, 0.5f, 5}, {0.5f, 0.5f, -5}, hit));
        CBallisticArc arc;
        CBallisticArc::Init(arc, {0.5f, 0.5f, 5}, {0, 0, -1}, 10, 0);
        EXPECT_FALSE(tri.IntersectRay(arc, t, hit));
        EXPECT_FALSE(GetTriangleHeightAt(tri, 0.5f, 0.5f, h, n));
        EXPECT_FALSE(SweepSphereAgainstTriangle(tri, {0, 0, 5}, {0, 0, -5}, {0, 0, -10}, 1, 10, hit));
        EXPECT_FALSE(BoxTreeIntersectsTriangle(nullptr, tri));
    }
    // A mesh of only degenerate triangles has no hit either.
    CAnimatedMesh flat;
    CAbsSubMesh* s = flat.AddSubMesh();
    s->AddVertex(0, 0, 0);
    s->AddVertex(1, 0, 0);
    s->AddVertex(2, 0, 0);
    s->AddTriangle(0, 1, 2);
    float d = 100, h;
    CVector3 n;
    uint32_t sub;
    EXPECT_FALSE(flat.IntersectSegment({1, -1, 0}, {1, 1, 0}, d, n, true));
    EXPECT_FALSE(flat.GetHeightAt(1.5f, 0, h, n, sub) && std::isnan(h));
}

TEST(Triangle, SweptSphereTouchesFaceEdgeOrNothing) {
    CTriangle tri;
    ASSERT_TRUE(tri.Build({0, 0, 0}, {10, 0, 0}, {0, 10, 0}));
    struct Case {
        const char* name;
        CVector3 from, to;
        float radius;
        bool hit;
        CVector3 contact;
    };
    const Case cases[] = {
        {"down onto the face", {2, 2, 5}, {2, 2, -5}, 1, true, {2, 2, 0}},
        {"stops above", {2, 2, 5}, {2, 2, 1.5f}, 1, false, {}},
        {"beside the edge, radius reaches it", {-0.5f, 3, 5}, {-0.5f, 3, -5}, 1, true, {0, 3, 0}},
        {"beside, out of reach", {-2, 3, 5}, {-2, 3, -5}, 1, false, {}},
        {"touching at the start", {2, 2, 0.5f}, {2, 2, 5}, 1, true, {2, 2, 0}},
        {"too short a motion", {2, 2, 5}, {2, 2, 5.000001f}, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVector3 motion = c.to - c.from;
        CVector3 contact(9, 9, 9);
        EXPECT_EQ(SweepSphereAgainstTriangle(tri, c.from, c.to, motion, c.radius, motion.Length(), contact), c.hit);
        if (c.hit) {
            EXPECT_NEAR(contact.x, c.contact.x, 1e-4f);
            EXPECT_NEAR(contact.y, c.contact.y, 1e-4f);
            EXPECT_NEAR(contact.z, c.contact.z, 1e-4f);
        }
    }
}

TEST(BoxTree, NodeCountIsTwiceTheLeavesLessOne) {
    for (uint32_t n : {3u, 7u, 8u, 9u, 17u, 24u, 100u, 1000u}) {
        SCOPED_TRACE(n);
        CAnimatedMesh mesh;
        BuildStrip(mesh, n);
        EXPECT_EQ(mesh.GetBoxTree(), nullptr);
        mesh.Prepare();
        mesh.Prepare(); // idempotent
        const CAbsSubMesh* s = mesh.GetSubMesh(0);
        EXPECT_EQ(s->GetNumCollisionTriangles(), n);
        EXPECT_EQ(s->GetCollisionTreeStore().GetNumNodes(), 2 * ((n + 7) / 8) - 1);
        EXPECT_EQ(mesh.GetBoxTreeNodeCount(), 2 * ((n + 7) / 8) - 1);
        // Every leaf holds at most eight triangles and the leaves cover all.
        uint32_t covered = 0;
        std::vector<const CBBox*> stack{mesh.GetBoxTree()};
        while (!stack.empty()) {
            const CBBox* b = stack.back();
            stack.pop_back();
            if (b->IsLeaf()) {
                EXPECT_LE(b->count, 8u);
                covered += b->count;
            } else {
                stack.push_back(b->children[0]);
                stack.push_back(b->children[1]);
            }
        }
        EXPECT_EQ(covered, n);
    }
    // Refilled after a reset: prepared again over the new triangles; bad
    // indices and coordinates that are not numbers are left out.
    CAnimatedMesh refilled;
    BuildStrip(refilled, 20);
    refilled.Prepare();
    CAbsSubMesh* s = refilled.GetWritableSubMesh(0);
    s->Reset();
    for (int i = 0; i < 4; ++i) s->AddVertex(static_cast<float>(i), static_cast<float>(i * i), 0);
    s->AddVertex(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(1, 2, 3);
    s->AddTriangle(0, 1, 4);  // not a number
    s->AddTriangle(0, 1, 99); // no such vertex
    refilled.Prepare();
    EXPECT_EQ(s->GetNumCollisionTriangles(), 2u);
    EXPECT_EQ(refilled.GetBoxTree()->count, 2u);

    // Two triangles: no sub-mesh tree, but the mesh still has a one-leaf tree.
    CAnimatedMesh quad;
    BuildSlope(quad);
    quad.Prepare();
    EXPECT_EQ(quad.GetSubMesh(0)->GetCollisionTree(), nullptr);
    ASSERT_NE(quad.GetBoxTree(), nullptr);
    EXPECT_EQ(quad.GetBoxTree()->count, 2u);
}

TEST(BoxTree, OverlappingLeavesAtLevelsAndRotations) {
    // A: two clusters of 8 triangles far apart (x 0..8 and 40..48); B: a small cluster.
    CAnimatedMesh a, b;
    BuildStrip(a, 8, 0.0f);
    {
        CAbsSubMesh* s = a.GetWritableSubMesh(0);
        for (uint32_t i = 0; i < 8; ++i) {
            const float x = 40.0f + static_cast<float>(i);
            const auto p = static_cast<uint16_t>(s->AddVertex(x, 0, 0));
            const auto q = static_cast<uint16_t>(s->AddVertex(x + 0.9f, 0, 0));
            const auto r = static_cast<uint16_t>(s->AddVertex(x, 0.9f, 0));
            s->AddTriangle(p, q, r);
        }
    }
    BuildStrip(b, 4);
    a.Prepare();
    b.Prepare();
    CMatrix3 identity, turned;
    CMatrix3::SetAxisAngle(turned, CVector3(0, 0, 1), 1.5707964f);
    struct Case {
        const char* name;
        CVector3 offset;
        const CMatrix3* rotation;
        uint16_t levelA;
        bool hit;
    };
    const Case cases[] = {
        {"on the first cluster", {2, 0, 0}, &identity, 0, true},
        {"in the gap", {20, 0, 0}, &identity, 0, false},
        {"in the gap, root counted as leaf", {20, 0, 0}, &identity, 1, true},
        {"above, out of reach", {2, 0, 5}, &identity, 0, false},
        {"turned into the second cluster", {44, -2, 0}, &turned, 0, true},
        {"turned, clear of the cluster", {44, -5.5f, 0}, &turned, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CBBox* la = nullptr;
        const CBBox* lb = nullptr;
        EXPECT_EQ(CBBox::FindOverlappingLeaves(a.GetBoxTree(), b.GetBoxTree(), c.offset, *c.rotation, la, lb,
                                               c.levelA, 0),
                  c.hit);
        if (c.hit) {
            ASSERT_NE(la, nullptr);
            EXPECT_TRUE(c.levelA == 1 ? la == a.GetBoxTree() : la->IsLeaf());
            EXPECT_TRUE(lb->IsLeaf());
        }
    }
    CTriangle tri;
    ASSERT_TRUE(tri.Build({3, 0.5f, -1}, {3, 0.5f, 1}, {3.5f, 2, 0}));
    EXPECT_TRUE(BoxTreeIntersectsTriangle(a.GetBoxTree(), tri));
    ASSERT_TRUE(tri.Build({20, 0.5f, -1}, {20, 0.5f, 1}, {20.5f, 2, 0}));
    EXPECT_FALSE(BoxTreeIntersectsTriangle(a.GetBoxTree(), tri));
    EXPECT_TRUE(BoxTreeIntersectsTriangle(a.GetBoxTree(), tri, 1));
}

TEST(BoxQueries, SegmentQueryAndContactNormal) {
    CAbsBox box(CVector3(0, 0, 0), CVector3(2, 2, 2));
    CVector3 entry;
    EXPECT_TRUE(AABoxIntersectsSegment(box, {-1, 1, 1}, {3, 1, 1}, entry));
    EXPECT_EQ(entry, CVector3(0, 1, 1));
    EXPECT_TRUE(AABoxIntersectsSegment(box, {1, 1, 1}, {5, 5, 5}, entry));
    EXPECT_EQ(entry, CVector3(1, 1, 1));
    EXPECT_TRUE(AABoxIntersectsSegment(CVector3(1, 1, 1), CVector3(1, 1, 1), {-1, 2, 1}, {3, 2, 1}, entry));
    EXPECT_FALSE(AABoxIntersectsSegment(box, {-1, 3, 1}, {3, 3, 1}, entry));
    EXPECT_FALSE(AABoxIntersectsSegment(box, {-3, 1, 1}, {-1, 1, 1}, entry));

    CBallisticArc arc;
    CBallisticArc::Init(arc, {-10, 1, 3}, {10, 0, 10}, 2, -10); // z from 3 up to 8 and back: always above
    EXPECT_FALSE(AABoxIntersectsQuery(box, arc));
    CBallisticArc::Init(arc, {-10, 1, -3}, {10, 0, 10}, 2, -10); // apex z = 2 over the box
    EXPECT_TRUE(AABoxIntersectsQuery(box, arc));
    arc.t1 = 0.5f; // never reaches x = 0
    EXPECT_FALSE(AABoxIntersectsQuery(box, arc));

    struct Case {
        CVector3 point, normal;
    };
    const Case cases[] = {
        {{5, 1, 1}, {1, 0, 0}},       {{1, -5, 1}, {0, -1, 0}}, {{1, 1, 1.5f}, {0, 0, 1}},
        {{3, 3, 1}, {1, 0, 0}},       // x and y tie: x first
        {{1, 3, 3.0005f}, {0, 1, 0}}, // y and z within the tolerance: y first
        {{1, 1, 1}, {0, 0, 1}},       // the centre itself
    };
    for (const Case& c : cases) EXPECT_EQ(BoxContactNormal(box, c.point), c.normal);
}

TEST(BallisticArc, MovesAndTurnsWithItsFrame) {
    CBallisticArc arc;
    CBallisticArc::Init(arc, {1, 2, 3}, {1, 0, 0}, 4, -10);
    EXPECT_EQ(arc.GetPointAt(2), CVector3(3, 2, -17));
    arc.Translate({1, 1, 1});
    CMatrix3 turn;
    CMatrix3::SetAxisAngle(turn, CVector3(1, 0, 0), 3.14159265f); // upside down
    arc.Rotate(turn);
    const CVector3 p = arc.GetPointAt(2);
    EXPECT_NEAR(p.x, 4, 1e-4f);
    EXPECT_NEAR(p.y, -3, 1e-4f);
    EXPECT_NEAR(p.z, 16, 1e-4f); // gravity turned with it
}

} // namespace
