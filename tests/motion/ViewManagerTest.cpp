// The view manager and its view items: binding the views through the camera
// controllers, stepping through them, the zoom, the console commands and
// the events that make a view give way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "actorctrl/HiddenObjectManager.h"
#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "god/Camera.h"
#include "god/ControllerManager.h"
#include "motion/AbstractOrbitCtrl.h"
#include "motion/CameraMan.h"
#include "motion/ChaseCtrl.h"
#include "motion/MovingOrbitCtrl.h"
#include "motion/TrackCtrl.h"
#include "motion/ViewManager.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "support/CraftFixture.h"
#include "support/EngineName.h"
#include "support/HudPageHost.h"
#include "support/LogRecorder.h"

namespace {

class ViewManagerTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        GetClassManager()->RegisterObject("ScriptEngine", &script);
        GetClassManager()->RegisterObject("Scene", &scene);
        GetClassManager()->RegisterObject("CtrlMgr", &controllers);
        GetClassManager()->RegisterObject("CameraMan", static_cast<CCameraMan*>(&cameras));
        ASSERT_EQ(controllers.Attach(), 0);
        ASSERT_EQ(db->AddLifecycleSink(CCamera::kClassID, &cameras), 0);
        for (const char* name : {"LOD", "setjoysticksensitivity"})
            script.RegisterCommand(name, "", this, [](void* owner, CValueList& args, std::string&, int32_t&) {
                auto* self = static_cast<ViewManagerTest*>(owner);
                std::string line;
                // Numbers as the values they carry.
                for (uint32_t i = 0; i < args.GetCount(); ++i) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%g", static_cast<double>(args.GetAt(i).AsFloat()));
                    line += (i ? "," : "") + std::string(text);
                }
                self->lines.push_back(line);
                return 0;
            });
        external = Make<CCamera>("CCamera", "_external");
        other = Make<CCamera>("CCamera", "_other");
        chase = Make<CChaseCtrl>("CChaseCtrl", "_chase");
        Make<CTrackCtrl>("CTrackCtrl", "_track");
        Make<CAbstractOrbitCtrl>("CAbstractOrbitCtrl", "_orbit");
        Make<CMovingOrbitCtrl>("CMovingOrbitCtrl", "_orbitspin");
        views = std::make_unique<CViewManager>();
        views->RegisterCommands(&script);
        controllers.AddSink(views.get());
        cameras.AddSink(views.get());
        manager->AddSink(views.get());
    }
    void TearDown() override
    {
        manager->RemoveSink(views.get());
        cameras.RemoveSink(views.get());
        controllers.RemoveSink(views.get());
        views->UnregisterCommands(&script);
        views.reset();
        db->RemoveLifecycleSink(&cameras);
        controllers.Detach();
        CraftFixture::TearDown();
        for (const char* name : {"CameraMan", "CtrlMgr", "Scene", "ScriptEngine"})
            GetClassManager()->UnregisterObject(name);
    }

    template <class T>
    T* Make(const char* className, const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(object, nullptr) << className;
        return object;
    }
    int32_t Run(const std::string& line)
    {
        std::string error;
        int32_t argument = 0;
        return script.ExecuteLine(line, error, argument, nullptr);
    }
    std::string Global(const std::string& name)
    {
        CValue value;
        return script.GetGlobalVar(name, value) == 0 ? value.ToString() : "<unset>";
    }
    CViewItem& Item(uint32_t player = 0) { return *views->GetViewItem(player, false); }
    // A craft focus of player 1 in view 0, active.
    CCraft* FocusedCraft(const std::string& name = "alpha")
    {
        CCraft* craft = AddCraft(name);
        EXPECT_EQ(views->SetViewFocus(craft, 0), 0);
        EXPECT_TRUE(views->IsViewActive(0));
        return craft;
    }
    float PlayerFOV()
    {
        CCamera* camera = cameras.GetPlayerCamera(0);
        return camera ? camera->GetFOV() : -1.0f;
    }

    CScriptEngine script;
    CScene scene;
    CControllerManager controllers{nullptr};
    CGameCameraMan cameras;
    CCamera* external = nullptr;
    CCamera* other = nullptr;
    CChaseCtrl* chase = nullptr;
    std::unique_ptr<CViewManager> views;
    std::vector<std::string> lines;
};

TEST_F(ViewManagerTest, NextViewFromNoneBindsTheCockpitOfACraftFocus)
{
    FocusedCraft();
    EXPECT_EQ(Run("NextView"), 0);
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewCockpit);
    EXPECT_EQ(Item().GetCameraName(), "alpha\\pivot\\body\\cam_c");
    EXPECT_EQ(Global("_ViewCamera"), "alpha\\pivot\\body\\cam_c");
}

TEST_F(ViewManagerTest, CockpitPathGetsItsLeadingBackslash)
{
    CCraft* craft = AddCraft("alpha");
    craft->SetProperty("cockpitname", CValue("pivot\\seat"));
    ASSERT_EQ(views->SetViewFocus(craft, 0), 0);
    EXPECT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    EXPECT_EQ(Item().GetCameraName(), "alpha\\pivot\\seat");
}

TEST_F(ViewManagerTest, NextViewWithAFocusThatBindsNothingEndsOnViewNone)
{
    // A controller is no actor: no view can centre on it.
    ASSERT_EQ(views->SetViewFocus(chase, 0), 0);
    EXPECT_NE(Run("NextView"), 0);
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewNone);
    EXPECT_EQ(Item().GetCameraName(), "");
}

TEST_F(ViewManagerTest, NextViewFromASpinViewLeadsToViewNone)
{
    FocusedCraft();
    ASSERT_EQ(Run("ChangeView spinfocus"), 0);
    ASSERT_EQ(views->GetCurrentView(0), CViewItem::kViewSpinFocus);
    EXPECT_EQ(Run("NextView"), 0);
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewNone);
    EXPECT_EQ(Global("_ViewCamera"), "");
}

TEST_F(ViewManagerTest, ChangeViewMapsNamesToViews)
{
    CCraft* craft = FocusedCraft();
    craft->SetProperty("View", CValue("chase"));
    const struct {
        const char* line;
        uint8_t view;
    } cases[] = {
        {"ChangeView focusprop", CViewItem::kViewChase},
        {"ChangeView \" Focus \"", CViewItem::kViewFocus},
        {"ChangeView cockpit", CViewItem::kViewCockpit},
        {"ChangeView nosuchview", CViewItem::kViewNone},
        {"ChangeView spinfocus", CViewItem::kViewSpinFocus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), 0);
        EXPECT_EQ(views->GetCurrentView(0), c.view);
    }
}

TEST_F(ViewManagerTest, ChaseViewRunsTheChaseControllerOnTheExternalCamera)
{
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    EXPECT_TRUE(chase->IsActive());
    EXPECT_EQ(Item().GetCameraName(), "_external");
    EXPECT_EQ(cameras.GetPlayerCamera(0), external);
    EXPECT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    EXPECT_FALSE(chase->IsActive());
}

TEST_F(ViewManagerTest, TargetViewsNeedATarget)
{
    CCraft* craft = FocusedCraft();
    for (uint8_t view : {CViewItem::kViewTrack, CViewItem::kViewTarget, CViewItem::kViewSpinTarget}) {
        SCOPED_TRACE(int(view));
        EXPECT_EQ(views->ChangeView(view, 0), 1);
        EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewNone);
    }
    craft->SetTarget(AddTarget("enemy", kAffiliationFriendly));
    ASSERT_NE(craft->GetTarget(), nullptr);
    EXPECT_EQ(views->ChangeView(CViewItem::kViewTrack, 0), 0);
}

TEST_F(ViewManagerTest, ZoomReachesItsEndOnTheThirdStepAndSwitchesDetailHalfway)
{
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    lines.clear();
    ASSERT_EQ(Run("BeginZoom"), 0);
    views->Update(100.0f, 100.0f);
    EXPECT_EQ(Item().GetZoomState(), CViewItem::kZoomingIn);
    EXPECT_TRUE(lines.empty());
    views->Update(100.0f, 100.0f);
    EXPECT_EQ(lines, (std::vector<std::string>{"0.5,1", "3.5"}));
    EXPECT_FLOAT_EQ(scene.GetZoomMultiplier(), 3.5f);
    EXPECT_NEAR(PlayerFOV(), 0.8f * 0.34906584f + 0.2f * 1.2217305f, 1e-5f);
    views->Update(100.0f, 100.0f);
    EXPECT_EQ(Item().GetZoomState(), CViewItem::kZoomed);
    EXPECT_FLOAT_EQ(PlayerFOV(), 0.34906584f);
    EXPECT_TRUE(views->IsZoomed(0));

    lines.clear();
    EXPECT_EQ(views->ResetZoom(0), 0);
    EXPECT_EQ(Item().GetZoomState(), CViewItem::kUnzoomed);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_FLOAT_EQ(scene.GetZoomMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(PlayerFOV(), 1.2217305f);
}

TEST_F(ViewManagerTest, ZoomCommandsFollowTheStateMachine)
{
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    EXPECT_EQ(Run("EndZoom"), 0);
    EXPECT_EQ(Item().GetZoomState(), CViewItem::kUnzoomed);
    Run("BeginZoom");
    views->Update(100.0f, 100.0f);
    Run("EndZoom");
    EXPECT_EQ(Item().GetZoomState(), CViewItem::kZoomingOut);
    views->Update(50.0f, 50.0f);
    // Zooming in again starts from where zooming out got to.
    Run("BeginZoom");
    EXPECT_EQ(Item().GetZoomState(), CViewItem::kZoomingIn);
    EXPECT_NEAR(Item().GetZoomProgress(), 0.05f, 1e-6f);
}

TEST_F(ViewManagerTest, PausedStepOrOtherViewsDoNotZoom)
{
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    Run("BeginZoom");
    views->Update(100.0f, 0.0f);
    EXPECT_EQ(Item().GetZoomProgress(), 0.0f);
    ASSERT_EQ(views->ChangeView(CViewItem::kViewFocus, 0), 0);
    views->Update(100.0f, 100.0f);
    EXPECT_EQ(Item().GetZoomProgress(), 0.0f);
}

TEST_F(ViewManagerTest, ZoomStaysFiniteWithDegenerateSettings)
{
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    const float zoomed = CViewManager::GetZoomedFOV();
    EXPECT_EQ(Run("SetZoomedFOV nan"), 703);
    EXPECT_FLOAT_EQ(CViewManager::GetZoomedFOV(), zoomed);
    Run("SetZoomDuration 0");
    Run("BeginZoom");
    views->Update(16.0f, 16.0f);
    EXPECT_EQ(Item().GetZoomState(), CViewItem::kZoomed);
    EXPECT_TRUE(std::isfinite(PlayerFOV()));
    views->ResetZoom(0);

    // A zoomed angle of 0 leaves the level of detail alone.
    Run("SetZoomDuration 0.25");
    Run("SetZoomedFOV 0");
    lines.clear();
    Run("BeginZoom");
    views->Update(100.0f, 100.0f);
    views->Update(100.0f, 100.0f);
    EXPECT_EQ(lines, (std::vector<std::string>{"0.5,1", "1"}));
    EXPECT_FLOAT_EQ(scene.GetZoomMultiplier(), 1.0f);
    Run("SetZoomDuration 0.25");
    Run("SetZoomedFOV 20");
    EXPECT_NEAR(Item().GetZoomedFOV(), 0.34906584f, 1e-6f);
}

TEST_F(ViewManagerTest, ZoomLinesCarryTwoDecimalsAndTheirPlayersNumber)
{
    // Settings whose values need more than two decimals: 70 / 30 degrees.
    Run("SetZoomedFOV 30");
    Run("SetZoomedSensitivity 0.333");
    FocusedCraft();
    ASSERT_EQ(views->SetViewFocus(AddCraft("beta"), 1), 0);
    for (uint32_t player : {0u, 1u}) {
        SCOPED_TRACE(player);
        ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, player), 0);
        lines.clear();
        Run("BeginZoom " + std::to_string(player + 1));
        views->Update(100.0f, 100.0f);
        views->Update(100.0f, 100.0f);
        EXPECT_EQ(lines, (std::vector<std::string>{"0.33," + std::to_string(player + 1), "2.33"}));
        lines.clear();
        views->ResetZoom(player);
        EXPECT_EQ(lines, (std::vector<std::string>{"1", "1," + std::to_string(player + 1)}));
    }
    Run("SetZoomedFOV 20");
    Run("SetZoomedSensitivity 0.5");
}

TEST_F(ViewManagerTest, AZoomShortenedWhileRunningStaysBetweenItsAngles)
{
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    Run("BeginZoom");
    views->Update(100.0f, 100.0f);
    for (const char* duration : {"SetZoomDuration 0.000001", "SetZoomDuration 1e-30"}) {
        SCOPED_TRACE(duration);
        Run(duration);
        EXPECT_FLOAT_EQ(PlayerFOV(), CViewManager::GetZoomedFOV());
    }
    Run("EndZoom");
    views->Update(10.0f, 10.0f);
    EXPECT_GE(PlayerFOV(), CViewManager::GetZoomedFOV());
    EXPECT_LE(PlayerFOV(), CViewManager::GetUnzoomedFOV());
    Run("SetZoomDuration 0.25");
}

TEST_F(ViewManagerTest, ToggleSwitchesBetweenChaseAndCockpitBetweenTheHooks)
{
    static std::vector<std::string> calls;
    calls.clear();
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    views->SetToggleHooks([](CViewItem* item) { calls.push_back("pre" + std::to_string(item->GetCurrentView())); },
                          [] { calls.push_back("post"); });
    EXPECT_EQ(Run("TogglePlayerView"), 0);
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewCockpit);
    EXPECT_EQ(Global("gPlayerView1"), "cockpit");
    EXPECT_EQ(calls, (std::vector<std::string>{"pre2", "post"}));
    EXPECT_EQ(Run("TogglePlayerView"), 0);
    EXPECT_EQ(Global("gPlayerView1"), "chase");
}

TEST_F(ViewManagerTest, ViewGivesWayWhenItsControllerIsTakenAway)
{
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    // Its own switch deactivates "_chase" too, and is ignored.
    ASSERT_EQ(views->ChangeView(CViewItem::kViewFocus, 0), 0);
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    EXPECT_TRUE(views->IsViewActive(0));
    controllers.DeactivateControllerByName("_chase");
    EXPECT_FALSE(views->IsViewActive(0));
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewChase);
}

TEST_F(ViewManagerTest, ViewGivesWayToAForeignCameraChange)
{
    FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    cameras.SetPlayerCamera("_external", 0);
    EXPECT_TRUE(views->IsViewActive(0));
    cameras.SetPlayerCamera("_other", 0);
    EXPECT_FALSE(views->IsViewActive(0));
}

TEST_F(ViewManagerTest, TargetChangesRebindOrStepOn)
{
    CCraft* craft = FocusedCraft();
    CGameObject* first = AddTarget("first", kAffiliationFriendly);
    CGameObject* second = AddTarget("second", kAffiliationFriendly);
    craft->SetTarget(first);
    ASSERT_EQ(views->ChangeView(CViewItem::kViewTarget, 0), 0);
    craft->SetTarget(second);
    ASSERT_EQ(craft->GetTarget(), second);
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewTarget);
    EXPECT_TRUE(views->IsViewActive(0));
    craft->SetTarget(nullptr);
    // From "target" the cycle goes on to the cockpit.
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewCockpit);
}

TEST_F(ViewManagerTest, DestroyedFocusIsForgotten)
{
    CCraft* craft = FocusedCraft();
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    Destroy(craft);
    EXPECT_EQ(Item().GetFocus(), nullptr);
    EXPECT_FALSE(views->IsViewActive(0));
    EXPECT_EQ(views->GetNumActiveViews(), 1u);
}

TEST_F(ViewManagerTest, AFocusDestroyedWhileItsViewIsOffIsForgottenToo)
{
    CCraft* craft = FocusedCraft();
    ASSERT_EQ(views->DeactivateView(0), 0);
    ASSERT_FALSE(views->IsViewActive(0));
    Destroy(craft);
    EXPECT_EQ(Item().GetFocus(), nullptr);
    // Switched on again, the view has nothing to centre on.
    EXPECT_NE(Run("View+"), 0);
    EXPECT_FALSE(views->IsViewActive(0));
}

// The hidden-object manager draws each player's panel: which of the crafts'
// nodes are hidden while panel 0 and panel 1 are drawn.
struct SPanelSight {
    bool panel0;
    bool panel1;
    bool operator==(const SPanelSight&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SPanelSight& s)
{
    return os << "{hidden from player 1: " << s.panel0 << ", from player 2: " << s.panel1 << "}";
}

SPanelSight HiddenWhileDrawn(CHiddenObjectManager& hidden, CCraft* craft)
{
    bool seen[2] = {};
    for (uint32_t panel = 0; panel < 2; ++panel) {
        CPanelDrawEvent event;
        event.panel = panel;
        event.phase = kPanelDrawBefore;
        hidden.HandleEvent(event, nullptr);
        seen[panel] = craft->GetNode()->IsHidden();
        event.phase = kPanelDrawAfter;
        hidden.HandleEvent(event, nullptr);
    }
    return {seen[0], seen[1]};
}

TEST_F(ViewManagerTest, TheCockpitViewHidesItsCraftFromItsOwnPlayerWhileBound)
{
    CHiddenObjectManager hidden;
    GetClassManager()->RegisterObject("HiddenObjectMgr", &hidden);
    CCraft* craft = FocusedCraft();
    CCraft* second = AddCraft("beta");
    const SPanelSight none{false, false};
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    EXPECT_EQ(HiddenWhileDrawn(hidden, craft), (SPanelSight{true, false}));
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    EXPECT_EQ(HiddenWhileDrawn(hidden, craft), none);
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    // A new focus takes the hiding with it.
    ASSERT_EQ(views->SetViewFocus(second, 0), 0);
    EXPECT_EQ(HiddenWhileDrawn(hidden, craft), none);
    EXPECT_EQ(HiddenWhileDrawn(hidden, second), (SPanelSight{true, false}));
    // The second player's cockpit hides its craft from that player only.
    ASSERT_EQ(views->SetViewFocus(craft, 1), 0);
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 1), 0);
    EXPECT_EQ(HiddenWhileDrawn(hidden, craft), (SPanelSight{false, true}));
    ASSERT_EQ(views->DeactivateView(1), 0);
    ASSERT_EQ(views->DeactivateView(0), 0);
    EXPECT_EQ(HiddenWhileDrawn(hidden, craft), none);
    EXPECT_EQ(HiddenWhileDrawn(hidden, second), none);
    EXPECT_TRUE(hidden.GetObjectList(0).empty());
    EXPECT_TRUE(hidden.GetObjectList(1).empty());
    GetClassManager()->UnregisterObject("HiddenObjectMgr");
}

TEST_F(ViewManagerTest, CountsActiveViewsAtLeastOne)
{
    EXPECT_EQ(views->GetNumActiveViews(), 1u);
    FocusedCraft();
    ASSERT_EQ(views->SetViewFocus(AddCraft("beta"), 1), 0);
    EXPECT_EQ(views->GetNumActiveViews(), 2u);
}

TEST_F(ViewManagerTest, NearestPlayerCameraIsChosenAmongTheActiveViews)
{
    CCamera* second = Make<CCamera>("CCamera", "_external2");
    external->SetPosition(CVector3(0, 0, 0));
    second->SetPosition(CVector3(1000, 0, 0));
    ASSERT_EQ(cameras.SetPlayerCamera("_external2", 1), 0);
    GetClassManager()->RegisterObject("ViewMgr", views.get());
    // Only the first player's view is active: its camera serves everywhere.
    FocusedCraft();
    EXPECT_EQ(cameras.GetNearestPlayerCamera(900, 0, 0), external);
    ASSERT_EQ(views->SetViewFocus(AddCraft("beta"), 1), 0);
    EXPECT_EQ(cameras.GetNearestPlayerCamera(900, 0, 0), second);
    EXPECT_EQ(cameras.GetNearestPlayerCamera(100, 0, 0), external);
    GetClassManager()->UnregisterObject("ViewMgr");
}

TEST_F(ViewManagerTest, NearestPlayerCameraSeesWhereTheChaseMovedIt)
{
    CCamera* second = Make<CCamera>("CCamera", "_external2");
    second->SetPosition(CVector3(1000, 0, 0));
    ASSERT_EQ(cameras.SetPlayerCamera("_external2", 1), 0);
    GetClassManager()->RegisterObject("ViewMgr", views.get());
    CCraft* craft = FocusedCraft();
    ASSERT_EQ(views->SetViewFocus(AddCraft("beta"), 1), 0);
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    CCamera* chased = cameras.GetPlayerCamera(0);
    ASSERT_NE(chased, nullptr);
    ASSERT_NE(chased, second);
    // Asked before and after the chase moves its camera, nobody else
    // reading a position in between.
    EXPECT_EQ(cameras.GetNearestPlayerCamera(0, 0, 0), chased);
    craft->SetPosition(CVector3(2000, 0, 0));
    chase->Update(16.0f, 16.0f);
    EXPECT_EQ(cameras.GetNearestPlayerCamera(2000, 0, 0), chased);
    EXPECT_EQ(cameras.GetNearestPlayerCamera(0, 0, 0), second);
    GetClassManager()->UnregisterObject("ViewMgr");
}

TEST_F(ViewManagerTest, CockpitNameTooLongIsRefused)
{
    CCraft* craft = AddCraft("alpha");
    craft->SetProperty("cockpitname", CValue(std::string(130, 'x')));
    ASSERT_EQ(views->SetViewFocus(craft, 0), 0);
    EXPECT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 1);
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewNone);
    EXPECT_EQ(Item().GetCameraName(), "");
}

TEST_F(ViewManagerTest, CommandsRefuseMissingArgumentsAndPlayers)
{
    const struct {
        const char* line;
        int32_t result;
    } cases[] = {
        {"SetViewFocus", 702}, {"ChangeView", 702},   {"SetZoomedFOV", 702},  {"NextView 0", 1},
        {"NextView 3", 1},     {"View+ 0", 1},        {"BeginZoom 5", 1},     {"ChangeView chase 0", 1},
        {"EndZoom 2", 0},      {"SetViewFocus nobody", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CLogRecorder log;
        EXPECT_EQ(Run(c.line), c.result);
        // A failure names the command and the player.
        if (c.result == 1) {
            EXPECT_TRUE(log.Has(kLogError, ": player ")) << c.line;
        }
    }
    CLogRecorder log;
    EXPECT_EQ(Run("View+ 7"), 1);
    EXPECT_TRUE(log.Has(kLogError, "\"ActivateViewMgr\": player 7 has no view."));
    EXPECT_EQ(Run("ChangeView chase"), 1);
    EXPECT_TRUE(log.Has(kLogError, "\"ChangeView\": player 1's view has no focus object (and there is no such player)."));
}

TEST_F(ViewManagerTest, SecondManagerWithdrawsOnlyItsOwnCommands)
{
    {
        CViewManager second;
        second.RegisterCommands(&script);
        second.UnregisterCommands(&script);
    }
    FocusedCraft();
    EXPECT_EQ(Run("NextView"), 0);
    EXPECT_EQ(views->GetCurrentView(0), CViewItem::kViewCockpit);
}

TEST_F(ViewManagerTest, ManagerIsMadeByClassIDAsAController)
{
    CZOVObject* object = GetClassManager()->CreateObject(CViewManager::kClassID, nullptr);
    auto* made = dynamic_cast<CViewManager*>(object);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(CController::kClassID));
    EXPECT_EQ(made->GetCaps(), 0x2000u);
    EXPECT_NE(made->GetViewItem(1, false), nullptr);
    EXPECT_EQ(made->GetViewItem(2, false), nullptr);
    delete made;
}

// The focus craft carries a HUD page that records its activations.
class ViewHudTest : public ViewManagerTest {
protected:
    void SetUp() override
    {
        EnlistRecordingPageClass();
        ViewManagerTest::SetUp();
        RegisterEngineName(engine.get());
        hud.Start({{"hud.page", "page status, CRecordingPage\n"}});
    }
    void TearDown() override
    {
        UnregisterEngineName();
        ViewManagerTest::TearDown();
        hud.Stop();
    }
    // The craft, given its HUD before it joins the database, focused by
    // the player.
    CCraft* HudCraft(uint32_t player = 0)
    {
        BeforeAdding([](CCraft& craft) {
            craft.SetProperty("hud", CValue("hud.page"));
            EXPECT_EQ(craft.LoadHud(), 0);
        });
        CCraft* craft = AddCraft("alpha");
        EXPECT_EQ(views->SetViewFocus(craft, player), 0);
        page = dynamic_cast<CRecordingPage*>(hud.pages->FindPage(static_cast<int32_t>(craft->GetHudPageID())));
        EXPECT_NE(page, nullptr);
        return craft;
    }
    bool Shown() const { return page && page->IsShown() && hud.pages->GetShownPages().count(page->GetPageID()); }

    HudPageHost hud;
    CRecordingPage* page = nullptr;
};

TEST_F(ViewHudTest, CockpitAndChaseShowTheHudPageWithTheirArguments)
{
    HudCraft();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(Shown());
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 0), 0);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(page->GetPanel(), 0);
    ASSERT_EQ(views->ChangeView(CViewItem::kViewChase, 0), 0);
    EXPECT_TRUE(Shown());
    ASSERT_EQ(views->ChangeView(CViewItem::kViewTrack, 0), 1);  // no target
    EXPECT_FALSE(Shown());
    EXPECT_EQ(page->activations, (std::vector<int32_t>{1, 2}));
}

TEST_F(ViewHudTest, TheSecondPlayersCockpitShowsThePageOnTheSecondPanel)
{
    HudCraft(1);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(views->ChangeView(CViewItem::kViewCockpit, 1), 0);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(page->GetPanel(), 1);
    EXPECT_EQ(page->activations, (std::vector<int32_t>{1}));
}

// How a view is left: unbound by the player, by a foreign camera, or by
// the view manager turned off.
struct SLeaveCase {
    const char* name;
    uint8_t view;
    int leave;  // 0 view 0, 1 foreign camera, 2 view deactivated
};

void PrintTo(const SLeaveCase& c, std::ostream* out) { *out << c.name; }

class ViewHudLeaveTest : public ViewHudTest, public ::testing::WithParamInterface<SLeaveCase> {};

TEST_P(ViewHudLeaveTest, LeavingTheViewHidesTheHudPage)
{
    const SLeaveCase& c = GetParam();
    HudCraft();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(views->ChangeView(c.view, 0), 0);
    ASSERT_TRUE(Shown());
    switch (c.leave) {
    case 0: EXPECT_EQ(views->ChangeView(CViewItem::kViewNone, 0), 0); break;
    case 1: cameras.SetPlayerCamera("_other", 0); break;
    default: EXPECT_EQ(views->DeactivateView(0), 0); break;
    }
    EXPECT_FALSE(views->IsViewActive(0) && c.leave != 0);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(page->hides, 1);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewHudLeaveTest,
                         ::testing::Values(SLeaveCase{"CockpitToViewNone", CViewItem::kViewCockpit, 0},
                                           SLeaveCase{"ChaseToViewNone", CViewItem::kViewChase, 0},
                                           SLeaveCase{"CockpitForeignCamera", CViewItem::kViewCockpit, 1},
                                           SLeaveCase{"ChaseForeignCamera", CViewItem::kViewChase, 1},
                                           SLeaveCase{"CockpitDeactivated", CViewItem::kViewCockpit, 2},
                                           SLeaveCase{"ChaseDeactivated", CViewItem::kViewChase, 2}),
                         [](const ::testing::TestParamInfo<SLeaveCase>& info) { return std::string(info.param.name); });

}  // namespace
