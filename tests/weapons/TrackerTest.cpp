#include "weapons/Tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/CollisionRecord.h"
#include "core/Factory.h"
#include "core/Utilities.h"
#include "weapons/HomingFixture.h"

namespace {

constexpr float kDegree = 0.017453292f;

float AngleBetween(const CVector3& a, const CVector3& b)
{
    const float c = CVector3::Dot(a, b) / (a.Length() * b.Length());
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c)));
}

class TrackerTest : public HomingFixture {};

TEST_F(TrackerTest, FliesStraightAndAcceleratesThroughItsDumbFireTimeThenSteers)
{
    CDestructible* target = MakeTarget("target", CVector3(1000, 0, 0));
    auto* tracker = Launch<CTracker>(CVector3(), nullptr, target);
    tracker->SetProperty("dumbfiretime", CValue(1.0f));
    for (int k = 1; k < 50; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_EQ(Forward(tracker), CVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(Position(tracker).x, 0.0f);
    EXPECT_NEAR(tracker->GetVelocity().Length(), 10.0f + 49 * 0.2f, 1e-3f);
    controller->Update(20.0f, 20.0f);
    EXPECT_GT(Forward(tracker).x, 0.001f);
}

TEST_F(TrackerTest, NoUpdateTurnsMoreThanTheTurnRateTimesTheTime)
{
    CDestructible* target = MakeTarget("target", CVector3(1000, -1000, 0));
    auto* tracker = Launch<CTracker>(CVector3(), nullptr, target);
    for (int k = 0; k < 20; ++k) {
        const CVector3 before = Forward(tracker);
        controller->Update(20.0f, 20.0f);
        const float turned = AngleBetween(before, Forward(tracker));
        EXPECT_LE(turned, 0.9f * kDegree * 1.001f) << k;
        EXPECT_GT(turned, 0.85f * kDegree) << k;
    }
}

TEST_F(TrackerTest, ALaunchFasterThanItsMaximumDropsToItAtTheFirstUpdate)
{
    CDestructible* owner = MakeTarget("owner", CVector3(0, -100, 0));
    owner->SetVelocity(CVector3(0, 200, 0));
    auto* tracker = Launch<CTracker>(CVector3(), owner);
    controller->Update(20.0f, 20.0f);
    EXPECT_FLOAT_EQ(tracker->GetVelocity().Length(), 120.0f);
    // Along its own forward axis, moved at that speed.
    EXPECT_NEAR(Position(tracker).y, 120.0f * 0.02f, 1e-4f);
}

TEST_F(TrackerTest, WithAMissLimitOfOneTheFirstExitIsFreeAndTheSecondEndsSteering)
{
    CDestructible* target = MakeTarget("target", CVector3(0, 1000, 0));
    auto* tracker = Launch<CTracker>(CVector3(), nullptr, target);
    tracker->SetProperty("dumbfireaftermissnum", CValue(static_cast<uint8_t>(1)));
    tracker->SetProperty("turnrate", CValue(0.0f));
    const struct {
        CVector3 at;
        uint8_t misses;
    } steps[] = {{{0, 1000, 0}, 0}, {{0, -1000, 0}, 0}, {{0, 1000, 0}, 0}, {{0, -1000, 0}, 1}};
    for (const auto& step : steps) {
        target->SetPosition(step.at);
        controller->Update(20.0f, 20.0f);
        EXPECT_EQ(tracker->GetMissCount(), step.misses);
    }
    // Steering ended for good: a target ahead and to the side no longer
    // turns it.
    tracker->SetProperty("turnrate", CValue(45.0f));
    target->SetPosition(CVector3(500, 1000, 0));
    for (int k = 0; k < 5; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_EQ(Forward(tracker), CVector3(0, 1, 0));
}

TEST_F(TrackerTest, TheFrontConeIsKeptInDegreesAndTestedByItsCosine)
{
    CDestructible* target = MakeTarget("target", CVector3(0, 1000, 0));
    auto* tracker = Launch<CTracker>(CVector3(), nullptr, target);
    tracker->SetProperty("frontconeangle", CValue(30.0f));
    tracker->SetProperty("dumbfiretime", CValue(2.0f));
    EXPECT_FLOAT_EQ(tracker->GetProperty("frontconeangle").AsFloat(), 30.0f);
    EXPECT_FLOAT_EQ(tracker->GetProperty("dumbfiretime").AsFloat(), 2000.0f);
    EXPECT_FLOAT_EQ(tracker->GetFrontConeCosine(), FastCos(30.0f * kDegree));
    tracker->SetProperty("dumbfiretime", CValue(0.0f));
    tracker->SetProperty("dumbfireaftermissnum", CValue(static_cast<uint8_t>(3)));
    tracker->SetProperty("turnrate", CValue(0.0f));
    // 35 degrees off the nose is outside, 25 inside: out (free), in, out.
    auto at = [](float degrees) {
        return CVector3(1000 * std::sin(degrees * kDegree), 1000 * std::cos(degrees * kDegree), 0);
    };
    for (float degrees : {35.0f, 25.0f, 35.0f}) {
        target->SetPosition(at(degrees));
        controller->Update(1.0f, 1.0f);
    }
    EXPECT_EQ(tracker->GetMissCount(), 1);
}

TEST_F(TrackerTest, TheOwnersDestructionDropsTheTargetUnlessItTracksOn)
{
    for (const bool tracksOn : {false, true}) {
        SCOPED_TRACE(tracksOn);
        const std::string side = tracksOn ? " tracking on" : "";
        CDestructible* owner = MakeTarget("owner" + side, CVector3(0, -100, 0));
        CDestructible* target = MakeTarget("target" + side, CVector3(0, 1000, 0));
        auto* tracker = Launch<CTracker>(CVector3(), owner, target);
        tracker->SetProperty("tracksafterownerdeath", CValue(tracksOn));
        db->DestroyObjectByNetID(owner->GetNetID());
        EXPECT_EQ(tracker->GetOwnerActor(), nullptr);
        EXPECT_EQ(tracker->GetTarget(), tracksOn ? target : nullptr);
    }
}

TEST_F(TrackerTest, MissilesRaiseTheTargetsLockCountUpToItsMaximum)
{
    CDestructible* limited = MakeTarget("limited", CVector3(0, 1000, 0));
    limited->SetProperty("maxlockcount", CValue(2u));
    CDestructible* plain = MakeTarget("plain", CVector3(0, 1000, 0));
    for (int k = 0; k < 3; ++k) {
        Launch<CTrackerMissile>(CVector3(), host, limited);
        Launch<CTrackerMissile>(CVector3(), host, plain);
    }
    controller->Update(20.0f, 20.0f);
    EXPECT_EQ(limited->GetProperty("lockcount").AsULong(), 2u);
    EXPECT_EQ(plain->GetProperty("lockcount").AsULong(), 1u);
}

TEST_F(TrackerTest, AMissileDealsItsDamageAndTheDamageToAllyToItsOwnersSide)
{
    CDestructible* enemy = MakeTarget("enemy", CVector3(0, 1000, 0));
    CDestructible* ally = MakeTarget("ally", CVector3(0, 1000, 0));
    ally->SetAffiliation(host->GetAffiliation());
    auto* missile = Launch<CTrackerMissile>(CVector3(), host, enemy);
    missile->SetProperty("damage", CValue(44.0f));
    missile->SetProperty("damagetoally", CValue(3.0f));
    EXPECT_FLOAT_EQ(missile->GetDamageAgainst(enemy), 44.0f);
    EXPECT_FLOAT_EQ(missile->GetDamageAgainst(ally), 3.0f);
    auto* tracker = Launch<CTracker>(CVector3(), host, enemy);
    EXPECT_FLOAT_EQ(tracker->GetDamageAgainst(enemy), 0.0f);
}

TEST_F(TrackerTest, NumbersThatAreNotFiniteAreIgnoredAndAbsoluteValuesKept)
{
    auto* flak = Launch<CTrackerFlak>(CVector3());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const char* key : {"maxvelocity", "turnrate", "dumbfiretime", "frontconeangle", "damage", "expansionrate",
                            "conehalfangle", "initialradius", "leaddistance"}) {
        CValue before;
        flak->GetBuiltinProperty(key, before);
        for (float bad : {nan, inf, -inf}) EXPECT_EQ(flak->SetBuiltinProperty(key, CValue(bad)), kPropertyHandled);
        CValue after;
        flak->GetBuiltinProperty(key, after);
        EXPECT_EQ(after.AsFloat(), before.AsFloat()) << key;
    }
    flak->SetProperty("leaddistance", CValue(-25.0f));
    flak->SetProperty("conehalfangle", CValue(-30.0f));
    EXPECT_FLOAT_EQ(flak->GetProperty("leaddistance").AsFloat(), 25.0f);
    EXPECT_NEAR(flak->GetProperty("conehalfangle").AsFloat(), 30.0f, 1e-4f);
    EXPECT_NEAR(flak->GetProperty("turnrate").AsFloat(), 45.0f, 1e-4f);
}

// --- The flak ---

TEST_F(TrackerTest, AFlakBurstsInTheBandInFrontOfItsTargetOrOnAHit)
{
    struct SCase {
        const char* what;
        CVector3 at;
        bool bursts;
    };
    const SCase cases[] = {
        {"250 ahead", {0, 250, 0}, true},
        {"250 at 20 degrees", {250 * std::sin(20 * kDegree), 250 * std::cos(20 * kDegree), 0}, true},
        {"250 at 30 degrees", {250 * std::sin(30 * kDegree), 250 * std::cos(30 * kDegree), 0}, false},
        {"250 behind", {0, -250, 0}, false},
        {"50 ahead", {0, 50, 0}, false},
        {"350 ahead", {0, 350, 0}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDestructible* target = MakeTarget(c.what, CVector3());
        auto* flak = Launch<CTrackerFlak>(c.at, host, target, Yawed(180));
        flak->SetProperty("dumbfiretime", CValue(1.0f));
        controller->Update(1.0f, 1.0f);
        EXPECT_EQ(flak->IsBursting(), c.bursts);
        EXPECT_EQ(flak->IsHidden(), c.bursts);
        if (c.bursts) continue;
        // A hit bursts it wherever it is.
        flak->OnCollision(nullptr);
        controller->Update(1.0f, 1.0f);
        EXPECT_TRUE(flak->IsBursting());
        EXPECT_TRUE(controller->IsInPlay(flak));
        EXPECT_NEAR(flak->GetLifespan(), (200.0f - 100.0f) / 30.0f, 1e-4f);
    }
}

TEST_F(TrackerTest, TheBurstDamagesEachObjectOnceLessTowardItsEdge)
{
    CDestructible* centre = MakeTarget("centre", CVector3(0, 250, 0));
    CDestructible* near = MakeTarget("near", CVector3(0, 350, 0));
    CDestructible* far = MakeTarget("far", CVector3(0, 450, 0));
    auto* flak = Launch<CTrackerFlak>(CVector3(0, 250, 0), host, centre);
    flak->SetProperty("explosionclass", CValue("CTestExplosion"));
    flak->SetProperty("explodeitem", CValue("boom"));
    flak->OnCollision(nullptr);
    controller->Update(1.0f, 1.0f);
    ASSERT_TRUE(flak->IsBursting());
    ASSERT_EQ(explosions.impacts.size(), 1u);
    EXPECT_EQ(explosions.impacts[0].object, flak);
    EXPECT_EQ(explosions.impacts[0].className, "CTestExplosion");
    EXPECT_EQ(explosions.impacts[0].item, "boom");
    EXPECT_EQ(explosions.impacts[0].direction, CVector3(0, 0, 1));
    EXPECT_NEAR(explosions.impacts[0].point.y, 250.0f, 0.1f);

    const CVector3 at = Position(flak);
    EXPECT_NEAR(flak->GetDamageAgainst(centre), 150.0f * (200.0f - (Position(centre) - at).Length()) / 200.0f, 1e-3f);
    flak->SetLocalPosition(Position(centre));
    EXPECT_FLOAT_EQ(flak->GetDamageAgainst(centre), 150.0f);
    EXPECT_FLOAT_EQ(flak->GetDamageAgainst(near), 75.0f);
    CCollisionRecord* own = task->GetRecord(flak);
    ASSERT_NE(own, nullptr);
    float entry = 1.0f, exit = 1.0f;
    CVector3 point;
    struct {
        CDestructible* object;
        bool hit;
    } tries[] = {{centre, true}, {near, false}, {far, false}, {centre, false}};
    // Within the radius 100 at first: the near one touches its edge only.
    for (const auto& t : tries)
        EXPECT_EQ(flak->IntersectSegment(own, task->GetRecord(t.object), entry, exit, point), t.hit)
            << t.object->GetName();
    EXPECT_EQ(entry, 0.0f);
    EXPECT_EQ(exit, 0.0f);
    flak->SetProperty("initialradius", CValue(150.0f));
    EXPECT_TRUE(flak->IntersectSegment(own, task->GetRecord(near), entry, exit, point));
    EXPECT_FALSE(flak->IntersectSegment(own, task->GetRecord(near), entry, exit, point));
    EXPECT_FALSE(flak->IntersectSegment(own, task->GetRecord(far), entry, exit, point));
}

TEST_F(TrackerTest, ABurstThatCannotGrowEndsAtOnceAndANonPositiveMaximumRadiusIsRefused)
{
    auto* flak = Launch<CTrackerFlak>(CVector3());
    for (float radius : {0.0f, -5.0f})
        EXPECT_EQ(flak->SetBuiltinProperty("maxradius", CValue(radius)), kPropertyRefused);
    EXPECT_FLOAT_EQ(flak->GetProperty("maxradius").AsFloat(), 200.0f);
    flak->SetProperty("expansionrate", CValue(0.0f));
    flak->OnCollision(nullptr);
    flak->Update(1.0f);
    EXPECT_TRUE(flak->IsBursting());
    EXPECT_FLOAT_EQ(flak->GetLifespan(), 0.0f);
    controller->Update(1.0f, 1.0f);
    EXPECT_FALSE(controller->IsInPlay(flak));
}

TEST_F(TrackerTest, PooledTrackersComeBackWithTheirDefaults)
{
    auto* flak = Launch<CTrackerFlak>(CVector3(), host);
    flak->SetProperty("tracksafterownerdeath", CValue(true));
    flak->SetProperty("damage", CValue(1.0f));
    flak->SetProperty("turnrate", CValue(10.0f));
    flak->OnCollision(nullptr);
    controller->Update(1.0f, 1.0f);
    ASSERT_TRUE(flak->IsBursting());
    flak->ResetForReuse();
    EXPECT_FALSE(flak->IsBursting());
    EXPECT_FALSE(flak->IsStarted());
    EXPECT_EQ(flak->GetOwnerActor(), nullptr);
    EXPECT_FLOAT_EQ(flak->GetDamage(), 30.0f);
    EXPECT_FLOAT_EQ(flak->GetBurstRadius(), 100.0f);
    EXPECT_FLOAT_EQ(flak->GetLifespan(), 60.0f);
    EXPECT_NEAR(flak->GetProperty("turnrate").AsFloat(), 45.0f, 1e-4f);
    EXPECT_TRUE(flak->GetProperty("tracksafterownerdeath").AsBool());
}

TEST_F(TrackerTest, HomingClassesAreMadeByNameAndByIDWithTheirBases)
{
    struct Case {
        const char* name;
        uint32_t id;
        const char* baseName;
        uint32_t baseID;
        bool recyclable;
    };
    const Case cases[] = {
        {"CTracker", CTracker::kClassID, "CProjectile", CProjectile::kClassID, false},
        {"CTrackerMissile", CTrackerMissile::kClassID, "CTracker", CTracker::kClassID, true},
        {"CTrackerFlak", CTrackerFlak::kClassID, "CTrackerMissile", CTrackerMissile::kClassID, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFactory* factory = GetClassManager()->FindFactory(c.id);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->HasCategory("GOBClass"));
        EXPECT_STREQ(factory->GetBaseClassName(), c.baseName);
        EXPECT_EQ(db->GetBaseClassID(c.id), c.baseID);
        EXPECT_EQ(db->GetClassName(c.id), c.name);
        std::string lower = c.name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (CZOVObject* object : {GetClassManager()->CreateObjectByName(lower, nullptr),
                                   GetClassManager()->CreateObject(c.id, nullptr)}) {
            auto* tracker = dynamic_cast<CTracker*>(object);
            ASSERT_NE(tracker, nullptr);
            EXPECT_EQ(tracker->GetClassID(), c.id);
            EXPECT_TRUE(tracker->IsKindOf(c.baseID));
            EXPECT_EQ(tracker->IsRecyclable(), c.recyclable);
            EXPECT_FLOAT_EQ(tracker->GetLifespan(), 60.0f);
            CPropertyMap properties;
            tracker->GetBuiltinProperties(properties);
            EXPECT_EQ(properties.count("frontconeangle"), 1u);
            EXPECT_EQ(properties.count("lifespan"), 1u);
            EXPECT_EQ(properties.count("damage"), c.recyclable ? 1u : 0u);
            EXPECT_EQ(tracker->GetBuiltinPropertyNames().count("maxvelocity"), 1u);
            GetClassManager()->DestroyObject(object);
        }
    }
    CGOBCreateArgs args("m1");
    auto* named = dynamic_cast<CTrackerMissile*>(GetClassManager()->CreateObjectByName("CTrackerMissile", &args));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(db->FindObjectByName("m1"), named);
}

}  // namespace
