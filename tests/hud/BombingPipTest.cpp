// The bombing pip over flat ground: the prediction interval and the glide
// between impacts, "whichframe", a paused clock, scenes that do not allow
// it, the launch velocity, the overlay marker's two sizes, and the hiding
// it leaves to others.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "craft/Craft.h"
#include "engine3d/MeshNode.h"
#include "hud/BombingPip.h"
#include "hud/TrackerFixture.h"
#include "script/scene/Scene.h"

namespace bombingpiptest {

class BombingPipTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        ground = new CWorldNode;
        ground->AddChild(collisionfixture::MakePlanarMeshNode(-4000, -4000, 4000, 4000, 0));
        SetFlag(AddScenegraph("land", ground), "terrain", true);
        scene.SetTerrainFlag(true);
        GetClassManager()->RegisterObject("Scene", &scene);
        AddModel("pip.pmdl", 1.0f);
        craft = AddCraft("player", kAffiliationFriendly, CVector3(0, 0, 100));
        craft->SetVelocity(CVector3(0, 100, 0));
    }
    void TearDown() override
    {
        TrackerFixture::TearDown();
        GetClassManager()->UnregisterObject("Scene");
    }
    CBombingPip* MakePip(bool use3D)
    {
        CBombingPip* pip = Place<CBombingPip>("pip", {{"pippermodel", "pip.pmdl"}, {"use3d", use3D ? "1" : "0"}});
        pip->SetCraft(craft);
        return pip;
    }
    static CVector3 NodePosition(const CBombingPip& pip)
    {
        return CVector3::FromArray(pip.GetNode()->GetLocalPosition());
    }

    CScene scene;
    CWorldNode* ground = nullptr;
    CCraft* craft = nullptr;
};

TEST_F(BombingPipTest, PredictsEveryFifthUpdateAndGlidesBetweenTheLastTwoImpacts)
{
    CBombingPip* pip = MakePip(true);
    float lastX = -1.0f;
    for (int update = 0; update <= 10; ++update) {
        craft->SetPosition(CVector3(10.0f * static_cast<float>(update), 0, 100));
        pip->Update(16.0f, 16.0f);
        ASSERT_TRUE(pip->HasHit());
        const float x = pip->GetImpactPoint().x;
        EXPECT_EQ(x != lastX, update % 5 == 0) << "update " << update;
        lastX = x;
        if (update == 3) {
            EXPECT_NEAR(NodePosition(*pip).x, 0.0f, 1e-3f) << "no previous prediction yet";
        } else if (update == 7) {
            EXPECT_NEAR(NodePosition(*pip).x, 0.4f * 50.0f, 1e-3f) << "2/5 from 0 to 50";
        }
    }
    EXPECT_NEAR(pip->GetImpactPoint().z, 0.1f, 1e-3f) << "lifted off the surface";
    EXPECT_EQ(pip->GetFrameCounter(), 11u);
}

TEST_F(BombingPipTest, WhichFrameWrapsTheCounterAndRefusesZero)
{
    CBombingPip* pip = MakePip(true);
    for (int i = 0; i < 7; ++i) pip->Update(16.0f, 16.0f);
    ASSERT_EQ(pip->GetFrameCounter(), 7u);
    pip->SetProperty("whichframe", CValue(3u));
    EXPECT_EQ(pip->GetFrameCounter(), 1u);
    EXPECT_NE(pip->SetProperty("whichframe", CValue(0u)), 0);
    EXPECT_EQ(pip->GetPredictEvery(), 3u);
    pip->SetProperty("whichframe", CValue(4294967295u));
    pip->Update(16.0f, 16.0f);
    EXPECT_EQ(pip->GetFrameCounter(), 2u);
    pip->SetProperty("weapon", CValue(1u));
    EXPECT_EQ(pip->GetProperty("weapon").AsULong(), 1u);
}

TEST_F(BombingPipTest, PausedClockFreezesTheMarkerAndTheCounter)
{
    CBombingPip* pip = MakePip(true);
    for (int i = 0; i < 6; ++i) pip->Update(16.0f, 16.0f);
    const CVector3 at = NodePosition(*pip);
    craft->SetPosition(CVector3(500, 0, 100));
    pip->Update(16.0f, 0.0f);
    EXPECT_EQ(pip->GetFrameCounter(), 6u);
    EXPECT_FLOAT_EQ(NodePosition(*pip).x, at.x);
}

TEST_F(BombingPipTest, ScenesWithoutGroundOrWithRadialGravityKeepItHiddenWithoutPredicting)
{
    CBombingPip* pip = MakePip(true);
    scene.SetRadialGravityValues(100.0f, 1.0f, 200.0f, 1.0f);
    pip->Update(16.0f, 16.0f);
    EXPECT_TRUE(pip->IsHidden());
    EXPECT_FALSE(pip->HasHit());
    EXPECT_EQ(pip->GetFrameCounter(), 0u);
    scene.SetRadialGravityValues(CScene::kGravityOff, 0.0f, CScene::kGravityOff, 0.0f);
    scene.SetTerrainFlag(false);
    pip->Update(16.0f, 16.0f);
    EXPECT_TRUE(pip->IsHidden());
    scene.SetTerrainFlag(true);
    pip->Update(16.0f, 16.0f);
    EXPECT_FALSE(pip->IsHidden());
    EXPECT_TRUE(pip->HasHit());
}

TEST_F(BombingPipTest, ArcStartsWithTheCraftVelocityPlusTheMuzzleVelocity)
{
    CBombingPip* pip = MakePip(true);
    pip->Update(16.0f, 16.0f);
    EXPECT_FLOAT_EQ(pip->GetLaunchVelocity().y, 190.0f);
    EXPECT_FLOAT_EQ(pip->GetLaunchVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(pip->GetLaunchVelocity().z, 0.0f);
    // 100 units up at -40: 2.236 s of fall at 190 forward.
    EXPECT_NEAR(pip->GetImpactPoint().y, 190.0f * std::sqrt(5.0f), 0.5f);
}

TEST_F(BombingPipTest, OverlayMarkerIsFullSizeWhenTheViewIsBlockedAndHalfWhenClear)
{
    CBombingPip* pip = MakePip(false);
    pip->Update(16.0f, 16.0f);  // the first prediction; the marker at the origin is behind the eye
    for (int i = 1; i < 5; ++i) pip->Update(16.0f, 16.0f);
    pip->Update(16.0f, 16.0f);  // shows the first impact, far ahead of the camera
    EXPECT_FALSE(pip->IsHidden());
    EXPECT_FALSE(pip->IsBlocked());
    EXPECT_FLOAT_EQ(pip->GetNodeScale(), 0.5f);

    auto* place = new CWorldNode;
    place->SetLocalPosition(0, 212, 50);
    place->AddChild(collisionfixture::MakeBoxMeshNode(20, kMeshNodeHeightProbes | kMeshNodeCollidable));
    SetFlag(AddScenegraph("wall", place), "terrain", true);
    for (int i = 0; i < 5; ++i) pip->Update(16.0f, 16.0f);
    EXPECT_TRUE(pip->IsBlocked());
    EXPECT_FLOAT_EQ(pip->GetNodeScale(), 1.0f);
}

TEST_F(BombingPipTest, NeverUnhidesWhatAnotherHid)
{
    CBombingPip* pip = MakePip(true);
    pip->SetHidden(true);  // the page's own hiding
    scene.SetTerrainFlag(false);
    pip->Update(16.0f, 16.0f);
    scene.SetTerrainFlag(true);
    pip->Update(16.0f, 16.0f);
    EXPECT_FALSE(pip->IsHiddenByPip());
    EXPECT_TRUE(pip->IsHidden());
}

} // namespace bombingpiptest
