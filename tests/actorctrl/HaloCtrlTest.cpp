#include "actorctrl/HaloCtrl.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actorctrl/Halo.h"
#include "engine3d/CameraView.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "god/Camera.h"
#include "motion/CameraMan.h"
#include "motion/ViewManager.h"
#include "storage/ResourceManager.h"
#include "support/CollisionFixture.h"
#include "support/EngineName.h"
#include "support/HandClock.h"

namespace {

// Halos over the collision world, seen by player 0's camera "_eye", which
// sits on the craft "player".
class HaloCtrlTest : public CollisionFixture {
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        RegisterEngineName(engine.get());
        resources = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        ASSERT_EQ(resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr), 0);
        clock.realMs = 1000.0f;
        GetClassManager()->RegisterObject("GameClock", &clock);
        GetClassManager()->RegisterObject("CameraMan", static_cast<CCameraMan*>(&cameras));
        GetClassManager()->RegisterObject("ViewMgr", &views);
        ASSERT_EQ(db->AddLifecycleSink(CCamera::kClassID, &cameras), 0);
        player = AddActor("player", collisionfixture::kBoth, collisionfixture::MakeBoxModel(5, 0), CVector3(0, 0, 0));
        auto* eye = dynamic_cast<CCamera*>(GetClassManager()->CreateObject(CCamera::kClassID, nullptr));
        eye->SetName("_eye");
        ASSERT_EQ(db->AddObject(eye, player), 0);
        ASSERT_EQ(cameras.GetPlayerCamera(0), eye);
        ctrl = std::make_unique<CHaloCtrl>();
    }
    void TearDown() override
    {
        ctrl.reset();
        db->RemoveLifecycleSink(&cameras);
        for (const char* name : {"ViewMgr", "CameraMan", "GameClock", "ResMgr"})
            GetClassManager()->UnregisterObject(name);
        CVoskarGOD::DeleteGOD();
        resources.reset();
        UnregisterEngineName();
        CollisionFixture::TearDown();
    }

    // A halo with a small model at the position, under the parent object.
    CHalo* MakeHalo(const std::string& name, const CVector3& position, CGameObject* parent = nullptr)
    {
        auto* halo = dynamic_cast<CHalo*>(GetClassManager()->CreateObject(CHalo::kClassID, nullptr));
        CModelNode* model = collisionfixture::MakeBoxModel(1, 0);
        halo->SetNode(model);
        engine->GetDynamicRootNode()->AddChild(model);
        halo->SetPosition(position);
        halo->SetName(name);
        EXPECT_EQ(db->AddObject(halo, parent), 0);
        return halo;
    }
    // One frame's draw of viewport 0 from the eye looking along +y (or -y),
    // `ms` of real time after the last.
    void Draw(float ms = 20.0f, bool lookAway = false, const CVector3& eye = CVector3(0, -100, 0))
    {
        clock.realMs += ms;
        CMatrix3 rotation;
        if (lookAway) rotation.Set(-1, 0, 0, 0, -1, 0, 0, 0, 1);
        CCameraView view;
        view.Set(eye, rotation, 1.5707964f, 1.0f, 1000000.0f, 640, 448);
        CPanelDrawEvent draw{0, &view, kPanelDrawBefore};
        engine->CPanelDrawSource::SendEvent(draw);
    }
    static float Alpha(CHalo* halo) { return halo->GetViews().at(0).fAlpha; }

    std::unique_ptr<CResourceManager> resources;
    CHandClock clock;
    CCameraMan cameras;
    CViewManager views;
    CActor* player = nullptr;
    std::unique_ptr<CHaloCtrl> ctrl;
};

TEST_F(HaloCtrlTest, FrameskipStaggersTheSightTestsOfSuccessiveHalos)
{
    std::vector<CHalo*> halos;
    std::vector<uint32_t> starts;
    for (int i = 0; i < 3; ++i) {
        halos.push_back(MakeHalo("halo" + std::to_string(i), CVector3(10.0f * i, 200, 0)));
        starts.push_back(halos.back()->GetFrame());
    }
    EXPECT_EQ(ctrl->GetHalos(), halos);
    EXPECT_EQ(starts[1], starts[0] + 1);
    EXPECT_EQ(starts[2], starts[0] + 2);
    // The draw (1, 2 or 3) on which each first sees its spot.
    std::vector<int> testedOn(3, 0);
    for (int draw = 1; draw <= 3; ++draw) {
        Draw();
        for (size_t i = 0; i < 3; ++i)
            if (!testedOn[i] && halos[i]->GetViews()[0].bVisible) testedOn[i] = draw;
    }
    // A halo whose counter starts on a multiple of 3 tests on its first
    // draw, the next one on its third, the one after on its second.
    const int byStart[3] = {1, 3, 2};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(testedOn[i], byStart[starts[i] % 3]) << i;
}

TEST_F(HaloCtrlTest, FadeTakesTheFadeTimeEachWayAndSendsOnlyChanges)
{
    CHalo* halo = MakeHalo("sun", CVector3(0, 200, 0));
    ASSERT_EQ(halo->SetProperty("frameskip", CValue(1u)), 0);
    ASSERT_EQ(halo->SetProperty("scale", CValue(true)), 0);
    // Out of view: from full brightness to 0 in 25 frames of 20 ms.
    for (int frame = 1; frame <= 24; ++frame) Draw(20.0f, true);
    EXPECT_GT(halo->GetLastOpacity(), 0);
    EXPECT_NEAR(halo->GetNodeScale(), Alpha(halo), 1e-5f);
    Draw(20.0f, true);
    EXPECT_EQ(halo->GetLastOpacity(), 0);
    EXPECT_NEAR(halo->GetNodeScale(), 0.0f, 1e-5f);
    // An unchanged opacity is not sent again.
    halo->SetTransparency(77, 0, false);
    Draw(20.0f, true);
    EXPECT_EQ(halo->GetOpacity(), 77);
    // In view: back to 1 in 25 frames.
    for (int frame = 1; frame <= 24; ++frame) Draw();
    EXPECT_LT(Alpha(halo), 0.97f);
    Draw();
    EXPECT_GT(Alpha(halo), 0.9999f);
    Draw();
    EXPECT_EQ(halo->GetOpacity(), 255);
}

TEST_F(HaloCtrlTest, ThePlayersOwnCraftNeverHidesAHaloAnotherObjectDoes)
{
    CHalo* halo = MakeHalo("lamp", CVector3(0, 200, 0));
    halo->SetProperty("frameskip", CValue(1u));
    halo->SetProperty("fadetime", CValue(0.0f));  // straight to the end
    // The eye sits behind the player's craft, which lies on the line of sight.
    Draw(20.0f, false, CVector3(0, -20, 0));
    EXPECT_TRUE(halo->GetViews()[0].bVisible);
    EXPECT_EQ(Alpha(halo), 1.0f);
    AddActor("rock", collisionfixture::kBoth, collisionfixture::MakeBoxModel(5, 0), CVector3(0, 100, 0));
    Draw(20.0f, false, CVector3(0, -20, 0));
    EXPECT_FALSE(halo->GetViews()[0].bVisible);
    EXPECT_EQ(Alpha(halo), 0.0f);
}

TEST_F(HaloCtrlTest, OneViewFrameWithoutRealTimeDrawsNoHalo)
{
    CHalo* halo = MakeHalo("sun", CVector3(0, 200, 0));
    Draw(0.0f);
    EXPECT_TRUE(halo->GetViews().empty());
    Draw(20.0f);
    EXPECT_EQ(halo->GetViews().size(), 1u);
    // After the draw, nothing.
    const uint32_t frame = halo->GetFrame();
    CCameraView view;
    CPanelDrawEvent after{0, &view, kPanelDrawAfter};
    engine->CPanelDrawSource::SendEvent(after);
    EXPECT_EQ(halo->GetFrame(), frame);
}

TEST_F(HaloCtrlTest, HaloUnderTheEnvironmentIsTestedFarAlongItsDirection)
{
    CGameObject* environment = db->FindObjectByName("_EnvironmentSG");
    ASSERT_NE(environment, nullptr);
    CHalo* sun = MakeHalo("sun", CVector3(0, 10, 0), environment);
    CHalo* lamp = MakeHalo("lamp", CVector3(0, 10, 0));
    EXPECT_TRUE(sun->IsInfinite());
    EXPECT_FALSE(lamp->IsInfinite());
    EXPECT_EQ(sun->GetNode()->GetParent(), engine->GetFinalRootNode());
    EXPECT_EQ(sun->GetHaloPosition(), CVector3(0, 100000, 0));
    // A rock between the eye and the sun's far point hides it.
    sun->SetProperty("frameskip", CValue(1u));
    AddActor("rock", collisionfixture::kBoth, collisionfixture::MakeBoxModel(5, 0), CVector3(0, 5000, 0));
    Draw();
    EXPECT_FALSE(sun->GetViews()[0].bVisible);
}

TEST_F(HaloCtrlTest, DrawInFrontSetsDepthTestingOfTheWholeTree)
{
    CHalo* halo = MakeHalo("glow", CVector3(0, 200, 0));
    auto* child = new CMeshNode;
    CAbsSubMesh* sub = child->GetMesh()->AddSubMesh();
    CResource* made = nullptr;
    ASSERT_EQ(resources->CreateResource(CMaterial::kResType, made, nullptr), 0);
    auto* material = static_cast<CMaterial*>(made);
    sub->SetMaterial(material);
    halo->GetNode()->AddChild(child);
    halo->OnAddedToDatabase();
    EXPECT_NE(material->GetFlags() & kMaterialNoDepthTest, 0u);
    ASSERT_EQ(halo->SetProperty("drawinfront", CValue(false)), 0);
    EXPECT_EQ(material->GetFlags() & kMaterialNoDepthTest, 0u);
}

TEST_F(HaloCtrlTest, SettingsKeepTheirMeaningfulRange)
{
    CHalo* halo = MakeHalo("sun", CVector3(0, 200, 0));
    EXPECT_EQ(halo->GetFrameSkip(), 3u);
    ASSERT_EQ(halo->SetProperty("frameskip", CValue(0u)), 0);
    EXPECT_EQ(halo->GetFrameSkip(), 1u);
    ASSERT_EQ(halo->SetProperty("fadetime", CValue(std::numeric_limits<float>::infinity())), 0);
    EXPECT_EQ(halo->GetFadeTime(), 0.5f);
    // Destroyed halos leave the controller.
    ASSERT_EQ(db->DestroyObjectByName("sun"), 0);
    EXPECT_TRUE(ctrl->GetHalos().empty());
}

}  // namespace
