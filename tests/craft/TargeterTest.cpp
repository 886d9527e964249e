#include "craft/Targeter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "support/LogRecorder.h"
#include "support/TargetingFixture.h"

namespace {

using Objects = std::vector<CGameObject*>;

class TargeterTest : public TargetingFixture {
protected:
    void SetUp() override
    {
        TargetingFixture::SetUp();
        owner = AddOwner("owner", kAffiliationHostile);
    }
    CValueList Args(std::initializer_list<const char*> values)
    {
        CValueList args;
        for (const char* value : values) args.Add(CValue(value));
        return args;
    }
    CTestTargetOwner* owner = nullptr;
};

}  // namespace

TEST_F(TargeterTest, AFreshTargeterAnswersItsThreeProperties)
{
    CValue value;
    ASSERT_EQ(owner->GetTargeterProperty("target", value), 0);
    EXPECT_EQ(value.ToString(), "None");
    ASSERT_EQ(owner->GetTargeterProperty("revengedroptime", value), 0);
    EXPECT_FLOAT_EQ(value.AsFloat(), 3.0f);
    ASSERT_EQ(owner->GetTargeterProperty("maxtargetdistance", value), 0);
    EXPECT_FLOAT_EQ(value.AsFloat(), 1000000.0f);
    CValue untouched(7.0f);
    EXPECT_EQ(owner->GetTargeterProperty("hitpoints", untouched), 1);
    EXPECT_FLOAT_EQ(untouched.AsFloat(), 7.0f);
    std::vector<std::string> names;
    CTargeter::GetTargeterPropertyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"target", "revengedroptime", "maxtargetdistance"}));
}

TEST_F(TargeterTest, TheTargetPropertyChoosesByNameReleasesOnNoneAndRefusesTwoValues)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly);
    CLogRecorder log;
    EXPECT_EQ(owner->SetProperty("target", CValue("Foe")), 0);
    EXPECT_EQ(owner->GetTarget(), foe);
    EXPECT_EQ(owner->GetProperty("target").ToString(), "foe");

    owner->SetProperty("target", CValue("foe, other"));
    EXPECT_EQ(log.Count(kLogError, "Destructible object name not specified."), 1u);
    EXPECT_EQ(owner->GetTarget(), foe);
    EXPECT_EQ(owner->SetTargetByName(Args({"ghost"})), 1);
    EXPECT_EQ(log.Count(kLogError, "Could not find game object \"ghost\", or game object is not a Destructible."), 1u);
    // A name from a script is shown escaped: it starts no line of its own.
    EXPECT_EQ(owner->SetTargetByName(Args({"gh\nERR: \x1b[31most"})), 1);
    EXPECT_EQ(log.Count(kLogError, "Could not find game object \"gh\\nERR: \\x1b[31most\", or game object is not a "
                                   "Destructible."),
              1u);

    heard.events.clear();
    owner->SetProperty("target", CValue("none"));
    EXPECT_EQ(owner->GetTarget(), nullptr);
    EXPECT_EQ(owner->changes.back(), nullptr) << "the targeter tells itself";
    EXPECT_TRUE(heard.events.empty()) << "and nobody else";
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargeterTest, ChoosingByNameRefusesItsOwnObjectAndAIOnlyTargetsOfAPlayerAndSaysWhy)
{
    CLogRecorder log;
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly);
    AddTarget("drone", kAffiliationFriendly, CVector3(), CDestructible::kTargetAuto | CDestructible::kTargetAIOnly);
    owner->SetAutoTarget(true);
    db->SetPlayer(owner, 0);
    AddTarget("crate", kAffiliationFriendly, CVector3(), 0);
    const std::pair<const char*, const char*> refusals[] = {
        {"owner", "Game object \"owner\" not targeted: it is the targeter's own object."},
        {"drone", "Game object \"drone\" not targeted: only AI may target it."},
        {"crate", "Game object \"crate\" not targeted: it is not auto-targetable."},
    };
    for (const auto& [name, why] : refusals) {
        owner->SetTarget(foe);
        heard.events.clear();
        EXPECT_EQ(owner->SetTargetByName(Args({name})), 0);
        EXPECT_EQ(owner->GetTarget(), nullptr) << name;
        ASSERT_EQ(heard.events.size(), 1u) << name;
        EXPECT_EQ(heard.events[0].pTarget, nullptr);
        EXPECT_EQ(log.Count(kLogWarning, why), 1u) << name;
    }
    heard.events.clear();
    owner->SetTargetByName(Args({"owner"}));
    EXPECT_EQ(owner->GetTarget(), nullptr) << "also without a target";
    EXPECT_TRUE(heard.events.empty());
}

TEST_F(TargeterTest, OpponentChoicesOfANeutralOwner)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly);
    owner->SetAffiliation(kAffiliationNeutral);
    owner->SetTarget(foe);
    heard.events.clear();
    EXPECT_EQ(owner->TargetNearOpponent(0.0f), foe) << "nearest changes nothing";
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(owner->TargetNextOpponent(), nullptr) << "cycling clears";
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].pTarget, nullptr);
}

TEST_F(TargeterTest, WithoutATargetPreviousChoosesAsNext)
{
    CTestTarget* first = AddTarget("first", kAffiliationHostile, CVector3(0, 10, 0));
    CTestTarget* second = AddTarget("second", kAffiliationHostile, CVector3(0, 20, 0));
    AddTarget("third", kAffiliationHostile, CVector3(0, 30, 0));
    CTestTargetOwner* other = AddOwner("other", kAffiliationFriendly);
    // The head is listed but neither may select it.
    CTestTargetSet* barred = AddSet("barred", {first});
    owner->ApplyExcludeFilter(barred, true);
    other->ApplyExcludeFilter(barred, true);
    EXPECT_EQ(owner->TargetPrevHostile(), second);
    EXPECT_EQ(other->TargetNextHostile(), second);
    EXPECT_EQ(owner->TargetPrevHostile()->GetName(), "third") << "with a target it steps back, wrapping";
}

TEST_F(TargeterTest, CyclingOverAllListsAnnouncesEveryStep)
{
    CTestTarget* ally = AddTarget("ally", kAffiliationHostile);
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly);
    CTestTarget* stranger = AddTarget("stranger", kAffiliationUnknown);
    Objects seen;
    for (int i = 0; i < 4; ++i) seen.push_back(owner->TargetNext());
    EXPECT_EQ(seen, (Objects{foe, ally, stranger, foe}));
    ASSERT_EQ(heard.events.size(), 4u);
    EXPECT_EQ(owner->changes, seen);
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargeterTest, NearPlayerTakesTheOnlyPlayerAtAnyDistanceAndAPlayerTheOther)
{
    CTestTarget* first = AddTarget("first", kAffiliationFriendly, CVector3(0, 5000, 0));
    db->SetPlayer(first, 0);
    EXPECT_EQ(owner->TargetNearPlayer(10.0f), first);

    CTestTargetOwner* second = AddOwner("second", kAffiliationFriendly, CVector3(0, 20, 0));
    second->SetProperty("autotarget", CValue(true));
    db->SetPlayer(second, 1);
    EXPECT_EQ(second->TargetNearPlayer(1.0f), first) << "a player takes the other one";
    owner->ReleaseTarget();
    EXPECT_EQ(owner->TargetNearPlayer(100.0f), second) << "the nearer of two within the distance";
    owner->ReleaseTarget();
    EXPECT_EQ(owner->TargetNearPlayer(10.0f), nullptr);
}

TEST_F(TargeterTest, AutoTargetStepsBeyondTheCurrentTargetWithinTheLagAndSearchesAnewAfterIt)
{
    CTestTarget* a = AddTarget("a", kAffiliationFriendly, CVector3(0, 10, 0));
    CTestTarget* b = AddTarget("b", kAffiliationFriendly, CVector3(0, 20, 0));
    AddTarget("c", kAffiliationFriendly, CVector3(0, 30, 0));
    clock.time = 1000.0f;
    EXPECT_EQ(owner->AutoTarget(0.0f), a);
    clock.time = 2000.0f;
    EXPECT_EQ(owner->AutoTarget(0.0f), b);
    clock.time = 3000.0f;
    EXPECT_EQ(owner->AutoTarget(0.0f)->GetName(), "c");
    clock.time = 4501.0f;
    EXPECT_EQ(owner->AutoTarget(0.0f), a) << "past the lag the nearest again";
    EXPECT_FLOAT_EQ(owner->GetLastAutoTargetTime(), 4501.0f);
    EXPECT_TRUE(RegisteredOnlyWithCurrent(owner));
}

TEST_F(TargeterTest, ARevengeTargetIsTakenWhileFreshAndForgottenEitherWay)
{
    AddTarget("near", kAffiliationFriendly, CVector3(0, 10, 0));
    CTestTarget* attacker = AddTarget("attacker", kAffiliationFriendly, CVector3(0, 500, 0));
    struct Case {
        float after;
        bool taken;
    };
    for (const Case& c : {Case{2000.0f, true}, Case{4000.0f, false}}) {
        owner->ReleaseTarget();
        clock.time = 10000.0f;
        owner->SetRevengeTarget(attacker);
        EXPECT_EQ(owner->GetRevengeTargetName(), "attacker");
        clock.time = 10000.0f + c.after;
        EXPECT_EQ(owner->AutoTarget(0.0f) == attacker, c.taken) << c.after;
        EXPECT_TRUE(owner->GetRevengeTargetName().empty());
    }
}

TEST_F(TargeterTest, TheBoresightAngleDecidesWhatTheBoresightChoiceTakes)
{
    CTestTarget* aside = AddTarget("aside", kAffiliationFriendly, CVector3(21.3f, 100, 0));  // 12 degrees off
    EXPECT_EQ(owner->TargetBoresight(), 0);
    EXPECT_EQ(owner->GetTarget(), aside);
    owner->ReleaseTarget();
    CTargeter::SetBoresightTargetAngle(10.0f * 0.017453292f);
    owner->TargetBoresightOpponent();
    EXPECT_EQ(owner->PickBoresightTarget(), nullptr);
}

// --- Filters and target sets ---

TEST_F(TargeterTest, AnIncludeFilterReleasesATargetOutsideItsSetAndANullOneNever)
{
    CTestTarget* inside = AddTarget("inside", kAffiliationFriendly);
    CTestTarget* outside = AddTarget("outside", kAffiliationFriendly);
    CTestTargetSet* set = AddSet("wing", {inside});
    owner->SetTarget(outside);
    EXPECT_EQ(owner->ApplyIncludeFilter(nullptr, true), 0);
    EXPECT_EQ(owner->GetTarget(), outside);
    owner->ApplyIncludeFilter(set, false);
    EXPECT_EQ(owner->GetTarget(), outside) << "no check asked";
    owner->ApplyIncludeFilter(nullptr, true);
    EXPECT_EQ(owner->SetIncludeTargetFilter(Args({"wing"})), 0);
    EXPECT_EQ(owner->GetTarget(), nullptr);
    EXPECT_EQ(owner->TargetNextFriendly(), inside);
    EXPECT_EQ(owner->TargetNextFriendly(), inside);
}

TEST_F(TargeterTest, AnEmptyIncludeSetLetsTheExcludeSetDecide)
{
    CTestTarget* kept = AddTarget("kept", kAffiliationFriendly);
    CTestTarget* barred = AddTarget("barred", kAffiliationFriendly);
    owner->ApplyIncludeFilter(AddSet("empty"), true);
    owner->ApplyExcludeFilter(AddSet("bar", {barred}), true);
    EXPECT_TRUE(owner->IsTargetAllowed(kept));
    EXPECT_FALSE(owner->IsTargetAllowed(barred));
    CLogRecorder log;
    EXPECT_EQ(owner->SetExcludeTargetFilter(Args({"ghost"})), 0);
    EXPECT_EQ(log.Count(kLogInfo, "Unable to find target set ghost."), 1u);
    EXPECT_NE(owner->GetExcludeFilter(), nullptr);
}

TEST_F(TargeterTest, BothFiltersOnOneSetHoldOnePairAndAreClearedWhenItGoes)
{
    CTestTargetSet* set = AddSet("wing");
    owner->ApplyIncludeFilter(set, true);
    owner->ApplyExcludeFilter(set, true);
    EXPECT_EQ(sets->GetTargeterSets().size(), 1u);
    EXPECT_EQ(sets->GetSetTargeters().size(), 1u);
    owner->ApplyIncludeFilter(nullptr, true);
    EXPECT_EQ(sets->GetTargeterSets().size(), 1u) << "the exclude filter still uses the set";
    owner->ApplyIncludeFilter(set, true);
    Destroy(set);
    EXPECT_EQ(owner->GetIncludeFilter(), nullptr);
    EXPECT_EQ(owner->GetExcludeFilter(), nullptr);
    EXPECT_TRUE(sets->GetTargeterSets().empty());
    EXPECT_TRUE(sets->GetSetTargeters().empty());
}

TEST_F(TargeterTest, ADestroyedOwnerLeavesNoPairBehind)
{
    CTestTargetSet* set = AddSet("wing");
    CTestTargetOwner* other = AddOwner("other", kAffiliationFriendly);
    owner->ApplyIncludeFilter(set, true);
    other->ApplyExcludeFilter(set, true);
    Destroy(owner);
    ASSERT_EQ(sets->GetTargeterSets().size(), 1u);
    EXPECT_EQ(sets->GetTargeterSets().begin()->first, static_cast<CTargeter*>(other));
    EXPECT_EQ(sets->GetSetTargeters().size(), 1u);
    Destroy(set);
    EXPECT_EQ(other->GetExcludeFilter(), nullptr);
}

TEST_F(TargeterTest, RemovingASetWithoutNotifyingLeavesTheTargetersAlone)
{
    CTestTargetSet* set = AddSet("wing");
    owner->ApplyIncludeFilter(set, true);
    sets->RemoveTargetSet(set, false);
    EXPECT_TRUE(sets->GetSetTargeters().empty());
    EXPECT_EQ(sets->GetTargeterSets().size(), 1u);
    EXPECT_EQ(owner->GetIncludeFilter(), set);
    owner->ApplyIncludeFilter(nullptr, true);
}
