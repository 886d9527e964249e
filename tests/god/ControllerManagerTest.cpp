#include "god/ControllerManager.h"

#include <algorithm>

#include "god/ControllerTestSupport.h"
#include "support/CountingMemoryHooks.h"

namespace {

class ControllerManagerTest : public ControllerFixture {};

TEST_F(ControllerManagerTest, ActivatingForANewActorDeactivatesFirstAndCountsOneAboveTheInputHooks)
{
    CTestBindable* controller = MakeBindable("flight");
    CActor* first = MakeActor("first");
    CActor* second = MakeActor("second");
    EXPECT_EQ(controller->GetActivationCount(), 0u);

    ASSERT_EQ(ctrlMgr->ActivateController(controller, first, nullptr, nullptr), 0);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"deactivating flight", "activated flight"}));
    EXPECT_EQ(InputHooks(controller), 2u);  // pad and keyboard
    EXPECT_EQ(controller->GetActivationCount(), 3u);
    EXPECT_EQ(controller->GetActor(), first);

    recorder.log.clear();
    ASSERT_EQ(ctrlMgr->ActivateController(controller, second, nullptr, nullptr), 0);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"deactivating flight", "activated flight"}));
    EXPECT_EQ(controller->GetActivationCount(), InputHooks(controller) + 1);
    EXPECT_EQ(controller->GetActor(), second);
    EXPECT_EQ(ctrlMgr->CountBindings(first), 0u);
    EXPECT_EQ(ctrlMgr->CountBindings(second), 1u);
}

TEST_F(ControllerManagerTest, WalksTheNameListsInStepAndStopsAtTheShorter)
{
    CTestBindable* controller = MakeBindable("camera");
    CActor* ship = MakeActor("ship");
    CActor* target = MakeActor("target");
    const std::vector<std::string> roles{"Target", "Leader"};
    const std::vector<std::string> names{"TARGET"};
    ASSERT_EQ(ctrlMgr->ActivateController(controller, ship, &roles, &names), 0);
    ASSERT_EQ(controller->GetBindingMap().size(), 1u);
    EXPECT_EQ(controller->GetBindingMap().at("target"), target);
    EXPECT_EQ(ctrlMgr->CountBindings(target), 1u);
    EXPECT_EQ(ctrlMgr->CountBindings(ship), 1u);

    // Either list absent: no role is bound.
    ASSERT_EQ(ctrlMgr->ActivateController(controller, ship, &roles, nullptr), 0);
    EXPECT_TRUE(controller->GetBindingMap().empty());
    EXPECT_EQ(ctrlMgr->CountBindings(target), 0u);
}

TEST_F(ControllerManagerTest, AFailedActivationLeavesTheControllerDeactivated)
{
    CTestBindable* controller = MakeBindable("flight");
    CActor* ship = MakeActor("ship");
    MakeActor("target");
    CTestController* notAnActor = MakeController("plain");
    ASSERT_NE(notAnActor, nullptr);
    const std::vector<std::string> roles{"target", "wing"};

    struct Case {
        const char* what;
        int32_t actorAnswer;
        const char* refusedRole;
        std::vector<std::string> names;
        int32_t result;
    } cases[] = {
        {"refused actor", 5, "", {"target"}, 5},
        {"missing actor", 0, "", {"target", "nobody"}, 1},
        {"not an actor", 0, "", {"target", "plain"}, 1},
        {"refused role", 0, "wing", {"target", "target"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ctrlMgr->ActivateController(controller, ship, nullptr, nullptr), 0);
        recorder.log.clear();
        controller->actorAnswer = c.actorAnswer;
        controller->refusedRole = c.refusedRole;
        EXPECT_EQ(ctrlMgr->ActivateController(controller, ship, &roles, &c.names), c.result);
        EXPECT_EQ(recorder.log, std::vector<std::string>{"deactivating flight"});
        EXPECT_EQ(controller->GetActivationCount(), 0u);
        EXPECT_EQ(InputHooks(controller), 0u);
        EXPECT_EQ(controller->GetActor(), nullptr);
        EXPECT_TRUE(controller->GetBindingMap().empty());
        EXPECT_EQ(ctrlMgr->CountBindings(ship), 0u);
        controller->actorAnswer = 0;
        controller->refusedRole.clear();
    }
}

TEST_F(ControllerManagerTest, DestroyingAnActorDeactivatesEveryControllerBoundToIt)
{
    CTestBindable* flight = MakeBindable("flight");
    CTestBindable* camera = MakeBindable("camera");
    CTestBindable* other = MakeBindable("other");
    CActor* ship = MakeActor("ship");
    CActor* elsewhere = MakeActor("elsewhere");
    const std::vector<std::string> roles{"target"};
    const std::vector<std::string> names{"ship"};
    ASSERT_EQ(ctrlMgr->ActivateController(flight, ship, nullptr, nullptr), 0);
    ASSERT_EQ(ctrlMgr->ActivateController(camera, nullptr, &roles, &names), 0);
    ASSERT_EQ(ctrlMgr->ActivateController(other, elsewhere, nullptr, nullptr), 0);
    recorder.log.clear();

    ASSERT_EQ(db->DestroyObjectByName("ship"), 0);
    std::vector<std::string> sorted = recorder.log;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"deactivating camera", "deactivating flight"}));
    EXPECT_FALSE(flight->IsActive());
    EXPECT_FALSE(camera->IsActive());
    EXPECT_TRUE(other->IsActive());
    EXPECT_TRUE(camera->GetBindingMap().empty());
}

TEST_F(ControllerManagerTest, DestroyingABoundControllerDeactivatesItBeforeItLeavesTheDatabase)
{
    CTestBindable* flight = MakeBindable("flight");
    CActor* ship = MakeActor("ship");
    const uint32_t netID = flight->GetNetID();
    EXPECT_EQ(ctrlMgr->GetControllers().count(netID), 1u);
    ASSERT_EQ(ctrlMgr->ActivateController(flight, ship, nullptr, nullptr), 0);
    recorder.log.clear();

    ASSERT_EQ(db->DestroyObjectByName("flight"), 0);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"deactivating flight"});
    EXPECT_EQ(ctrlMgr->GetControllers().count(netID), 0u);
    EXPECT_EQ(ctrlMgr->CountBindings(ship), 0u);
    EXPECT_TRUE(manager->GetJoystickControllers().empty());
    EXPECT_TRUE(manager->GetKeyboardControllers().empty());
}

TEST_F(ControllerManagerTest, FindsControllersByNormalisedName)
{
    CTestBindable* flight = MakeBindable("flight");
    CActor* ship = MakeActor("ship");
    MakeController("plain");
    EXPECT_EQ(ctrlMgr->ActivateControllerByName("nothing", ship), 1);
    EXPECT_EQ(ctrlMgr->ActivateControllerByName("plain", ship), 1);  // not bindable
    EXPECT_TRUE(recorder.log.empty());

    EXPECT_EQ(ctrlMgr->ActivateControllerByName("  FLIGHT ", ship), 0);
    EXPECT_TRUE(flight->IsActive());
    const std::vector<std::string> roles{"escort"};
    const std::vector<std::string> names{"ship"};
    EXPECT_EQ(ctrlMgr->ActivateControllerByNameWithTargets("Flight", nullptr, &roles, &names), 0);
    EXPECT_EQ(flight->GetBindingMap().count("escort"), 1u);

    EXPECT_EQ(ctrlMgr->DeactivateControllerByName("plain"), 1);
    EXPECT_EQ(ctrlMgr->DeactivateControllerByName("Flight"), 0);
    EXPECT_FALSE(flight->IsActive());
    EXPECT_EQ(flight->GetActivationCount(), 0u);
}

TEST_F(ControllerManagerTest, DeactivateAllGoesByNetIDActiveOrNot)
{
    CTestBindable* a = MakeBindable("a");
    MakeBindable("b");
    CTestBindable* c = MakeBindable("c");
    CActor* ship = MakeActor("ship");
    ctrlMgr->ActivateController(c, ship, nullptr, nullptr);
    ctrlMgr->ActivateController(a, ship, nullptr, nullptr);
    recorder.log.clear();
    EXPECT_EQ(ctrlMgr->DeactivateAll(), 0);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"deactivating a", "deactivating b", "deactivating c"}));
    EXPECT_EQ(ctrlMgr->CountBindings(ship), 0u);
}

TEST_F(ControllerManagerTest, HearsNoControllersOnceDetached)
{
    ctrlMgr->Detach();
    EXPECT_FALSE(ctrlMgr->IsAttached());
    CTestBindable* late = MakeBindable("late");
    EXPECT_EQ(ctrlMgr->GetControllers().count(late->GetNetID()), 0u);
    EXPECT_EQ(ctrlMgr->Attach(), 0);
    EXPECT_TRUE(ctrlMgr->IsAttached());
}

// Prepared bindings are the same bindings: the same roles, actors and
// order of the map as a controller bound without them, whether it was
// prepared before its first binding or while bound; the kept nodes hold no
// actor and are taken before the heap is asked.
TEST_F(ControllerManagerTest, PreparedBindingsBindAsUnpreparedOnesWithoutTheHeap)
{
    CActor* camera = MakeActor("camera");
    CActor* ship = MakeActor("ship");
    CActor* target = MakeActor("target");
    const std::vector<std::string> roles{" Focus", "LINK "};
    const std::vector<std::string> names{"ship", "target"};
    CTestBindable* plain = MakeBindable("plain");
    CTestBindable* fresh = MakeBindable("fresh");
    CTestBindable* bound = MakeBindable("bound");
    ASSERT_EQ(ctrlMgr->ActivateController(bound, camera, &roles, &names), 0);
    fresh->PrepareBindings(2);
    bound->PrepareBindings(3);   // two bound, one kept
    EXPECT_EQ(fresh->GetSpareBindingCount(), 2u);
    EXPECT_EQ(bound->GetSpareBindingCount(), 1u);
    EXPECT_EQ(bound->GetBindingMap().size(), 2u);
    EXPECT_TRUE(fresh->GetBindingMap().empty());

    auto entries = [](const CBindableController* controller) {
        std::vector<std::pair<std::string, CActor*>> list(controller->GetBindingMap().begin(),
                                                           controller->GetBindingMap().end());
        return list;
    };
    ASSERT_EQ(ctrlMgr->ActivateController(plain, camera, &roles, &names), 0);
    const auto expected = entries(plain);
    ASSERT_EQ(expected.size(), 2u);
    for (CTestBindable* controller : {fresh, bound}) {
        ctrlMgr->DeactivateController(controller);
        uint64_t allocations = 0;
        {
            CCountingMemoryHooks hooks;
            ASSERT_EQ(controller->Bind("focus", ship), 0);
            ASSERT_EQ(controller->Bind("link", target), 0);
            allocations = hooks.Allocations();
        }
        if (CCountingMemoryHooks::SeesGlobalAllocation()) {
            EXPECT_EQ(allocations, 0u) << controller->GetName();
        }
        EXPECT_EQ(entries(controller), expected) << controller->GetName();
        EXPECT_EQ(controller->GetBindingMap().bucket_count(), plain->GetBindingMap().bucket_count());
        // Unbinding keeps the node for the next binding.
        ASSERT_EQ(controller->Unbind("LINK"), 0);
        EXPECT_EQ(controller->GetBindingMap().count("link"), 0u);
        EXPECT_EQ(controller->GetSpareBindingCount(), 1u + (controller == bound ? 1u : 0u));
    }
    ctrlMgr->DeactivateController(plain);
    EXPECT_EQ(ctrlMgr->CountBindings(ship), 0u);
}

}  // namespace
