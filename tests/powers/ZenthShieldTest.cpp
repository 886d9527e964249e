// The shield power through a real host and craft: its drain and fades, the
// deflected hits the strategies tell it of (real lasers, and a tracker
// missile a redirect makes), its own strategy only taken off, and the
// effect objects it leaves nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/RedirectCollisionStrategy.h"
#include "collision/RicochetCollisionStrategy.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"
#include "powers/ZenthShield.h"
#include "support/LogRecorder.h"
#include "support/CountingMemoryHooks.h"
#include "support/EngineName.h"
#include "support/ProjectileModelStore.h"
#include "support/TriangleModel.h"
#include "support/ZenthFixture.h"
#include "weapons/Laser.h"
#include "weapons/Tracker.h"

namespace {

struct SShieldEvents : CZenthPowerSink {
    bool HandleEvent(CZenthPowerEvent& event, CZenthPowerSource*) override
    {
        if (event.ucPowerKind == CZenthPowerEvent::kShield) kinds.push_back(event.ucEventKind);
        return true;
    }
    std::vector<int> kinds;
};

class ZenthShieldTest : public ZenthFixture {
protected:
    void SetUp() override
    {
        ZenthFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        task->SetCollisionSkip(0);
    }
    // The hero, friendly at the origin, holds a shield under "standard".
    void Arm(const std::vector<std::pair<std::string, std::string>>& parameters)
    {
        shield = new CZenthShield();
        hero = AddCraft("hero", kAffiliationFriendly);
        entry = GivePower(hero, shield, parameters);
        host = hero->GetZenthHost();
        hero->CZenthPowerSource::AddSink(&events);
    }
    void TearDown() override
    {
        if (models) {
            models.reset();
            GetClassManager()->RegisterObject("ResMgr", resources.get());
        }
        ZenthFixture::TearDown();
    }
    // Tracker missiles can be made: their default model is at hand (in a
    // resource manager of its own while the test runs).
    void MakeTrackerModels()
    {
        GetClassManager()->UnregisterObject("ResMgr");
        models = std::make_unique<CProjectileModelStore>();
    }
    bool Frame(float seconds) { return shield->Update(host, entry, seconds, seconds); }
    // A laser of the damage from the owner strikes the hero.
    float Shoot(CActor* owner, float damage)
    {
        auto* laser = dynamic_cast<CLaser*>(GetClassManager()->CreateObject(CLaser::kClassID, nullptr));
        auto* node = new CWorldNode();
        laser->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        laser->SetLaunchTransform(CMatrix3());
        laser->SetOwner(owner);
        controller->AddProjectile(laser);
        laser->SetPosition(CVector3(3, -10, 4));
        laser->SetVelocity(CVector3(0, 400, 0));
        laser->SetProperty("damage", CValue(damage));
        laser->SetProperty("maxdamage", CValue(damage));
        const float against = laser->GetDamageAgainst(hero);
        CCollisionRecord* own = task->GetRecord(hero);
        own->SetCollidee(task->GetRecord(laser));
        CCollisionEvent event;
        event.pRecord = own;
        bool goOn = false, notify = false;
        EXPECT_EQ(hero->GetCollisionStrategy()->HandleCollision(hero, event, goOn, notify), 0);
        own->SetCollidee(nullptr);
        return against;
    }

    std::unique_ptr<CProjectileModelStore> models;
    SShieldEvents events;
    CZenthShield* shield = nullptr;
    CCraft* hero = nullptr;
    CZenthHost* host = nullptr;
    ZenthPowerEntry* entry = nullptr;
};

}  // namespace

TEST_F(ZenthShieldTest, CreatedByClassIDAsAPower)
{
    std::unique_ptr<CZOVObject> made(GetClassManager()->CreateObject(CZenthShield::kClassID, nullptr));
    ASSERT_NE(dynamic_cast<CZenthShield*>(made.get()), nullptr);
    EXPECT_TRUE(made->IsKindOf(CZenthPower::kClassID));
}

TEST_F(ZenthShieldTest, DefaultsLastTenGameSecondsFadingFromFullToNothing)
{
    Arm({{"vis_shieldgeometry", "shield.pmdl"}});
    CLogRecorder log;
    ASSERT_EQ(shield->Activate(host, entry), 0);
    CActor* effect = shield->GetShieldEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetOpacity(), 255);
    ASSERT_NE(dynamic_cast<CRicochetCollisionStrategy*>(hero->GetCollisionStrategy()), nullptr);
    std::vector<int> opacities;
    int frames = 0;
    while (Frame(1.0f)) {
        opacities.push_back(shield->GetShieldEffect()->GetOpacity());
        ASSERT_LT(++frames, 100);
    }
    EXPECT_EQ(frames + 1, 10);
    // 18/20 of 255, then 16/20 and so on (dropping the fraction).
    EXPECT_EQ(opacities, (std::vector<int>{229, 204, 178, 153, 127, 102, 76, 51, 25}));
    EXPECT_EQ(shield->GetShieldEffect(), nullptr);
    EXPECT_EQ(hero->GetCollisionStrategy(), nullptr);
    EXPECT_EQ(events.kinds, (std::vector<int>{CZenthPowerEvent::kActivated, CZenthPowerEvent::kFinished}));
    EXPECT_TRUE(log.Has(kLogInfo, "ZPShield (standard):  Activated (Ricochet)."));
    EXPECT_TRUE(log.Has(kLogInfo, "ZPShield (standard):  Finished."));
}

TEST_F(ZenthShieldTest, DeflectedHitsCostHitPointsByTheirSidesFactor)
{
    struct SCase {
        const char* what;
        uint8_t affiliation;
        float start;  // hit points before the hit
        float damage;
        float left;
    };
    const SCase cases[] = {{"hostile at 0.5", kAffiliationHostile, 20.0f, 5.0f, 17.5f},
                           // A friendly laser deals its damage to allies (1) instead.
                           {"friendly at 2", kAffiliationFriendly, 20.0f, 5.0f, 18.0f},
                           {"neutral counts as the other side", kAffiliationNeutral, 20.0f, 4.0f, 18.0f},
                           {"larger than what is left", kAffiliationHostile, 20.0f, 100.0f, 0.0f}};
    Arm({{"damagefactor", "0.5"}, {"friendlydamagefactor", "2"}, {"vis_shieldhitgeometry", "hit.pmdl"}});
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(shield->Activate(host, entry), 0);
        CCraft* shooter = AddCraft("shooter" + std::to_string(n++), c.affiliation, CVector3(0, -500, 0));
        const float damage = Shoot(shooter, c.damage);
        EXPECT_NEAR(shield->GetHitPoints(), std::max(0.0f, c.start - damage * (c.affiliation == kAffiliationFriendly
                                                                                    ? 2.0f
                                                                                    : 0.5f)),
                    1e-4f);
        EXPECT_NEAR(shield->GetHitPoints(), c.left, 1e-4f) << "the laser's damage against the hero is " << damage;
        CActor* hit = shield->GetShieldHitEffect();
        ASSERT_NE(hit, nullptr);
        EXPECT_FALSE(hit->IsHidden());
        EXPECT_EQ(hit->GetOpacity(), 255);
    }
    // The last hit left nothing: the next update ends the shield.
    EXPECT_FALSE(Frame(0.001f));
    EXPECT_EQ(events.kinds.back(), CZenthPowerEvent::kFinished);
}

TEST_F(ZenthShieldTest, ANegativeFactorHealsUpToTheMaximumAndAFlashRestartsAtFullOpacity)
{
    Arm({{"damagefactor", "-1"}, {"vis_shieldhitgeometry", "hit.pmdl"}, {"vis_shieldhitduration", "1"}});
    ASSERT_EQ(shield->Activate(host, entry), 0);
    EXPECT_TRUE(Frame(5.0f));
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 10.0f);
    shield->PlayShieldHitSound(0, 4.0f);
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 14.0f);
    shield->PlayShieldHitSound(0, 400.0f);
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 20.0f);
    EXPECT_TRUE(Frame(0.5f));
    EXPECT_EQ(shield->GetShieldHitEffect()->GetOpacity(), 127);
    shield->PlayShieldHitSound(0, 0.0f);
    EXPECT_EQ(shield->GetShieldHitEffect()->GetOpacity(), 255);
    EXPECT_TRUE(Frame(1.5f));
    EXPECT_TRUE(shield->GetShieldHitEffect()->IsHidden());
}

TEST_F(ZenthShieldTest, RedirectChosenAtTheFirstActivationStaysAndItsMissilesCarryTheShieldsParameters)
{
    Arm({{"redirect", "true"}});
    MakeTrackerModels();
    ASSERT_EQ(shield->SetParameter("glow", CValue("violet")), 0);
    BeforeAdding([](CCraft& craft) { craft.SetAutoTarget(true); });
    CCraft* bandit = AddCraft("bandit", kAffiliationHostile, CVector3(-2000, 0, 0));
    CCraft* enemy = AddCraft("enemy", kAffiliationHostile, CVector3(0, 1000, 0));
    ASSERT_EQ(hero->SetTarget(bandit), bandit);
    CLogRecorder log;
    ASSERT_EQ(shield->Activate(host, entry), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "ZPShield (standard):  Activated (Redirect)."));
    ASSERT_NE(dynamic_cast<CRedirectCollisionStrategy*>(hero->GetCollisionStrategy()), nullptr);
    const uint32_t before = controller->GetProjectileCount();
    Shoot(enemy, 5.0f);
    CTrackerMissile* missile = nullptr;
    for (CProjectile* projectile : controller->GetProjectiles())
        if (projectile->IsKindOf(CTrackerMissile::kClassID)) missile = static_cast<CTrackerMissile*>(projectile);
    ASSERT_EQ(controller->GetProjectileCount(), before + 2) << "the laser and the missile";
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->GetProperty("glow").AsString(), "violet");
    missile->SetLifespan(0.0f);
    controller->Update(1.0f, 1.0f);

    EXPECT_EQ(shield->ReadParameters("redirect", CValue(false)), 0);
    while (Frame(1.0f)) {
    }
    ASSERT_EQ(shield->Activate(host, entry), 0);
    EXPECT_NE(dynamic_cast<CRedirectCollisionStrategy*>(hero->GetCollisionStrategy()), nullptr);
}

TEST_F(ZenthShieldTest, AfterDeactivateTheShieldDrainsOnAndFinishesOnlyWhenEmpty)
{
    Arm({{"vis_shieldgeometry", "shield.pmdl"}, {"vis_shieldhitgeometry", "hit.pmdl"}});
    ASSERT_EQ(shield->Activate(host, entry), 0);
    EXPECT_TRUE(Frame(2.0f));
    EXPECT_EQ(shield->Deactivate(host, entry), 0);
    EXPECT_EQ(hero->GetCollisionStrategy(), nullptr);
    EXPECT_EQ(shield->GetShieldEffect(), nullptr);
    EXPECT_EQ(shield->GetShieldHitEffect(), nullptr);
    uint8_t active = 0;
    shield->QueryActive(&active);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(events.kinds, std::vector<int>{CZenthPowerEvent::kActivated});
    EXPECT_TRUE(Frame(7.0f));
    EXPECT_FALSE(Frame(1.0f));
    EXPECT_EQ(events.kinds.back(), CZenthPowerEvent::kFinished);
}

TEST_F(ZenthShieldTest, ASecondActivationLeavesNoEffectObjectBehind)
{
    Arm({{"vis_shieldgeometry", "shield.pmdl"}, {"vis_shieldhitgeometry", "hit.pmdl"}});
    ASSERT_EQ(shield->Activate(host, entry), 0);
    const uint32_t firstShield = shield->GetShieldEffect()->GetNetID();
    const uint32_t firstHit = shield->GetShieldHitEffect()->GetNetID();
    EXPECT_TRUE(Frame(3.0f));
    ASSERT_EQ(shield->Activate(host, entry), 0);
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 20.0f);
    EXPECT_EQ(db->FindObjectByNetID(firstShield), nullptr);
    EXPECT_EQ(db->FindObjectByNetID(firstHit), nullptr);
    EXPECT_NE(shield->GetShieldEffect(), nullptr);
    // A rollback takes the effects away: the next activation makes them again.
    db->DestroyObjectByNetID(shield->GetShieldEffect()->GetNetID());
    EXPECT_EQ(shield->GetShieldEffect(), nullptr);
    EXPECT_TRUE(Frame(1.0f));
    ASSERT_EQ(shield->Activate(host, entry), 0);
    EXPECT_NE(shield->GetShieldEffect(), nullptr);
}

// Made ahead as the mission loads, the strategy and the effect objects of
// the first activation wait with their Net IDs given back and their nodes
// out of the scene; the activation takes them numbered, named, hung at the
// end of the dynamic root, scaled and glued as the objects it would have
// made, with nothing taken from the heap.
TEST_F(ZenthShieldTest, EffectsMadeAheadAreTheOnesAnActivationMakesAndTakeNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    // Published as the game does, so that models hang in its scene.
    struct SEngineName {
        explicit SEngineName(CAbs3DEngine* engine) { RegisterEngineName(engine); }
        ~SEngineName() { UnregisterEngineName(); }
    } engineName(engine.get());
    resources->AddResource(MakeTriangleModel("shield.pmdl", 1.0f));
    resources->AddResource(MakeTriangleModel("hit.pmdl", 1.0f));
    Arm({{"vis_shieldgeometry", "shield.pmdl"},
         {"vis_shieldgeometryscale", "2"},
         {"vis_shieldhitgeometry", "hit.pmdl"}});
    events.kinds.reserve(8);
    CSGNode* root = engine->GetDynamicRootNode();
    auto describe = [&](CActor* effect, uint32_t firstID) -> std::string {
        if (!effect) return "none";
        std::string text = std::to_string(effect->GetNetID() - firstID);
        text += effect->GetFullName() == std::to_string(effect->GetNetID()) ? " named" : " misnamed";
        text += effect->IsHidden() ? " hidden" : " shown";
        text += " geometry " + effect->GetProperty("geometry").ToString();
        text += " scale " + std::to_string(effect->GetNodeScale());
        CSGNode* node = effect->GetNode();
        if (node && node->GetParent() == root) {
            const std::vector<CSGNode*>& children = *root->GetChildren();
            const auto at = std::find(children.begin(), children.end(), node);
            text += " hung " + std::to_string(children.end() - at) + " from the root's end";
        } else {
            text += " not hung at the root";
        }
        for (const CGlobalGlueCtrl::SGlueEntry& glued : glue->GetEntries())
            if (glued.mpObject == effect) text += " glued mode " + std::to_string(glued.mucMode);
        return text;
    };
    auto both = [&](uint32_t firstID) {
        return describe(shield->GetShieldEffect(), firstID) + " | " + describe(shield->GetShieldHitEffect(), firstID);
    };
    uint32_t first = CGameObject::PeekNextNetID();
    ASSERT_EQ(shield->Activate(host, entry), 0);
    const std::string inPlay = both(first);
    EXPECT_EQ(inPlay, "0 named shown geometry shield.pmdl scale 2.000000 hung 2 from the root's end glued mode 3 | "
                      "1 named hidden geometry hit.pmdl scale 1.000000 hung 1 from the root's end glued mode 3");
    ASSERT_EQ(shield->Deactivate(host, entry), 0);
    ASSERT_EQ(shield->GetShieldEffect(), nullptr);

    const size_t children = root->GetChildren()->size();
    const uint32_t before = CGameObject::PeekNextNetID();
    hosts.PrepareForPlay();
    EXPECT_EQ(CGameObject::PeekNextNetID(), before);
    EXPECT_EQ(root->GetChildren()->size(), children) << "what waits is out of the scene";
    EXPECT_EQ(shield->GetShieldEffect(), nullptr);
    first = CGameObject::PeekNextNetID();
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        ASSERT_EQ(shield->Activate(host, entry), 0);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(both(first), inPlay);
    EXPECT_EQ(hero->GetCollisionStrategy(), shield->GetStrategy());
}

// A strategy made ahead follows a redirect setting read after the load, as
// one made at the first activation would.
TEST_F(ZenthShieldTest, ARedirectReadAfterTheLoadIsTheOneTheFirstActivationMakes)
{
    Arm({});
    hosts.PrepareForPlay();
    ASSERT_NE(dynamic_cast<CRicochetCollisionStrategy*>(shield->GetStrategy()), nullptr);
    ASSERT_EQ(shield->ReadParameters("redirect", CValue(true)), 0);
    ASSERT_EQ(shield->Activate(host, entry), 0);
    EXPECT_NE(dynamic_cast<CRedirectCollisionStrategy*>(shield->GetStrategy()), nullptr);
    EXPECT_EQ(hero->GetCollisionStrategy(), shield->GetStrategy());
}

TEST_F(ZenthShieldTest, ACraftsOwnStrategyStaysThroughAShieldsRun)
{
    Arm({});
    ASSERT_EQ(hero->SetProperty("collisionstrategy", CValue("CRicochetCollisionStrategy")), 0);
    CCollisionStrategy* own = hero->GetCollisionStrategy();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(shield->Activate(host, entry), 0);
    EXPECT_EQ(hero->GetCollisionStrategy(), own);
    EXPECT_EQ(shield->Deactivate(host, entry), 0);
    EXPECT_EQ(hero->GetCollisionStrategy(), own);
    while (Frame(1.0f)) {
    }
    EXPECT_EQ(hero->GetCollisionStrategy(), own);
}
