// The storage of the database's lifecycle sinks: what a loader reserves
// serves the listeners that register in play, so they take nothing from the
// heap, and they still hear the events in the sources' order.
#include <gtest/gtest.h>

#include "god/AbsGameObjectDB.h"
#include "god/GodTestSupport.h"
#include "support/CountingMemoryHooks.h"

// This program's `new` goes through the memory hooks, so that a test can
// count it.
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {
struct PlayerSink : CPlayerChangeSink {
    bool HandleEvent(CPlayerChangeEvent&, CPlayerChangeSource*) override { return true; }
};
struct BothSinks : LifecycleRecorder, PlayerSink {};
}  // namespace

using SinkStorage = GodFixture;

TEST_F(SinkStorage, ReservedListenersRegisterAndLeaveWithoutAllocatingAndStillHearTheirEvents)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    // Two listeners as a mission's conditions make them: one following a
    // class's subtree (and the player changes), one every class.
    BothSinks sinks[2];
    db->ReserveLifecycleSinks(2);
    uint64_t allocations = 0;
    for (int round = 0; round < 3; ++round) {
        {
            CCountingMemoryHooks hooks;
            ASSERT_EQ(db->AddLifecycleSink(CGameObject::kClassID, &sinks[0]), 0);
            ASSERT_EQ(db->CPlayerChangeSource::AddSink(&sinks[0]), 0);
            ASSERT_EQ(db->AddLifecycleSinkForAll(&sinks[1]), 0);
            allocations += hooks.Allocations();
        }
        Add("obj" + std::to_string(round));
        {
            CCountingMemoryHooks hooks;
            db->RemoveLifecycleSink(&sinks[0]);
            db->CPlayerChangeSource::RemoveSink(&sinks[0]);
            db->RemoveLifecycleSink(&sinks[1]);
            allocations += hooks.Allocations();
        }
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    for (const BothSinks& sink : sinks)
        EXPECT_EQ(sink.log, (std::vector<std::string>{"add obj0", "add obj1", "add obj2"}));
}

// A listener that leaves while it hears an event (a condition ending as it
// fires): the removal waits in a list kept between sends, so leaving in
// play takes nothing from the heap, round after round, and the listener
// hears nothing after it left.
TEST_F(SinkStorage, AListenerLeavingDuringASendWaitsInKeptStorage)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    LifecycleRecorder sink;
    db->ReserveLifecycleSinks(1);
    std::vector<uint64_t> allocations;
    allocations.reserve(3);
    sink.action = [&](CGOBLifecycleEvent&) {
        CCountingMemoryHooks hooks;
        db->RemoveLifecycleSink(&sink);
        allocations.push_back(hooks.Allocations());
    };
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(db->AddLifecycleSinkForAll(&sink), 0);
        Add("obj" + std::to_string(round));
        Add("after" + std::to_string(round));  // not heard: the sink left
    }
    if (counted) {
        EXPECT_EQ(allocations, (std::vector<uint64_t>{0, 0, 0}));
    }
    EXPECT_EQ(sink.log, (std::vector<std::string>{"add obj0", "add obj1", "add obj2"}));
}
