#include "craft/TargetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/Random.h"

#include "support/CountingMemoryHooks.h"
#include "support/TargetingFixture.h"
#include "engine3d/WorldNode.h"
#include "support/WeaponTestObjects.h"

namespace {

using Objects = std::vector<CGameObject*>;

class TargetManagerTest : public TargetingFixture {
protected:
    void SetUp() override
    {
        EnlistWeaponTestObjects();
        TargetingFixture::SetUp();
        owner = AddOwner("owner", kAffiliationFriendly);
    }
    CTestTargetOwner* owner = nullptr;
};

}  // namespace

TEST_F(TargetManagerTest, ListsOnlyTheFourTargetableAffiliations)
{
    struct Case {
        uint8_t affiliation;
        bool listed;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {12, false}};
    for (const Case& c : cases) {
        CTestTarget* target = AddTarget("t" + std::to_string(c.affiliation), c.affiliation);
        EXPECT_EQ(manager->IsListed(target), c.listed) << int(c.affiliation);
        EXPECT_EQ(manager->AddEntry(target, c.affiliation), 1) << "listed twice or not listable";
    }
    // An object that turns to an untargetable side leaves; back again it
    // returns at the tail.
    CTestTarget* turncoat = AddTarget("turncoat", kAffiliationHostile);
    CTestTarget* other = AddTarget("other", kAffiliationHostile);
    turncoat->SetAffiliation(7);
    EXPECT_FALSE(manager->IsListed(turncoat));
    turncoat->SetAffiliation(kAffiliationHostile);
    const Objects hostile = List(kAffiliationHostile);
    ASSERT_EQ(hostile.size(), 3u);
    EXPECT_EQ(hostile[1], other);
    EXPECT_EQ(hostile[2], turncoat);
}

TEST_F(TargetManagerTest, AffiliationChangesTellTheTargetersKindOneOrTwo)
{
    CTestTarget* target = AddTarget("target", kAffiliationHostile, CVector3(0, 50, 0));
    ASSERT_NE(manager->SelectObject(target, owner), nullptr);
    target->SetAffiliation(kAffiliationNeutral);
    EXPECT_EQ(List(kAffiliationNeutral), (Objects{target}));
    EXPECT_TRUE(List(kAffiliationHostile).empty());
    EXPECT_EQ(owner->GetTarget(), target) << "kind 1 keeps the target";

    target->SetAffiliation(0);
    EXPECT_EQ(owner->targetingKinds, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(owner->GetCurrentEntry(), nullptr);
    EXPECT_FALSE(manager->IsListed(target));
}

TEST_F(TargetManagerTest, ClearingAutoTargetRemovesTheEntryAndSettingItListsAgain)
{
    CTestTarget* target = AddTarget("target", kAffiliationHostile);
    target->SetProperty("autotarget", CValue(false));
    EXPECT_FALSE(manager->IsListed(target));
    target->SetAffiliation(kAffiliationNeutral);
    EXPECT_FALSE(manager->IsListed(target)) << "an object that may not be selected stays out";
    target->SetProperty("autotarget", CValue(true));
    EXPECT_EQ(List(kAffiliationNeutral), (Objects{target}));
}

TEST_F(TargetManagerTest, AnUnknownOrNeutralTargeterAskingForTheFirstOpponentLosesItsTarget)
{
    CTestTarget* friendly = AddTarget("friend", kAffiliationFriendly);
    AddTarget("foe", kAffiliationHostile);
    for (uint8_t side : {kAffiliationUnknown, kAffiliationNeutral}) {
        owner->SetAffiliation(side);
        manager->SelectObject(friendly, owner);
        heard.events.clear();
        EXPECT_EQ(manager->SelectFirstOpponent(owner), nullptr);
        EXPECT_EQ(owner->GetCurrentEntry(), nullptr);
        ASSERT_EQ(heard.events.size(), 1u);
        EXPECT_EQ(heard.events[0].pTarget, nullptr);
        EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
    }
}

TEST_F(TargetManagerTest, NearestHasNoLimitOnlyWhenBothDistancesAreZero)
{
    CTestTarget* far = AddTarget("far", kAffiliationHostile, CVector3(0, 5.0e6f, 0));
    CTestTarget* near = AddTarget("near", kAffiliationHostile, CVector3(0, 6.0e6f, 0));
    EXPECT_EQ(manager->FindNearestInList(kAffiliationHostile, owner, 0.0f)->pObject, far);
    EXPECT_EQ(manager->FindNearestInList(kAffiliationHostile, owner, 100.0f), nullptr);
    EXPECT_EQ(owner->GetCurrentEntry(), nullptr);
    manager->SetMaxTargetDistance(7.0e6f);
    EXPECT_EQ(manager->FindNearestInList(kAffiliationHostile, owner, 100.0f)->pObject, far)
        << "the manager's limit overrides the query's";
    // Beyond the current target: the next farther one.
    EXPECT_EQ(manager->FindNearestEntry(far, kAffiliationHostile, owner, 0.0f)->pObject, near);
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargetManagerTest, NearestBeyondNoObjectStillMovesTheTargeterOutOfItsOldEntry)
{
    CTestTarget* far = AddTarget("far", kAffiliationHostile, CVector3(0, 90, 0));
    CTestTarget* near = AddTarget("near", kAffiliationHostile, CVector3(0, 10, 0));
    manager->SelectObject(far, owner);
    EXPECT_EQ(manager->FindNearestEntry(nullptr, kAffiliationHostile, owner, 0.0f)->pObject, near);
    EXPECT_TRUE(manager->FindEntry(far)->targeters.empty());
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargetManagerTest, AComponentIsEligibleOnlyWithinItsRootsCycleDistance)
{
    CTestTarget* root = AddTarget("base", kAffiliationHostile, CVector3(0, 100, 0), 0);
    root->SetProperty("componentcycletargetdistance", CValue(10.0f));
    auto* gun = dynamic_cast<CTestComponent*>(GetClassManager()->CreateObject(CTestComponent::kClassID, nullptr));
    gun->SetNode(new CWorldNode());
    gun->SetName("gun");
    gun->SetAutoTarget(true);
    ASSERT_EQ(db->AddObject(gun, root), 0);
    EXPECT_EQ(List(kAffiliationHostile), (Objects{gun})) << "the component enters with its tree";

    struct Case {
        float y;
        bool eligible;
    };
    for (const Case& c : {Case{90.5f, true}, Case{89.5f, false}, Case{109.5f, true}, Case{110.5f, false}}) {
        owner->SetPosition(CVector3(0, c.y, 0));
        EXPECT_EQ(manager->IsEligible(manager->FindEntry(gun), owner), c.eligible) << c.y;
    }
    Destroy(root);
    EXPECT_EQ(manager->GetEntryCount(), 0u) << "and leaves with it";
}

TEST_F(TargetManagerTest, AKilledTopLevelObjectLeavesTheListsAndAKilledPartStays)
{
    CTestTarget* root = AddTarget("base", kAffiliationHostile, CVector3(0, 100, 0));
    auto* gun = dynamic_cast<CTestComponent*>(GetClassManager()->CreateObject(CTestComponent::kClassID, nullptr));
    gun->SetNode(new CWorldNode());
    gun->SetName("gun");
    gun->SetAutoTarget(true);
    ASSERT_EQ(db->AddObject(gun, root), 0);
    ASSERT_NE(manager->SelectObject(root, owner), nullptr);
    CEventSink<CObjectKilledEvent>& killedSink = *manager;

    CObjectKilledEvent gunKilled{gun, owner};
    EXPECT_TRUE(killedSink.HandleEvent(gunKilled, nullptr));
    EXPECT_TRUE(manager->IsListed(gun)) << "a part waits for its destruction";

    CObjectKilledEvent nobody{nullptr, owner};
    EXPECT_TRUE(killedSink.HandleEvent(nobody, nullptr));
    CObjectKilledEvent rootKilled{root, owner};
    EXPECT_TRUE(killedSink.HandleEvent(rootKilled, nullptr));
    EXPECT_FALSE(manager->IsListed(root));
    EXPECT_NE(owner->GetTarget(), root) << "its targeter lets it go";
    EXPECT_TRUE(manager->IsListed(gun));
}

TEST_F(TargetManagerTest, FirstAndLastEntryFromFollowTheCycleOfAffiliations)
{
    for (uint8_t affiliation = 1; affiliation <= 4; ++affiliation) {
        EXPECT_EQ(manager->GetFirstEntryFrom(affiliation), nullptr);
        EXPECT_EQ(manager->GetLastEntryFrom(affiliation), nullptr);
    }
    CTestTarget* unknown = AddTarget("unknown", kAffiliationUnknown);
    CTestTarget* neutral = AddTarget("neutral", kAffiliationNeutral);
    struct Case {
        uint8_t from;
        CGameObject* first;
        CGameObject* last;
    };
    for (const Case& c : {Case{1, neutral, neutral}, Case{2, neutral, unknown}, Case{4, unknown, unknown}}) {
        EXPECT_EQ(manager->GetFirstEntryFrom(c.from)->pObject, c.first) << int(c.from);
        EXPECT_EQ(manager->GetLastEntryFrom(c.from)->pObject, c.last) << int(c.from);
    }
}

TEST_F(TargetManagerTest, BoresightKeepsTheCurrentTargetWhenNothingIsInFrontUnlessAskedToClear)
{
    CTestTarget* behind = AddTarget("behind", kAffiliationHostile, CVector3(0, -50, 0));
    manager->SelectObject(behind, owner);
    heard.events.clear();
    EXPECT_EQ(manager->SelectBoresightTarget(owner, false, true, 0.26f, 0.0f), nullptr);
    EXPECT_EQ(owner->GetTarget(), behind);
    EXPECT_TRUE(heard.events.empty());
    manager->SelectBoresightTarget(owner, true, true, 0.26f, 0.0f);
    EXPECT_EQ(owner->GetTarget(), nullptr);
}

TEST_F(TargetManagerTest, BoresightTakesTheSmallestAngleAcrossLists)
{
    AddTarget("wide", kAffiliationHostile, CVector3(10, 100, 0));
    CTestTarget* narrow = AddTarget("narrow", kAffiliationNeutral, CVector3(2, 100, 0));
    AddTarget("outside", kAffiliationFriendly, CVector3(100, 100, 0));
    EXPECT_EQ(manager->SelectBoresightTarget(owner, false, true, 0.26f, 0.0f)->pObject, narrow);
    EXPECT_EQ(heard.events.back().pTarget, narrow);
}

TEST_F(TargetManagerTest, ACandidateBehindTheShooterStillLowersTheDistance)
{
    CTestTarget* behind = AddTarget("behind", kAffiliationHostile, CVector3(0, -50, 0));
    CTestTarget* ahead = AddTarget("ahead", kAffiliationHostile, CVector3(0, 80, 0));
    float angle = 0.5f;
    float distance = 0.0f;
    EXPECT_FALSE(manager->TestBoresightCandidate(behind, owner, angle, distance));
    EXPECT_FLOAT_EQ(distance, 50.0f);
    EXPECT_FALSE(manager->TestBoresightCandidate(ahead, owner, angle, distance)) << "80 is beyond 50 now";
    distance = 0.0f;
    EXPECT_TRUE(manager->TestBoresightCandidate(ahead, owner, angle, distance));
    EXPECT_LT(angle, 0.01f);
}

TEST_F(TargetManagerTest, LineOfSightDropsACandidateBehindACollidableBox)
{
    task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
    auto* root = new CWorldNode;
    auto* place = new CWorldNode;
    place->SetLocalPosition(0, 50, 0);
    place->AddChild(collisionfixture::MakeBoxMeshNode(10, kMeshNodeCollidable));
    root->AddChild(place);
    SetFlag(AddScenegraph("wall", root), "terrain", true);
    // The open one is tested first; the hidden one is nearer the axis and
    // nearer the shooter, so only the line of sight keeps it out.
    CTestTarget* open = AddTarget("open", kAffiliationHostile, CVector3(40, 150, 0));
    CTestTarget* hidden = AddTarget("hidden", kAffiliationHostile, CVector3(0, 100, 0));

    float angle = 0.5f;
    EXPECT_EQ(manager->FindBoresightEntry(manager->GetListHead(3), owner, angle, false, 0.0f)->pObject, hidden);
    angle = 0.5f;
    EXPECT_EQ(manager->FindBoresightEntry(manager->GetListHead(3), owner, angle, true, 0.0f)->pObject, open);
}

TEST_F(TargetManagerTest, RandomChoiceStaysWithinTheLimit)
{
    AddTarget("far", kAffiliationHostile, CVector3(0, 500, 0));
    CTestTarget* near = AddTarget("near", kAffiliationHostile, CVector3(0, 50, 0));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(manager->FindRandomInList(kAffiliationHostile, owner, 100.0f)->pObject, near);
    EXPECT_EQ(manager->FindRandomInList(kAffiliationFriendly, owner, 0.0f), nullptr);
}

TEST_F(TargetManagerTest, AnnouncesToItsSinksAndThenToTheTargeter)
{
    CTestTarget* target = AddTarget("target", kAffiliationHostile);
    manager->SelectObject(target, owner);
    manager->SelectObject(target, owner);
    ASSERT_EQ(heard.events.size(), 1u) << "only a change is announced";
    EXPECT_EQ(heard.events[0].pTargeter, owner);
    EXPECT_EQ(owner->changes, (Objects{target}));
    EXPECT_EQ(owner->changeSources[0], static_cast<CTargetChangeSource*>(manager.get()));
}

TEST_F(TargetManagerTest, AnEntryLeavingTheListsMovesItsTargetersToTheNearestOpponentOrClearsThem)
{
    CTestTarget* first = AddTarget("first", kAffiliationHostile, CVector3(0, 10, 0));
    CTestTarget* second = AddTarget("second", kAffiliationHostile, CVector3(0, 20, 0));
    CTestTargetOwner* neutral = AddOwner("neutral", kAffiliationNeutral);
    manager->SelectObject(first, owner);
    manager->SelectObject(first, neutral);
    heard.events.clear();
    Destroy(first);
    EXPECT_EQ(owner->GetTarget(), second);
    EXPECT_EQ(neutral->GetTarget(), nullptr);
    EXPECT_EQ(heard.events.size(), 2u);
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
    Destroy(second);
    EXPECT_EQ(owner->GetCurrentEntry(), nullptr);
    EXPECT_EQ(heard.events.back().pTarget, nullptr);
}

// A target killed in play: its targeters are told and move to the nearest
// opponent, whose entry has had its room since it was listed; the copy of
// the targeters told lives in storage the manager keeps.
TEST_F(TargetManagerTest, TargetersMovedOffALeavingEntryTakeNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    manager->RemoveSink(&heard);  // its record is the test's, not the manager's
    CTestTarget* first = AddTarget("first", kAffiliationHostile, CVector3(0, 10, 0));
    CTestTarget* second = AddTarget("second", kAffiliationHostile, CVector3(0, 20, 0));
    CTestTarget* third = AddTarget("third", kAffiliationHostile, CVector3(0, 30, 0));
    CTestTargetOwner* wingman = AddOwner("wingman", kAffiliationFriendly);
    for (CTestTargetOwner* targeter : {owner, wingman}) {
        manager->SelectObject(first, targeter);
        // The test targeters' own records have their room first.
        targeter->changes.reserve(8);
        targeter->changeSources.reserve(8);
        targeter->targetingKinds.reserve(8);
    }
    for (CTestTarget* leaving : {first, second}) {
        uint64_t allocations = 0;
        {
            CCountingMemoryHooks hooks;
            ASSERT_EQ(manager->RemoveEntry(leaving, kAffiliationHostile), 0);
            allocations = hooks.Allocations();
        }
        if (counted) {
            EXPECT_EQ(allocations, 0u) << leaving->GetName();
        }
        CGameObject* next = leaving == first ? second : third;
        EXPECT_EQ(owner->GetTarget(), next);
        EXPECT_EQ(wingman->GetTarget(), next);
        EXPECT_EQ(manager->FindEntry(next)->targeters.size(), 2u);
        EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
    }
    manager->AddSink(&heard);
}

namespace {

struct SIdleSink : CTargetingSink {
    bool HandleEvent(CTargetingEvent&, SourceType*) override { return true; }
};

}  // namespace

// The entry's targeter set answers as an ordered set of addresses would: the
// targeters once each, in address order, whatever order they came and went.
TEST(TargeterSet, AgreesWithAnOrderedSetOverJoinsAndLeaves)
{
    SIdleSink sinks[24];
    CRandom random(11);
    CTargeterSet set;
    std::set<CTargetingSink*> model;
    for (int step = 0; step < 2000; ++step) {
        CTargetingSink* sink = &sinks[random.GetRange(0, 23)];
        if (random.GetRange(0, 2) != 0)
            ASSERT_EQ(set.insert(sink), model.insert(sink).second) << step;
        else
            ASSERT_EQ(set.erase(sink), model.erase(sink)) << step;
        ASSERT_EQ(std::vector<CTargetingSink*>(set.begin(), set.end()),
                  std::vector<CTargetingSink*>(model.begin(), model.end()))
            << step;
        ASSERT_EQ(set.count(sink), model.count(sink)) << step;
        ASSERT_EQ(set.empty(), model.empty()) << step;
    }
}
