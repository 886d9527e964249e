// The targeting, tractor-beam and wing conditions over real crafts, beams
// and wings in a database: target changes come from the registered target
// manager's source, beam events from the beams' own sources, kills from the
// explosion manager's killed source (or, to fix the order in which the wing
// and the condition hear a kill, straight to each).
#include <gtest/gtest.h>

#include <string>

#include "craft/Craft.h"
#include "mission/TargetingConditions.h"
#include "support/LogRecorder.h"
#include "support/WatchedConditionsFixture.h"

namespace {

class TargetingConditions : public WatchedConditionsFixture {
protected:
    void Target(CCraft* targeter, CGameObject* target)
    {
        CTargetChangeEvent event{targeter, target};
        manager->CTargetChangeSource::SendEvent(event);
    }
    CTractorBeam* AddBeam(const std::string& name, CGameObject* parent = nullptr)
    {
        auto* beam = dynamic_cast<CTractorBeam*>(GetClassManager()->CreateObject(CTractorBeam::kClassID, nullptr));
        EXPECT_NE(beam, nullptr);
        beam->SetNode(new CWorldNode());
        beam->SetName(name);
        if (!parent) engine->GetDynamicRootNode()->AddChild(beam->GetNode());
        EXPECT_EQ(db->AddObject(beam, parent), 0);
        return beam;
    }
    static void Beam(CTractorBeam* beam, CCraft* craft, uint8_t kind)
    {
        CTractorBeamEvent event{beam, craft, kind};
        beam->GetTractorBeamSource().SendEvent(event);
    }
};

TEST_F(TargetingConditions, FiresWhenAListedEnemyTargetsThePlayerAndHandsBothNames)
{
    CCraft* player = AddCraft("hero", kAffiliationFriendly);
    db->SetPlayer(player, 0);
    CCraft* raider = AddCraft("raider");
    CCraft* bandit = AddCraft("bandit");
    CCraft* other = AddCraft("other");
    auto* condition = Make<COnCraftTargetted>(0);
    condition->AddTarget("_player");
    condition->AddTargeter("raider");
    condition->AddTargeter("bandit");
    ASSERT_EQ(condition->Start(), 0);

    CLogRecorder log;
    Target(raider, player);
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(LastContext("target"), "hero");
    EXPECT_EQ(LastContext("targeter"), "raider");
    EXPECT_TRUE(log.Has(kLogInfo, "hero targeted by raider : set up action context in event watch"));

    Target(bandit, player);
    EXPECT_EQ(Fired(), 2);
    Target(other, player);      // not a listed targeter
    Target(raider, bandit);     // not a listed target
    Target(raider, nullptr);    // lost its target
    EXPECT_EQ(Fired(), 2);
    condition->Stop();
    Target(raider, player);
    EXPECT_EQ(Fired(), 2);
}

TEST_F(TargetingConditions, WithoutTargetersNothingFires)
{
    CCraft* player = AddCraft("hero", kAffiliationFriendly);
    CCraft* raider = AddCraft("raider");
    auto* condition = Make<COnCraftTargetted>(0);
    condition->AddTarget("hero");
    ASSERT_EQ(condition->Start(), 0);
    Target(raider, player);
    EXPECT_EQ(Fired(), 0);
    condition->Stop();
}

TEST_F(TargetingConditions, ThePlayerIsFollowedToARespawnedCraftAndLateNamesBind)
{
    CCraft* first = AddCraft("hero", kAffiliationFriendly);
    db->SetPlayer(first, 0);
    auto* condition = Make<COnCraftTargetted>(0);
    condition->AddTarget("_player");
    condition->AddTargeter("raider");
    ASSERT_EQ(condition->Start(), 0);
    EXPECT_TRUE(condition->IsUnresolved());
    CCraft* raider = AddCraft("raider");  // bound when added

    ASSERT_EQ(db->DestroyObjectByName("hero"), 0);
    CCraft* second = AddCraft("hero2", kAffiliationFriendly);
    db->SetPlayer(second, 0);
    Target(raider, second);
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(LastContext("target"), "hero2");
    condition->Stop();
}

TEST_F(TargetingConditions, TractorBeamRepeatsTwoFiresTwiceAndIgnoresLaterEventsAfterARestart)
{
    CCraft* prey = AddCraft("prey");
    CTractorBeam* beam = AddBeam("beam");
    auto* condition = Make<COnTractorBeamEvent>(2);
    condition->AddTarget("prey");
    condition->SetTractorBeam("beam");
    ASSERT_EQ(condition->Start(), 0);
    EXPECT_EQ(condition->GetBeam(), beam);
    Beam(beam, prey, CTractorBeamEvent::kCaught);
    Beam(beam, prey, CTractorBeamEvent::kCaught);
    EXPECT_EQ(Fired(), 2);
    EXPECT_EQ(LastContext("target"), "prey");
    EXPECT_TRUE(condition->IsSpent());
    Beam(beam, prey, CTractorBeamEvent::kCaught);
    condition->Stop();
    ASSERT_EQ(condition->Start(), 0);
    Beam(beam, prey, CTractorBeamEvent::kCaught);
    EXPECT_EQ(Fired(), 2);
    condition->Stop();
}

TEST_F(TargetingConditions, AReleaseConditionFiresOnReleasesOnly)
{
    CCraft* prey = AddCraft("prey");
    CCraft* stranger = AddCraft("stranger");
    CTractorBeam* beam = AddBeam("beam");
    auto* condition = Make<COnTractorBeamEvent>(0);
    condition->AddTarget("prey");
    condition->SetTractorBeam("beam");
    condition->SetAwaitedKind(CTractorBeamEvent::kReleased);
    ASSERT_EQ(condition->Start(), 0);
    Beam(beam, prey, CTractorBeamEvent::kCaught);
    Beam(beam, stranger, CTractorBeamEvent::kReleased);
    EXPECT_EQ(Fired(), 0);
    Beam(beam, prey, CTractorBeamEvent::kReleased);
    EXPECT_EQ(Fired(), 1);
    condition->Stop();
}

TEST_F(TargetingConditions, ABeamBelowTheNamedObjectIsFoundDepthFirst)
{
    CCraft* carrier = AddCraft("carrier");
    CTractorBeam* outer = AddBeam("outer", carrier);
    CTractorBeam* inner = AddBeam("inner", outer);
    EXPECT_EQ(COnTractorBeamEvent::FindTractorBeam(carrier), inner);
    EXPECT_EQ(COnTractorBeamEvent::FindTractorBeam(outer), inner);
    EXPECT_EQ(COnTractorBeamEvent::FindTractorBeam(inner), inner);
    EXPECT_EQ(COnTractorBeamEvent::FindTractorBeam(AddCraft("plain")), nullptr);

    CCraft* prey = AddCraft("prey");
    auto* condition = Make<COnTractorBeamEvent>(0);
    condition->AddTarget("prey");
    condition->SetTractorBeam("carrier");
    ASSERT_EQ(condition->Start(), 0);
    Beam(inner, prey, CTractorBeamEvent::kCaught);
    EXPECT_EQ(Fired(), 1);
    // The beam goes with its carrier; the condition lets go of it first.
    ASSERT_EQ(db->DestroyObjectByName("carrier"), 0);
    EXPECT_EQ(condition->GetBeam(), nullptr);
    condition->Stop();
}

TEST_F(TargetingConditions, AWingOfThreeFiresOnTheThirdKillInEitherOrder)
{
    for (bool conditionFirst : {true, false}) {
        SCOPED_TRACE(conditionFirst ? "condition first" : "wing first");
        const std::string tag = conditionFirst ? "c" : "w";
        CCraft* a = AddCraft("a" + tag);
        CCraft* b = AddCraft("b" + tag);
        CCraft* c = AddCraft("c" + tag);
        CWing* wing = AddWing("Wing" + tag, {a, b, c});
        auto* condition = Make<COnWingDestroyed>(1);
        condition->SetWing("Wing" + tag);
        ASSERT_EQ(condition->Start(), 0);
        const int before = Fired();
        for (CCraft* craft : {a, b, c}) {
            CObjectKilledEvent event{craft, nullptr};
            if (conditionFirst) {
                condition->HandleEvent(event, nullptr);
                wing->HandleEvent(event, nullptr);
            } else {
                wing->HandleEvent(event, nullptr);
                condition->HandleEvent(event, nullptr);
            }
            EXPECT_EQ(Fired() - before, craft == c ? 1 : 0);
        }
        condition->Stop();
    }
}

TEST_F(TargetingConditions, AWingKilledThroughTheExplosionManagerFiresOnce)
{
    CCraft* a = AddCraft("a");
    CCraft* b = AddCraft("b");
    AddWing("pair", {a, b});
    auto* condition = Make<COnWingDestroyed>(0);
    condition->SetWing("pair");
    ASSERT_EQ(condition->Start(), 0);
    for (CCraft* craft : {a, b}) {
        CObjectKilledEvent event{craft, nullptr};
        explosions.GetKilledSource().SendEvent(event);
    }
    EXPECT_EQ(Fired(), 1);
    condition->Stop();
}

TEST_F(TargetingConditions, AWingDestroyedWhileTheConditionIsStoppedIsNotUsed)
{
    CCraft* a = AddCraft("a");
    AddWing("solo", {a});
    auto* condition = Make<COnWingDestroyed>(0);
    condition->SetWing("solo");
    ASSERT_EQ(db->DestroyObjectByName("solo"), 0);
    ASSERT_EQ(condition->Start(), 0);
    EXPECT_EQ(condition->GetWing(), nullptr);
    CObjectKilledEvent event{a, nullptr};
    explosions.GetKilledSource().SendEvent(event);
    EXPECT_EQ(Fired(), 0);
    // A wing of the name added later is taken.
    CCraft* b = AddCraft("b");
    CWing* again = AddWing("solo", {b});
    EXPECT_EQ(condition->GetWing(), again);
    CObjectKilledEvent second{b, nullptr};
    explosions.GetKilledSource().SendEvent(second);
    EXPECT_EQ(Fired(), 1);
    condition->Stop();
}

TEST_F(TargetingConditions, ConditionsDeletedWhileRunningLeaveTheirSourcesUntouched)
{
    CCraft* prey = AddCraft("prey");
    CCraft* raider = AddCraft("raider");
    CTractorBeam* beam = AddBeam("beam");
    AddWing("w", {prey});
    auto* targetted = Make<COnCraftTargetted>(0);
    targetted->AddTarget("prey");
    targetted->AddTargeter("raider");
    auto* tractor = Make<COnTractorBeamEvent>(0);
    tractor->AddTarget("prey");
    tractor->SetTractorBeam("beam");
    auto* wing = Make<COnWingDestroyed>(0);
    wing->SetWing("w");
    for (CMissionCondition* condition : {static_cast<CMissionCondition*>(targetted),
                                         static_cast<CMissionCondition*>(tractor),
                                         static_cast<CMissionCondition*>(wing)})
        ASSERT_EQ(condition->Start(), 0);
    conditions.clear();
    Target(raider, prey);
    Beam(beam, prey, CTractorBeamEvent::kCaught);
    CObjectKilledEvent event{prey, nullptr};
    explosions.GetKilledSource().SendEvent(event);
    EXPECT_EQ(db->DestroyObjectByName("beam"), 0);
    EXPECT_EQ(Fired(), 0);
}

}  // namespace
