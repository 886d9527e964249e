// The transition conditions, tested inside a brain: a brain over a real
// craft whose agent holds test thinkers "a" (the start) and "b"; a
// condition under test leads from "a" to "b" (or is one of the agent's own
// transitions), and the task's frame runs the agent's think step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ai/BehindTargetTransition.h"
#include "ai/IsAirTarget.h"
#include "ai/OnDamagedCondition.h"
#include "ai/OnOpponentInRange.h"
#include "ai/OnSignalFlag.h"
#include "ai/OnTargetDestroyedCondition.h"
#include "ai/OnTargetTargetedCondition.h"
#include "ai/RandomTimeTransition.h"
#include "ai/TargetExistsCondition.h"
#include "ai/TargetIsPlayer.h"
#include "ai/TargetNotDestroyed.h"
#include "ai/TransitionSearch.h"
#include "ai/WeightedTransition.h"
#include "ai/WithinRangeCondition.h"
#include "core/Random.h"
#include "geometry/math/Matrix3.h"
#include "support/AIMoverFixture.h"

class ConditionTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        craft = AddCraft("hunter", kAffiliationFriendly, CVector3(0.0f, -1000.0f, 0.0f));
        brain = MakeBrain(craft);
        a = MakeAIObject<CTestThinker>("a", brain);
        b = MakeAIObject<CTestThinker>("b", brain);
        ASSERT_EQ(brain->AddThinker(a), 0);
        ASSERT_EQ(brain->AddThinker(b), 0);
    }
    CBrainState& State() { return brain->GetBrainState(); }
    // A craft the targeters may choose.
    CCraft* Targetable(const std::string& name, uint8_t affiliation, const CVector3& position = CVector3())
    {
        BeforeAdding([](CCraft& target) { target.SetAutoTarget(true); });
        return AddCraft(name, affiliation, position);
    }
    // The condition leads to "b".
    template <class T>
    T* ToB(T* condition)
    {
        condition->SetTargetThinker(b->GetFullName());
        return condition;
    }
    // A frame of the task; true when it left "a" for "b".
    bool SwitchedToB(float ms = kFrameMs)
    {
        const uint32_t before = b->enters;
        Frame(ms);
        return b->enters != before && brain->GetCurrentThinker() == b;
    }
    void BackToA() { ASSERT_EQ(brain->GoToThinker(a->GetFullName(), &State(), false), 0); }
    // The explosion manager's announcement of a kill.
    void Kill(CDestructible* object)
    {
        CDamageEvent event;
        event.pTarget = object;
        event.fDamage = 1000.0f;
        explosions.HandleDamageEvent(event);
    }
    void Hit(float damage)
    {
        craft->TakeDamage(CVector3(), kDamageDirect, nullptr, nullptr, CVector3(), damage);
    }

    CCraft* craft = nullptr;
    CBrain* brain = nullptr;
    CTestThinker* a = nullptr;
    CTestThinker* b = nullptr;
};

TEST_F(ConditionTest, RangeBandsCompareSquaredDistancesWithTheirBounds)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationHostile);
    craft->SetTarget(foe);
    struct SCase {
        const char* what;
        bool without;
        bool flat;
        float nearRange, farRange;
        CVector3 offset;
        bool holds;
    };
    const std::vector<SCase> cases = {
        {"within the defaults at 999", false, false, 0.0f, 1000.0f, CVector3(0, 999, 0), true},
        {"within the defaults at 1001", false, false, 0.0f, 1000.0f, CVector3(0, 1001, 0), false},
        {"without at exactly 100", true, false, 100.0f, 500.0f, CVector3(100, 0, 0), true},
        {"without at exactly 500", true, false, 100.0f, 500.0f, CVector3(0, 0, 500), true},
        {"without at 300", true, false, 100.0f, 500.0f, CVector3(0, 300, 0), false},
        {"flat: straight above is at 0", false, true, 0.0f, 1.0f, CVector3(0, 0, 50), true},
        {"not flat: straight above is at 50", false, false, 0.0f, 1.0f, CVector3(0, 0, 50), false},
    };
    for (const SCase& c : cases) {
        std::unique_ptr<CWithinRangeCondition> range(c.without ? new CWithoutRangeCondition()
                                                              : new CWithinRangeCondition());
        range->SetTwoDimensional(c.flat);
        range->SetNearRangeSquared(c.nearRange * c.nearRange);
        range->SetFarRangeSquared(c.farRange * c.farRange);
        foe->SetPosition(CVector3(0.0f, -1000.0f, 0.0f) + c.offset);
        EXPECT_EQ(range->Test(&State()), c.holds) << c.what;
    }
    CWithoutRangeTarget2Condition pair;
    pair.SetNearRangeSquared(10.0f * 10.0f);
    EXPECT_FALSE(pair.Test(&State())) << "no secondary target";
    State().mpSecondaryTarget = AddTarget("second", kAffiliationHostile);
    foe->SetPosition(CVector3(0.0f, 5.0f, 0.0f));
    EXPECT_TRUE(pair.Test(&State())) << "5 units apart";
    CWithinRangeCondition none;
    craft->ReleaseTarget();
    EXPECT_FALSE(none.Test(&State())) << "without a target";
}

TEST_F(ConditionTest, AWithinRangeExitLeadsAwayOnceTheTargetComesClose)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationHostile, CVector3(0.0f, 500.0f, 0.0f));
    craft->SetTarget(foe);
    auto* range = ToB(new CWithinRangeCondition());
    range->SetFarRangeSquared(1000.0f * 1000.0f);
    a->AddExitTransition(range);
    Register(brain);
    EXPECT_FALSE(SwitchedToB()) << "1500 units away";
    foe->SetPosition(CVector3(0.0f, -100.0f, 0.0f));
    EXPECT_TRUE(SwitchedToB());
}

// A transition search tests plain bands in place, over one reading of the
// craft-to-target offset: the answers must be the conditions' own, for both
// kinds of band, flat or not, without a target, and for a class derived from
// the band that keeps its own test.
TEST_F(ConditionTest, SearchedBandsAnswerAsTheirOwnTests)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationHostile);
    // 200 units ahead of the craft: the target-2 band measures from here.
    State().mpSecondaryTarget = AddTarget("second", kAffiliationHostile, CVector3(0.0f, -800.0f, 0.0f));
    struct SCase {
        const char* what;
        CWithinRangeCondition* range;
        float nearRange, farRange;
        bool flat;
        CVector3 offset;
        bool targeted;
    };
    const std::vector<SCase> cases = {
        {"within, inside", new CWithinRangeCondition(), 0.0f, 1000.0f, false, CVector3(0, 999, 0), true},
        {"within, outside", new CWithinRangeCondition(), 0.0f, 1000.0f, false, CVector3(0, 1001, 0), true},
        {"within, on the near bound", new CWithinRangeCondition(), 100.0f, 500.0f, false, CVector3(100, 0, 0), true},
        {"without, on the far bound", new CWithoutRangeCondition(), 100.0f, 500.0f, false, CVector3(0, 0, 500), true},
        {"without, inside", new CWithoutRangeCondition(), 100.0f, 500.0f, false, CVector3(0, 300, 0), true},
        {"flat, straight above", new CWithinRangeCondition(), 0.0f, 1.0f, true, CVector3(0, 0, 50), true},
        {"flat without, straight above", new CWithoutRangeCondition(), 0.0f, 1.0f, true, CVector3(0, 0, 50), true},
        {"within, no target", new CWithinRangeCondition(), 0.0f, 1000.0f, false, CVector3(0, 10, 0), false},
        {"without, no target", new CWithoutRangeCondition(), 100.0f, 500.0f, false, CVector3(0, 10, 0), false},
        {"target 2, near the second", new CWithoutRangeTarget2Condition(), 0.0f, 50.0f, false, CVector3(0, 190, 0),
         true},
        {"target 2, far from the second", new CWithoutRangeTarget2Condition(), 0.0f, 50.0f, false, CVector3(0, 10, 0),
         true},
    };
    for (const SCase& c : cases) {
        std::unique_ptr<CWithinRangeCondition> range(c.range);
        range->SetTwoDimensional(c.flat);
        range->SetNearRangeSquared(c.nearRange * c.nearRange);
        range->SetFarRangeSquared(c.farRange * c.farRange);
        range->SetSearchTest(CWithinRangeCondition::SearchTestOf(*range));
        foe->SetPosition(CVector3(0.0f, -1000.0f, 0.0f) + c.offset);
        if (c.targeted) {
            craft->SetTarget(foe);
        } else {
            craft->ReleaseTarget();
        }
        const std::vector<CCondition*> list = {range.get()};
        const bool searched = CTransitionSearch(&State()).FindFirst(list, true) != nullptr;
        EXPECT_EQ(searched, range->Test(&State())) << c.what;
        CSearchBands bands;
        bands.Copy(list);
        const bool packed = CTransitionSearch(&State()).FindFirstFiring(bands, list) != nullptr;
        EXPECT_EQ(packed, searched) << c.what << ", from the band table";
        if (bands.IsCurrentBandsAlone()) {
            const bool alone = CTransitionSearch::FindFirstBand(bands, list, &State()) != nullptr;
            EXPECT_EQ(alone, searched) << c.what << ", from a table of bands alone";
        } else {
            EXPECT_EQ(range->GetSearchTest(), CCondition::kOwnTest) << c.what << " is a plain band";
        }
    }
    EXPECT_EQ(CWithinRangeCondition::SearchTestOf(CWithoutRangeTarget2Condition()), CCondition::kOwnTest);
}

// A condition of its own between two bands may change the target: the band
// after it measures the new one.
TEST_F(ConditionTest, ABandAfterAConditionThatChangesTheTargetMeasuresTheNewTarget)
{
    class CRetarget : public CCondition {
    public:
        CRetarget(CCraft* craft, CDestructible* next) : mpCraft(craft), mpNext(next) {}
        bool Test(CBrainState*) override
        {
            mpCraft->SetTarget(mpNext);
            return false;
        }
        CThinker* GetTargetThinker() override { return nullptr; }

    private:
        CCraft* mpCraft;
        CDestructible* mpNext;
    };
    CTestTarget* distant = AddTarget("distant", kAffiliationHostile, CVector3(0.0f, 1000.0f, 0.0f));
    CTestTarget* close = AddTarget("close", kAffiliationHostile, CVector3(0.0f, -990.0f, 0.0f));
    craft->SetTarget(distant);
    for (int i = 0; i < 2; ++i) {
        if (i == 1) a->AddExitTransition(new CRetarget(craft, close));
        auto* range = ToB(new CWithinRangeCondition());
        range->SetFarRangeSquared(100.0f * 100.0f);
        a->AddExitTransition(range);
    }
    Register(brain);
    EXPECT_TRUE(SwitchedToB()) << "the second band measures the close target";
    EXPECT_EQ(craft->GetTarget(), close);
}

// A thinker's search reads its exit bands from a packed copy: each setter
// of a band, used after the transition was added and the thinker searched,
// and a transition added later, are searched as they now stand.
TEST_F(ConditionTest, TheSearchFollowsABandSetAfterItsTransitionWasAdded)
{
    // 100 ahead and 50 above: 111.8 away in space, 100 in the plane.
    craft->SetTarget(AddTarget("foe", kAffiliationHostile, CVector3(0.0f, -900.0f, 50.0f)));
    auto* range = ToB(new CWithinRangeCondition());
    range->SetFarRangeSquared(10.0f * 10.0f);
    a->AddExitTransition(range);
    Register(brain);
    ASSERT_FALSE(SwitchedToB());
    struct SStep {
        const char* what;
        void (*edit)(CWithinRangeCondition&);
        bool switches;
    };
    const SStep steps[] = {
        {"far bound widened", [](CWithinRangeCondition& c) { c.SetFarRangeSquared(200.0f * 200.0f); }, true},
        {"near bound past the target", [](CWithinRangeCondition& c) { c.SetNearRangeSquared(150.0f * 150.0f); },
         false},
        {"near bound just short of it", [](CWithinRangeCondition& c) { c.SetNearRangeSquared(105.0f * 105.0f); },
         true},
        {"measured in the plane", [](CWithinRangeCondition& c) { c.SetTwoDimensional(true); }, false},
    };
    for (const SStep& step : steps) {
        step.edit(*range);
        EXPECT_EQ(SwitchedToB(), step.switches) << step.what;
        if (brain->GetCurrentThinker() != a) BackToA();
    }
    auto* wide = ToB(new CWithinRangeCondition());
    wide->SetFarRangeSquared(1000.0f * 1000.0f);
    a->AddExitTransition(wide);
    EXPECT_TRUE(SwitchedToB()) << "a band added after the searches";
}

// The packed copy holds a few bands in the thinker and a longer list's
// elsewhere: a band set at any place of a list that has grown past the few
// is searched as set, and so is one added after that.
TEST_F(ConditionTest, EveryBandOfALongListIsSearchedAsSet)
{
    craft->SetTarget(AddTarget("foe", kAffiliationHostile, CVector3(0.0f, -900.0f, 0.0f)));
    std::vector<CWithinRangeCondition*> ranges;
    const auto addBand = [&] {
        auto* range = ToB(new CWithinRangeCondition());
        range->SetFarRangeSquared(10.0f * 10.0f);
        a->AddExitTransition(range);
        ranges.push_back(range);
    };
    for (int i = 0; i < 2; ++i) addBand();
    Register(brain);
    ASSERT_FALSE(SwitchedToB());
    for (int i = 0; i < 4; ++i) addBand();  // six, searched once the list has grown
    ASSERT_FALSE(SwitchedToB());
    for (size_t i = 0; i < ranges.size(); ++i) {
        ranges[i]->SetFarRangeSquared(200.0f * 200.0f);
        EXPECT_TRUE(SwitchedToB()) << "band " << i;
        if (brain->GetCurrentThinker() != a) BackToA();
        ranges[i]->SetFarRangeSquared(10.0f * 10.0f);
        EXPECT_FALSE(SwitchedToB()) << "band " << i << " set back";
    }
}

// A condition tested before a band may set that band: the band is searched
// as set, in the same search.
TEST_F(ConditionTest, ABandSetByAConditionBeforeItInTheSameSearchIsSearchedAsSet)
{
    class CWiden : public CCondition {
    public:
        explicit CWiden(CWithinRangeCondition* range) : mpRange(range) {}
        bool Test(CBrainState*) override
        {
            mpRange->SetFarRangeSquared(1000.0f * 1000.0f);
            return false;
        }
        CThinker* GetTargetThinker() override { return nullptr; }

    private:
        CWithinRangeCondition* mpRange;
    };
    craft->SetTarget(AddTarget("foe", kAffiliationHostile, CVector3(0.0f, -900.0f, 0.0f)));
    auto* range = ToB(new CWithinRangeCondition());
    range->SetFarRangeSquared(10.0f * 10.0f);
    a->AddExitTransition(new CWiden(range));
    a->AddExitTransition(range);
    Register(brain);
    EXPECT_TRUE(SwitchedToB());
}

// The target looks along +Y from the origin; the craft is placed around it.
TEST_F(ConditionTest, BehindTargetHoldsBelowTheDistanceAndWithinTheCone)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationHostile);
    craft->SetTarget(foe);
    const float s20 = std::sin(20.0f * 0.017453292f), c20 = std::cos(20.0f * 0.017453292f);
    const float s40 = std::sin(40.0f * 0.017453292f), c40 = std::cos(40.0f * 0.017453292f);
    struct SCase {
        const char* what;
        float distance, coneDegrees;
        CVector3 at;
        bool holds;
    };
    const std::vector<SCase> cases = {
        {"defaults: behind", 1.0f, 90.0f, CVector3(30, -50, 10), true},
        {"defaults: half a unit ahead", 1.0f, 90.0f, CVector3(30, 0.5f, 0), true},
        {"defaults: two units ahead", 1.0f, 90.0f, CVector3(0, 2, 0), false},
        {"30 degrees: 20 off the nose", 1000.0f, 30.0f, CVector3(100 * s20, 100 * c20, 0), true},
        {"30 degrees: 40 off the nose", 1000.0f, 30.0f, CVector3(0, 100 * c40, 100 * s40), false},
        {"30 degrees: behind", 1000.0f, 30.0f, CVector3(0, -100, 0), false},
    };
    for (const SCase& c : cases) {
        CBehindTargetTransition behind;
        behind.SetDistance(c.distance);
        behind.SetConeAngle(c.coneDegrees * 0.017453292f);
        craft->SetPosition(c.at);
        EXPECT_EQ(behind.Test(&State()), c.holds) << c.what;
    }
}

TEST_F(ConditionTest, TargetKindsComeFromTheDestructibleFlags)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationHostile);
    CIsAirTarget air;
    CIsGroundTarget ground;
    CIsGroundTarget groundOrLarge;
    groundOrLarge.SetIncludeLargeCraft(true);
    CTargetExistsCondition exists;
    EXPECT_FALSE(air.Test(&State()) || ground.Test(&State()) || exists.Test(&State())) << "no target";
    craft->SetTarget(foe);
    struct SCase {
        bool groundCraft, small;
        bool air, ground, groundOrLarge;
    };
    for (const SCase& c : {SCase{false, true, true, false, false}, SCase{true, true, false, true, true},
                           SCase{false, false, true, false, true}}) {
        foe->SetGroundCraft(c.groundCraft);
        foe->SetSmallCraft(c.small);
        EXPECT_EQ(air.Test(&State()), c.air) << c.groundCraft << c.small;
        EXPECT_EQ(ground.Test(&State()), c.ground) << c.groundCraft << c.small;
        EXPECT_EQ(groundOrLarge.Test(&State()), c.groundOrLarge) << c.groundCraft << c.small;
        EXPECT_TRUE(exists.Test(&State()));
    }
}

TEST_F(ConditionTest, OnDamagedFiresOnceForHitsBetweenTestsAndIgnoresNoDamage)
{
    // An agent-level transition back to "a": each firing re-enters it.
    auto* damaged = new COnDamagedCondition();
    damaged->SetTargetThinker(a->GetFullName());
    brain->AddTransition(damaged);
    Register(brain);
    const uint32_t entered = a->enters;
    Hit(5.0f);
    Hit(5.0f);
    Frame();
    EXPECT_EQ(a->enters, entered + 1) << "two hits fire once";
    Frame();
    EXPECT_EQ(a->enters, entered + 1);

    CDamageEvent nothing;
    nothing.pTarget = craft;
    craft->CDamageEventSource::SendEvent(nothing);
    Frame();
    EXPECT_EQ(a->enters, entered + 1) << "0.0 damage does not count";
}

TEST_F(ConditionTest, OnDamagedForgetsAHitTakenWhileItsThinkerWasNotCurrent)
{
    auto* go = ToB(new CScriptedCondition());
    a->AddExitTransition(go);
    auto* damaged = new COnDamagedCondition();
    damaged->SetTargetThinker(a->GetFullName());
    b->AddExitTransition(damaged);
    Register(brain);
    Hit(5.0f);
    go->answer = true;
    EXPECT_TRUE(SwitchedToB());
    go->answer = false;
    Frame();
    EXPECT_EQ(brain->GetCurrentThinker(), b) << "the hit before the entry is forgotten";
    Hit(5.0f);
    Frame();
    EXPECT_EQ(brain->GetCurrentThinker(), a);
}

TEST_F(ConditionTest, OnTargetDestroyedFiresForTheTargetOfThePreviousTestAndAsksForANewOne)
{
    CCraft* foe = Targetable("foe", kAffiliationHostile, CVector3(0.0f, 100.0f, 0.0f));
    craft->SetTarget(foe);
    a->AddExitTransition(ToB(new COnTargetDestroyedCondition()));
    Register(brain);
    EXPECT_FALSE(SwitchedToB()) << "the test remembers the target";
    EXPECT_EQ(State().mReacquireRequest, 0);
    Destroy(foe);
    EXPECT_TRUE(SwitchedToB());
    EXPECT_EQ(State().mReacquireRequest, 1);
}

TEST_F(ConditionTest, TargetNotDestroyedLeavesItsThinkerTheFrameAfterAKillAndFollowsANewTarget)
{
    CCraft* first = Targetable("first", kAffiliationHostile, CVector3(0.0f, 100.0f, 0.0f));
    CCraft* second = Targetable("second", kAffiliationHostile, CVector3(0.0f, 200.0f, 0.0f));
    craft->SetTarget(first);
    a->AddChildTransition(ToB(new CTargetNotDestroyed()));
    Register(brain);
    EXPECT_FALSE(SwitchedToB());
    craft->SetTarget(second);
    EXPECT_FALSE(SwitchedToB()) << "the watch moves to the new target";
    Kill(first);
    EXPECT_FALSE(SwitchedToB());
    Kill(second);
    const uint32_t thinks = a->thinks;
    EXPECT_TRUE(SwitchedToB());
    EXPECT_EQ(a->thinks, thinks) << "left before the think";
}

TEST_F(ConditionTest, RandomTimeFiresBetweenThreeAndSevenSecondsAfterTheEntry)
{
    auto* timer = ToB(new CRandomTimeTransition());
    a->AddExitTransition(timer);
    auto* back = new CSimpleCondition();
    back->SetTargetThinker(a->GetFullName());
    b->AddExitTransition(back);
    Register(brain);
    std::vector<float> limits;
    for (int run = 0; run < 20; ++run) {
        ASSERT_EQ(brain->GetCurrentThinker(), a);
        const float limit = timer->GetTimeLimit();
        limits.push_back(limit);
        EXPECT_GE(limit, 3.0f);
        EXPECT_LE(limit, 7.0f);
        int frames = 0;
        while (!SwitchedToB(100.0f)) ASSERT_LT(++frames, 100);
        EXPECT_NEAR(0.1f * static_cast<float>(frames + 1), limit, 0.1001f) << "fires once past its limit";
        Frame(100.0f);  // back to "a", drawing anew
    }
    EXPECT_NE(limits.front(), limits.back());
}

TEST_F(ConditionTest, WeightedChoiceEndsWithoutAThinkerHalfTheTimeForWeightsAQuarterEach)
{
    auto* choice = new CWeightedTransition();
    choice->AddTarget(b->GetFullName(), 0.25f);
    choice->AddTarget(a->GetFullName(), 0.25f);
    std::srand(62);
    int none = 0, toB = 0;
    for (int draw = 0; draw < 2000; ++draw) {
        CThinker* target = choice->GetTargetThinker();
        none += target == nullptr;
        toB += target == b;
    }
    EXPECT_NEAR(none, 1000, 100);
    EXPECT_NEAR(toB, 500, 80);

    // As an exit transition a draw without a thinker keeps "a" current.
    a->AddExitTransition(choice);
    Register(brain);
    unsigned seed = 1;
    for (;; ++seed) {
        std::srand(seed);
        if (std::rand() >= (1 << 30)) break;
    }
    std::srand(seed);
    const uint32_t exits = a->exits;
    Frame();
    EXPECT_EQ(brain->GetCurrentThinker(), a);
    EXPECT_EQ(a->exits, exits);
}

TEST_F(ConditionTest, OpponentInRangeMakesTheNearOpponentOfTheTargetTheSecondaryTarget)
{
    auto* near = ToB(new COnOpponentInRange());
    near->SetRangeSquared(100.0f * 100.0f);
    a->AddExitTransition(near);
    Register(brain);
    EXPECT_FALSE(SwitchedToB()) << "no target";

    CCraft* ally = Targetable("ally", kAffiliationFriendly, CVector3(0.0f, 100.0f, 0.0f));
    CCraft* raider = Targetable("raider", kAffiliationHostile, CVector3(0.0f, 300.0f, 0.0f));
    Targetable("wingman", kAffiliationFriendly, CVector3(0.0f, 150.0f, 0.0f));
    craft->SetTarget(ally);
    EXPECT_FALSE(SwitchedToB()) << "200 units away";
    raider->SetPosition(CVector3(0.0f, 199.0f, 0.0f));
    EXPECT_TRUE(SwitchedToB());
    EXPECT_EQ(State().mpSecondaryTarget, raider);

    COnTargetingOpponentInRange targeting;
    targeting.SetRangeSquared(100.0f * 100.0f);
    EXPECT_FALSE(targeting.Test(&State())) << "the raider targets nothing";
    raider->SetTarget(ally);
    EXPECT_TRUE(targeting.Test(&State()));
}

TEST_F(ConditionTest, OnTargetTargetedHoldsOnceAnOpponentTargetsTheTargetAndNamesIt)
{
    CCraft* ally = Targetable("ally", kAffiliationFriendly, CVector3(0.0f, 100.0f, 0.0f));
    CCraft* raider = Targetable("raider", kAffiliationHostile, CVector3(0.0f, 300.0f, 0.0f));
    CCraft* wingman = Targetable("wingman", kAffiliationFriendly, CVector3(0.0f, 150.0f, 0.0f));
    craft->SetTarget(ally);
    auto* targeted = ToB(new COnTargetTargetedCondition());
    a->AddExitTransition(targeted);
    Register(brain);
    wingman->SetTarget(ally);
    EXPECT_FALSE(SwitchedToB()) << "a friend is no opponent";
    raider->SetTarget(ally);
    EXPECT_TRUE(targeted->Test(&State()));
    EXPECT_EQ(State().mpSecondaryTarget, raider);
    EXPECT_TRUE(targeted->Test(&State())) << "holds until the target changes";
    craft->SetTarget(wingman);
    EXPECT_FALSE(targeted->Test(&State()));
    craft->SetTarget(ally);
    EXPECT_FALSE(targeted->Test(&State())) << "a new watch";

    raider->SetTarget(wingman);
    raider->SetTarget(ally);
    State().mpSecondaryTarget = nullptr;
    EXPECT_TRUE(SwitchedToB());
    EXPECT_EQ(State().mpSecondaryTarget, raider);
}

TEST_F(ConditionTest, TargetIsPlayerMakesThePlayerTheTargetAndFires)
{
    CCraft* first = Targetable("first", kAffiliationHostile);
    CCraft* second = Targetable("second", kAffiliationHostile);
    ASSERT_EQ(db->SetPlayer(first, 0), 0);
    ASSERT_EQ(db->SetPlayer(second, 1), 0);
    CCraft* drone = Targetable("drone", kAffiliationHostile);
    craft->SetTarget(drone);
    auto* player = ToB(new CTargetIsPlayer());
    player->SetPlayerIndex(1);
    a->AddExitTransition(player);
    Register(brain);
    EXPECT_TRUE(SwitchedToB());
    EXPECT_EQ(craft->GetTarget(), second);
}

TEST_F(ConditionTest, OnSignalFlagNeverFiresUntilTheFlagIsRaisedAndThenOnce)
{
    a->AddExitTransition(ToB(new COnSignalFlag()));
    Register(brain);
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(SwitchedToB());
    State().mSignalFlag = 1;
    EXPECT_TRUE(SwitchedToB());
    EXPECT_EQ(State().mSignalFlag, 0);
}

TEST_F(ConditionTest, AThinkerNameThatResolvesToNothingAnswersOneOnBind)
{
    CTargetExistsCondition lost;
    lost.SetTargetThinker("hunter brain\\nobody");
    EXPECT_EQ(lost.Bind(&State()), 1);
    EXPECT_EQ(lost.GetTargetThinker(), nullptr);
    CTargetExistsCondition found;
    found.SetTargetThinker(b->GetFullName());
    EXPECT_EQ(found.Bind(&State()), 0);
    EXPECT_EQ(found.GetTargetThinker(), b);
}

// Conditions end their subscriptions with themselves: a thinker destroyed
// while its conditions are bound leaves no sink that the next damage, kill,
// target change or destruction would reach.
TEST_F(ConditionTest, AThinkerDestroyedWhileBoundLeavesNoSinkBehind)
{
    CCraft* foe = Targetable("foe", kAffiliationHostile, CVector3(0.0f, 100.0f, 0.0f));
    CCraft* raider = Targetable("raider", kAffiliationHostile, CVector3(0.0f, 300.0f, 0.0f));
    craft->SetTarget(foe);
    const size_t damageSinks = craft->CDamageEventSource::GetSinkCount();
    const size_t changeSinks = manager->CTargetChangeSource::GetSinkCount();
    const size_t killSinks = explosions.GetKilledSource().GetSinkCount();
    a->AddExitTransition(ToB(new COnDamagedCondition()));
    a->AddExitTransition(ToB(new COnTargetDestroyedCondition()));
    a->AddExitTransition(ToB(new CTargetNotDestroyed()));
    a->AddExitTransition(ToB(new COnTargetTargetedCondition()));
    Register(brain);
    ASSERT_EQ(craft->CDamageEventSource::GetSinkCount(), damageSinks + 1);
    ASSERT_EQ(manager->CTargetChangeSource::GetSinkCount(), changeSinks + 1);
    ASSERT_EQ(explosions.GetKilledSource().GetSinkCount(), killSinks + 1);

    Destroy(a);
    EXPECT_EQ(craft->CDamageEventSource::GetSinkCount(), damageSinks);
    EXPECT_EQ(manager->CTargetChangeSource::GetSinkCount(), changeSinks);
    EXPECT_EQ(explosions.GetKilledSource().GetSinkCount(), killSinks);
    Hit(5.0f);
    raider->SetTarget(foe);
    Kill(raider);
    Destroy(foe);
    Frame();
}

// Without their managers the conditions skip what they would subscribe to
// or walk, and do not hold.
TEST_F(ConditionTest, ConditionsWithoutTheirManagersDoNotHold)
{
    CCraft* ally = Targetable("ally", kAffiliationFriendly, CVector3(0.0f, 100.0f, 0.0f));
    Targetable("raider", kAffiliationHostile, CVector3(0.0f, 150.0f, 0.0f));
    craft->SetTarget(ally);
    State().mFrameTime = 100.0f;
    struct SService {
        const char* name;
        CZOVObject* object;
    };
    const std::vector<SService> services = {{"AITask", aiTask.get()},       {"TargetMgr", manager.get()},
                                            {"ExplosionMgr", &explosions}, {"CraftMgr", crafts.get()},
                                            {"Random", random.get()}};
    for (const SService& service : services) GetClassManager()->UnregisterObject(service.name);

    COnDamagedCondition damaged;
    CTargetNotDestroyed alive;
    COnTargetTargetedCondition targeted;
    COnOpponentInRange opponent;
    opponent.SetRangeSquared(1.0e6f);
    CRandomTimeTransition timer;
    const std::vector<std::pair<const char*, CCondition*>> conditions = {
        {"ondamaged", &damaged},      {"targetnotdestroyed", &alive}, {"ontargettargeted", &targeted},
        {"opponentinrange", &opponent}, {"randomtimetransition", &timer},
    };
    for (const auto& [what, condition] : conditions) {
        condition->Bind(&State());
        condition->Start(&State());
    }
    EXPECT_EQ(targeted.Bind(&State()), 1);
    Hit(5.0f);
    for (const auto& [what, condition] : conditions) EXPECT_FALSE(condition->Test(&State())) << what;
    for (const auto& [what, condition] : conditions) condition->Unbind(&State());

    for (const SService& service : services) GetClassManager()->RegisterObject(service.name, service.object);
}
