// The game's target-set manager over real crafts, turrets and wings in a
// database: it stands registered as "TargetSetMgr" in place of the bare
// manager of the targeting fixture, and the targeters enter their pairs
// through their own filters.
#include <gtest/gtest.h>

#include <memory>

#include "craft/Turret.h"
#include "craft/Wing.h"
#include "mission/TargetSetMgr.h"
#include "support/WatchedConditionsFixture.h"

namespace {

class TargetSetMgrTest : public WatchedConditionsFixture {
protected:
    void SetUp() override
    {
        WatchedConditionsFixture::SetUp();
        GetClassManager()->UnregisterObject("TargetSetMgr");
        manager = std::make_unique<CTargetSetMgr>();
        GetClassManager()->RegisterObject("TargetSetMgr", manager.get());
    }
    void TearDown() override
    {
        // The objects go while the manager still hears of them.
        WatchedConditionsFixture::TearDown();
        GetClassManager()->UnregisterObject("TargetSetMgr");
        manager.reset();
        GetClassManager()->RegisterObject("TargetSetMgr", sets.get());
    }
    size_t PairsOf(CTargeter* targeter) const { return manager->GetTargeterSets().count(targeter); }
    size_t PairsOf(CTargetSet* set) const { return manager->GetSetTargeters().count(set); }

    std::unique_ptr<CTargetSetMgr> manager;
};

TEST_F(TargetSetMgrTest, SubscribesToWingsAndThroughTheRedirectorsToCraftsAndTurrets)
{
    EXPECT_EQ(manager->GetClassID(), 19603u);
    EXPECT_TRUE(manager->IsKindOf(CAbsTargetSetMgr::kClassID));
    EXPECT_TRUE(manager->IsCraftRedirectorBound());
    EXPECT_TRUE(manager->IsTurretRedirectorBound());
}

TEST_F(TargetSetMgrTest, ADestroyedCraftLeavesEverySetAsATargeter)
{
    CWing* red = AddWing("red");
    CWing* blue = AddWing("blue");
    CCraft* hunter = AddCraft("hunter");
    CCraft* bystander = AddCraft("bystander");
    hunter->ApplyIncludeFilter(red, false);
    hunter->ApplyExcludeFilter(blue, false);
    bystander->ApplyIncludeFilter(red, false);
    ASSERT_EQ(PairsOf(hunter), 2u);
    ASSERT_EQ(PairsOf(red), 2u);

    ASSERT_EQ(db->DestroyObjectByName("hunter"), 0);
    EXPECT_EQ(PairsOf(static_cast<CTargeter*>(hunter)), 0u);
    EXPECT_EQ(PairsOf(red), 1u);
    EXPECT_EQ(PairsOf(blue), 0u);
    EXPECT_EQ(PairsOf(bystander), 1u);
    // A craft in no set changes nothing.
    AddCraft("idle");
    ASSERT_EQ(db->DestroyObjectByName("idle"), 0);
    EXPECT_EQ(manager->GetTargeterSets().size(), 1u);
}

TEST_F(TargetSetMgrTest, ADestroyedTurretLeavesEverySetAsATargeter)
{
    CWing* red = AddWing("red");
    auto* turret = dynamic_cast<CTurret*>(GetClassManager()->CreateObject(CTurret::kClassID, nullptr));
    ASSERT_NE(turret, nullptr);
    turret->SetNode(new CWorldNode());
    engine->GetDynamicRootNode()->AddChild(turret->GetNode());
    turret->SetName("gun");
    ASSERT_EQ(db->AddObject(turret, nullptr), 0);
    turret->ApplyIncludeFilter(red, false);
    ASSERT_EQ(PairsOf(red), 1u);
    ASSERT_EQ(db->DestroyObjectByName("gun"), 0);
    EXPECT_EQ(PairsOf(red), 0u);
    EXPECT_TRUE(manager->GetTargeterSets().empty());
}

TEST_F(TargetSetMgrTest, ADestroyedWingLeavesTheSetsAndItsTargetersForgetIt)
{
    CWing* red = AddWing("red");
    CCraft* hunter = AddCraft("hunter");
    hunter->ApplyIncludeFilter(red, false);
    ASSERT_EQ(hunter->GetIncludeFilter(), red);
    ASSERT_EQ(db->DestroyObjectByName("red"), 0);
    EXPECT_TRUE(manager->GetSetTargeters().empty());
    EXPECT_TRUE(manager->GetTargeterSets().empty());
    EXPECT_EQ(hunter->GetIncludeFilter(), nullptr);
}

TEST_F(TargetSetMgrTest, AddedObjectsChangeNothing)
{
    CWing* red = AddWing("red");
    CCraft* hunter = AddCraft("hunter");
    hunter->ApplyIncludeFilter(red, false);
    AddCraft("late");
    AddWing("green");
    EXPECT_EQ(PairsOf(hunter), 1u);
    EXPECT_EQ(PairsOf(red), 1u);
}

TEST(TargetSetMgrWithoutDatabase, SubscribesToNothing)
{
    ASSERT_EQ(CAbsGameObjectDB::GetGOD(), nullptr);
    CTargetSetMgr manager;
    EXPECT_FALSE(manager.IsCraftRedirectorBound());
    EXPECT_FALSE(manager.IsTurretRedirectorBound());
}

}  // namespace
