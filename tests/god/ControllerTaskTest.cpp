#include "god/ControllerTask.h"

#include "core/MemoryManager.h"
#include "core/TaskManager.h"
#include "god/ControllerTestSupport.h"
#include "support/CountingMemoryHooks.h"

namespace {

// Two controller tasks (periodic and per-frame) started in a task manager
// and listening to the controller manager's activation events.
class ControllerTaskTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        taskManager = std::make_unique<CTaskManager>();
        ASSERT_EQ(taskManager->AddTask("PeriodicCtrl", &periodic, 0, CTaskManager::kTaskAtEnd), 0);
        ASSERT_EQ(taskManager->AddTask("FrameCtrl", &frame, 0, CTaskManager::kTaskAtEnd), 0);
        ASSERT_EQ(taskManager->Start(), 0);
        ctrlMgr->AddSink(&periodic);
        ctrlMgr->AddSink(&frame);
    }
    void TearDown() override
    {
        ctrlMgr->RemoveSink(&periodic);
        ctrlMgr->RemoveSink(&frame);
        periodic.Clear();
        frame.Clear();
        taskManager->RemoveAllTasks();
        taskManager.reset();
        ControllerFixture::TearDown();
    }

    // A plain controller that is active (its owner raised the count).
    CTestController* Active(const std::string& name, uint32_t priority, uint32_t caps = CController::kCapsFrameUpdate)
    {
        CTestController* controller = MakeController(name);
        controller->priority = priority;
        controller->caps = caps;
        controller->log = &log;
        controller->RaiseActivation();
        return controller;
    }

    std::unique_ptr<CTaskManager> taskManager;
    CControllerTask periodic;
    CControllerTask frame;
};

TEST_F(ControllerTaskTest, RefusesControllersWithoutUpdateCaps)
{
    CTestController* controller = Active("input only", 250, CController::kCapsHookKeyboard);
    EXPECT_EQ(frame.AddController(controller), 1);
    EXPECT_FALSE(frame.HoldsActive(controller));
    EXPECT_FALSE(frame.HoldsInactive(controller));
}

TEST_F(ControllerTaskTest, UpdatesInPriorityOrderAndEqualPrioritiesInArrivalOrder)
{
    // Names chosen against the order, so the order cannot come from them.
    for (const auto& [name, priority] : std::vector<std::pair<std::string, uint32_t>>{
             {"a250", 250}, {"z200", 200}, {"b200", 200}, {"c500", 500}}) {
        ASSERT_EQ(frame.AddController(Active(name, priority)), 0);
    }
    EXPECT_EQ(frame.Execute(16.0f, 8.0f), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"z200", "b200", "a250", "c500"}));
    auto* first = static_cast<CTestController*>(db->FindObjectByName("z200"));
    EXPECT_FLOAT_EQ(first->lastReal, 16.0f);
    EXPECT_FLOAT_EQ(first->lastGame, 8.0f);

    std::vector<std::string> names;
    frame.GetControllerNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a250", "b200", "c500", "z200"}));  // sorted
}

TEST_F(ControllerTaskTest, AFailingUpdateEndsThePassWithItsCode)
{
    frame.AddController(Active("first", 100));
    CTestController* failing = Active("failing", 200);
    failing->answer = 42;
    frame.AddController(failing);
    frame.AddController(Active("last", 300));
    EXPECT_EQ(frame.Execute(1, 1), 42);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "failing"}));
}

TEST_F(ControllerTaskTest, PassesTimeScaleChangesInPriorityOrder)
{
    frame.AddController(Active("slow", 300));
    frame.AddController(Active("fast", 100));
    frame.OnTimeScaleChanged(1.0f, 2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"fast scale 1->2", "slow scale 1->2"}));
}

TEST_F(ControllerTaskTest, SuspendsWithOnlyInactiveControllersAndResumesOnActivation)
{
    CTestBindable* flight = MakeBindable("flight");
    flight->log = &log;
    CActor* ship = MakeActor("ship");
    ASSERT_EQ(frame.AddController(flight), 0);
    EXPECT_TRUE(frame.HoldsInactive(flight));
    std::vector<std::string> names;
    frame.GetInactiveControllerNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"flight"});

    EXPECT_EQ(frame.GetState(), CTask::kTaskRunning);
    EXPECT_EQ(frame.Execute(1, 1), 0);
    EXPECT_EQ(frame.GetState(), CTask::kTaskSuspended);

    ASSERT_EQ(ctrlMgr->ActivateController(flight, ship, nullptr, nullptr), 0);
    EXPECT_TRUE(frame.HoldsActive(flight));
    EXPECT_FALSE(frame.HoldsInactive(flight));
    EXPECT_EQ(frame.GetState(), CTask::kTaskRunning);
    EXPECT_EQ(frame.Execute(1, 1), 0);
    EXPECT_EQ(log, std::vector<std::string>{"flight"});

    // Deactivation moves it back and suspends the task at once.
    ctrlMgr->DeactivateController(flight);
    EXPECT_TRUE(frame.HoldsInactive(flight));
    EXPECT_EQ(frame.GetState(), CTask::kTaskSuspended);
}

TEST_F(ControllerTaskTest, AControllerUpdatedByBothTasksIsUpdatedByEach)
{
    CTestController* both = Active("both", 250, CController::kCapsPeriodicUpdate | CController::kCapsFrameUpdate);
    EXPECT_EQ(periodic.AddController(both), 0);
    EXPECT_EQ(frame.AddController(both), 0);
    periodic.Execute(1, 1);
    frame.Execute(1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"both", "both"}));
}

TEST_F(ControllerTaskTest, ControllersThatEndTheirWorkAreDeactivatedAfterThePassHoweverMany)
{
    // More than the 66 a fixed list would have room for.
    CActor* ship = MakeActor("ship");
    std::vector<CTestBindable*> controllers;
    for (int i = 0; i < 80; ++i) {
        CTestBindable* controller = MakeBindable("done" + std::to_string(i));
        controller->finish = true;
        ASSERT_EQ(frame.AddController(controller), 0);
        ASSERT_EQ(ctrlMgr->ActivateController(controller, ship, nullptr, nullptr), 0);
        controllers.push_back(controller);
    }
    EXPECT_EQ(frame.GetActiveCount(), 80u);
    recorder.log.clear();
    EXPECT_EQ(frame.Execute(1, 1), 0);
    EXPECT_EQ(recorder.log.size(), 80u);
    for (CTestBindable* controller : controllers) {
        EXPECT_TRUE(frame.HoldsInactive(controller)) << controller->GetFullName();
        EXPECT_EQ(InputHooks(controller), 0u);
    }
    EXPECT_EQ(ctrlMgr->CountBindings(ship), 0u);
    EXPECT_EQ(frame.GetActiveCount(), 0u);
    EXPECT_EQ(frame.GetState(), CTask::kTaskSuspended);
}

TEST_F(ControllerTaskTest, ARemovalDuringThePassKeepsTheWalkValid)
{
    CTestController* remover = Active("remover", 100);
    CTestController* victim = Active("victim", 200);
    CTestController* survivor = Active("survivor", 300);
    for (CTestController* controller : {remover, victim, survivor}) frame.AddController(controller);
    // The first controller's update takes the second out of the task and
    // brings a new one in behind the third.
    CTestController* newcomer = Active("newcomer", 400);
    remover->action = [&] {
        frame.RemoveController(victim);
        frame.AddController(newcomer);
    };
    EXPECT_EQ(frame.Execute(1, 1), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"remover", "survivor", "newcomer"}));
    EXPECT_FALSE(frame.HoldsActive(victim));
    EXPECT_EQ(frame.GetActiveCount(), 3u);
    remover->action = nullptr;

    // Removing every active controller suspends the task.
    for (CTestController* controller : {remover, survivor, newcomer}) frame.RemoveController(controller);
    EXPECT_EQ(frame.GetState(), CTask::kTaskSuspended);
    EXPECT_EQ(frame.AddController(survivor), 0);  // an active arrival resumes it
    EXPECT_EQ(frame.GetState(), CTask::kTaskRunning);
}

// Arrivals during the pass, before, beside and after the updating entry:
// one placed ahead of it waits for the next pass, one of its priority or
// later is updated in this one, and no entry is updated twice or skipped.
// A time-scale change made by an update runs its own pass inside this one
// and leaves this one's place where it was.
TEST_F(ControllerTaskTest, ArrivalsDuringThePassNeitherRepeatNorSkipAnEntry)
{
    CTestController* first = Active("first", 100);
    CTestController* middle = Active("middle", 200);
    CTestController* last = Active("last", 300);
    for (CTestController* controller : {first, middle, last}) frame.AddController(controller);
    CTestController* ahead = Active("ahead", 150);
    CTestController* beside = Active("beside", 200);
    CTestController* behind = Active("behind", 250);
    CTestController* earliest = Active("earliest", 50);
    middle->action = [&] {
        frame.AddController(ahead);
        frame.OnTimeScaleChanged(1.0f, 2.0f);
        frame.AddController(beside);
        frame.AddController(behind);
        frame.RemoveController(first);
        frame.AddController(earliest);
    };
    EXPECT_EQ(frame.Execute(1, 1), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "middle", "first scale 1->2", "ahead scale 1->2",
                                             "middle scale 1->2", "last scale 1->2", "beside", "behind", "last"}));
    EXPECT_FALSE(frame.HoldsActive(first));
    EXPECT_EQ(frame.GetActiveCount(), 6u);

    middle->action = nullptr;
    log.clear();
    EXPECT_EQ(frame.Execute(1, 1), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"earliest", "ahead", "middle", "beside", "behind", "last"}));
}

TEST_F(ControllerTaskTest, SkipsActiveEntriesWhoseCountDroppedAndClearsEverything)
{
    CTestController* idle = Active("idle", 100);
    frame.AddController(idle);
    frame.AddController(Active("busy", 200));
    idle->LowerActivation();  // not a bindable controller: the task only skips it
    frame.Execute(1, 1);
    EXPECT_EQ(log, std::vector<std::string>{"busy"});
    EXPECT_TRUE(frame.HoldsActive(idle));

    EXPECT_EQ(frame.Clear(), 0);
    std::vector<std::string> names{"stale"};
    frame.GetControllerNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(frame.GetActiveCount(), 0u);
    EXPECT_EQ(frame.IsKindOf(16141), true);
    EXPECT_EQ(frame.IsKindOf(CTask::kClassID), true);
}

TEST_F(ControllerTaskTest, AControllerDestroyedLaterInThePassIsNotDeactivatedAfterIt)
{
    CActor* ship = MakeActor("ship");
    CTestBindable* done = MakeBindable("done");
    done->priority = 100;
    done->finish = true;
    ASSERT_EQ(frame.AddController(done), 0);
    ASSERT_EQ(ctrlMgr->ActivateController(done, ship, nullptr, nullptr), 0);
    // A later controller of the same pass destroys the one that ended its
    // work, taking it out of the task first as the application does.
    CTestController* destroyer = Active("destroyer", 200);
    frame.AddController(destroyer);
    destroyer->action = [&] {
        frame.RemoveController(done);
        ASSERT_EQ(db->DestroyObjectByName("done"), 0);
    };
    recorder.log.clear();
    EXPECT_EQ(frame.Execute(1, 1), 0);
    // Only the destruction's own deactivation: nothing touches it after the pass.
    EXPECT_EQ(recorder.log, std::vector<std::string>{"deactivating done"});
    EXPECT_EQ(ctrlMgr->CountBindings(ship), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"destroyer"}));
}

TEST_F(ControllerTaskTest, InactiveInsertionsLeaveTheSecondaryBinsAsTheyFoundThem)
{
    ASSERT_TRUE(CreateMemoryManager());
    CMemoryManager* memory = GetMemoryManager();
    const SBinDefinition bins[] = {{16, 8}, {32, 8}};
    ASSERT_EQ(memory->InstallBins(bins, 2, 1), 0);
    for (const bool enabled : {true, false}) {
        if (enabled) memory->EnableBins();
        else memory->DisableBins();
        CTestBindable* controller = MakeBindable(enabled ? "with bins" : "without bins");
        ASSERT_EQ(frame.AddController(controller), 0);
        EXPECT_TRUE(frame.HoldsInactive(controller));
        EXPECT_EQ(memory->AreBinsEnabled(), enabled);
        // The deactivation event inserts into the inactive set the same way.
        CActor* ship = MakeActor(enabled ? "ship a" : "ship b");
        ASSERT_EQ(ctrlMgr->ActivateController(controller, ship, nullptr, nullptr), 0);
        ctrlMgr->DeactivateController(controller);
        EXPECT_TRUE(frame.HoldsInactive(controller));
        EXPECT_EQ(memory->AreBinsEnabled(), enabled);
    }
    memory->UninstallBins();
    DestroyMemoryManager();
}

// A view's controller bound and unbound in play: once each list has held
// it, the moves between the active and inactive lists, the actor table and
// the input sets give back the nodes they take, and the role bindings reuse
// the ones the manager prepared.
TEST_F(ControllerTaskTest, AControllerBoundAndUnboundAgainTakesNothingFromTheHeapOnceWarm)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    ctrlMgr->RemoveSink(&recorder);  // its log is the test's, not the manager's
    CTestBindable* chase = MakeBindable("chase");
    CActor* camera = MakeActor("camera");
    CActor* ship = MakeActor("ship");
    CActor* other = MakeActor("other");
    ASSERT_EQ(frame.AddController(chase), 0);
    ctrlMgr->PrepareBindings();
    EXPECT_EQ(chase->GetSpareBindingCount(), CControllerManager::kPreparedRoles);
    const std::vector<std::string> roles{"focus", "link"};
    const std::vector<std::string> ships{"ship", "other"};
    const std::vector<std::string> others{"other", "ship"};

    // Warm: once active and inactive.
    ASSERT_EQ(ctrlMgr->ActivateController(chase, camera, &roles, &ships), 0);
    ctrlMgr->DeactivateController(chase);
    for (const auto* names : {&ships, &others}) {
        uint64_t allocations = 0;
        {
            CCountingMemoryHooks hooks;
            ASSERT_EQ(ctrlMgr->ActivateController(chase, camera, &roles, names), 0);
            allocations = hooks.Allocations();
        }
        if (counted) {
            EXPECT_EQ(allocations, 0u);
        }
        EXPECT_TRUE(frame.HoldsActive(chase));
        EXPECT_FALSE(frame.HoldsInactive(chase));
        EXPECT_EQ(InputHooks(chase), 2u);
        EXPECT_EQ(chase->GetBindingMap().at("focus"), names == &ships ? ship : other);
        EXPECT_EQ(chase->GetBindingMap().at("link"), names == &ships ? other : ship);
        EXPECT_EQ(ctrlMgr->CountBindings(ship), 1u);
        {
            CCountingMemoryHooks hooks;
            ctrlMgr->DeactivateController(chase);
            allocations = hooks.Allocations();
        }
        if (counted) {
            EXPECT_EQ(allocations, 0u);
        }
        EXPECT_TRUE(frame.HoldsInactive(chase));
        EXPECT_FALSE(frame.HoldsActive(chase));
        EXPECT_EQ(InputHooks(chase), 0u);
        EXPECT_TRUE(chase->GetBindingMap().empty());
        EXPECT_EQ(ctrlMgr->CountBindings(ship), 0u);
        EXPECT_EQ(ctrlMgr->CountBindings(camera), 0u);
    }
    ctrlMgr->AddSink(&recorder);
}

}  // namespace
