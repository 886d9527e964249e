#include "actorctrl/GlobalGlueCtrl.h"

#include <gtest/gtest.h>

#include <memory>

#include "god/ActorTestSupport.h"
#include "motion/CameraMath.h"
#include "support/CountingMemoryHooks.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

class GlobalGlue : public ActorFixture {
protected:
    void SetUp() override
    {
        EnlistActorCtrlClasses();
        ActorFixture::SetUp();
        glue = Create<CGlobalGlueCtrl>("CGlobalGlueCtrl", "_GlobalGlueCtrl");
        ASSERT_NE(glue, nullptr);
        target = MakeActor("craft");
        target->SetPosition(CVector3(1, 2, 3));
        target->Yaw(0.5f);
    }

    CGlobalGlueCtrl* glue = nullptr;
    CActor* target = nullptr;
};

void ExpectAt(const CVector3& a, const CVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(GlobalGlue, ASecondGlueKeepsTheFirstModeUntilUnglued)
{
    CActor* effect = MakeActor("effect");
    EXPECT_EQ(glue->GlueObjectMode1(effect, target), 0);
    EXPECT_EQ(glue->GlueObjectMode3(effect, target), 1);
    ASSERT_EQ(glue->GetEntries().size(), 1u);
    EXPECT_EQ(glue->GetEntries().front().mucMode, 1);
    glue->Update(16, 16);
    ExpectAt(cameramath::WorldPosition(effect), CVector3(1, 2, 3));
    ExpectRow(cameramath::WorldRotation(effect), 0, 1, 0, 0);  // rotation left alone

    EXPECT_EQ(glue->UnglueObject(effect), 0);
    EXPECT_EQ(glue->UnglueObject(effect), 1);
    EXPECT_EQ(glue->GlueObjectMode3(effect, target), 0);
    glue->Update(16, 16);
    const CMatrix3 expected = cameramath::WorldRotation(target);
    for (int row = 0; row < 3; ++row)
        ExpectRow(cameramath::WorldRotation(effect), row, expected.m[row][0], expected.m[row][1], expected.m[row][2]);
}

TEST_F(GlobalGlue, TwoObjectsFollowOneTargetAndGoWithIt)
{
    CActor* left = MakeActor("left");
    CActor* right = MakeActor("right");
    glue->GlueObjectMode1(left, target);
    glue->GlueObjectMode3(right, target);
    target->SetPosition(CVector3(-4, 0, 9));
    glue->Update(16, 16);
    ExpectAt(cameramath::WorldPosition(left), CVector3(-4, 0, 9));
    ExpectAt(cameramath::WorldPosition(right), CVector3(-4, 0, 9));
    ASSERT_EQ(db->DestroyObjectByName("craft"), 0);
    EXPECT_TRUE(glue->GetEntries().empty());
    glue->Update(16, 16);
}

TEST_F(GlobalGlue, ADestroyedGluedObjectDropsItsEntry)
{
    CActor* effect = MakeActor("effect");
    CActor* other = MakeActor("other");
    glue->GlueObjectMode1(effect, target);
    glue->GlueObjectMode1(other, target);
    ASSERT_EQ(db->DestroyObjectByName("effect"), 0);
    ASSERT_EQ(glue->GetEntries().size(), 1u);
    EXPECT_EQ(glue->GetEntries().front().mpObject, other);
}

// Room made ahead serves the glues, and a place an entry leaves (unglued,
// or gone with its object) serves the next: glue in play takes nothing
// from the heap, and the entries are those a plain list would hold.
TEST_F(GlobalGlue, GluesIntoRoomMadeAheadAndIntoPlacesEntriesLeftTakeNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CActor* first = MakeActor("first");
    CActor* second = MakeActor("second");
    glue->ReserveEntries(2);
    EXPECT_EQ(glue->GetSpareCount(), 2u);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        EXPECT_EQ(glue->GlueObjectMode1(first, target), 0);
        EXPECT_EQ(glue->GlueObjectMode3(second, target), 0);
        EXPECT_EQ(glue->UnglueObject(first), 0);
        EXPECT_EQ(glue->GlueObjectMode3(first, target), 0);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    ASSERT_EQ(glue->GetEntries().size(), 2u);
    EXPECT_EQ(glue->GetEntries().front().mpObject, second);
    EXPECT_EQ(glue->GetEntries().back().mpObject, first);
    EXPECT_EQ(glue->GetEntries().back().mucMode, 3);

    // The craft's end takes both entries off: their places serve again.
    ASSERT_EQ(db->DestroyObjectByName("craft"), 0);
    EXPECT_TRUE(glue->GetEntries().empty());
    EXPECT_EQ(glue->GetSpareCount(), 2u);
    CActor* other = MakeActor("other");
    {
        CCountingMemoryHooks count;
        EXPECT_EQ(glue->GlueObjectMode1(first, other), 0);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    glue->Update(16, 16);
    ExpectAt(cameramath::WorldPosition(first), cameramath::WorldPosition(other));
}

TEST_F(GlobalGlue, NothingMovesWhileTheClockStands)
{
    CActor* effect = MakeActor("effect");
    glue->GlueObjectMode3(effect, target);
    for (float gameMs : {0.0f, -16.0f}) {
        glue->Update(16, gameMs);
        ExpectAt(cameramath::WorldPosition(effect), CVector3(0, 0, 0));
    }
    glue->Update(16, 16);
    ExpectAt(cameramath::WorldPosition(effect), CVector3(1, 2, 3));
}

TEST_F(GlobalGlue, LeavesTheActorEventsWhenItLeavesTheDatabase)
{
    // A controller its owner keeps (as the application keeps its own) and
    // deletes after taking it out of the database.
    std::unique_ptr<CGlobalGlueCtrl> owned(
        dynamic_cast<CGlobalGlueCtrl*>(GetClassManager()->CreateObject(CGlobalGlueCtrl::kClassID, nullptr)));
    ASSERT_NE(owned, nullptr);
    owned->SetVolatile(false);
    owned->SetName("_OwnedGlue");
    ASSERT_EQ(db->AddObject(owned.get(), nullptr), 0);
    owned->GlueObjectMode1(MakeActor("effect"), target);
    ASSERT_EQ(db->DestroyObjectByName("_OwnedGlue"), 0);
    EXPECT_FALSE(owned->IsInDatabase());
    owned.reset();
    // An actor's destruction must reach no sink of it (the sanitizer tree
    // sees a freed sink being called).
    EXPECT_EQ(db->DestroyObjectByName("craft"), 0);
    EXPECT_EQ(db->DestroyObjectByName("effect"), 0);
}

}  // namespace
