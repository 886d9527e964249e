// The combat conditions over real crafts in a database: damage events are
// sent through the crafts' own damage sources, kills through the explosion
// manager's killed source.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mission/DamageConditions.h"
#include "support/WatchedConditionsFixture.h"

namespace {

class DamageConditions : public WatchedConditionsFixture {
protected:
    static void Hit(CCraft* target, CDamageEvent event, CGameObject* source = nullptr,
                    CProjectile* projectile = nullptr)
    {
        event.pTarget = target;
        event.pSource = source;
        event.pProjectile = projectile;
        target->GetDamageEventSource().SendEvent(event);
    }
    static CDamageEvent Health(float percent)
    {
        CDamageEvent event;
        event.fHealthPercent = percent;
        event.fHitPoints = percent;
        event.fDamage = 1.0f;
        return event;
    }
    void Kill(CDestructible* killed, CGameObject* killer = nullptr)
    {
        CObjectKilledEvent event{killed, killer};
        explosions.GetKilledSource().SendEvent(event);
    }

};

struct BandCase {
    const char* name;
    float hitpoints;  // below 0: the percentage test
    float percentage;
    float minimum;
    uint8_t measure;
    CDamageEvent event;
    bool fires;
};

// The listing names a case, never its bytes (the name's address differs
// between runs).
void PrintTo(const BandCase& c, std::ostream* out) { *out << c.name; }

CDamageEvent Event(float total, float percent, float hull, float hullPercent, float hullDamage, float shield,
                   float shieldPercent)
{
    CDamageEvent event;
    event.fHitPoints = total;
    event.fHealthPercent = percent;
    event.fHullHitPoints = hull;
    event.fHullPercent = hullPercent;
    event.fHullDamage = hullDamage;
    event.fShieldHitPoints = shield;
    event.fShieldPercent = shieldPercent;
    return event;
}

class ActorDamagedBand : public DamageConditions, public ::testing::WithParamInterface<BandCase> {};

TEST_P(ActorDamagedBand, FiresOnlyInsideTheBand)
{
    const BandCase& c = GetParam();
    CCraft* craft = AddCraft("alpha");
    auto* condition = Make<COnActorDamaged>();
    condition->AddActor("alpha");
    if (c.hitpoints >= 0.0f || c.percentage < -5.0f)
        condition->SetHitpointThreshold(c.hitpoints, c.minimum);
    else
        condition->SetPercentageThreshold(c.percentage, c.minimum);
    condition->SetMeasure(c.measure);
    condition->Start();
    Hit(craft, c.event);
    EXPECT_EQ(Fired(), c.fires ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActorDamagedBand,
    ::testing::Values(
        BandCase{"ZeroPercentAtZero", -10, 0, 0, 0, Event(0, 0, 0, 0, 1, 0, 0), true},
        BandCase{"ZeroPercentAboveZero", -10, 0, 0, 0, Event(1, 0.1f, 1, 1, 1, 0, 0), false},
        // A negative hit-point threshold selects the percentage test, whose
        // threshold is still -10.
        BandCase{"NegativeHitpointsNeverFire", -1, -10, 0, 0, Event(0, 0, 0, 0, 1, 0, 0), false},
        BandCase{"HitpointsAtThreshold", 50, 0, 20, 0, Event(50, 99, 0, 0, 1, 0, 0), true},
        BandCase{"HitpointsAtMinimum", 50, 0, 20, 0, Event(20, 99, 0, 0, 1, 0, 0), true},
        BandCase{"HitpointsBelowMinimum", 50, 0, 20, 0, Event(19.9f, 99, 0, 0, 1, 0, 0), false},
        BandCase{"HitpointsAboveThreshold", 50, 0, 20, 0, Event(50.1f, 99, 0, 0, 1, 0, 0), false},
        BandCase{"HullIgnoresAbsorbedHit", 100, 0, 0, 1, Event(500, 99, 50, 10, 0, 450, 90), false},
        BandCase{"HullCountsHullDamage", 100, 0, 0, 1, Event(500, 99, 50, 10, 5, 450, 90), true},
        BandCase{"ShieldPercent", -10, 50, 0, 2, Event(500, 99, 400, 90, 0, 100, 40), true},
        BandCase{"ShieldPercentAbove", -10, 50, 0, 2, Event(500, 10, 10, 5, 0, 100, 60), false}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

TEST_F(DamageConditions, RepeatsLimitTheFirings)
{
    struct Case {
        uint8_t repeats;
        int firings;            // of five passing hits
        int firingsAfterRestart;  // one more hit after a stop and start
    };
    for (const auto& [repeats, expected, afterRestart] : {Case{1, 1, 1}, Case{3, 3, 3}, Case{0, 5, 6}}) {
        journal.clear();
        CCraft* craft = AddCraft("alpha" + std::to_string(repeats));
        auto* condition = Make<COnActorDamaged>(repeats);
        condition->AddActor(craft->GetName());
        condition->SetPercentageThreshold(50, 0);
        condition->Start();
        for (int i = 0; i < 5; ++i) Hit(craft, Health(10));
        EXPECT_EQ(Fired(), expected) << "repeats " << int(repeats);
        // The latch survives a restart.
        condition->Stop();
        condition->Start();
        Hit(craft, Health(10));
        EXPECT_EQ(Fired(), afterRestart) << "repeats " << int(repeats);
    }
}

TEST_F(DamageConditions, CumulativeDamageAddsUpAndFiresOnEveryLaterHit)
{
    CCraft* damager = AddCraft("hunter");
    CCraft* damagee = AddCraft("prey");
    auto* condition = Make<COnCumulativeDamage>(0);
    condition->SetDamager("hunter");
    condition->SetDamagee("prey");
    condition->Start();
    CDamageEvent event;
    event.fDamage = 60;
    Hit(damagee, event, damager);
    EXPECT_EQ(Fired(), 0);
    event.fDamage = 50;
    Hit(damagee, event, nullptr);  // no source: not the damager's
    EXPECT_EQ(Fired(), 0);
    Hit(damagee, event, damager);
    EXPECT_EQ(Fired(), 1);
    event.fDamage = 1;
    Hit(damagee, event, damager);
    EXPECT_EQ(Fired(), 2);
    EXPECT_FLOAT_EQ(condition->GetRunningTotal(), 111.0f);
}

TEST_F(DamageConditions, DamagedByCountsListedDamagersAndProjectileOnlyNeedsAProjectile)
{
    CCraft* hunter = AddCraft("hunter");
    CCraft* stranger = AddCraft("stranger");
    CCraft* prey = AddCraft("prey");
    auto* condition = Make<COnDamagedBy>(0);
    condition->AddDamager("hunter");
    condition->AddDamagee("prey");
    condition->SetPercentageThreshold(50);
    condition->SetProjectileOnly(true);
    condition->Start();
    Hit(prey, Health(40), hunter);  // a collision
    Hit(prey, Health(40), stranger, SomeProjectile());
    Hit(prey, Health(60), hunter, SomeProjectile());
    EXPECT_EQ(Fired(), 0);
    Hit(prey, Health(50), hunter, SomeProjectile());
    EXPECT_EQ(Fired(), 1);
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0], (std::map<std::string, std::string>{{"damagee", "prey"}, {"damager", "hunter"}}));
}

TEST_F(DamageConditions, ActorDamagedNamesItsTarget)
{
    AddCraft("alpha");
    CCraft* beta = AddCraft("beta");
    auto* condition = Make<COnActorDamaged>();
    condition->AddActor("alpha");
    condition->AddActor("beta");
    condition->AddActor("beta");
    EXPECT_EQ(condition->GetActors().Size(), 2u);
    condition->SetPercentageThreshold(100, 0);
    condition->Start();
    Hit(beta, Health(10));
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0], (std::map<std::string, std::string>{{"target", "beta"}}));
}

TEST_F(DamageConditions, FractionDestroyedCountsDistinctTargetsAndForgetsCountedNames)
{
    auto* condition = Make<COnFractionDestroyed>(1);
    for (const char* name : {"a", "b", "c", "d", "a"}) condition->AddTarget(name);
    EXPECT_FLOAT_EQ(condition->GetTargetCount(), 4.0f);
    condition->SetThreshold(0.5f);
    condition->Start();
    CCraft* a = AddCraft("a");
    CCraft* b = AddCraft("b");
    Kill(a);
    EXPECT_EQ(Fired(), 0);
    Kill(a);  // counted once: "a" left the list
    EXPECT_EQ(Fired(), 0);
    Kill(b);
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(condition->GetTargets(), (std::vector<std::string>{"c", "d"}));
}

TEST_F(DamageConditions, FractionDestroyedMatchesOnlyTheFirstPlayerAsPlayer)
{
    CCraft* one = AddCraft("pilot1");
    CCraft* two = AddCraft("pilot2");
    db->SetPlayer(one, 0);
    db->SetPlayer(two, 1);
    auto* condition = Make<COnFractionDestroyed>(0);
    condition->AddTarget("_player");
    condition->Start();
    Kill(two);
    EXPECT_EQ(Fired(), 0);
    Kill(one);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(DamageConditions, FractionDestroyedByADestroyerThatWasDestroyed)
{
    CCraft* hunter = AddCraft("hunter");
    CCraft* other = AddCraft("other");
    CCraft* prey = AddCraft("prey");
    auto* condition = Make<COnFractionDestroyed>(0);
    condition->AddTarget("prey");
    condition->SetDestroyer("hunter");
    condition->Start();
    Kill(prey, other);
    EXPECT_EQ(Fired(), 0);
    Kill(prey, hunter);
    EXPECT_EQ(Fired(), 1);
    // A craft made after the destroyer went may sit at its old address: it
    // is not the destroyer.
    ASSERT_EQ(db->DestroyObjectByName("hunter"), 0);
    CCraft* successor = AddCraft("successor");
    Kill(prey, successor);
    Kill(prey, nullptr);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(DamageConditions, FollowsThePlayerAcrossRespawns)
{
    CCraft* first = AddCraft("pilot");
    db->SetPlayer(first, 0);
    auto* condition = Make<COnActorDamaged>();
    condition->AddActor("_player");
    condition->SetPercentageThreshold(100, 0);
    condition->Start();
    Hit(first, Health(10));
    EXPECT_EQ(Fired(), 1);
    CCraft* second = AddCraft("pilot_respawned");
    db->SetPlayer(second, 0);
    EXPECT_FALSE(first->GetDamageEventSource().HasSinks());
    Hit(first, Health(10));
    EXPECT_EQ(Fired(), 1);
    Hit(second, Health(10));
    EXPECT_EQ(Fired(), 2);
}

// "_player" and the craft's own name bind one craft: its destruction must
// leave neither entry pointing at it.
TEST_F(DamageConditions, TwoNamesForOneCraftBothForgetIt)
{
    CCraft* pilot = AddCraft("pilot");
    db->SetPlayer(pilot, 0);
    auto* damaged = Make<COnActorDamaged>();
    auto* by = Make<COnDamagedBy>();
    auto* cumulative = Make<COnCumulativeDamage>();
    for (const char* name : {"_player", "pilot"}) {
        damaged->AddActor(name);
        by->AddDamager(name);
        by->AddDamagee(name);
    }
    cumulative->SetDamager("pilot");
    cumulative->SetDamagee("pilot");
    for (auto& condition : conditions) condition->Start();
    ASSERT_EQ(db->DestroyObjectByName("pilot"), 0);
    for (auto& condition : conditions) condition->Stop();
    conditions.clear();
}

TEST_F(DamageConditions, AddedObjectOfTheNameIsWatched)
{
    auto* condition = Make<COnDamagedBy>(0);
    condition->AddDamager("hunter");
    condition->AddDamagee("prey");
    condition->SetHitpointThreshold(100);
    condition->Start();
    CCraft* hunter = AddCraft("hunter");
    CCraft* prey = AddCraft("prey");
    Hit(prey, Health(10), hunter);
    EXPECT_EQ(Fired(), 1);
}

// Every kind deleted while running, stopped, and after its watched objects
// went in either state; the sanitizers see any pointer used after that.
TEST_F(DamageConditions, SurvivesDestructionOfWatchedObjectsInEveryState)
{
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        conditions.clear();
        for (const char* name : {"hunter", "prey"}) AddCraft(name);
        auto* damaged = Make<COnActorDamaged>();
        damaged->AddActor("prey");
        damaged->SetPercentageThreshold(100, 0);
        auto* by = Make<COnDamagedBy>();
        by->AddDamager("hunter");
        by->AddDamagee("prey");
        by->SetHitpointThreshold(100);
        auto* cumulative = Make<COnCumulativeDamage>();
        cumulative->SetDamager("hunter");
        cumulative->SetDamagee("prey");
        auto* fraction = Make<COnFractionDestroyed>();
        fraction->AddTarget("prey");
        fraction->SetDestroyer("hunter");
        for (auto& condition : conditions) condition->Start();
        if (state % 2 == 1)
            for (auto& condition : conditions) condition->Stop();
        if (state >= 2) {
            ASSERT_EQ(db->DestroyObjectByName("hunter"), 0);
            ASSERT_EQ(db->DestroyObjectByName("prey"), 0);
            for (auto& condition : conditions) {
                condition->Start();
                condition->Stop();
            }
            if (state == 2)
                for (auto& condition : conditions) condition->Start();
        } else {
            conditions.clear();
            ASSERT_EQ(db->DestroyObjectByName("hunter"), 0);
            ASSERT_EQ(db->DestroyObjectByName("prey"), 0);
        }
    }
    conditions.clear();
}

}  // namespace
