// The director: its shot choice over the crafts of the database, the
// countdown in real time, the kill shot and the fly-by, through a real view
// manager and script engine with recorded camera-controller commands.
#include "actorctrl/Director.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actorctrl/SimpleMoveCtrl.h"
#include "core/ClassManager.h"
#include "core/TaskManager.h"
#include "core/TickCounter.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "god/Camera.h"
#include "god/ControllerManager.h"
#include "motion/AbstractOrbitCtrl.h"
#include "motion/CameraMan.h"
#include "motion/ChaseCtrl.h"
#include "motion/MovingOrbitCtrl.h"
#include "motion/TrackCtrl.h"
#include "motion/ViewManager.h"
#include "platform/kernel/Timer.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "support/CraftFixture.h"
#include "support/LogRecorder.h"
#include "weapons/ExplosionEvents.h"
#include "weapons/ExplosionManager.h"

namespace {

class DirectorTest : public CraftFixture {
protected:
    void SetUp() override
    {
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
        CraftFixture::SetUp();
        GetClassManager()->RegisterObject("ScriptEngine", &script);
        GetClassManager()->RegisterObject("Scene", &scene);
        GetClassManager()->RegisterObject("CtrlMgr", &controllers);
        GetClassManager()->RegisterObject("CameraMan", static_cast<CCameraMan*>(&cameras));
        GetClassManager()->RegisterObject("TaskMgr", &tasks);
        ASSERT_EQ(controllers.Attach(), 0);
        ASSERT_EQ(db->AddLifecycleSink(CCamera::kClassID, &cameras), 0);
        // The camera-controller commands are the application's: recorded here.
        for (SRecorder& recorder : recorders) {
            recorder.commands = &commands;
            script.RegisterCommand(recorder.name, "", &recorder, [](void* owner, CValueList& args, std::string&, int32_t&) {
                auto* self = static_cast<SRecorder*>(owner);
                std::string line = self->name;
                for (uint32_t i = 0; i < args.GetCount(); ++i) line += (i ? "," : " ") + args.GetAt(i).ToString();
                self->commands->push_back(line);
                return 0;
            });
        }
        Make<CCamera>("CCamera", "_external");
        Make<CChaseCtrl>("CChaseCtrl", "_chase");
        Make<CTrackCtrl>("CTrackCtrl", "_track");
        Make<CAbstractOrbitCtrl>("CAbstractOrbitCtrl", "_orbit");
        orbit = Make<CMovingOrbitCtrl>("CMovingOrbitCtrl", "_orbitspin");
        mover = Make<CSimpleMoveCtrl>("CSimpleMoveCtrl", "_SimpleMover");
        mark5 = AddMarker("_mark5");
        AddMarker("_fbmark");
        views = std::make_unique<CViewManager>();
        views->RegisterCommands(&script);
        controllers.AddSink(views.get());
        cameras.AddSink(views.get());
        manager->AddSink(views.get());
        GetClassManager()->RegisterObject("ViewMgr", views.get());
        director = Make<CDirector>("CDirector", "_director");
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("ViewMgr");
        manager->RemoveSink(views.get());
        cameras.RemoveSink(views.get());
        controllers.RemoveSink(views.get());
        views->UnregisterCommands(&script);
        views.reset();
        db->RemoveLifecycleSink(&cameras);
        controllers.Detach();
        CraftFixture::TearDown();
        for (const char* name : {"TaskMgr", "CameraMan", "CtrlMgr", "Scene", "ScriptEngine"})
            GetClassManager()->UnregisterObject(name);
        ResetKernelTimer();
        ResetTickCounter();
    }

    template <class T>
    T* Make(const char* className, const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(object, nullptr) << className;
        return object;
    }
    CActor* AddMarker(const std::string& name)
    {
        auto* marker = dynamic_cast<CActor*>(GetClassManager()->CreateObject(CActor::kClassID, nullptr));
        marker->SetNode(new CWorldNode());
        marker->SetName(name);
        EXPECT_EQ(db->AddObject(marker, nullptr), 0);
        return marker;
    }
    void Advance(float ms) { now += static_cast<uint64_t>(MsToTicks(ms)); }
    // A craft the hunters can take as their target.
    CCraft* Prey(const std::string& name)
    {
        BeforeAdding([](CCraft& craft) { craft.SetAutoTarget(true); });
        return AddCraft(name, kAffiliationFriendly);
    }
    // A moving craft at the position hunting the target.
    CCraft* Hunter(const std::string& name, CGameObject* target, const CVector3& position = CVector3())
    {
        CCraft* craft = AddCraft(name, kAffiliationHostile, position);
        craft->SetVelocity(CVector3(0.0f, 10.0f, 0.0f));
        craft->SetTarget(target);
        EXPECT_EQ(craft->GetTarget(), target);
        return craft;
    }
    // Out of the eligible lists, so only the damaged list reaches it.
    void Damage(CCraft* craft, float fraction)
    {
        craft->SetShieldMaxHitPoints(0.0f);
        craft->SetShieldHitPoints(0.0f);
        craft->SetHullMaxHitPoints(100.0f);
        craft->SetHullHitPoints(100.0f * fraction);
        craft->SetProperty("NoDirector", CValue(true));
    }
    void Kill(CDestructible* object)
    {
        CObjectKilledEvent killed;
        killed.mpKilled = object;
        director->HandleObjectKilledEvent(killed);
    }
    // The subjects of the choices, in order.
    std::vector<std::string> Choose(int count)
    {
        std::vector<std::string> subjects;
        for (int i = 0; i < count; ++i) {
            director->ChooseShot();
            subjects.push_back(director->GetCraftName());
        }
        return subjects;
    }

    uint64_t now = 0;
    CScriptEngine script;
    CScene scene;
    CControllerManager controllers{nullptr};
    CGameCameraMan cameras;
    CTaskManager tasks;
    CGameObject* orbit = nullptr;
    CSimpleMoveCtrl* mover = nullptr;
    CActor* mark5 = nullptr;
    std::unique_ptr<CViewManager> views;
    CDirector* director = nullptr;
    struct SRecorder {
        const char* name;
        std::vector<std::string>* commands = nullptr;
    };
    SRecorder recorders[3] = {{"ctrl+"}, {"ctrl-"}, {"cam"}};
    std::vector<std::string> commands;
};

TEST_F(DirectorTest, PropertiesReadTheShotAndRefuseReadOnlyWrites)
{
    EXPECT_EQ(director->SetBuiltinProperty("craft", CValue("x")), 2);
    EXPECT_EQ(director->SetBuiltinProperty("timeremaining", CValue(1.0f)), 2);
    EXPECT_EQ(director->GetCraftName(), "");

    director->SetProperty("cuttime", CValue(500.0f));
    director->SetProperty("running", CValue(true));
    EXPECT_TRUE(director->IsRunning());
    director->SetProperty("cuttime", CValue(500.0f));
    director->Update(16.0f, 16.0f);  // starts the stopwatch
    Advance(800.0f);
    EXPECT_NEAR(director->GetProperty("timeremaining").AsFloat(), -300.0f, 1.0f);
    CPropertyMap map;
    director->GetBuiltinProperties(map);
    EXPECT_EQ(map["timeremaining"].AsFloat(), 0.0f);
    EXPECT_EQ(map["cuttime"].AsFloat(), 500.0f);
}

TEST_F(DirectorTest, StopwatchStandsWhileGameTimeStands)
{
    CCraft* target = Prey("target");
    Hunter("hunter", target, CVector3(10.0f, 0.0f, 0.0f));
    director->Activate(CValueList());
    ASSERT_TRUE(director->GetTimer().IsRunning());
    director->Update(16.0f, 0.0f);
    EXPECT_FALSE(director->GetTimer().IsRunning());
    director->Update(16.0f, 0.0f);
    EXPECT_FALSE(director->GetTimer().IsRunning()) << "restarted while the game still stands";
    director->Update(16.0f, 16.0f);
    EXPECT_TRUE(director->GetTimer().IsRunning());
}

TEST_F(DirectorTest, CutsToANewShotWhenTheShotIsOver)
{
    CCraft* target = Prey("target");
    Hunter("hunter", target, CVector3(10.0f, 0.0f, 0.0f));
    director->Activate(CValueList());
    const float cut = director->GetCutTime();
    ASSERT_GE(cut, 3000.0f);
    Advance(cut - 10.0f);
    director->Update(16.0f, 16.0f);
    EXPECT_EQ(director->GetCutTime(), cut);
    Advance(20.0f);
    director->Update(16.0f, 16.0f);
    EXPECT_LT(director->GetTimer().GetElapsedMsFloat(), 1.0f) << "the new shot counts from 0";
}

struct DamagedCase {
    int damaged;
    double share;
};

// A readable listing: the raw bytes would show the struct's padding.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.damaged << " damaged, share " << c.share; }

class DirectorDamagedShare : public DirectorTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DirectorDamagedShare, DamagedCraftsTakenByTheirShareOfChoices)
{
    CCraft* target = Prey("target");
    Hunter("plain", target, CVector3(10.0f, 0.0f, 0.0f));
    std::set<std::string> damaged;
    for (int i = 0; i < GetParam().damaged; ++i) {
        const std::string name = "hurt" + std::to_string(i);
        Damage(Hunter(name, target, CVector3(20.0f + static_cast<float>(i), 0.0f, 0.0f)), 0.1f + 0.05f * static_cast<float>(i));
        damaged.insert(name);
    }
    const int rounds = 600;
    int taken = 0;
    for (const std::string& subject : Choose(rounds)) taken += damaged.count(subject) ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(taken) / rounds, GetParam().share, 0.07);
}

INSTANTIATE_TEST_SUITE_P(Counts, DirectorDamagedShare, testing::Values(DamagedCase{1, 0.40}, DamagedCase{5, 0.95}),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                             return std::to_string(info.param.damaged) + "Damaged";
                         });

TEST_F(DirectorTest, MostDamagedCurrentCraftGivesWayToTheSecond)
{
    CCraft* target = Prey("target");
    Hunter("plain", target, CVector3(10.0f, 0.0f, 0.0f));
    Damage(Hunter("worst", target, CVector3(20.0f, 0.0f, 0.0f)), 0.1f);
    int repeatsAlone = 0;
    std::vector<std::string> subjects = Choose(300);
    for (size_t i = 1; i < subjects.size(); ++i) repeatsAlone += subjects[i] == "worst" && subjects[i - 1] == "worst";
    EXPECT_GT(repeatsAlone, 0) << "the only damaged craft is taken again";

    Damage(Hunter("second", target, CVector3(30.0f, 0.0f, 0.0f)), 0.2f);
    subjects = Choose(300);
    int repeats = 0;
    int seconds = 0;
    for (size_t i = 1; i < subjects.size(); ++i) {
        repeats += subjects[i] == "worst" && subjects[i - 1] == "worst";
        seconds += subjects[i] == "second";
    }
    EXPECT_EQ(repeats, 0);
    EXPECT_GT(seconds, 0);
}

TEST_F(DirectorTest, TargetWithinAThousandUnitsKeepsTheCraftEligible)
{
    const struct {
        float distance;
        bool eligible;
    } cases[] = {{1000.0f, true}, {1001.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        CCraft* target = Prey("target");
        Hunter("near", target, CVector3(10.0f, 0.0f, 0.0f));
        Hunter("probe", target, CVector3(c.distance, 0.0f, 0.0f));
        int probe = 0;
        for (const std::string& subject : Choose(100)) probe += subject == "probe";
        EXPECT_EQ(probe > 0, c.eligible);
        db->DestroyObjectsOfClass(CCraft::kClassID, true);
    }
}

TEST_F(DirectorTest, WithoutAnEligibleCraftAWatchableGroundCraftComesBeforeAnyOther)
{
    // Neither craft has a target, so neither is eligible.
    const struct {
        const char* name;
        bool groundNoDirector;
        bool groundHidden;
        bool airNoDirector;
        const char* subject;
    } cases[] = {
        {"none watchable", true, false, true, ""},  // first: no subject yet
        {"both watchable", false, false, false, "ground"},
        {"ground vetoed", true, false, false, "air"},
        {"ground hidden", false, true, false, "air"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCraft* ground = AddCraft("ground", kAffiliationHostile);
        ground->SetGroundCraft(true);
        ground->SetProperty("NoDirector", CValue(c.groundNoDirector));
        ground->SetHidden(c.groundHidden);
        AddCraft("air", kAffiliationHostile)->SetProperty("NoDirector", CValue(c.airNoDirector));
        for (const std::string& subject : Choose(20)) EXPECT_EQ(subject, c.subject);
        db->DestroyObjectsOfClass(CCraft::kClassID, true);
    }
}

TEST_F(DirectorTest, KillShotSlowsTheGameThenSpinsAtFullSpeed)
{
    CCraft* target = Prey("target");
    CCraft* victim = Hunter("victim", target, CVector3(40.0f, 5.0f, 0.0f));
    Kill(victim);
    EXPECT_FALSE(director->IsKillShot()) << "stopped, nothing would end the slow motion";
    EXPECT_EQ(tasks.GetTimeScale(), 1.0f);

    director->Activate(CValueList());
    Kill(victim);
    ASSERT_TRUE(director->IsKillShot());
    EXPECT_EQ(tasks.GetTimeScale(), CDirector::kKillShotTimeScale);
    EXPECT_EQ(director->GetCutTime(), 6000.0f);
    EXPECT_EQ(mark5->GetPositionX(), 40.0f);
    EXPECT_EQ(views->GetCurrentView(0), CDirector::kViewSpinFocus);

    director->Update(16.0f, 1.0f);
    Advance(6001.0f);
    director->Update(16.0f, 1.0f);
    EXPECT_FALSE(director->IsKillShot());
    EXPECT_EQ(tasks.GetTimeScale(), 1.0f);
    EXPECT_EQ(director->GetCutTime(), 3000.0f);
    EXPECT_EQ(views->GetCurrentView(0), CDirector::kViewSpinFocus);
}

TEST_F(DirectorTest, DeactivateLeavesViewAndTimeScale)
{
    CCraft* target = Prey("target");
    CCraft* victim = Hunter("victim", target, CVector3(20.0f, 0.0f, 0.0f));
    CLogRecorder log;
    director->Activate(CValueList());
    Kill(victim);
    director->Deactivate();
    EXPECT_FALSE(director->IsRunning());
    EXPECT_EQ(director->GetCutTime(), 0.0f);
    EXPECT_EQ(director->GetCraftName(), "");
    EXPECT_EQ(tasks.GetTimeScale(), CDirector::kKillShotTimeScale);
    EXPECT_EQ(views->GetCurrentView(0), CDirector::kViewSpinFocus);
    EXPECT_TRUE(log.Has(kLogInfo, "Director activated."));
    EXPECT_TRUE(log.Has(kLogInfo, "Director deactivated."));
}

TEST_F(DirectorTest, MissingHelperSkipsTheKillShotWithAWarning)
{
    for (const char* missing : {"_orbitspin", "_mark5", "_SimpleMover"}) {
        SCOPED_TRACE(missing);
        CCraft* target = Prey(std::string("target") + missing);
        CCraft* victim = Hunter(std::string("victim") + missing, target, CVector3(20.0f, 0.0f, 0.0f));
        director->Activate(CValueList());
        db->DestroyObjectByName(missing);
        CLogRecorder log;
        Kill(victim);
        EXPECT_FALSE(director->IsKillShot());
        EXPECT_EQ(tasks.GetTimeScale(), 1.0f);
        EXPECT_TRUE(log.Has(kLogWarning, missing));
        // Back for the next case.
        if (std::string(missing) == "_orbitspin") orbit = Make<CMovingOrbitCtrl>("CMovingOrbitCtrl", "_orbitspin");
        if (std::string(missing) == "_mark5") mark5 = AddMarker("_mark5");
        director->Deactivate();
    }
}

TEST_F(DirectorTest, HearsKillAnnouncementsOnlyWhileInTheDatabase)
{
    CExplosionManager explosions;
    GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    auto* listener = Make<CDirector>("CDirector", "_listener");
    CCraft* target = Prey("target");
    CCraft* victim = Hunter("victim", target, CVector3(20.0f, 0.0f, 0.0f));
    listener->Activate(CValueList());
    CObjectKilledEvent killed;
    killed.mpKilled = victim;
    explosions.GetKilledSource().SendEvent(killed);
    EXPECT_TRUE(listener->IsKillShot());
    listener->EndKillShot();
    db->DestroyObjectByName("_listener");
    explosions.GetKilledSource().SendEvent(killed);  // nobody left to hear it
    EXPECT_EQ(tasks.GetTimeScale(), 1.0f);
    GetClassManager()->UnregisterObject("ExplosionMgr");
}

TEST_F(DirectorTest, OrbitControllerIsLookedUpAgainOnceDestroyed)
{
    EXPECT_EQ(director->GetOrbitSpinController(), orbit);
    db->DestroyObjectByName("_orbitspin");
    EXPECT_EQ(director->GetOrbitSpinController(), nullptr);
    orbit = Make<CMovingOrbitCtrl>("CMovingOrbitCtrl", "_orbitspin");
    EXPECT_EQ(director->GetOrbitSpinController(), orbit);
}

TEST_F(DirectorTest, FlyByTracksTheMarkerAndEndsWithTheTrackOff)
{
    CCraft* target = Prey("target");
    CCraft* craft = Hunter("hunter", target, CVector3(0.0f, 0.0f, 0.0f));
    director->StartFlyBy(craft);
    EXPECT_TRUE(director->IsFlyBy());
    EXPECT_EQ(director->GetCutTime(), 4000.0f);
    CActor* mark = dynamic_cast<CActor*>(db->FindObjectByName("_fbmark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_NEAR(mark->GetPositionY(), 300.0f, 1e-3f) << "ahead along the craft's forward row";
    const std::vector<std::string> started(commands.end() - 2, commands.end());
    EXPECT_EQ(started[0], "ctrl+ _track,_external,focus,_fbmark,link,hunter");
    EXPECT_EQ(started[1], "cam _external");
    commands.clear();
    director->ChooseShot();
    EXPECT_FALSE(director->IsFlyBy());
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "ctrl- _track");
}

TEST_F(DirectorTest, CockpitOnlyWithAHudPageAndWithoutTheVeto)
{
    const struct {
        uint32_t hudPage;
        bool veto;
        bool cockpit;
    } cases[] = {{0, false, false}, {7, true, false}, {7, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hudPage << " veto " << c.veto);
        CCraft* target = Prey("target");
        CCraft* player = Hunter("player", target, CVector3(10.0f, 0.0f, 0.0f));
        player->SetHudPageID(c.hudPage);
        db->SetPlayer(player, 0);
        CValueList args;
        if (c.veto) args.Add(CValue(false));
        director->Activate(args);
        bool cockpit = false;
        for (int i = 0; i < 200 && !cockpit; ++i) {
            director->ChooseShot();
            cockpit = views->GetCurrentView(0) == CDirector::kViewCockpit;
        }
        EXPECT_EQ(cockpit, c.cockpit);
        director->Deactivate();
        db->SetPlayer(nullptr, 0);
        db->DestroyObjectsOfClass(CCraft::kClassID, true);
    }
}

}  // namespace
