#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <sstream>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "core/Utilities.h"
#include "engine3d/WorldNode.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "geometry/math/Matrix3.h"
#include "geometry/Model.h"
#include "geometry/ResourceRefs.h"
#include "god/Actor.h"
#include "god/ControllerTask.h"
#include "god/GameObjectDB.h"
#include "storage/ResourceManager.h"
#include "support/CaptureStdout.h"
#include "support/ManualTimerFixture.h"
#include "support/PackHostFixture.h"
#include "support/SkipPolicy.h"
#include "support/SourceTree.h"

namespace {

constexpr float kPi = 3.14159265f;

CQuaternion AboutZ(float degrees) {
    return CQuaternion(std::cos(degrees * kPi / 360), 0, 0, std::sin(degrees * kPi / 360));
}

// Two clips over one root track: (0,0,0) -> (0,0,10) -> (10,0,10) while
// turning 0 -> 90 -> 180 degrees about z, and a "hatch" child lifted.
CAnimationRes* MakeResource() {
    auto* res = new CAnimationRes;
    res->AddAnimation({"move", 0, 2, 0, 0});
    res->AddAnimation({"loop", 0, 2, 1, 0});
    res->AddAnimation({"auto", 0, 2, 0, 1});
    CAnimationTrack root;
    root.times = {0, 1, 2};
    root.positions = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
    root.rotations = {AboutZ(0), AboutZ(90), AboutZ(180)};
    res->AddTrack(root);
    CAnimationTrack hatch;
    hatch.node = "hatch";
    hatch.times = {0, 2};
    hatch.positions = {{0, 0, 0}, {0, 0, 4}};
    res->AddTrack(hatch);
    return res;
}

struct SEventLog : CAnimationSink {
    std::vector<std::pair<uint8_t, std::string>> events;
    std::function<void(const CAnimationEvent&)> react;
    bool HandleEvent(CAnimationEvent& event, CAnimationSource*) override {
        events.emplace_back(event.kind, event.animation->name);
        if (react) react(event);
        return true;
    }
};

// The application's frame loop in small: a task manager whose per-frame
// controller task takes every frame-update controller entering the database
// (as the application's controller sink does), and a pulse listener that
// moves the manual clock on after each frame.
struct FrameLoop : CGOBLifecycleSink, CEventSink<CFramePulseEvent> {
    explicit FrameLoop(uint64_t& now) : now(now) {
        EXPECT_EQ(tasks.AddTask("FrameCtrl", &frameTask, 0, CTaskManager::kTaskAtEnd), 0);
        EXPECT_EQ(tasks.Start(), 0);
        tasks.StartGameClock();
        tasks.CFramePulseEventSource::AddSink(this);
        EXPECT_EQ(CAbsGameObjectDB::GetGOD()->AddLifecycleSink(CController::kClassID, this), 0);
        // The tick counter starts with the first stopwatch: a loop from tick
        // 0 would see no time in its first frames.
        now += 1000000;
    }
    ~FrameLoop() {
        if (animator) CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(animator->GetNetID());
        CAbsGameObjectDB::GetGOD()->RemoveLifecycleSink(this);
        tasks.CFramePulseEventSource::RemoveSink(this);
        tasks.RemoveAllTasks();
    }
    // The animation controller as the start-up makes it: "_Animator",
    // activated once and added to the database.
    CAnimationCtrl* AddAnimator() {
        animator = static_cast<CAnimationCtrl*>(GetClassManager()->CreateObject(CAnimationCtrl::kClassID, nullptr));
        if (!animator) return nullptr;
        animator->SetName("_Animator");
        animator->RaiseActivation();
        if (CAbsGameObjectDB::GetGOD()->AddObject(animator, nullptr) != 0 || !frameTask.HoldsActive(animator))
            return nullptr;
        return animator;
    }
    // One frame without time (the loop measures from its start), then one
    // frame for each length.
    int32_t Run(std::vector<float> lengths) {
        frameLengths = std::move(lengths);
        frame = 0;
        return tasks.Run();
    }
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override {
        auto* controller = static_cast<CController*>(event.pObject);
        if (!(controller->GetCaps() & CController::kCapsFrameUpdate)) return true;
        if (event.ucKind == CGOBLifecycleEvent::kAdded) frameTask.AddController(controller);
        if (event.ucKind == CGOBLifecycleEvent::kDestroyed) frameTask.RemoveController(controller);
        return true;
    }
    bool HandleEvent(CFramePulseEvent&, CEventSource<CEventSink<CFramePulseEvent>, CFramePulseEvent>*) override {
        if (frame < frameLengths.size()) now += uint64_t(MsToTicks(frameLengths[frame]));
        else tasks.Stop();
        ++frame;
        return true;
    }

    uint64_t& now;
    CTaskManager tasks;
    CControllerTask frameTask;
    CAnimationCtrl* animator = nullptr;
    std::vector<float> frameLengths;
    size_t frame = 0;
};

class AnimationCtrl : public ManualTimerFixture {
protected:
    void SetUp() override {
        ManualTimerFixture::SetUp();
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        resource = MakeResource();
        HoldResource(resource); // the fixture's own, so actors may come and go
        controller.AddSink(&log);
    }
    void TearDown() override {
        controller.RemoveSink(&log);
        CAbsGameObjectDB::DeleteGOD();
        GiveBack(resource);
        ManualTimerFixture::TearDown();
    }
    CActor* MakeActor(const std::string& name, CActor* parent = nullptr, bool withAnimation = true) {
        auto* actor = static_cast<CActor*>(GetClassManager()->CreateObject(CActor::kClassID, nullptr));
        actor->SetName(name);
        auto* node = new CWorldNode;
        auto* hatch = new CWorldNode;
        hatch->SetName("hatch");
        node->AddChild(hatch);
        if (withAnimation) node->SetAnimation(resource);
        actor->SetNode(node);
        EXPECT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(actor, parent), 0);
        return actor;
    }
    static CWorldNode* Node(CActor* actor) { return static_cast<CWorldNode*>(actor->GetNode()); }
    static CVector3 Position(CActor* actor) { return CVector3::FromArray(Node(actor)->GetLocalPosition()); }
    // The angle of the node's local +X about z, in degrees.
    static float Turn(CActor* actor) {
        const CMatrix3& m = Node(actor)->GetLocalRotation();
        return std::atan2(m.m[0][1], m.m[0][0]) * 180 / kPi;
    }

    CAnimationRes* resource = nullptr;
    CAnimationCtrl controller;
    SEventLog log;
};

TEST_F(AnimationCtrl, PlaysClipsFrameByFrameToHandValues) {
    struct Case {
        const char* what;
        const char* clip;
        bool backwards, relative, realTime, cinematic, gamePaused;
        int frames; // of 100 ms each
        CVector3 position;
        float degrees;
    };
    const Case cases[] = {
        {"forward", "move", false, false, false, false, false, 15, {5, 0, 10}, 135},
        {"backward", "move", true, false, false, false, false, 15, {0, 0, 5}, 45},
        {"looping wrap", "loop", false, false, false, false, false, 25, {0, 0, 5}, 45},
        {"relative", "move", false, true, false, false, false, 5, {1, 2, 8}, 45},
        {"game time held while paused", "move", false, false, false, false, true, 15, {0, 0, 0}, 0},
        {"real-time clip with the game paused", "move", false, false, true, false, true, 5, {0, 0, 5}, 45},
        {"cinematic mode", "move", false, false, false, true, true, 5, {0, 0, 5}, 45},
    };
    for (const Case& c : cases) {
        FrameLoop loop(now);
        CAnimationCtrl* animator = loop.AddAnimator();
        ASSERT_NE(animator, nullptr) << c.what;
        CActor* actor = MakeActor(c.what);
        Node(actor)->SetLocalPosition(1, 2, 3);
        animator->SetCinematicMode(c.cinematic);
        if (c.gamePaused) loop.tasks.PauseGameClock();
        ASSERT_EQ(animator->AnimateActor(actor, c.clip, c.backwards, false, c.relative, c.realTime), 0) << c.what;
        ASSERT_EQ(loop.Run(std::vector<float>(size_t(c.frames), 100.0f)), 0) << c.what;
        // Frames are whole timer ticks: 100 ms comes out a little short.
        const CVector3 p = Position(actor);
        EXPECT_NEAR(p.x, c.position.x, 1e-3f) << c.what;
        EXPECT_NEAR(p.y, c.position.y, 1e-3f) << c.what;
        EXPECT_NEAR(p.z, c.position.z, 1e-3f) << c.what;
        EXPECT_NEAR(Turn(actor), c.degrees, 1e-2f) << c.what;
        EXPECT_EQ(animator->GetClipCount(), 1u) << c.what;
        CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(actor->GetNetID());
    }
}

TEST_F(AnimationCtrl, SendsStartPauseUnpauseAndEndInOrderAndAppliesTheEndPose) {
    CActor* actor = MakeActor("door");
    EXPECT_EQ(controller.AnimateActor(actor, "nosuch"), 1);
    ASSERT_EQ(controller.AnimateActor(actor, "move", false, false, false, false), 0);
    controller.PauseAnimation(actor, false);
    controller.Update(1000, 1000);
    EXPECT_NEAR(Position(actor).z, 0.0f, 1e-5f); // paused clips stand still
    controller.UnpauseAnimation(actor, false);
    controller.Update(1500, 1500);
    controller.Update(1500, 1500);
    EXPECT_EQ(log.events, (std::vector<std::pair<uint8_t, std::string>>{
                              {CAnimationEvent::kStarted, "move"},
                              {CAnimationEvent::kPaused, "move"},
                              {CAnimationEvent::kUnpaused, "move"},
                              {CAnimationEvent::kEnded, "move"}}));
    EXPECT_NEAR(Position(actor).x, 10.0f, 1e-5f);
    EXPECT_NEAR(std::abs(Turn(actor)), 180.0f, 1e-3f);
    EXPECT_EQ(controller.GetClipCount(), 0u);

    CVector3 p(9, 9, 9);
    CQuaternion q(0, 1, 0, 0);
    EXPECT_TRUE(controller.GetAnimationStartPose(actor, "move", p, q));
    EXPECT_EQ(p, CVector3(0, 0, 0));
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
    EXPECT_FALSE(controller.GetAnimationStartPose(actor, "nosuch", p, q));
}

TEST_F(AnimationCtrl, ClipsKeepTheirActorsAcrossAChangeOfMachineID) {
    CActor* actor = MakeActor("door");
    ASSERT_EQ(controller.AnimateActor(actor, "move", false, false, false, false), 0);
    CAbsGameObjectDB::GetGOD()->SetMachineID(9);
    controller.Update(500, 500);
    EXPECT_EQ(controller.GetClipCount(), 1u);
    EXPECT_NEAR(Position(actor).z, 5.0f, 1e-4f);  // still played
    controller.RemoveAnimation(actor, false, 1);
    EXPECT_EQ(controller.GetClipCount(), 0u);
    EXPECT_EQ(log.events.back(), (std::pair<uint8_t, std::string>{CAnimationEvent::kEnded, "move"}));
}

TEST_F(AnimationCtrl, RecursesOverChildActorsAndShowsRunningClips) {
    CActor* parent = MakeActor("ship");
    CActor* child = MakeActor("turret", parent);
    CActor* bare = MakeActor("bare", parent, false);
    ASSERT_EQ(controller.AnimateActor(parent, "move", false, true, false, false), 0);
    EXPECT_EQ(controller.GetClipCount(), 2u); // the actor without animations is passed over
    controller.Update(1000, 1000);
    EXPECT_NEAR(Position(child).z, 10.0f, 1e-5f);
    EXPECT_NEAR(Node(child)->FindNode("hatch")->GetLocalPosition()[2], 2.0f, 1e-5f);
    EXPECT_NEAR(Position(bare).z, 0.0f, 1e-5f);
    controller.PauseAnimation(child, false);
    std::string shown;
    {
        CaptureStdout out;
        controller.ShowAnimations(nullptr);
        shown = out.Take();
    }
    EXPECT_NE(shown.find("Actor ship:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  move (1.00 of 2.00)\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  move (1.00 of 2.00), paused"), std::string::npos) << shown;
    controller.RemoveAnimation(parent, true, 1);
    EXPECT_EQ(controller.GetClipCount(), 0u);
    EXPECT_EQ(log.events.back().first, CAnimationEvent::kEnded);
}

TEST_F(AnimationCtrl, LifecycleSinkAutoStartsAndDropsWithoutEvents) {
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddLifecycleSink(CActor::kClassID, &controller), 0);
    CActor* actor = MakeActor("banner");
    EXPECT_EQ(controller.GetClipCount(), 1u);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0], std::make_pair(uint8_t(CAnimationEvent::kStarted), std::string("auto")));
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(actor->GetNetID()), 0);
    EXPECT_EQ(controller.GetClipCount(), 0u);
    controller.Update(100, 100);
    EXPECT_EQ(log.events.size(), 1u);
    CAbsGameObjectDB::GetGOD()->RemoveLifecycleSink(&controller);
}

TEST_F(AnimationCtrl, ActorDestroyedMidClipAndReentrantSinksStaySafe) {
    CActor* doomed = MakeActor("doomed");
    ASSERT_EQ(controller.AnimateActor(doomed, "loop"), 0);
    controller.Update(500, 500);
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(doomed->GetNetID()), 0);
    controller.Update(500, 500); // no sink subscribed: the clip finds its actor gone
    EXPECT_EQ(controller.GetClipCount(), 0u);

    // A sink that stops its own clip at the start and restarts it at the end.
    CActor* actor = MakeActor("door");
    int restarts = 0;
    log.react = [&](const CAnimationEvent& event) {
        auto* a = static_cast<CActor*>(event.actor);
        if (event.kind == CAnimationEvent::kStarted && event.animation->name == "loop")
            controller.RemoveAnimation(a, false);
        if (event.kind == CAnimationEvent::kEnded && restarts++ == 0) controller.AnimateActor(a, "move");
    };
    ASSERT_EQ(controller.AnimateActor(actor, "loop"), 0);
    EXPECT_EQ(controller.GetClipCount(), 0u);
    ASSERT_EQ(controller.AnimateActor(actor, "move"), 0);
    controller.Update(3000, 3000); // ends, and the sink starts it again
    EXPECT_EQ(controller.GetClipCount(), 1u);
    log.react = nullptr;
}

// A banner model of the sample disc's base pack as `make disc` builds it,
// read with its clip through "ResMgr": the model finds the animation and
// texture it names in its own package. Then instanced for an actor and
// played.
class SampleBanner : public AnimationCtrl, public PackHostFixture {};

TEST_F(SampleBanner, PlaysTheBannerClipOfTheSampleDisc) {
    const std::filesystem::path pack = SourceDir() / "data/disc/ZOVRNM/BASE.PAK";
    if (!std::filesystem::exists(pack)) ZOV_SKIP_OR_FAIL_IN_CI() << "make disc has not made " << pack;
    std::filesystem::copy_file(pack, host / "disc.pak");
    SetStorageMedium(kMediumHost);
    CResourceManager manager(0);
    GetClassManager()->RegisterObject("ResMgr", &manager);
    for (uint32_t id : {15010u, 15012u, 15013u, 15014u, 15015u, uint32_t(CAnimationGenerator::kClassID)})
        ASSERT_EQ(manager.LoadGenerator(id, nullptr), 0);
    // As the game names textures: "x.tga" is looked up as "x.tex".
    manager.AddExtensionAlternates(CResourceManager::kAllPlatforms, "tga", "tex;tga");
    std::string name, loading;
    CResource* r = nullptr;
    {
        CaptureStdout out;
        ASSERT_EQ(manager.LoadPackage("disc.pak", name, 0), 0);
        ASSERT_EQ(manager.GetResource("missionfailed.pmdl", r, nullptr, nullptr), 0);
        loading = out.Take();
    }
    EXPECT_EQ(loading.find("Could not find resource"), std::string::npos) << loading;
    auto* model = dynamic_cast<CModel*>(r);
    ASSERT_NE(model, nullptr);
    CAnimationRes* banner = model->GetRoot()->GetAnimation();
    ASSERT_NE(banner, nullptr);
    std::list<std::string> names;
    banner->GetAnimationNames(names);
    EXPECT_EQ(names, std::list<std::string>{"banner"});
    const CAnimation* clip = banner->FindAnimation("banner");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->start, 0.0f);
    EXPECT_EQ(clip->end, 2.0f);

    auto* actor = static_cast<CActor*>(GetClassManager()->CreateObject(CActor::kClassID, nullptr));
    actor->SetName("failed");
    actor->SetNode(CModel::CreateInstance(model, actor));
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(actor, nullptr), 0);
    EXPECT_EQ(Node(actor)->GetAnimation(), banner);
    ASSERT_EQ(controller.AnimateActor(actor, "banner", false, false, false, false), 0);
    controller.Update(500, 500);
    std::string shown;
    {
        CaptureStdout out;
        controller.ShowAnimations(actor);
        shown = out.Take();
    }
    EXPECT_NE(shown.find("Actor failed:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  banner (0.50 of 2.00)"), std::string::npos) << shown;
    controller.Update(2000, 2000);
    EXPECT_EQ(controller.GetClipCount(), 0u);
    EXPECT_NEAR(Position(actor).z, 0.0f, 1e-5f); // the end pose
    CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(actor->GetNetID());
    manager.ReleaseResource(r);
    GetClassManager()->UnregisterObject("ResMgr");
}

} // namespace
