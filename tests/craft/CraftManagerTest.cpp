// The craft manager: the set of top-level crafts kept from the database's
// lifecycle events, and the nearest craft sharing a craft's collision sector.
#include "craft/CraftManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "collision/CollisionRecord.h"
#include "collision/CollisionSector.h"
#include "core/ClassManager.h"
#include "support/CraftManagerFixture.h"

namespace {

class CraftManagerTest : public CraftManagerFixture {
protected:
    // A craft below the parent, as a craft's component or turret would be.
    CCraft* AddChildCraft(const std::string& name, CGameObject* parent, const CVector3& offset)
    {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        EXPECT_NE(craft, nullptr);
        auto* node = new CWorldNode();
        craft->SetNode(node);
        dynamic_cast<CSGGameObject*>(parent)->GetNode()->AddChild(node);
        craft->SetName(name);
        EXPECT_EQ(db->AddObject(craft, parent), 0) << name;
        craft->SetLocalPosition(offset);
        return craft;
    }
    // A destructible that is no craft.
    CDestructible* AddWreck(const std::string& name, const CVector3& position)
    {
        return Place<CDestructible>(name, kAffiliationHostile, position, 0, nullptr);
    }
    // Which of the two comes first in the list of records sharing the craft's sector.
    CActor* FirstInSector(CCraft* craft, CActor* a, CActor* b)
    {
        const std::vector<CCollisionRecord*>* records = task->FindObjectCollisionInfo(craft);
        if (!records) return nullptr;
        for (const CCollisionRecord* record : *records)
            if (record->GetObject() == a || record->GetObject() == b) return record->GetObject();
        return nullptr;
    }
    std::set<CCraft*> Crafts() const { return crafts->GetCrafts(); }
};

TEST_F(CraftManagerTest, TopLevelCraftsEnterTheSetAndLeaveItWhenDestroyed)
{
    CCraft* a = AddCraft("a");
    CCraft* b = AddCraft("b", kAffiliationFriendly, CVector3(10, 0, 0));
    AddWreck("wreck", CVector3(20, 0, 0));
    CCraft* turret = AddChildCraft("turret", a, CVector3(0, 0, 2));
    EXPECT_TRUE(turret->GetParent() == a);
    EXPECT_EQ(Crafts(), (std::set<CCraft*>{a, b}));

    // A child craft's removal, and a non-craft's, leave the set alone.
    ASSERT_EQ(db->DestroyObjectByName("a\\turret"), 0);
    ASSERT_EQ(db->DestroyObjectByName("wreck"), 0);
    EXPECT_EQ(Crafts(), (std::set<CCraft*>{a, b}));
    ASSERT_EQ(db->DestroyObjectByName("a"), 0);
    EXPECT_EQ(Crafts(), (std::set<CCraft*>{b}));
}

TEST_F(CraftManagerTest, TheNearestCraftStrictlyWithinTheRadiusIsTheAnswer)
{
    CCraft* me = AddCraft("me");
    CCraft* near = AddCraft("near", kAffiliationHostile, CVector3(0, 30, 0));
    CCraft* far = AddCraft("far", kAffiliationHostile, CVector3(40, 0, 0));
    struct Case {
        float radius;
        CCraft* answer;
    };
    const Case cases[] = {{100.0f, near}, {31.0f, near}, {30.0f, nullptr}, {29.0f, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(crafts->FindNearbyCraft(me, c.radius), c.answer) << c.radius;
    EXPECT_EQ(crafts->FindNearbyCraft(near, 45.0f), me);
    EXPECT_EQ(crafts->FindNearbyCraft(far, 45.0f), me);  // 40 to me, 50 to near
}

TEST_F(CraftManagerTest, OfTwoCraftsAtTheSameDistanceTheFirstInTheSectorIsTheAnswer)
{
    CCraft* me = AddCraft("me");
    CCraft* east = AddCraft("east", kAffiliationHostile, CVector3(25, 0, 0));
    CCraft* west = AddCraft("west", kAffiliationHostile, CVector3(-25, 0, 0));
    CActor* first = FirstInSector(me, east, west);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(crafts->FindNearbyCraft(me, 100.0f), first);
}

// The answer from the index of crafts by sector is the walk's over the
// sector's records, in a crowded sector with bolts among the crafts, crafts
// in other sectors, crafts at equal distances, and after the crafts changed
// sectors, left the set and joined it.
TEST_F(CraftManagerTest, TheIndexedAnswerIsTheSectorWalksThroughMovesAndChanges)
{
    // A 6 x 6 lattice of crafts 10 apart (each inner craft has four at
    // equal distance), bolts between them, and a second crowd far away.
    std::vector<CCraft*> all;
    const auto lattice = [&](const std::string& prefix, float x0, float y0) {
        for (int i = 0; i < 36; ++i) {
            const CVector3 at(x0 + 10.0f * float(i % 6), y0 + 10.0f * float(i / 6), 100.0f);
            all.push_back(AddCraft(prefix + std::to_string(i), i % 2 ? kAffiliationHostile : kAffiliationFriendly, at));
            AddActor(prefix + "bolt" + std::to_string(i), collisionfixture::kBoth, new CWorldNode,
                     at + CVector3(5.0f, 3.0f, 0.0f));
        }
    };
    lattice("a", 100.0f, 100.0f);
    lattice("b", 6000.0f, 6000.0f);
    task->Execute(16.0f, 16.0f);
    task->Execute(16.0f, 16.0f);
    ASSERT_TRUE(task->GetRoot()->IsSplit());
    const float radii[] = {5.0f, 10.0f, 10.5f, 14.2f, 14.15f, 30.0f, 1e6f};
    const auto agree = [&](const char* when) {
        size_t found = 0;
        for (CCraft* craft : all) {
            CCollisionRecord* record = task->GetRecord(craft);
            ASSERT_NE(record, nullptr) << when;
            ASSERT_NE(record->GetSector(), task->GetRoot()) << when;
            for (float radius : radii) {
                CCraft* expected = crafts->FindNearbyCraftInSector(craft, radius);
                EXPECT_EQ(crafts->FindNearbyCraft(craft, radius), expected) << when << ", " << craft->GetName()
                                                                            << " within " << radius;
                found += expected != nullptr;
            }
        }
        EXPECT_GT(found, all.size()) << when;
    };
    agree("placed");

    // The far crowd flies in beside the first, shifted by half a step: the
    // sectors change as the task updates, not as the crafts move.
    for (int i = 0; i < 36; ++i)
        all[36 + i]->SetPosition(CVector3(105.0f + 10.0f * float(i % 6), 105.0f + 10.0f * float(i / 6), 100.0f));
    agree("moved, not yet updated");
    task->Execute(16.0f, 16.0f);
    agree("moved and updated");

    // A craft leaves the set, another joins it.
    ASSERT_EQ(db->DestroyObjectByName("a14"), 0);
    all.erase(all.begin() + 14);
    all.push_back(AddCraft("late", kAffiliationHostile, CVector3(125.0f, 125.0f, 100.0f)));
    agree("changed");
    task->Execute(16.0f, 16.0f);
    agree("changed and updated");

    // A craft of the set without a record while the index is made (its
    // record released), then placed again, before any update: the late one,
    // on top of one of the far crowd, is that craft's nearest.
    CCraft* returning = all.back();
    ASSERT_TRUE(task->ReleaseObject(returning));
    all.pop_back();
    agree("one without a record");
    task->RegisterObject(returning);
    all.push_back(returning);
    agree("its record made again");
}

TEST_F(CraftManagerTest, ObjectsOutsideTheSetAreNeverTheAnswerHoweverClose)
{
    CCraft* me = AddCraft("me");
    AddWreck("wreck", CVector3(1, 0, 0));
    CActor* bolt = AddActor("bolt", kActorCollider, new CWorldNode, CVector3(0, 1, 0));
    ASSERT_NE(task->GetRecord(bolt), nullptr);
    CCraft* unheard = AddCraft("unheard", kAffiliationHostile, CVector3(0, 0, 3));
    CCraft* heard = AddCraft("heard", kAffiliationHostile, CVector3(0, 0, 40));
    EXPECT_EQ(crafts->FindNearbyCraft(me, 50.0f), unheard);

    // A manager that heard of one craft only answers with that one.
    CCraftManager partial;
    CGOBLifecycleEvent added;
    added.pObject = heard;
    added.ucKind = CGOBLifecycleEvent::kAdded;
    partial.HandleGOBLifecycleEvent(added);
    EXPECT_EQ(partial.FindNearbyCraft(me, 50.0f), heard);
    EXPECT_EQ(partial.FindNearbyCraft(me, 30.0f), nullptr);
}

TEST_F(CraftManagerTest, ACraftWithoutANodeOrRecordHasNoNearbyCraft)
{
    AddCraft("other", kAffiliationHostile, CVector3(5, 0, 0));
    auto* loose = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(crafts->FindNearbyCraft(loose, 100.0f), nullptr);  // no node
    loose->SetNode(new CWorldNode);
    EXPECT_EQ(crafts->FindNearbyCraft(loose, 100.0f), nullptr);  // no collision record
    EXPECT_EQ(crafts->FindNearbyCraft(nullptr, 100.0f), nullptr);
    GetClassManager()->DestroyObject(loose);
}

TEST_F(CraftManagerTest, TheCollisionTaskIsLookedUpAgainWhileItIsMissing)
{
    CCraft* me = AddCraft("me");
    CCraft* other = AddCraft("other", kAffiliationHostile, CVector3(5, 0, 0));
    // A manager that hears of the other craft while there is no task.
    CCraftManager early;
    GetClassManager()->UnregisterObject("CollisionTask");
    CGOBLifecycleEvent added;
    added.pObject = other;
    added.ucKind = CGOBLifecycleEvent::kAdded;
    EXPECT_TRUE(early.HandleGOBLifecycleEvent(added));
    EXPECT_EQ(early.FindNearbyCraft(me, 100.0f), nullptr);
    EXPECT_EQ(early.GetCollisionTask(), nullptr);
    GetClassManager()->RegisterObject("CollisionTask", task);
    EXPECT_EQ(early.FindNearbyCraft(me, 100.0f), other);
    EXPECT_EQ(early.GetCollisionTask(), task);
}

}  // namespace
