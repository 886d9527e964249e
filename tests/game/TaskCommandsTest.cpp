// Task, animation and controller commands, run as script lines.
#include <gtest/gtest.h>

#include "actorctrl/ForceFeedbackCtrl.h"

#include <string>
#include <vector>

#include "core/DispatchMethods.h"
#include "core/Task.h"
#include "engine3d/WorldNode.h"
#include "game/GameCommandFixture.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "god/Actor.h"
#include "god/BindableController.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "support/TestControllers.h"

namespace {

constexpr uint32_t kRoleCtrlClassID = 99151;  // no other test class of this executable has it

// A bindable controller the frame task updates.
using CRoleCtrl = CTestBindableCtrl<kRoleCtrlClassID>;

// Clip "move": the root goes (0,0,0) -> (0,0,10) -> (10,0,10) over two seconds.
CAnimationRes* MakeClips()
{
    auto* resource = new CAnimationRes;
    resource->AddAnimation({"move", 0, 2, 0, 0});
    resource->AddAnimation({"spin", 0.5f, 4, 1, 1});
    CAnimationTrack root;
    root.times = {0, 1, 2};
    root.positions = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
    resource->AddTrack(root);
    return resource;
}

class CIdleTask : public CTask {
public:
    int32_t Execute(float, float) override { return 0; }
};

class TaskCommands : public GameCommandTest {
protected:
    void SetUp() override
    {
        static CStdGameObjectClass<CRoleCtrl, kRoleCtrlClassID, CController> roleClass("CRoleCtrl", "CController");
        static CGameObjectClassLink roleLink(CController::kClassID, kRoleCtrlClassID, "CRoleCtrl");
        static CFactoryCategoryTag roleTag(roleClass, "GOBClass");
        GameCommandTest::SetUp();
        Start();
        clips = MakeClips();
        clips->AddRef();  // the test's own: actors come and go
    }
    void TearDown() override
    {
        GameCommandTest::TearDown();
        delete clips;
    }

    template <class T>
    static T* Make(uint32_t classID, const std::string& name, CGameObject* parent = nullptr)
    {
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObject(classID, nullptr));
        EXPECT_NE(object, nullptr);
        object->SetName(name);
        EXPECT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(object, parent), 0);
        return object;
    }
    // An actor whose node carries the resource (none: no animations).
    static CActor* MakeActor(const std::string& name, CAnimationRes* resource, CActor* parent = nullptr)
    {
        CActor* actor = Make<CActor>(CActor::kClassID, name, parent);
        auto* node = new CWorldNode;
        if (resource) node->SetAnimation(resource);
        actor->SetNode(node);
        return actor;
    }
    int32_t RunWithError(const std::string& line, std::string& errorText)
    {
        int32_t errorArgument = 0;
        return game->GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
    }

    CIdleTask idle, paused;
    CAnimationRes* clips = nullptr;
};

TEST_F(TaskCommands, ShowTasksPrintsRatesOnlyForRunningTasksAndSkipCountsWhenSet)
{
    CTaskManager& tasks = game->GetTaskManager();
    ASSERT_EQ(tasks.AddTask("Idle", &idle, 3, CTaskManager::kTaskAtEnd), 0);
    ASSERT_EQ(tasks.AddTask("Paused", &paused, 0, CTaskManager::kTaskAtEnd), 0);
    ASSERT_EQ(tasks.Start(), 0);
    ASSERT_EQ(tasks.SuspendTask("paused"), 0);
    const Outcome shown = Run("Tasks");
    EXPECT_EQ(shown.result, 0);
    EXPECT_EQ(shown.log.rfind("INFO:  Registered tasks -\n", 0), 0u) << shown.log;
    EXPECT_NE(shown.log.find("\n     \"idle\", 0 Hz, 0.00 Avg Hz, Skip Count: 3, Running\n"), std::string::npos)
        << shown.log;
    EXPECT_NE(shown.log.find("\n     \"paused\", Paused\n"), std::string::npos) << shown.log;
    const Outcome slice = Run("Slice");
    EXPECT_EQ(slice.log.rfind("INFO:  Last time slice lasted approximately ", 0), 0u) << slice.log;
    EXPECT_NE(shown.log.find("\n     \"initgame\", 0 Hz, 0.00 Avg Hz, Running\n"), std::string::npos) << shown.log;
    tasks.RemoveTask("idle");
    tasks.RemoveTask("paused");
}

TEST_F(TaskCommands, PauseResumeSkipCountAndResetAnswerAsTheTaskManagerDoes)
{
    CTaskManager& tasks = game->GetTaskManager();
    ASSERT_EQ(tasks.AddTask("Idle", &idle, 0, CTaskManager::kTaskAtEnd), 0);
    ASSERT_EQ(tasks.Start(), 0);
    const struct {
        const char* line;
        int32_t result;
        const char* log;
    } cases[] = {
        {"PauseTask \"  idle \"", 0, "INFO:  CPU task \"idle\" successfully paused.\n"},
        {"Task- idle", 0, "WARN:  Unable to pause task idle. Already paused?\n"},
        {"Task+ idle", 0, "INFO:  CPU task \"idle\" successfully resumed.\n"},
        {"ResumeTask idle", 0, "WARN:  Unable to resume task idle. Already running?\n"},
        {"PauseTask", kCommandWrongArgumentCount, ""},
        {"SetTaskSkipCount idle, 4", 0, "INFO:  CPU task \"idle\"'s skip count successfully set to 4\n"},
        {"SetTaskSkipCount idle", kCommandWrongArgumentCount, ""},
        {"ResetTaskAvgHertz idle", 0, "INFO:  CPU task \"idle\"'s average Hertz total successfully reset\n"},
        {"Delta 50", 0, "INFO:  Max game time delta set to 50.000000 ms.\n"},
        {"fps 30", 0, ""},
        {"fps 0", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.log, c.log);
    }
    uint32_t runs = 0, interval = 0;
    float average = 0.0f;
    bool suspended = true;
    ASSERT_EQ(tasks.GetTaskInfo("idle", runs, average, interval, suspended), 0);
    EXPECT_EQ(interval, 4u);
    EXPECT_FALSE(suspended);

    const struct {
        const char* line;
        const char* errorText;
    } refusals[] = {
        {"SetTaskSkipCount nothere, 2", "Could not set the task's skip count value. Bad task name?"},
        {"ResetTaskAvgHertz nothere", "Could not reset the task's average Hertz value. Bad task name?"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.line);
        std::string errorText;
        CaptureStdout out;
        EXPECT_EQ(RunWithError(r.line, errorText), 1);
        EXPECT_EQ(errorText, r.errorText);
        EXPECT_EQ(out.Take(), "");
    }
    tasks.RemoveTask("idle");
}

TEST_F(TaskCommands, ShowControllersListsEachControllerTaskOrOnlyTheClosingLine)
{
    EXPECT_EQ(Run("Ctrls").log, "INFO:  \n");

    CTaskManager& tasks = game->GetTaskManager();
    ASSERT_EQ(tasks.AddTask("Frame", &game->GetFrameControllerTask(), 0, CTaskManager::kTaskAtEnd), 0);
    ASSERT_EQ(tasks.AddTask("UI", &game->GetUIControllerTask(), 0, CTaskManager::kTaskAtEnd), 0);
    ASSERT_EQ(tasks.Start(), 0);
    // Held by the frame task whether or not the database reported them.
    game->GetFrameControllerTask().AddController(Make<CRoleCtrl>(kRoleCtrlClassID, "steer"));
    MakeActor("ship", nullptr);
    EXPECT_EQ(Run("Ctrl+ steer, ship").result, 0);
    game->GetFrameControllerTask().AddController(Make<CRoleCtrl>(kRoleCtrlClassID, "idle"));
    const Outcome shown = Run("ShowControllers");
    EXPECT_EQ(shown.result, 0);
    EXPECT_EQ(shown.log, "INFO:  \n"
                         "INFO:  Controller task \"ui\" -\n"
                         "INFO:       None\n"
                         "INFO:  \n"
                         "INFO:  Controller task \"frame\" -\n"
                         "INFO:       \"steer\", CRoleCtrl (99151)\n"
                         "INFO:       \"idle\", CRoleCtrl (99151), Inactive\n"
                         "INFO:  \n");
    tasks.RemoveTask("frame");
    tasks.RemoveTask("ui");
}

TEST_F(TaskCommands, ActivateControllerTakesTheActorAndRolePairs)
{
    auto* steer = Make<CRoleCtrl>(kRoleCtrlClassID, "steer");
    CActor* ship = MakeActor("ship", nullptr);
    CActor* target = MakeActor("target", nullptr);
    const struct {
        const char* line;
        int32_t result;
        const char* log;
    } cases[] = {
        {"ActivateController steer", kCommandWrongArgumentCount, ""},
        {"ActivateController steer, ship, aim", kCommandWrongArgumentCount, ""},
        {"ActivateController steer, ship, aim, target, extra", kCommandWrongArgumentCount, ""},
        {"Ctrl+ steer, nobody", 0, "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
        {"Ctrl+ nothing, ship", 0, "ERR:   Failed to activate controller \"nothing\"\n"},
        {"Ctrl+ steer, ship, aim, target", 0, "INFO:  Controller \"steer\" successfully activated\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.log, c.log);
    }
    EXPECT_EQ(steer->GetActor(), ship);
    ASSERT_EQ(steer->GetBindingMap().size(), 1u);
    EXPECT_EQ(steer->GetBindingMap().begin()->second, target);

    EXPECT_EQ(Run("Ctrl- steer").log, "INFO:  Controller \"steer\" successfully deactivated\n");
    EXPECT_EQ(steer->GetActor(), nullptr);
    EXPECT_EQ(Run("DeactivateController nothing").log, "ERR:   Failed to deactivate controller \"nothing\"\n");
}

TEST_F(TaskCommands, UpdateJoyRumbleSetsTheSelectedPlayersMultiplier)
{
    // A multiplier no command gives, so an untouched controller shows.
    constexpr float kUntouched = 0.5f;
    EXPECT_EQ(Run("UpdateJoyRumble high").result, 0);  // neither object yet
    auto* first = Make<CForceFeedbackCtrl>(CForceFeedbackCtrl::kClassID, "_ffeedbackctrl");
    CValueList untouched;
    untouched.Add(CValue(kUntouched));
    ASSERT_EQ(first->SetAmplitudeMultiplier(untouched), 0);
    EXPECT_EQ(Run("UpdateJoyRumble high").result, 0);  // only one of the two
    EXPECT_EQ(first->GetAmplitudeMultiplier(), kUntouched);
    auto* second = Make<CForceFeedbackCtrl>(CForceFeedbackCtrl::kClassID, "_ffeedbackctrl2");

    const struct {
        const char* line;
        int32_t result;
        CForceFeedbackCtrl* target;
        float multiplier;
    } cases[] = {
        {"UpdateJoyRumble medium", 0, first, 0.66f},
        {"UpdateJoyRumble \" HIGH \", 2", 0, second, 1.0f},
        {"UpdateJoyRumble low, 1", 0, first, 0.33f},
        {"UpdateJoyRumble false", 0, first, 0.33f},
        {"UpdateJoyRumble true, 2", 0, second, 1.0f},
        {"UpdateJoyRumble strong", 0, first, 0.0f},
        {"UpdateJoyRumble", 0, first, 0.0f},
        {"UpdateJoyRumble high, 3", kCommandBadValue, nullptr, 0.0f},
        {"UpdateJoyRumble high, 1, 2", kCommandWrongArgumentCount, nullptr, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (CForceFeedbackCtrl* controller : {first, second}) controller->SetAmplitudeMultiplier(untouched);
        EXPECT_EQ(Run(c.line).result, c.result);
        for (CForceFeedbackCtrl* controller : {first, second})
            EXPECT_FLOAT_EQ(controller->GetAmplitudeMultiplier(), controller == c.target ? c.multiplier : kUntouched)
                << controller->GetName();
    }
}

TEST_F(TaskCommands, AnimateActorReadsDirectionModeRecursionAndClock)
{
    CAnimationCtrl* animator = game->GetAnimationCtrl();
    const struct {
        const char* line;
        int32_t result;
        float realMs, gameMs;
        CVector3 position;
        size_t clipCount;  // the child's clip counts with "recursive"
        const char* log;
    } cases[] = {
        // Forwards, relative to (1,2,3), only the actor, on game time.
        {"AnimateActor door, move", 0, 0, 500, {1, 2, 8}, 1, ""},
        {"anim+ door, move, no, forward, \" ABSOLUTE \"", 0, 0, 500, {0, 0, 5}, 1, ""},
        {"anim+ door, move, recursive, forward, absolute", 0, 0, 500, {0, 0, 5}, 2, ""},
        {"anim+ door, move, no, backward, absolute", 0, 0, 500, {5, 0, 10}, 1, ""},
        {"anim+ door, move, no, forward, absolute, true", 0, 500, 0, {0, 0, 5}, 1, ""},
        {"anim+ door, move, no, forward, absolute, false", 0, 500, 0, {0, 0, 0}, 1, ""},
        {"anim+ door, move, no, Sideways", 1, 0, 0, {1, 2, 3}, 0,
         "ERR:   Got unknown animation direction \"sideways\".\n"},
        {"anim+ door, move, no, forward, Upright", 1, 0, 0, {1, 2, 3}, 0,
         "ERR:   Got unknown absolute setting \"upright\".\n"},
        {"anim+ nobody, move", 1, 0, 0, {1, 2, 3}, 0, "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
        {"anim+ door, nothing", 1, 0, 0, {1, 2, 3}, 0,
         "ERR:   Failed to start animation \"nothing\" on actor \"door\".\n"},
        {"anim+ door", kCommandWrongArgumentCount, 0, 0, {1, 2, 3}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CActor* door = MakeActor("door", clips);
        MakeActor("hinge", clips, door);
        auto* node = static_cast<CWorldNode*>(door->GetNode());
        node->SetLocalPosition(1, 2, 3);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.log, c.log);
        EXPECT_EQ(animator->GetClipCount(), c.clipCount);
        animator->Update(c.realMs, c.gameMs);
        const CVector3 at = CVector3::FromArray(node->GetLocalPosition());
        EXPECT_NEAR(at.x, c.position.x, 1e-3f);
        EXPECT_NEAR(at.y, c.position.y, 1e-3f);
        EXPECT_NEAR(at.z, c.position.z, 1e-3f);
        animator->RemoveAnimation(door, true);
        CAbsGameObjectDB::GetGOD()->DestroyObjectByName("door");
    }
}

TEST_F(TaskCommands, StopPauseAndShowAnimationsAnswerForMissingActors)
{
    CActor* door = MakeActor("door", clips);
    CActor* hinge = MakeActor("hinge", clips, door);
    CAnimationCtrl* animator = game->GetAnimationCtrl();
    const struct {
        const char* line;
        int32_t result;
        const char* log;
    } cases[] = {
        {"anim+ door, move, recursive", 0, ""},
        {"apause door", 0, ""},
        {"sa door", 0, "INFO:  Actor door:\nINFO:    move (0.00 of 2.00), paused\n"},
        {"sa", 0, "INFO:  Actor door:\nINFO:    move (0.00 of 2.00), paused\nINFO:  Actor hinge:\n"
                  "INFO:    move (0.00 of 2.00)\n"},
        {"aunpause door, recursive", 0, ""},
        {"anim- door", 0, ""},
        {"apause nobody", 0, "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
        {"aunpause nobody", 0, "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
        {"anim- nobody", 1, "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
        {"sa nobody", 1, "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
        {"sa door, hinge", kCommandWrongArgumentCount, ""},
        {"apause", kCommandWrongArgumentCount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.log, c.log);
    }
    EXPECT_EQ(animator->GetClipCount(), 1u);  // the hinge's clip outlives the plain removal
    EXPECT_EQ(Run("RemoveAnimation door, Recursive").result, 0);
    EXPECT_EQ(animator->GetClipCount(), 0u);
    (void)hinge;
}

TEST_F(TaskCommands, ListAnimationsVisitsChildActorsDepthFirstWithRecursive)
{
    CActor* ship = MakeActor("ship", clips);
    CActor* bare = MakeActor("bare", nullptr, ship);
    MakeActor("turret", clips, bare);
    const std::string shipLines = "INFO:  Actor ship:\n"
                                  "INFO:    move (Time range: 0.000000-2.000000)\n"
                                  "INFO:    spin (Time range: 0.500000-4.000000, looping, auto-start)\n";
    const struct {
        const char* line;
        std::string log;
    } cases[] = {
        {"ListAnimations ship", "INFO:  Available animations:\n" + shipLines},
        {"la ship, recursive", "INFO:  Available animations:\n" + shipLines +
                                   "INFO:  Actor turret:\n"
                                   "INFO:    move (Time range: 0.000000-2.000000)\n"
                                   "INFO:    spin (Time range: 0.500000-4.000000, looping, auto-start)\n"},
        {"la nobody",
         "INFO:  Available animations:\nERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.log, c.log);
    }
}

}  // namespace
