#include <gtest/gtest.h>

#include "collision/ConstraintBox.h"
#include "collision/ConstraintSphere.h"
#include "collision/ProceduralShapeFixture.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"

namespace {

using ConstraintVolumes = ProceduralShapeFixture;

// A quarter turn about z, exact: local x runs along world +y, local y along
// world -x.
CMatrix3 QuarterTurn()
{
    CMatrix3 turn;
    turn.SetRow(0, CVector3(0, 1, 0));
    turn.SetRow(1, CVector3(-1, 0, 0));
    turn.SetRow(2, CVector3(0, 0, 1));
    return turn;
}

void ExpectVector(const CVector3& got, const CVector3& expected, const char* what)
{
    EXPECT_NEAR(got.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-6f) << what;
}

TEST_F(ConstraintVolumes, VolumesDrawNothingAndKeepTheirBareNodeThroughLaterWrites)
{
    CSGNode* root = engine->GetDynamicRootNode();
    const uint32_t children = root->GetNumChildren();
    for (const char* className : {"CConstraintBox", "CConstraintSphere"}) {
        SCOPED_TRACE(className);
        auto* volume = Create<CAbsMeshObject>(className, className);
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->IsConstraintVolume());
        // The model node made at creation went again, with its mesh node.
        CSGNode* node = volume->GetNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetClassID(), CWorldNode::kClassID);
        EXPECT_EQ(node->GetRefCount(), 1);
        EXPECT_EQ(volume->GetMesh(), nullptr);
        EXPECT_EQ(volume->GetMeshNode(), nullptr);
        EXPECT_EQ(root->GetNumChildren(), children);
        volume->RefreshMeshNode();  // harmless without the mesh node

        // Placed, then shaped and coloured: every rebuild keeps the node
        // with its place, and the colour is dropped without a mesh.
        volume->SetPosition(CVector3(1, 2, 3));
        for (const char* bound : {"minx", "maxy", "radius", "segments"}) volume->SetProperty(bound, CValue(12u));
        EXPECT_EQ(volume->SetProperty("color", CValue(0x00FF00u)), 0);
        EXPECT_EQ(volume->SetProperty("transparency", CValue(0u)), 0);
        EXPECT_EQ(volume->GetNode(), node);
        EXPECT_EQ(CVector3::FromArray(GetNodeWorldPosition(node)), CVector3(1, 2, 3));
        EXPECT_EQ(volume->GetProperty("transparency").AsULong(), 0xC8u);
        EXPECT_EQ(volume->GetProperty("color").AsULong() & 0x00FFFFFFu,
                  std::string(className) == "CConstraintBox" ? 0x646464u : 0x0000FFu);
        volume->SetHidden(true);
        EXPECT_TRUE(node->IsHidden());
    }
}

TEST_F(ConstraintVolumes, AVolumeCreatedUnderAHiddenParentHasAHiddenNode)
{
    auto* parent = Create<CActor>("CActor", "carrier");
    parent->SetHidden(true);
    auto* volume = Start<CConstraintBox>(CConstraintBox::kClassID, "zone");
    Finish(volume, parent);
    ASSERT_NE(volume->GetNode(), nullptr);
    EXPECT_TRUE(volume->GetNode()->IsHidden());
}

TEST_F(ConstraintVolumes, BoxContainsPointsAboveItsMinimumUpToItsMaximum)
{
    auto* box = Create<CConstraintBox>("CConstraintBox", "zone");
    box->SetPosition(CVector3(100, 0, 0));
    ASSERT_EQ(box->SetProperty("miny", CValue(-20.0f)), 0);
    ASSERT_EQ(box->SetProperty("maxy", CValue(20.0f)), 0);
    ASSERT_EQ(box->SetProperty("minz", CValue(-30.0f)), 0);
    ASSERT_EQ(box->SetProperty("maxz", CValue("30")), 0);
    EXPECT_EQ(box->GetContainment().GetMin(), CVector3(-10, -20, -30));
    EXPECT_EQ(box->GetContainment().GetMax(), CVector3(10, 20, 30));
    const struct {
        CVector3 point;
        bool inside;
    } unturned[] = {
        {{100, 0, 0}, true},  {{90, 0, 0}, false},  {{110, 0, 0}, true},   {{100, -20, 0}, false},
        {{100, 20, 0}, true}, {{100, 0, -30}, false}, {{100, 0, 30}, true}, {{110.5f, 0, 0}, false},
    };
    for (const auto& c : unturned)
        EXPECT_EQ(box->ContainsPoint(c.point), c.inside) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    // Turned a quarter, its short side lies along world y.
    box->SetRotation(QuarterTurn());
    EXPECT_FALSE(box->ContainsPoint(CVector3(100, 15, 0)));
    EXPECT_TRUE(box->ContainsPoint(CVector3(115, 0, 0)));
}

TEST_F(ConstraintVolumes, BoxNormalPointsBackInAcrossTheFaceLeft)
{
    auto* box = Create<CConstraintBox>("CConstraintBox", "zone");
    box->SetPosition(CVector3(100, 0, 0));
    box->SetRotation(QuarterTurn());
    const CVector3 r0(0, 1, 0), r1(-1, 0, 0), r2(0, 0, 1);
    const CVector3 centre(100, 0, 0);
    // World point of a local one.
    auto at = [&](float x, float y, float z) { return centre + r0 * x + r1 * y + r2 * z; };
    const struct {
        const char* what;
        CVector3 to;
        CVector3 normal;
    } cases[] = {
        {"out through min x", at(-15, 0, 0), r0},
        {"out through max x", at(15, 0, 0), -r0},
        {"out through min y", at(0, -15, 0), r1},
        {"out through max y", at(0, 15, 0), -r1},
        {"out through min z", at(0, 0, -15), r2},
        {"out through max z", at(0, 0, 15), -r2},
        {"out through a corner", at(15, 15, 15), -r0},
        {"out through the y-z edge", at(0, -15, 15), r1},
        {"still inside", at(5, 5, 5), CVector3(0, 0, 1)},
    };
    for (const auto& c : cases) ExpectVector(box->GetCrossingNormal(centre, c.to), c.normal, c.what);
}

TEST_F(ConstraintVolumes, SphereContainsItsSurfaceAndFollowsItsRadiusAtOnce)
{
    auto* sphere = Create<CConstraintSphere>("CConstraintSphere", "bubble");
    sphere->SetPosition(CVector3(0, 0, 10));
    EXPECT_TRUE(sphere->ContainsPoint(CVector3(50, 0, 10)));
    EXPECT_TRUE(sphere->ContainsPoint(CVector3(0, 0, -40)));
    EXPECT_FALSE(sphere->ContainsPoint(CVector3(50.01f, 0, 10)));
    ASSERT_EQ(sphere->SetProperty("radius", CValue(60.0f)), 0);
    EXPECT_TRUE(sphere->ContainsPoint(CVector3(55, 0, 10)));
}

TEST_F(ConstraintVolumes, SphereNormalPointsToTheCentre)
{
    auto* sphere = Create<CConstraintSphere>("CConstraintSphere", "bubble");
    const CVector3 centre(5, 5, 5);
    sphere->SetPosition(centre);
    const struct {
        const char* what;
        CVector3 from, to;
        CVector3 normal;
    } cases[] = {
        {"from inside", {5, 5, 8}, {5, 5, 70}, {0, 0, -1}},
        {"from the centre: by the outside point", centre, {5, 75, 5}, {0, -1, 0}},
        {"almost at the centre", {5.0005f, 5, 5}, {-70, 5, 5}, {1, 0, 0}},
        {"both at the centre", centre, centre, {0, 0, -1}},
        {"slanting", {8, 9, 5}, {80, 90, 5}, {-0.6f, -0.8f, 0}},
    };
    for (const auto& c : cases) ExpectVector(sphere->GetCrossingNormal(c.from, c.to), c.normal, c.what);
}

}  // namespace
