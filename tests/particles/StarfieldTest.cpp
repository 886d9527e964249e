// Starfields: stars kept on the sphere around a player's camera, their
// property limits, hiding by speed, stretching along the motion, the
// player's panel and a field made without a camera manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ParticleFixture.h"
#include "engine3d/CameraNode.h"
#include "motion/CameraMan.h"
#include "particles/Starfield.h"

namespace {

class Starfield : public ParticleWorld {
protected:
    void SetUp() override
    {
        ParticleWorld::SetUp();
        manager->AddResource(MakeQuadTemplate("debris.pmdl", SQuadTemplate{false, false, false}));
        GetClassManager()->RegisterObject("CameraMan", &cameras);
        for (uint32_t player = 0; player < 2; ++player) {
            camera[player] = new CCameraNode;
            engine->GetWorldRootNode()->AddChild(camera[player]);
            engine->SetViewportCamera(camera[player], player);
        }
        camera[1]->SetLocalPosition(1000.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        CAbsGameObjectDB::GetGOD()->DestroyVolatileObjects(true);
        GetClassManager()->UnregisterObject("CameraMan");
        ParticleWorld::TearDown();
    }
    CFastStarfield* Field(std::initializer_list<SProperty> properties = {}, const std::string& name = "_stars")
    {
        return Make<CFastStarfield>("CFastStarfield", name, properties);
    }
    static float Distance(CFastStarfield* f, uint32_t i, CCameraNode* from)
    {
        return (f->GetStarWorldPosition(i) - CVector3::FromArray(GetNodeWorldPosition(from))).Length();
    }
    // Moves player 1's camera at the speed along +X for one 100 ms frame.
    void Fly(CFastStarfield* f, float speed)
    {
        const float* at = camera[0]->GetLocalPosition();
        camera[0]->SetLocalPosition(at[0] + speed / 10.0f, at[1], at[2]);
        ASSERT_TRUE(f->Update(100.0f));
    }

    CCameraMan cameras;
    CCameraNode* camera[2] = {};
};

TEST_F(Starfield, DefaultStarsSurroundPlayerOnesCameraAndComeBackOnTheSphere)
{
    CFastStarfield* f = Field();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(cameras.HasSink(f));
    EXPECT_EQ(f->GetProperty("Model").AsString(), "debris.pmdl");
    ASSERT_EQ(f->GetStarCount(), 40u);
    EXPECT_EQ(f->GetSubMesh()->GetNumActiveVertices(), 160u);
    ASSERT_TRUE(f->Update(100.0f));
    for (uint32_t i = 0; i < 40; ++i) EXPECT_NEAR(Distance(f, i, camera[0]), 30.0f, 1e-3f) << i;
    // One unit further along X: the stars beyond 30 units go back on the
    // sphere, the others stay where they were.
    std::vector<CVector3> before;
    for (uint32_t i = 0; i < 40; ++i) before.push_back(f->GetStarWorldPosition(i));
    camera[0]->SetLocalPosition(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(f->Update(100.0f));
    int kept = 0, moved = 0;
    for (uint32_t i = 0; i < 40; ++i) {
        const float was = (before[i] - CVector3(1.0f, 0.0f, 0.0f)).Length();
        if (was <= 29.99f) {
            EXPECT_EQ(f->GetStarWorldPosition(i), before[i]) << i;
            ++kept;
        } else if (was > 30.01f) {
            EXPECT_NEAR(Distance(f, i, camera[0]), 30.0f, 1e-3f) << i;
            EXPECT_NE(f->GetStarWorldPosition(i), before[i]) << i;
            ++moved;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(moved, 0);
    // The vertices follow: the quad of star 0 is about its position.
    const float* v = f->GetSubMesh()->GetPositions(0);
    const CVector3 star = f->GetStarWorldPosition(0);
    EXPECT_NEAR((CVector3(v[0], v[1], v[2]) - star).Length(), std::sqrt(0.5f), 1e-3f);
}

TEST_F(Starfield, SecondPlayerFieldFollowsTheSecondViewportAndShowsOnlyInItsPanel)
{
    ASSERT_EQ(engine->SetNumPanels(2), 0);
    CFastStarfield* f = Field({{"player", CValue(2u)}});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetProperty("player").AsULong(), 2u);
    ASSERT_TRUE(f->Update(100.0f));
    for (uint32_t i = 0; i < 40; ++i) EXPECT_NEAR(Distance(f, i, camera[1]), 30.0f, 1e-2f) << i;
    CPanelDrawEvent event;
    event.panel = 0;
    f->PrepareView(event);
    EXPECT_TRUE(f->GetNode()->IsHidden());
    event.panel = 1;
    f->PrepareView(event);
    EXPECT_FALSE(f->GetNode()->IsHidden());
}

TEST_F(Starfield, OutOfRangePropertiesAreRefused)
{
    CFastStarfield* f = Field();
    ASSERT_NE(f, nullptr);
    struct SCase {
        const char* name;
        float value;
        uint8_t result;
        float kept;
    };
    const SCase cases[] = {
        {"randomscale", 0.5f, kPropertyRefused, 1.0f},  {"velocityscale", -1.0f, kPropertyRefused, 0.0f},
        {"basescale", -0.5f, kPropertyRefused, 1.0f},
        {"radius", NAN, kPropertyHandled, 30.0f},
        {"randomscale", INFINITY, kPropertyHandled, 1.0f},
    };
    // The handler refuses with 2, which the property set reports as 1.
    for (const SCase& c : cases) {
        EXPECT_EQ(f->SetBuiltinProperty(c.name, CValue(c.value)), c.result) << c.name;
        EXPECT_EQ(f->SetProperty(c.name, CValue(c.value)), c.result == 2 ? 1 : 0) << c.name;
        EXPECT_EQ(f->GetProperty(c.name).AsFloat(), c.kept) << c.name;
    }
}

TEST_F(Starfield, SlowCameraHidesTheFieldAndAFastOneShowsItPlacedAnew)
{
    CFastStarfield* f = Field({{"minvelocity", CValue(10.0f)}});
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Update(100.0f));  // the first frame's speed is 0
    EXPECT_TRUE(f->IsHidden());
    Fly(f, 11.0f);
    EXPECT_FALSE(f->IsHidden());
    EXPECT_TRUE(f->IsPlaced());
    for (uint32_t i = 0; i < 40; ++i) EXPECT_NEAR(Distance(f, i, camera[0]), 30.0f, 1e-3f) << i;
    Fly(f, 5.0f);
    EXPECT_TRUE(f->IsHidden());
    EXPECT_TRUE(f->IsHiddenBySpeed());
}

TEST_F(Starfield, StarsStretchAlongTheCameraMotion)
{
    CFastStarfield* f = Field({{"trackvelocity", CValue(true)}, {"velocityscale", CValue(50.0f)}});
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Update(100.0f));
    Fly(f, 150.0f);
    for (uint32_t i = 0; i < 40; ++i) {
        const CVector3 y = f->GetStarOrientation(i).GetRow(1);
        EXPECT_NEAR(y.x, -1.0f, 1e-4f) << i;
        EXPECT_FLOAT_EQ(f->GetStarScale(i, 1), 3.0f) << i;
        EXPECT_FLOAT_EQ(f->GetStarScale(i, 0), 1.0f) << i;
    }
    Fly(f, 5000.0f);
    EXPECT_FLOAT_EQ(f->GetStarScale(0, 1), 20.0f);
    // A frame of 0 ms changes nothing.
    const CVector3 before = f->GetStarWorldPosition(0);
    camera[0]->SetLocalPosition(900.0f, 0.0f, 0.0f);
    ASSERT_TRUE(f->Update(0.0f));
    EXPECT_EQ(f->GetStarWorldPosition(0), before);
}

TEST_F(Starfield, CameraChangeOfItsPlayerPlacesTheStarsAnew)
{
    CFastStarfield* f = Field();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Update(100.0f));
    CCameraChangeEvent other;
    other.playerIndex = 1;
    cameras.SendEvent(other);
    EXPECT_TRUE(f->IsPlaced());
    CCameraChangeEvent own;
    cameras.SendEvent(own);
    EXPECT_FALSE(f->IsPlaced());
}

TEST_F(Starfield, WithoutACameraManagerTheFieldDoesNothing)
{
    GetClassManager()->UnregisterObject("CameraMan");
    CFastStarfield* f = Field();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->IsListening());
    EXPECT_FALSE(cameras.HasSink(f));
    EXPECT_TRUE(f->Update(100.0f));
    EXPECT_FALSE(f->IsPlaced());
    GetClassManager()->RegisterObject("CameraMan", &cameras);
    CAbsGameObjectDB::GetGOD()->DestroyObjectByName("_stars");
}

}  // namespace
