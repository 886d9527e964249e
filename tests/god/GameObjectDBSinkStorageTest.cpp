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
    if (!CCountingMemoryHooks::SeesGlobalAllocation())
        GTEST_SKIP() << "global allocation is the sanitizer's in this build: the count would not see it";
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
    EXPECT_EQ(allocations, 0u);
    for (const BothSinks& sink : sinks)
        EXPECT_EQ(sink.log, (std::vector<std::string>{"add obj0", "add obj1", "add obj2"}));
}
