// The model viewer (its layout in the panel's scene, free turning, tracked
// objects and reloads) and the target viewer's choice of model by side.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "hud/ModelViewer.h"
#include "hud/TargetViewer.h"
#include "hud/TrackerFixture.h"

namespace viewertest {

class ModelViewerTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        AddModel("ball.pmdl", 2.0f);
        AddModel("dot.pmdl", 0.0f);
    }
    CModelViewer* MakeViewer(const std::string& model = "ball.pmdl",
                             std::vector<std::pair<std::string, std::string>> properties = {})
    {
        properties.emplace_back("Model", model);
        CModelViewer* viewer = Place<CModelViewer>("viewer", properties);
        viewer->SetPosition(320, 224);
        viewer->SetSize(80, 100);
        viewer->Show(0);
        return viewer;
    }
};

TEST_F(ModelViewerTest, PlacesTheModelSoThatItsBoundFillsTheRectangle)
{
    CModelViewer* viewer = MakeViewer();
    EXPECT_FALSE(viewer->IsScreenSpace());
    EXPECT_EQ(viewer->GetNode()->GetParent(), engine->GetPanelSceneRoot(0));
    const float* p = viewer->GetModelNode()->GetLocalPosition();
    EXPECT_NEAR(p[0], 0.0f, 1e-4f);
    EXPECT_NEAR(p[1], 16.0f, 1e-4f);
    EXPECT_NEAR(p[2], 0.0f, 1e-4f);
    // Straight ahead of the view the correction turns nothing.
    const CMatrix3& c = viewer->GetViewCorrection();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.m[r][k], r == k ? 1.0f : 0.0f, 1e-3f) << r << k;
    viewer->Hide(0);
}

TEST_F(ModelViewerTest, ModelAtTheEyeKeepsTheIdentityCorrection)
{
    CModelViewer* viewer = MakeViewer("dot.pmdl");
    const CMatrix3& c = viewer->GetViewCorrection();
    EXPECT_EQ(c, CMatrix3());
    viewer->Hide(0);
}

TEST_F(ModelViewerTest, RotationSpeedTurnsAQuarterTurnPerSecondOnTopOfYaw)
{
    CModelViewer* viewer = MakeViewer("ball.pmdl", {{"rotationspeed", "90"}, {"yaw", "30"}});
    EXPECT_NEAR(viewer->GetProperty("yaw").AsFloat(), 30.0f, 1e-3f);
    CPropertyMap properties;
    viewer->GetBuiltinProperties(properties);
    EXPECT_NEAR(properties["yaw"].AsFloat(), 30.0f, 1e-3f);
    EXPECT_EQ(viewer->SetProperty("roll", CValue("sideways")), 1);
    viewer->Update(16, 0);
    viewer->Update(1000, 1000);
    const CMatrix3& m = viewer->GetModelNode()->GetLocalRotation();
    const float turned = 120.0f * 0.017453292f;
    EXPECT_NEAR(m.m[0][0], std::cos(turned), 2e-3f);
    EXPECT_NEAR(m.m[0][1], std::sin(turned), 2e-3f);
    viewer->Hide(0);
}

TEST_F(ModelViewerTest, TrackedObjectShowsTheViewerAndNoneOrADestroyedOneHidesIt)
{
    CModelViewer* viewer = MakeViewer();
    CActor* first = AddActor("first", 0, new CWorldNode, CVector3(0, 50, 0));
    viewer->SetTrackedObject(nullptr);
    EXPECT_TRUE(viewer->GetNode()->IsHidden());
    viewer->SetTrackedObject(first);
    EXPECT_FALSE(viewer->GetNode()->IsHidden());
    EXPECT_EQ(viewer->GetTrackedObject(), first);
    Destroy(first);
    viewer->Update(16, 16);
    EXPECT_TRUE(viewer->GetNode()->IsHidden());
    EXPECT_EQ(viewer->GetTrackedObject(), nullptr);
    viewer->Hide(0);
}

TEST_F(ModelViewerTest, TrackingTurnsTheModelAsThePlayerSeesTheObject)
{
    CModelViewer* viewer = MakeViewer();
    CActor* player = AddActor("player", 0, new CWorldNode, CVector3(0, 0, 0));
    ASSERT_EQ(db->SetPlayer(player, 0), 0);
    // Straight ahead of the player and facing its way: seen from behind.
    CActor* ahead = AddActor("ahead", 0, new CWorldNode, CVector3(0, 50, 0));
    viewer->SetTrackedObject(ahead);
    viewer->Update(16, 16);
    const CMatrix3& m = viewer->GetModelNode()->GetLocalRotation();
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-3f);
    EXPECT_NEAR(m.m[2][2], 1.0f, 1e-3f);
    // Turned a quarter turn about z, the object shows its side.
    CMatrix3 turned;
    CMatrix3::SetAxisAngle(turned, CVector3(0, 0, 1), 1.5707964f);
    ahead->SetRotation(turned);
    viewer->Update(16, 16);
    EXPECT_NEAR(std::fabs(viewer->GetModelNode()->GetLocalRotation().m[1][0]), 1.0f, 1e-2f);
    db->SetPlayer(nullptr, 0);
    viewer->Hide(0);
}

TEST_F(ModelViewerTest, ModelChangeOnlyStoresBeforeTheFirstApplyThenReloads)
{
    auto* viewer = dynamic_cast<CModelViewer*>(GetClassManager()->CreateObject(CModelViewer::kClassID, nullptr));
    viewer->SetName("viewer");
    viewer->SetProperty("model", CValue("ball.pmdl"));
    EXPECT_EQ(viewer->GetModelNode(), nullptr);
    EXPECT_EQ(viewer->GetProperty("Model").ToString(), "ball.pmdl");
    ASSERT_EQ(db->AddObject(viewer, nullptr), 0);
    viewer->ApplyProperties();
    CWorldNode* first = viewer->GetModelNode();
    ASSERT_NE(first, nullptr);
    viewer->SetProperty("model", CValue("dot.pmdl"));
    ASSERT_NE(viewer->GetModelNode(), nullptr);
    EXPECT_EQ(viewer->GetNode()->GetNumChildren(), 1u);
    EXPECT_EQ(viewer->GetModelNode()->GetBoundingSphere().radius, 0.0f);
}

struct SSideCase {
    const char* what;
    uint8_t owner, target;
    bool friendly, hostile;
};
void PrintTo(const SSideCase& c, std::ostream* out) { *out << c.what; }

class TargetViewerTest : public TrackerFixture, public testing::WithParamInterface<SSideCase> {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        AddModel("friend.pmdl", 1.0f);
        AddModel("foe.pmdl", 1.0f);
        viewer = Place<CTargetViewer>("viewer", {{"friendlymodel", "friend.pmdl"}, {"hostilemodel", "foe.pmdl"}});
    }
    CTargetViewer* viewer = nullptr;
};

TEST_P(TargetViewerTest, ShowsTheModelOfTheTargetsSide)
{
    CCraft* owner = AddCraft("owner", GetParam().owner);
    CCraft* target = AddCraft("target", GetParam().target);
    viewer->SetOwnerCraft(owner);
    viewer->SetTarget(target);
    EXPECT_EQ(!viewer->GetFriendlyNode()->IsHidden(), GetParam().friendly);
    EXPECT_EQ(!viewer->GetHostileNode()->IsHidden(), GetParam().hostile);
    viewer->SetTarget(nullptr);
    EXPECT_TRUE(viewer->GetFriendlyNode()->IsHidden());
    EXPECT_TRUE(viewer->GetHostileNode()->IsHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Sides, TargetViewerTest,
    testing::Values(SSideCase{"FriendlyFriendly", kAffiliationFriendly, kAffiliationFriendly, true, false},
                    SSideCase{"FriendlyHostile", kAffiliationFriendly, kAffiliationHostile, false, true},
                    SSideCase{"HostileFriendly", kAffiliationHostile, kAffiliationFriendly, false, true},
                    SSideCase{"FriendlyNeutral", kAffiliationFriendly, kAffiliationNeutral, false, false}),
    [](const testing::TestParamInfo<SSideCase>& info) { return std::string(info.param.what); });

class TargetViewerOwnerTest : public TargetViewerTest {};

TEST_F(TargetViewerOwnerTest, TargetBeforeAnOwnerChangesNothing)
{
    EXPECT_TRUE(viewer->GetFriendlyNode()->IsHidden());
    EXPECT_TRUE(viewer->GetHostileNode()->IsHidden());
    CCraft* target = AddCraft("target", kAffiliationHostile);
    viewer->GetHostileNode()->SetHiddenFlag(false);
    viewer->SetTarget(target);
    EXPECT_FALSE(viewer->GetHostileNode()->IsHidden()) << "no owner: the call does nothing";
    EXPECT_TRUE(viewer->GetFriendlyNode()->IsHidden());
}

} // namespace viewertest
