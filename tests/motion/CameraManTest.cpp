// The camera managers and the banner manager.
#include <gtest/gtest.h>

#include <vector>

#include "engine3d/CameraNode.h"
#include "engine3d/Viewport.h"
#include "geometry/AnimationCtrl.h"
#include "god/Camera.h"
#include "motion/BannerManager.h"
#include "motion/CameraMan.h"
#include "support/CameraFixture.h"
#include "script/scene/Scene.h"

namespace {

struct ChangeRecorder : CCameraChangeSink {
    struct SChange {
        CGameObject* oldCamera;
        CGameObject* newCamera;
        uint32_t index;
    };
    std::vector<SChange> changes;
    bool HandleEvent(CCameraChangeEvent& event, CCameraChangeSource*) override
    {
        changes.push_back({event.pOldCamera, event.pNewCamera, event.playerIndex});
        return true;
    }
};

// Each manager is also of every class it derives from, down to the root.
TEST(ManagerKinds, AnswerForTheirOwnClassAndEveryBase)
{
    CCameraMan cameras;
    CGameCameraMan gameCameras;
    CBannerManager banners;
    const struct {
        const char* name;
        const CZOVObject* object;
        std::vector<uint32_t> kinds;
        uint32_t notKind;
    } cases[] = {
        {"CCameraMan", &cameras, {CCameraMan::kClassID, CZOVObject::kClassID}, CGameCameraMan::kClassID},
        {"CGameCameraMan",
         &gameCameras,
         {CGameCameraMan::kClassID, CCameraMan::kClassID, CZOVObject::kClassID},
         CBannerManager::kClassID},
        {"CBannerManager", &banners, {CBannerManager::kClassID, CZOVObject::kClassID}, CCameraMan::kClassID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t kind : c.kinds) EXPECT_TRUE(c.object->IsKindOf(kind)) << kind;
        EXPECT_FALSE(c.object->IsKindOf(c.notKind));
    }
}

class CameraManagers : public CameraFixture {
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        manager.AddSink(&recorder);
        ASSERT_EQ(db->AddLifecycleSink(CCamera::kClassID, &manager), 0);
    }
    void TearDown() override
    {
        db->RemoveLifecycleSink(&manager);
        CameraFixture::TearDown();
    }
    CCamera* Camera(const std::string& name, const CVector3& position = CVector3())
    {
        CCamera* camera = Create<CCamera>("CCamera", name);
        camera->SetPosition(position);
        return camera;
    }

    CGameCameraMan manager;
    ChangeRecorder recorder;
};

TEST_F(CameraManagers, TheFirstCameraBecomesPlayerOnesWithOneEvent)
{
    CCamera* first = Camera("first");
    Camera("second");
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].oldCamera, nullptr);
    EXPECT_EQ(recorder.changes[0].newCamera, first);
    EXPECT_EQ(recorder.changes[0].index, 0u);
    EXPECT_EQ(manager.GetPlayerCamera(0), first);
    EXPECT_EQ(manager.GetPlayerCameraCount(), 1u);
    EXPECT_EQ(Global("_CurrentCamera"), "first");
}

TEST_F(CameraManagers, SettingCamerasGrowsTheTableAndSkipsNoChange)
{
    CCamera* first = Camera("first");
    CCamera* second = Camera("Second");
    recorder.changes.clear();
    EXPECT_EQ(manager.SetPlayerCamera("FIRST", 0), 0);
    EXPECT_TRUE(recorder.changes.empty());
    // The base manager refuses names that are no camera; the game's answers 0.
    MakeActor("rock");
    EXPECT_EQ(manager.CCameraMan::SetPlayerCamera("rock", 0), 1);
    EXPECT_EQ(manager.SetPlayerCamera("nothing", 0), 0);
    EXPECT_EQ(manager.GetPlayerCamera(0), first);
    EXPECT_EQ(manager.SetPlayerCamera("second", 3), 0);
    EXPECT_EQ(manager.GetPlayerCameraCount(), 4u);
    EXPECT_EQ(manager.GetPlayerCamera(2), nullptr);
    EXPECT_EQ(manager.GetPlayerCamera(3), second);
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].index, 3u);
    EXPECT_EQ(Global("_CurrentCamera4"), "second");
    EXPECT_EQ(manager.GetPlayerCamera(9), nullptr);
}

TEST_F(CameraManagers, TheViewportAndCurrentCameraFollowThePlayersCameras)
{
    Camera("_external");
    CCamera* second = Camera("_external2");
    EXPECT_EQ(manager.SetPlayerCamera("_External2", 1), 0);
    EXPECT_EQ(engine->GetViewport(1)->GetCamera(), second->GetCameraNode());
    EXPECT_EQ(Global("_CurrentCamera2"), "_external2");
    CCamera* chase = Camera("chasecam");
    manager.SetPlayerCamera("chasecam", 0);
    EXPECT_EQ(engine->GetViewport(0)->GetCamera(), chase->GetCameraNode());
    EXPECT_EQ(Global("_CurrentCamera"), "chasecam");
}

TEST_F(CameraManagers, ADestroyedSharedCameraFallsBackToEachPlayersExternalCamera)
{
    CCamera* external = Camera("_external");
    CCamera* external2 = Camera("_external2");
    CCamera* shared = Camera("shared");
    manager.SetPlayerCamera("shared", 0);
    manager.SetPlayerCamera("shared", 1);
    recorder.changes.clear();
    ASSERT_EQ(db->DestroyObjectByName("shared"), 0);
    ASSERT_EQ(recorder.changes.size(), 4u);
    EXPECT_EQ(recorder.changes[0].oldCamera, shared);
    EXPECT_EQ(recorder.changes[0].newCamera, external);
    EXPECT_EQ(recorder.changes[1].oldCamera, nullptr);
    EXPECT_EQ(recorder.changes[1].newCamera, external);
    EXPECT_EQ(recorder.changes[2].newCamera, external2);
    EXPECT_EQ(recorder.changes[2].index, 1u);
    EXPECT_EQ(recorder.changes[3].newCamera, external2);
    EXPECT_EQ(manager.GetPlayerCamera(0), external);
    EXPECT_EQ(manager.GetPlayerCamera(1), external2);
    EXPECT_EQ(engine->GetViewport(0)->GetCamera(), external->GetCameraNode());
    EXPECT_EQ(Global("_CurrentCamera2"), "_external2");
    // The walk counts the players' panels, not the engine's: the full-screen
    // panel has no player.
    EXPECT_EQ(Global("_CurrentCamera4"), "<unset>");
}

TEST_F(CameraManagers, ADestroyedExternalCameraIsNotItsOwnFallback)
{
    CCamera* external = Camera("_external");
    recorder.changes.clear();
    ASSERT_EQ(db->DestroyObjectByName("_external"), 0);
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].oldCamera, external);
    EXPECT_EQ(recorder.changes[0].newCamera, nullptr);
    EXPECT_EQ(manager.GetPlayerCamera(0), nullptr);
    EXPECT_EQ(engine->GetViewport(0)->GetCamera(), nullptr);
    EXPECT_EQ(Global("_CurrentCamera"), "");
}

TEST_F(CameraManagers, TheNearestCameraComesFromTheActiveViewOnly)
{
    Camera("one", CVector3(0, 0, 0));
    Camera("two", CVector3(10, 0, 0));
    manager.SetPlayerCamera("two", 1);
    // One view: player 1's camera even where player 2's is nearer.
    EXPECT_EQ(manager.GetNearestPlayerCamera(10, 0, 0)->GetName(), "one");
    // A camera without a node is passed over.
    auto* bare = dynamic_cast<CCamera*>(GetClassManager()->CreateObject(CCamera::kClassID, nullptr));
    ASSERT_NE(bare, nullptr);
    bare->SetName("bare");
    ASSERT_EQ(db->AddObject(bare, nullptr), 0);
    if (bare->GetNode()) bare->SetNode(nullptr);
    manager.SetPlayerCamera("bare", 0);
    EXPECT_EQ(manager.GetNearestPlayerCamera(0, 0, 0), nullptr);
    CCameraMan empty;
    EXPECT_EQ(empty.GetNearestPlayerCamera(0, 0, 0), nullptr);
}

TEST_F(CameraManagers, NewCamerasTakeTheScenesClipDistances)
{
    CScene scene;
    scene.SetProperty("farclip", CValue(9000.0f));
    scene.SetProperty("nearclip", CValue(2.5f));
    GetClassManager()->RegisterObject("Scene", &scene);
    // Made as the application makes its cameras: with a node, then added.
    auto* camera = dynamic_cast<CCamera*>(GetClassManager()->CreateObject(CCamera::kClassID, nullptr));
    ASSERT_NE(camera, nullptr);
    camera->SetName("cam");
    ASSERT_EQ(db->AddObject(camera, nullptr), 0);
    EXPECT_FLOAT_EQ(camera->GetFarClip(), 9000.0f);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 2.5f);
    GetClassManager()->UnregisterObject("Scene");
}

class Banners : public CameraFixture {
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        db->AddLifecycleSink(CActor::kClassID, &banners);
    }
    void TearDown() override
    {
        db->RemoveLifecycleSink(&banners);
        CameraFixture::TearDown();
    }
    void Send(uint8_t kind, CGameObject* actor)
    {
        CAnimationEvent event;
        event.kind = kind;
        event.actor = actor;
        banners.HandleAnimationEvent(event);
    }

    CBannerManager banners;
};

TEST_F(Banners, ABannerGoesWhenItsLastAnimationEndsNotItsFirst)
{
    CActor* banner = Create<CActor>("CBanner", "banner");
    ASSERT_NE(banner, nullptr);
    CActor* part = Create<CActor>("CActor", "part");
    db->SetParent(part, "part", banner);
    CActor* plain = MakeActor("plain");
    EXPECT_EQ(banners.GetCount(banner), 0);
    Send(CAnimationEvent::kStarted, banner);
    Send(CAnimationEvent::kStarted, part);  // counted on its top-most ancestor
    Send(CAnimationEvent::kStarted, plain);
    EXPECT_EQ(banners.GetCount(banner), 2);
    EXPECT_EQ(banners.GetCount(plain), 0);
    Send(CAnimationEvent::kEnded, banner);
    EXPECT_NE(db->FindObjectByName("banner"), nullptr);
    Send(CAnimationEvent::kEnded, part);
    EXPECT_EQ(db->FindObjectByName("banner"), nullptr);
    EXPECT_EQ(banners.GetCount(banner), -1);
    EXPECT_FLOAT_EQ(banners.GetTimeScale(), 1.0f);
}

}  // namespace
