// The collision conditions over real crafts in a database: hits are sent
// through the crafts' own damage sources with the source and projectile a
// collision, a projectile hit or a terrain hit gives them.
#include <gtest/gtest.h>

#include <string>

#include "actorctrl/OutOfWorldCtrl.h"
#include "mission/CollisionConditions.h"
#include "support/WatchedConditionsFixture.h"

namespace {

enum class HitKind { Collision, Projectile, Terrain, OwnerlessProjectile };

class CollisionConditions : public WatchedConditionsFixture {
protected:
    static void Send(CCraft* target, HitKind hit, CGameObject* other = nullptr, float amount = 10.0f)
    {
        CDamageEvent event;
        event.fDamage = amount;
        event.pTarget = target;
        event.pSource = hit == HitKind::Collision || hit == HitKind::Projectile ? other : nullptr;
        event.pProjectile = hit == HitKind::Projectile || hit == HitKind::OwnerlessProjectile ? SomeProjectile() : nullptr;
        target->GetDamageEventSource().SendEvent(event);
    }
    COutOfWorldCtrl* AddOutOfWorld()
    {
        auto* controller = new COutOfWorldCtrl();
        controller->SetName("_oow");
        EXPECT_EQ(db->AddObject(controller, nullptr), 0);
        return controller;
    }
};

struct KindCase {
    const char* name;
    int kind;  // 0 craft, 1 projectile, 2 terrain
    HitKind hit;
    bool fires;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class CollisionKinds : public CollisionConditions, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CollisionKinds, TellHitsApartBySourceAndProjectile)
{
    const KindCase& c = GetParam();
    CCraft* craft = AddCraft("alpha");
    CCraft* other = AddCraft("beta");
    CCollisionWatchCondition* condition = nullptr;
    if (c.kind == 0) {
        auto* craftCondition = Make<COnCraftCollision>();
        craftCondition->SetCraft("alpha");
        condition = craftCondition;
    } else if (c.kind == 1) {
        auto* projectileCondition = Make<COnProjectileCollision>();
        projectileCondition->SetCraft("alpha");
        condition = projectileCondition;
    } else {
        auto* terrainCondition = Make<COnTerrainCollision>();
        terrainCondition->SetCraft("alpha");
        condition = terrainCondition;
    }
    condition->Start();
    Send(craft, c.hit, other);
    EXPECT_EQ(Fired(), c.fires ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollisionKinds,
    ::testing::Values(KindCase{"CraftOnCollision", 0, HitKind::Collision, true},
                      KindCase{"CraftOnProjectile", 0, HitKind::Projectile, false},
                      KindCase{"CraftOnTerrain", 0, HitKind::Terrain, false},
                      KindCase{"ProjectileOnProjectile", 1, HitKind::Projectile, true},
                      KindCase{"ProjectileOnOwnersRam", 1, HitKind::Collision, false},
                      KindCase{"ProjectileOnOwnerless", 1, HitKind::OwnerlessProjectile, false},
                      KindCase{"ProjectileOnTerrain", 1, HitKind::Terrain, false},
                      KindCase{"TerrainOnTerrain", 2, HitKind::Terrain, true},
                      KindCase{"TerrainOnCollision", 2, HitKind::Collision, false},
                      KindCase{"TerrainOnProjectile", 2, HitKind::Projectile, false},
                      KindCase{"TerrainOnOwnerless", 2, HitKind::OwnerlessProjectile, false}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(CollisionConditions, MinimumDamageCountsEqualAmounts)
{
    CCraft* craft = AddCraft("alpha");
    CCraft* other = AddCraft("beta");
    auto* condition = Make<COnCraftCollision>();
    condition->SetCraft("alpha");
    condition->SetMinimumDamage(50.0f);
    condition->Start();
    Send(craft, HitKind::Collision, other, 49.9f);
    EXPECT_EQ(Fired(), 0);
    Send(craft, HitKind::Collision, other, 50.0f);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(CollisionConditions, NamedDamagerOnlyCountsItsOwnHits)
{
    CCraft* craft = AddCraft("alpha");
    CCraft* beta = AddCraft("beta");
    CCraft* gamma = AddCraft("gamma");
    auto* condition = Make<COnProjectileCollision>();
    condition->SetCraft("alpha");
    condition->SetDamager("beta");
    condition->Start();
    Send(craft, HitKind::Projectile, gamma);
    EXPECT_EQ(Fired(), 0);
    Send(craft, HitKind::Projectile, beta);
    EXPECT_EQ(Fired(), 1);
    // A damager destroyed is forgotten; a later craft of its name counts.
    ASSERT_EQ(db->DestroyObjectByName("beta"), 0);
    CCraft* successor = AddCraft("beta");
    Send(craft, HitKind::Projectile, successor);
    EXPECT_EQ(Fired(), 2);
}

TEST_F(CollisionConditions, SecondPlayersConditionFollowsOnlyItsChanges)
{
    CCraft* first = AddCraft("first");
    CCraft* second = AddCraft("second");
    CCraft* other = AddCraft("other");
    db->SetPlayer(first, 0);
    db->SetPlayer(second, 1);
    auto* condition = Make<COnCraftCollision>();
    condition->SetCraft("_player2");
    condition->Start();
    CCraft* fresh = AddCraft("fresh");
    db->SetPlayer(fresh, 0);  // player one: left alone
    Send(second, HitKind::Collision, other);
    EXPECT_EQ(Fired(), 1);
    db->SetPlayer(fresh, 1);
    Send(second, HitKind::Collision, other);
    EXPECT_EQ(Fired(), 1);
    Send(fresh, HitKind::Collision, other);
    EXPECT_EQ(Fired(), 2);
}

TEST_F(CollisionConditions, TerrainOnPlayerFollowsRespawnsAfterAPause)
{
    CCraft* first = AddCraft("first");
    db->SetPlayer(first, 0);
    auto* condition = Make<COnTerrainCollision>();
    condition->SetCraft("_player");
    condition->Start();
    condition->Stop();  // a pause
    condition->Start();
    CCraft* respawned = AddCraft("respawned");
    db->SetPlayer(respawned, 0);
    Send(respawned, HitKind::Terrain);
    EXPECT_EQ(Fired(), 1);
    Send(first, HitKind::Terrain);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(CollisionConditions, TerrainOnSecondPlayerDoesNotFollowChanges)
{
    CCraft* first = AddCraft("first");
    db->SetPlayer(first, 1);
    auto* condition = Make<COnTerrainCollision>();
    condition->SetCraft("_player2");
    condition->Start();
    CCraft* fresh = AddCraft("fresh");
    db->SetPlayer(fresh, 1);
    Send(fresh, HitKind::Terrain);
    Send(first, HitKind::Terrain);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(CollisionConditions, DestroyedCraftIsForgottenAndASuccessorWatched)
{
    AddCraft("alpha");
    CCraft* other = AddCraft("beta");
    for (int kind = 0; kind < 2; ++kind) {
        journal.clear();
        CCollisionWatchCondition* condition = nullptr;
        if (kind == 0) {
            auto* c = Make<COnCraftCollision>();
            c->SetCraft("alpha");
            condition = c;
        } else {
            auto* c = Make<COnTerrainCollision>();
            c->SetCraft("alpha");
            condition = c;
        }
        condition->Start();
        ASSERT_EQ(db->DestroyObjectByName("alpha"), 0);
        EXPECT_EQ(condition->GetBoundCraft(), nullptr);
        CCraft* successor = AddCraft("alpha");
        EXPECT_EQ(condition->GetBoundCraft(), successor);
        Send(successor, kind == 0 ? HitKind::Collision : HitKind::Terrain, other);
        EXPECT_EQ(Fired(), 1) << kind;
        condition->Stop();
    }
}

TEST_F(CollisionConditions, ConstraintsExitedComparesThePlayerIndex)
{
    COutOfWorldCtrl* controller = AddOutOfWorld();
    auto* second = Make<COnConstraintsExited>();
    second->SetPlayerIndex(1);
    second->Start();
    CConstraintsExitedEvent event;
    event.lPlayerIndex = 0;
    controller->CConstraintsExitedSource::SendEvent(event);
    EXPECT_EQ(Fired(), 0);
    event.lPlayerIndex = 1;
    controller->CConstraintsExitedSource::SendEvent(event);
    EXPECT_EQ(Fired(), 1);
    second->Stop();
    auto* first = Make<COnConstraintsExited>();
    first->Start();
    event.lPlayerIndex = 0;
    controller->CConstraintsExitedSource::SendEvent(event);
    EXPECT_EQ(Fired(), 2);
}

// Every kind deleted running, stopped, or never started, with its craft
// and controller destroyed after, leaves no sink behind (the sanitizer
// build reports a use of a freed condition otherwise).
TEST_F(CollisionConditions, DeletingInAnyStateLeavesNoSink)
{
    for (int state = 0; state < 3; ++state) {
        CCraft* first = AddCraft("first");
        db->SetPlayer(first, 0);
        CCraft* other = AddCraft("other");
        COutOfWorldCtrl* controller = AddOutOfWorld();
        {
            COnCraftCollision craft;
            craft.SetCraft("_player");
            craft.SetDamager("other");
            COnProjectileCollision projectile;
            projectile.SetCraft("first");
            COnTerrainCollision terrain;
            terrain.SetCraft("_player");
            COnConstraintsExited exited;
            CMissionCondition* all[] = {&craft, &projectile, &terrain, &exited};
            for (CMissionCondition* c : all) {
                if (state >= 1) c->Start();
                if (state == 2) c->Stop();
            }
        }
        Send(first, HitKind::Collision, other);
        Send(first, HitKind::Terrain);
        CCraft* fresh = AddCraft("fresh");
        db->SetPlayer(fresh, 0);
        CConstraintsExitedEvent event;
        controller->CConstraintsExitedSource::SendEvent(event);
        for (const char* name : {"first", "other", "fresh", "_oow"}) ASSERT_EQ(db->DestroyObjectByName(name), 0);
    }
}

}  // namespace
