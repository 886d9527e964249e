#include "weapons/TargetEntryWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TargetingFixture.h"

namespace {

using Objects = std::vector<CGameObject*>;

class TargetEntryWalkTest : public TargetingFixture {
protected:
    void SetUp() override
    {
        TargetingFixture::SetUp();
        owner = AddOwner("owner", kAffiliationHostile);
    }
    STargetEntry* Entry(CGameObject* object) { return manager->FindEntry(object); }
    CTestTargetOwner* owner = nullptr;
};

}  // namespace

TEST_F(TargetEntryWalkTest, ASingleAcceptableEntryReturnsItselfWithoutAChange)
{
    CTestTarget* only = AddTarget("only", kAffiliationHostile);
    manager->SelectObject(only, owner);
    heard.events.clear();
    EXPECT_EQ(FindNextTargetEntryOfAffiliation(Entry(only), owner, kAffiliationHostile), Entry(only));
    EXPECT_EQ(FindPrevTargetEntry(Entry(only), owner), Entry(only));
    EXPECT_TRUE(heard.events.empty());
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargetEntryWalkTest, WalksOverAllListsInTheCycleOfAffiliationsSkippingEmptyOnes)
{
    CTestTarget* f1 = AddTarget("f1", kAffiliationFriendly);
    CTestTarget* f2 = AddTarget("f2", kAffiliationFriendly);
    CTestTarget* h1 = AddTarget("h1", kAffiliationHostile);
    CTestTarget* u1 = AddTarget("u1", kAffiliationUnknown);
    manager->SelectObject(f2, owner);
    Objects forward;
    for (int i = 0; i < 4; ++i) forward.push_back(FindNextTargetEntry(owner->GetCurrentEntry(), owner)->pObject);
    EXPECT_EQ(forward, (Objects{h1, u1, f1, f2}));
    Objects backward;
    for (int i = 0; i < 4; ++i) backward.push_back(FindPrevTargetEntry(owner->GetCurrentEntry(), owner)->pObject);
    EXPECT_EQ(backward, (Objects{f1, u1, h1, f2}));
    EXPECT_EQ(heard.events.size(), 9u);
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargetEntryWalkTest, AnAffiliationWalkFromAnotherListStartsAtThatListsHead)
{
    CTestTarget* f1 = AddTarget("f1", kAffiliationFriendly);
    CTestTarget* n1 = AddTarget("n1", kAffiliationNeutral);
    CTestTarget* n2 = AddTarget("n2", kAffiliationNeutral);
    manager->SelectObject(f1, owner);
    EXPECT_EQ(FindNextNeutralTargetEntry(owner->GetCurrentEntry(), owner)->pObject, n2) << "the head is tested last";
    EXPECT_EQ(FindNextNeutralTargetEntry(owner->GetCurrentEntry(), owner)->pObject, n1);
    manager->SelectObject(f1, owner);
    EXPECT_EQ(FindPrevNeutralTargetEntry(owner->GetCurrentEntry(), owner)->pObject, n1) << "backwards from the tail";
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargetEntryWalkTest, AnAIOnlyTargetIsSkippedForThePlayerOnly)
{
    CTestTarget* start = AddTarget("start", kAffiliationFriendly);
    CTestTarget* drone = AddTarget("drone", kAffiliationFriendly, CVector3(), CDestructible::kTargetAuto | CDestructible::kTargetAIOnly);
    manager->SelectObject(start, owner);
    EXPECT_EQ(FindNextFriendlyTargetEntry(owner->GetCurrentEntry(), owner)->pObject, drone);
    manager->SelectObject(start, owner);
    db->SetPlayer(owner, 0);
    EXPECT_EQ(FindNextFriendlyTargetEntry(owner->GetCurrentEntry(), owner)->pObject, start);
}

TEST_F(TargetEntryWalkTest, HiddenObjectsAndObjectsWithoutAutoTargetAreNeverAccepted)
{
    CTestTarget* start = AddTarget("start", kAffiliationFriendly);
    CTestTarget* hidden = AddTarget("hidden", kAffiliationFriendly);
    CTestTarget* manual = AddTarget("manual", kAffiliationFriendly);
    hidden->SetHidden(true);
    manual->SetAutoTarget(false);  // the flag alone, so the entry stays
    ASSERT_TRUE(manager->IsListed(manual));
    manager->SelectObject(start, owner);
    EXPECT_EQ(FindNextTargetEntry(owner->GetCurrentEntry(), owner)->pObject, start);
    EXPECT_EQ(FindPrevFriendlyTargetEntry(owner->GetCurrentEntry(), owner)->pObject, start);
    start->SetHidden(true);
    heard.events.clear();
    EXPECT_EQ(FindNextTargetEntry(owner->GetCurrentEntry(), owner), nullptr);
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].pTarget, nullptr);
    EXPECT_EQ(owner->GetCurrentEntry(), nullptr);
}

TEST_F(TargetEntryWalkTest, AnUnknownKindClearsTheTarget)
{
    CTestTarget* start = AddTarget("start", kAffiliationFriendly);
    manager->SelectObject(start, owner);
    EXPECT_EQ(FindNextTargetEntryOfKind(owner->GetCurrentEntry(), 7, owner), nullptr);
    EXPECT_EQ(owner->GetCurrentEntry(), nullptr);
    EXPECT_EQ(heard.events.back().pTarget, nullptr);
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargetEntryWalkTest, ACraftNeverWalksToItself)
{
    owner->SetProperty("autotarget", CValue(true));
    ASSERT_TRUE(manager->IsListed(owner));
    CTestTarget* other = AddTarget("other", kAffiliationHostile);
    manager->SelectObject(other, owner);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FindNextTargetEntry(owner->GetCurrentEntry(), owner)->pObject, other);
        EXPECT_EQ(FindPrevHostileTargetEntry(owner->GetCurrentEntry(), owner)->pObject, other);
    }
    EXPECT_EQ(owner->TargetNextAlly(), other);
}

TEST_F(TargetEntryWalkTest, TheNearestOpponentLiesBeyondTheCurrentTarget)
{
    CTestTarget* a = AddTarget("a", kAffiliationFriendly, CVector3(0, 10, 0));
    CTestTarget* b = AddTarget("b", kAffiliationFriendly, CVector3(0, 20, 0));
    manager->SelectObject(a, owner);
    heard.events.clear();
    EXPECT_EQ(FindNearestOpponentTargetEntry(owner->GetCurrentEntry(), owner, 0.0f)->pObject, b);
    EXPECT_EQ(FindNearestOpponentTargetEntry(owner->GetCurrentEntry(), owner, 0.0f)->pObject, a)
        << "none beyond the farthest: the nearest";
    EXPECT_EQ(heard.events.size(), 2u) << "each change announced once";
    owner->SetAffiliation(kAffiliationNeutral);
    EXPECT_EQ(FindNearestOpponentTargetEntry(owner->GetCurrentEntry(), owner, 0.0f), nullptr);
    EXPECT_EQ(owner->GetCurrentEntry(), nullptr);
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}
