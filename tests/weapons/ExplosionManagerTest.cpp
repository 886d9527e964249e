#include "weapons/ExplosionManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "engine3d/WorldNode.h"
#include "motion/ViewManager.h"
#include "support/CatalogSoundWorld.h"
#include "support/CountingMemoryHooks.h"
#include "support/ExplosionTestObjects.h"
#include "support/KindTestObjects.h"
#include "support/LogRecorder.h"
#include "support/TestCollisionActor.h"
#include "weapons/Destructible.h"
#include "weapons/WeaponsFixture.h"

namespace {

// Keeps every item the manager asks to play.
class CItemRecordingManager : public CExplosionManager {
public:
    void PlayItem(const CVector3& point, const std::string& item) override
    {
        items.push_back(item);
        CExplosionManager::PlayItem(point, item);
    }
    std::vector<std::string> items;
};

// Hears the kills and the attribute changes in one log, and what existed
// when each kill was announced.
struct SKillLog : CObjectKilledSink, CAttributeChangeSink {
    bool HandleEvent(CObjectKilledEvent& event, CObjectKilledSink::SourceType*) override
    {
        order.push_back("killed");
        killed.push_back(event);
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        remainsAtKill = db->FindObjectByName("target-remains") != nullptr;
        explosionAtKill = db->FindObjectByName("target-explosion1") != nullptr;
        return true;
    }
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSink::SourceType*) override
    {
        order.push_back(event.name);
        return true;
    }
    std::vector<std::string> order;
    std::vector<CObjectKilledEvent> killed;
    bool remainsAtKill = false;
    bool explosionAtKill = false;
};

class ExplosionManagerTest : public WeaponsFixture {
protected:
    void SetUp() override
    {
        EnlistExplosionTestObjects();
        EnlistKindTestObjects();
        WeaponsFixture::SetUp();
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        AimTestCamera(*engine, CVector3(0, -100, 0));
        shieldCtrl = new CShieldCtrl;
        GetClassManager()->RegisterObject("ShieldCtrl", shieldCtrl);
        CGOBCreateArgs args("_ExplosionCtrl");
        explosionCtrl = dynamic_cast<CExplosionCtrl*>(GetClassManager()->CreateObjectByName("CExplosionCtrl", &args));
        ASSERT_NE(explosionCtrl, nullptr);
        db->AddLifecycleSink(CExplosion::kClassID, explosionCtrl);
        db->AddLifecycleSink(CDestructible::kClassID, &manager);
        manager.GetShakeSource().AddSink(&shakes);
        manager.LookUpManagers();
    }
    void TearDown() override
    {
        shieldCtrl->Cleanup();
        GetClassManager()->UnregisterObject("ShieldCtrl");
        GetClassManager()->UnregisterObject("3DEngine");
        engine->SetViewportCamera(nullptr, 0);
        WeaponsFixture::TearDown();
        delete shieldCtrl;
    }

    // A destructible with a world node at the position, of 10 hull hit
    // points out of 100 and no shield.
    CDestructible* Make(const std::string& name, const CVector3& position = CVector3())
    {
        auto* made = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
        auto* node = new CWorldNode;
        made->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        made->SetPosition(position);
        made->SetName(name);
        EXPECT_EQ(db->AddObject(made, nullptr), 0);
        made->SetProperty("hullmaxhitpoints", CValue(100.0f));
        made->SetProperty("hullhitpoints", CValue(10.0f));
        return made;
    }
    // A craft with a world node, in the database below the parent when one
    // is given.
    CCraft* MakeCraft(const std::string& name, CCraft* parent = nullptr)
    {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        auto* node = new CWorldNode;
        craft->SetNode(node);
        (parent ? parent->GetNode() : engine->GetDynamicRootNode())->AddChild(node);
        craft->SetName(name);
        EXPECT_EQ(db->AddObject(craft, parent), 0);
        return craft;
    }
    static void Hit(CDestructible* target, float amount, CGameObject* attacker, CProjectile* projectile = nullptr)
    {
        target->TakeDamage(CVector3(1, 2, 3), kDamageDirect, attacker, projectile, CVector3(0, 0, 1), amount);
    }
    // Everything the tests made goes; the fixture's host stays.
    void Clear()
    {
        for (uint32_t classID : {CExplosion::kClassID, CDestructible::kClassID, CTestModelActor::kClassID,
                                 CTestDebrisActor::kClassID})
            db->DestroyObjectsOfClass(classID, true);
    }
    size_t Count(uint32_t classID)
    {
        std::vector<CGameObject*> objects;
        db->GetObjectListOfClass(classID, objects, true);
        return objects.size();
    }

    CItemRecordingManager manager;
    CRecordingShakeSink shakes;
    CShieldCtrl* shieldCtrl = nullptr;
    CExplosionCtrl* explosionCtrl = nullptr;
};

TEST_F(ExplosionManagerTest, NamesEachExplosionAfterItsObjectWithOneRunningCounter)
{
    CGameObject* ab = MakeKindTestObject<CTestDestructible>("ab");
    CGameObject* cd = MakeKindTestObject<CTestDestructible>("cd");
    CExplosion* first = manager.CreateExplosion(ab, CVector3(1, 2, 3), CVector3(0, 0, 1), "CTestExplosion",
                                                EXPLOSION_DEFAULT);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFullName(), "ab-explosion1");
    EXPECT_TRUE(first->IsInDatabase());
    EXPECT_EQ(CVector3::FromArray(first->GetNode()->GetLocalPosition()), CVector3(1, 2, 3));
    CExplosion* second = manager.CreateExplosion(cd, CVector3(), CVector3(0, 0, 1), "CTestExplosion",
                                                 EXPLOSION_BUILDING);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetFullName(), "cd-explosion2");
    EXPECT_EQ(second->GetExplosionKind(), EXPLOSION_BUILDING);
    EXPECT_EQ(explosionCtrl->GetNumExplosions(), 2u);
}

// A hit's explosion of a kept class is one of the kept ones, renamed,
// shown, counted and started anew; when it has run out it is hidden and
// kept (still in the database) rather than destroyed, and the next hit
// takes it again, opaque, unturned and young, under its new name alone.
TEST_F(ExplosionManagerTest, AKeptExplosionIsReusedRenamedAndStartedAnewAndKeptAgainWhenItRunsOut)
{
    explosionCtrl->KeepIdleExplosions("CTestExplosion", 2);
    ASSERT_EQ(explosionCtrl->GetIdleExplosions("CTestExplosion"), 2u);
    EXPECT_EQ(explosionCtrl->GetNumExplosions(), 0u);
    CGameObject* ab = MakeKindTestObject<CTestDestructible>("ab");
    const size_t before = Count(CExplosion::kClassID);

    CExplosion* first = manager.CreateExplosion(ab, CVector3(1, 2, 3), CVector3(0.6f, 0, 0.8f), "CTestExplosion",
                                                EXPLOSION_BUILDING);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Count(CExplosion::kClassID), before);
    EXPECT_EQ(explosionCtrl->GetIdleExplosions("CTestExplosion"), 1u);
    EXPECT_EQ(db->FindObjectByName("ab-explosion1"), first);
    EXPECT_FALSE(first->IsHidden());
    EXPECT_EQ(first->GetExplosionKind(), EXPLOSION_BUILDING);
    EXPECT_EQ(explosionCtrl->GetNumExplosions(), 1u);
    EXPECT_EQ(first->GetNode()->GetLocalRotation().GetRow(2), CVector3(0.6f, 0, 0.8f));

    first->SetProperty("duration", CValue(2.0f));
    first->SetProperty("fadetime", CValue(1.0f));
    explosionCtrl->Update(0.0f, 1500.0f);
    EXPECT_LT(first->GetOpacity(), 255);
    explosionCtrl->Update(0.0f, 1000.0f);
    EXPECT_TRUE(first->IsInDatabase());
    EXPECT_TRUE(first->IsHidden());
    EXPECT_EQ(explosionCtrl->GetNumExplosions(), 0u);
    EXPECT_EQ(explosionCtrl->GetIdleExplosions("CTestExplosion"), 2u);

    CExplosion* again = manager.CreateExplosion(ab, CVector3(4, 5, 6), CVector3(0, 0, 1), "CTestExplosion", 0);
    ASSERT_EQ(again, first);
    EXPECT_EQ(db->FindObjectByName("ab-explosion2"), first);
    EXPECT_EQ(db->FindObjectByName("ab-explosion1"), nullptr);
    EXPECT_FALSE(again->IsHidden());
    EXPECT_EQ(again->GetAge(), 0.0f);
    EXPECT_EQ(again->GetOpacity(), 255);
    EXPECT_EQ(again->GetNode()->GetLocalRotation().GetRow(2), CVector3(0, 0, 1));
    EXPECT_EQ(CVector3::FromArray(again->GetNode()->GetLocalPosition()), CVector3(4, 5, 6));
    EXPECT_EQ(explosionCtrl->GetNumExplosions(), 1u);

    // Gone with the mission's objects, a kept one is no longer kept.
    Clear();
    EXPECT_EQ(explosionCtrl->GetIdleExplosions("CTestExplosion"), 0u);
}

TEST_F(ExplosionManagerTest, MakesNoExplosionOutOfViewWhenOffOrForAClassThatIsNoExplosion)
{
    CGameObject* ab = MakeKindTestObject<CTestDestructible>("ab");
    const struct {
        const char* label;
        bool enabled;
        CVector3 point;
        const char* className;
        bool object;
    } cases[] = {
        {"explosions off", false, CVector3(), "CTestExplosion", true},
        {"behind the camera", true, CVector3(0, -200, 0), "CTestExplosion", true},
        {"no class", true, CVector3(), "", true},
        {"an actor that is no explosion", true, CVector3(), "CTestModel", true},
        {"an unknown class", true, CVector3(), "NoSuchExplosion", true},
        {"no object", true, CVector3(), "CTestExplosion", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        manager.SetExplosionsEnabled(c.enabled);
        EXPECT_EQ(manager.CreateExplosion(c.object ? ab : nullptr, c.point, CVector3(0, 0, 1), c.className, 0),
                  nullptr);
        EXPECT_EQ(manager.GetExplosionCounter(), 0u);
        EXPECT_EQ(Count(CExplosion::kClassID) + Count(CTestModelActor::kClassID), 0u);
    }
}

TEST_F(ExplosionManagerTest, TurnsTheExplosionToFaceTheDirectionUnlessItHasNoSideways)
{
    CGameObject* ab = MakeKindTestObject<CTestDestructible>("ab");
    const float d = 1.0f / std::sqrt(3.0f);
    const struct {
        const char* label;
        CVector3 direction;
        bool turned;
    } cases[] = {
        {"level", CVector3(0, 1, 0), true},
        {"slanted", CVector3(0.6f, 0, 0.8f), true},
        {"straight up", CVector3(0, 0, 1), false},
        {"along the diagonal", CVector3(d, d, d), false},
        {"no direction", CVector3(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CExplosion* explosion = manager.CreateExplosion(ab, CVector3(), c.direction, "CTestExplosion", 0);
        ASSERT_NE(explosion, nullptr);
        const CMatrix3& rotation = explosion->GetNode()->GetLocalRotation();
        const CVector3 x = rotation.GetRow(0), y = rotation.GetRow(1), z = rotation.GetRow(2);
        if (!c.turned) {
            EXPECT_EQ(x, CVector3(1, 0, 0));
            EXPECT_EQ(y, CVector3(0, 1, 0));
            EXPECT_EQ(z, CVector3(0, 0, 1));
            continue;
        }
        EXPECT_EQ(z, c.direction);
        EXPECT_NEAR(x.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(CVector3::Dot(x, z), 0.0f, 1e-5f);
        const CVector3 cross = CVector3::Cross(z, x);
        EXPECT_NEAR(CVector3::LengthSquared(y - cross), 0.0f, 1e-8f);
    }
}

TEST_F(ExplosionManagerTest, ABigBangAsksForModelsDebrisAndParticlesInsteadOfItsExplosion)
{
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "explosions on" : "explosions off");
        manager.SetExplosionsEnabled(enabled);
        CDestructible* target = Make("target");
        target->SetProperty("bigbang", CValue(true));
        target->SetProperty("explosionclass", CValue("CTestExplosion"));
        target->SetProperty("explosionmodels", CValue("CTestModel"));
        target->SetProperty("explosiondebris", CValue("CTestDebris, CTestDebris:3"));
        target->SetProperty("explosionparticles", CValue("CTestModel"));
        CActor attacker;
        Hit(target, 50.0f, &attacker);
        EXPECT_EQ(Count(CTestDebrisActor::kClassID), enabled ? 4u : 0u);
        EXPECT_EQ(Count(CTestModelActor::kClassID), enabled ? 2u : 0u);
        EXPECT_EQ(explosionCtrl->GetModels().size(), enabled ? 1u : 0u);
        EXPECT_EQ(Count(CExplosion::kClassID), 0u);
        Clear();
        explosionCtrl->Update(16.0f, 16.0f);
    }
}

TEST_F(ExplosionManagerTest, AFlashIsReadFromThreeTimesAndAnOptionalColour)
{
    CGameObject* ab = MakeKindTestObject<CTestDestructible>("ab");
    const struct {
        const char* label;
        const char* times;
        const char* colour;
        bool read;
        uint32_t expected;
        const char* message;
    } cases[] = {
        {"red", "0, 0.1, 0.5", "255, 0, 0", true, 0xFF0000FFu, nullptr},
        {"blue green", "0, 0.1, 0.5", "0, 128, 300", true, 0xFF2C8000u, nullptr},
        {"white without a colour", "0, 0.1, 0.5", "", true, 0xFFFFFFFFu, nullptr},
        {"a colour of two numbers stays white", "0, 0.1, 0.5", "1, 2", true, 0xFFFFFFFFu,
         "explosionflashcolor takes 3 parameters!"},
        {"two times", "0, 0.1", "255, 0, 0", false, 0, "explosionflash takes 3 parameters!"},
        {"no flash at all", "", "", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ab->SetProperty("explosionflash", CValue(c.times));
        ab->SetProperty("explosionflashcolor", CValue(c.colour));
        CLogRecorder log;
        CExplosionManager::SFlash flash;
        EXPECT_EQ(CExplosionManager::ReadBigBangFlash(ab, flash), c.read);
        if (c.read) {
            EXPECT_EQ(flash.colour, c.expected);
            EXPECT_FLOAT_EQ(flash.fPeak, 0.1f);
            EXPECT_FLOAT_EQ(flash.fEnd, 0.5f);
        }
        EXPECT_EQ(log.Count(kLogError, c.message ? c.message : "parameters!"), c.message ? 1u : 0u);
    }
}

// Objects blow up in play: reading a flash again takes nothing from the
// heap, however long its texts.
TEST_F(ExplosionManagerTest, AFlashReadAgainTakesNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CGameObject* ab = MakeKindTestObject<CTestDestructible>("ab");
    ab->SetProperty("explosionflash", CValue("0.0000, 0.1000, 0.5000"));
    ab->SetProperty("explosionflashcolor", CValue("255, 128, 64"));
    CExplosionManager::SFlash flash;
    ASSERT_TRUE(CExplosionManager::ReadBigBangFlash(ab, flash));
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        for (int i = 0; i < 10; ++i) CExplosionManager::ReadBigBangFlash(ab, flash);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(flash.colour, 0xFF4080FFu);
    EXPECT_FLOAT_EQ(flash.fEnd, 0.5f);
}

// The first explosion of a thread prepared at the mission's load reads its
// flash without the heap too (a thread of its own: its lists start empty).
TEST_F(ExplosionManagerTest, AFirstFlashAfterThePreparationForPlayTakesNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CGameObject* ab = MakeKindTestObject<CTestDestructible>("ab");
    ab->SetProperty("explosionflash", CValue("0.0000, 0.1000, 0.5000"));
    ab->SetProperty("explosionflashcolor", CValue("255, 128, 64"));
    uint64_t allocations = 1;
    CExplosionManager::SFlash flash;
    bool read = false;
    std::thread player([&] {
        CExplosionManager::PrepareForPlay();
        CCountingMemoryHooks hooks;
        read = CExplosionManager::ReadBigBangFlash(ab, flash);
        allocations = hooks.Allocations();
    });
    player.join();
    EXPECT_TRUE(read);
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(flash.colour, 0xFF4080FFu);
}

TEST_F(ExplosionManagerTest, ADestructionAnnouncesTheKillAfterItsEffectsAndBeforeTheAttributeChanges)
{
    CTargetManager targets;
    manager.GetKilledSource().AddSink(&targets);
    SKillLog log;
    manager.GetKilledSource().AddSink(&log);
    CDestructible* target = Make("target");
    target->CAttributeChangeSource::AddSink(&log);
    target->SetProperty("explosionclass", CValue("CTestExplosion"));
    target->SetProperty("remainsclass", CValue("CTestModel"));
    ASSERT_EQ(targets.AddEntry(target, kAffiliationHostile), 0);
    ASSERT_TRUE(targets.IsListed(target));
    log.order.clear();

    CActor attacker;
    Hit(target, 50.0f, &attacker);
    ASSERT_EQ(log.killed.size(), 1u);
    EXPECT_EQ(log.killed[0].mpKilled, target);
    EXPECT_EQ(log.killed[0].mpKiller, &attacker);
    EXPECT_TRUE(log.explosionAtKill);
    EXPECT_TRUE(log.remainsAtKill);
    ASSERT_FALSE(log.order.empty());
    EXPECT_EQ(log.order.front(), "killed");
    EXPECT_GT(log.order.size(), 1u);
    EXPECT_FALSE(targets.IsListed(target));
    EXPECT_TRUE(target->IsInDatabase());

    // Remains come once, whatever becomes of the object later.
    target->SetProperty("hullhitpoints", CValue(10.0f));
    Hit(target, 50.0f, &attacker);
    EXPECT_EQ(log.killed.size(), 2u);
    EXPECT_EQ(Count(CTestModelActor::kClassID), 1u);
    manager.GetKilledSource().RemoveSink(&log);
    manager.GetKilledSource().RemoveSink(&targets);
    target->CAttributeChangeSource::RemoveSink(&log);
}

TEST_F(ExplosionManagerTest, AShieldHitStartsOneEffectAndAHullHitAnExplosionOfTheObjectsKind)
{
    CDestructible* target = Make("target");
    target->SetProperty("shieldmaxhitpoints", CValue(100.0f));
    target->SetProperty("shieldhitpoints", CValue(100.0f));
    target->SetProperty("hullhitpoints", CValue(100.0f));
    CActor attacker;
    attacker.SetProperty("shieldexplosionclass", CValue("CTestExplosion"));
    attacker.SetProperty("buildingexplosionclass", CValue("CTestExplosion"));
    target->SetProperty("shieldscrapeitem", CValue("scrape"));

    Hit(target, 10.0f, &attacker);
    EXPECT_EQ(shieldCtrl->CountShields(target), 1u);
    auto* explosion = dynamic_cast<CExplosion*>(db->FindObjectByName("target-explosion1"));
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->GetExplosionKind(), EXPLOSION_SHIELD);
    EXPECT_EQ(manager.items, std::vector<std::string>{"scrape"});

    // At the controller's limit no further effect starts.
    shieldCtrl->SetProperty("maxcraftshields", CValue(1u));
    Hit(target, 10.0f, &attacker);
    EXPECT_EQ(shieldCtrl->CountShields(target), 1u);

    // A hit that empties the shield and reaches the hull is a hull hit.
    Hit(target, 90.0f, &attacker);
    auto* hull = dynamic_cast<CExplosion*>(db->FindObjectByName("target-explosion3"));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetExplosionKind(), EXPLOSION_BUILDING);
}

TEST_F(ExplosionManagerTest, AHitFarFromEveryViewMakesNoEffect)
{
    CDestructible* target = Make("target");
    target->SetProperty("hullhitpoints", CValue(100.0f));
    CActor attacker;
    attacker.SetProperty("buildingexplosionclass", CValue("CTestExplosion"));
    attacker.SetProperty("buildingscrapeitem", CValue("scrape"));
    target->TakeDamage(CVector3(0, 1500, 0), kDamageDirect, &attacker, nullptr, CVector3(0, 0, 1), 10.0f);
    EXPECT_EQ(Count(CExplosion::kClassID), 0u);
    EXPECT_TRUE(manager.items.empty());
}

TEST_F(ExplosionManagerTest, AWorldImpactOfClassNoneMakesNothing)
{
    using namespace collisionfixture;
    task->SetCollisionSkip(0);
    task->CCollisionEventSource::AddSink(&manager);
    const struct {
        const char* label;
        const char* className;
        bool enabled;
        size_t explosions;
    } cases[] = {
        {"a class", "CTestExplosion", true, 1},
        {"none", "none", true, 0},
        {"explosions off", "CTestExplosion", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        manager.SetExplosionsEnabled(c.enabled);
        CScenegraph* ground = AddScenegraph("ground", new CWorldNode);
        CMeshNode* mesh = MakeGridMeshNode(-50, -50, 100, 2, 0, kMeshNodeCollidable);
        mesh->EnsureUserData().SetProperty("terrainexplosionclass", CValue(c.className));
        ground->GetRootNode()->AddChild(mesh);
        SetFlag(ground, "terrain", true);
        auto* probe = new CTestCollisionActor;
        probe->SetCollision(kActorCollider);
        probe->SetNode(new CWorldNode);
        engine->GetDynamicRootNode()->AddChild(probe->GetNode());
        probe->SetPosition(CVector3(0, 0, 1));
        probe->SetName("probe");
        ASSERT_EQ(db->AddObject(probe, nullptr), 0);
        probe->meshTest = true;
        probe->meshHit = true;
        probe->meshDistances = {1.0f};
        probe->meshNormal = CVector3(0, 0, 1);
        probe->SetVelocity(CVector3(0, 0, -2));
        task->Execute(16.0f, 16.0f);
        EXPECT_EQ(Count(CExplosion::kClassID), c.explosions);
        Clear();
        db->DestroyObjectByName("probe");
        db->DestroyObjectByName("ground");
    }
    task->CCollisionEventSource::RemoveSink(&manager);
}

TEST_F(ExplosionManagerTest, AShakeCarriesBothFlagsAndTheDurationFactorOnlyWhenRaisedHere)
{
    CCraft* a = MakeCraft("a");
    manager.SetShakeDurationFactor(2.0f);
    manager.RaiseShake(a, 1.0f, 3.0f, 5.0f, 7.0f);
    CShakeEvent built;
    built.pObject = a;
    built.fCameraDuration = 3.0f;
    manager.SendShake(built);
    ASSERT_EQ(shakes.events.size(), 2u);
    const CShakeEvent& raised = shakes.events[0];
    EXPECT_EQ(raised.pObject, a);
    EXPECT_EQ(raised.fCameraAmplitude, 1.0f);
    EXPECT_EQ(raised.fCameraDuration, 6.0f);
    EXPECT_EQ(raised.fControllerAmplitude, 5.0f);
    EXPECT_EQ(raised.fControllerDuration, 7.0f);
    EXPECT_EQ(raised.ucCameraFlag, 1);
    EXPECT_EQ(raised.ucControllerFlag, 1);
    EXPECT_EQ(shakes.events[1].fCameraDuration, 3.0f);
    EXPECT_EQ(shakes.events[1].ucCameraFlag, 0);
}

TEST_F(ExplosionManagerTest, ShakesAPlayerCraftWithItsShieldHitValuesWhileShieldIsLeftAndItsHullHitValuesAfter)
{
    CCraft* craft = MakeCraft("player");
    craft->SetProperty("hullmaxhitpoints", CValue(100.0f));
    craft->SetProperty("hullhitpoints", CValue(100.0f));
    craft->SetProperty("shieldmaxhitpoints", CValue(100.0f));
    craft->SetProperty("shieldhitpoints", CValue(10.0f));
    craft->SetProperty("shieldhitcamerashakeduration", CValue(2.5f));
    craft->SetProperty("hullhitcamerashakeamplitude", CValue(3.0f));
    craft->SetProperty("hullhitcamerashakeduration", CValue(4.0f));
    craft->SetProperty("hullhitcontrollershakeamplitude", CValue(5.0f));
    craft->SetProperty("hullhitcontrollershakeduration", CValue(6.0f));
    db->SetPlayer(craft, 0);

    struct Shake {
        float cameraAmplitude, cameraDuration, controllerAmplitude, controllerDuration;
    };
    const auto hitAndShake = [&](float amount) -> Shake {
        shakes.events.clear();
        // No attacker: the craft shakes all the same.
        Hit(craft, amount, nullptr);
        EXPECT_EQ(shakes.events.size(), 1u) << amount;
        if (shakes.events.size() != 1u) return {};
        const CShakeEvent& shake = shakes.events[0];
        EXPECT_EQ(shake.pObject, craft);
        return {shake.fCameraAmplitude, shake.fCameraDuration, shake.fControllerAmplitude, shake.fControllerDuration};
    };
    // Shield left (the shield-hit amplitude defaults to 0.4), for both the
    // camera and the controller.
    const Shake onShield = hitAndShake(4.0f);
    EXPECT_EQ(onShield.cameraAmplitude, 0.4f);
    EXPECT_EQ(onShield.cameraDuration, 2.5f);
    EXPECT_EQ(onShield.controllerAmplitude, 0.4f);
    EXPECT_EQ(onShield.controllerDuration, 2.5f);
    // The hit that takes the rest of the shield, and the next on the hull.
    for (float amount : {6.0f, 5.0f}) {
        const Shake onHull = hitAndShake(amount);
        EXPECT_EQ(onHull.cameraAmplitude, 3.0f) << amount;
        EXPECT_EQ(onHull.cameraDuration, 4.0f) << amount;
        EXPECT_EQ(onHull.controllerAmplitude, 5.0f) << amount;
        EXPECT_EQ(onHull.controllerDuration, 6.0f) << amount;
    }
    db->SetPlayer(nullptr, 0);
}

TEST_F(ExplosionManagerTest, ShakesOnlyAPlayersTopLevelCraftThatSurvivesAHit)
{
    CCraft* other = MakeCraft("other");
    CCraft* carrier = MakeCraft("carrier");
    CCraft* docked = MakeCraft("docked", carrier);
    CDestructible* tower = Make("tower");
    for (CDestructible* target : std::initializer_list<CDestructible*>{other, carrier, docked, tower}) {
        target->SetProperty("hullmaxhitpoints", CValue(100.0f));
        target->SetProperty("hullhitpoints", CValue(100.0f));
    }
    db->SetPlayer(carrier, 0);
    db->SetPlayer(docked, 1);
    db->SetPlayer(tower, 2);
    struct Case {
        const char* what;
        CDestructible* target;
        float amount;
    };
    for (const Case& c : {Case{"not a player", other, 5.0f}, Case{"below another craft", docked, 5.0f},
                          Case{"not a craft", tower, 5.0f}, Case{"no damage", carrier, 0.0f},
                          Case{"destroyed", carrier, 200.0f}}) {
        shakes.events.clear();
        Hit(c.target, c.amount, nullptr);
        EXPECT_TRUE(shakes.events.empty()) << c.what;
    }
    for (uint32_t index : {0u, 1u, 2u}) db->SetPlayer(nullptr, index);
}

TEST_F(ExplosionManagerTest, AChainShakeReachesAFollowerOnceAndNeverChainsFurther)
{
    CCraft* a = MakeCraft("a");
    CCraft* b = MakeCraft("b");
    CCraft* c = MakeCraft("c");
    EXPECT_EQ(manager.AddChainShake(a, b), 0);
    EXPECT_EQ(manager.AddChainShake(b, a), 1);
    EXPECT_EQ(manager.AddChainShake(a, b), 0);
    EXPECT_EQ(manager.AddChainShake(b, c), 0);
    EXPECT_EQ(manager.AddChainShake(a, nullptr), 1);
    manager.RaiseShake(a, 1, 1, 1, 1);
    ASSERT_EQ(shakes.events.size(), 2u);
    EXPECT_EQ(shakes.events[0].pObject, a);
    EXPECT_EQ(shakes.events[1].pObject, b);
    EXPECT_EQ(manager.RemoveChainShake(a, b), 0);
    EXPECT_EQ(manager.RemoveChainShake(a, b), 1);
    EXPECT_EQ(manager.RemoveChainShake(c, b), 1);
}

TEST_F(ExplosionManagerTest, ADestroyedActorLeavesNoChainPairBehind)
{
    CCraft* a = MakeCraft("a");
    auto* plain = MakeKindTestObject<CTestModelActor>("plain");
    CDestructible* wreck = Make("wreck");
    ASSERT_EQ(manager.AddChainShake(a, plain), 0);
    ASSERT_EQ(manager.AddChainShake(wreck, a), 0);
    // A destructible's end is heard at once.
    db->DestroyObjectByName("wreck");
    EXPECT_EQ(manager.GetNumChainShakes(), 1u);
    // A plain actor's pair goes when it is next met.
    db->DestroyObjectByName("plain");
    manager.RaiseShake(a, 1, 1, 1, 1);
    EXPECT_EQ(shakes.events.size(), 1u);
    EXPECT_EQ(manager.GetNumChainShakes(), 0u);
}

TEST_F(ExplosionManagerTest, NearAnyViewCountsEveryActiveViewAndAnyZoomedOne)
{
    // The first view looks from (0, -100, 0), the second from (5000, 0, 0).
    AimTestCamera(*engine, CVector3(5000, 0, 0), 1);
    const CVector3 nearFirst(0, 1399, 0), pastFirst(0, 1400, 0), nearSecond(5000, 1000, 0);
    struct Case {
        const char* what;
        bool viewMgr, secondActive, secondZoomed;
        CVector3 point;
        bool near;
    } cases[] = {
        {"no view manager, near the first camera", false, false, false, nearFirst, true},
        {"no view manager, 1500 from the first camera", false, false, false, pastFirst, false},
        {"no view manager, near the second camera", false, false, false, nearSecond, false},
        {"one active view, near the second camera", true, false, false, nearSecond, false},
        {"one active view, the second zoomed", true, false, true, nearSecond, false},
        {"two active views, near the first camera", true, true, false, nearFirst, true},
        {"two active views, near the second camera", true, true, false, nearSecond, true},
        {"two active views, far from both", true, true, false, pastFirst, false},
        {"two active views, the second zoomed", true, true, true, pastFirst, true},
    };
    for (const Case& c : cases) {
        CViewManager views;
        views.GetViewItem(0, false)->SetActiveFlag(true);
        views.GetViewItem(1, false)->SetActiveFlag(c.secondActive);
        if (c.secondZoomed) views.GetViewItem(1, false)->BeginZoom();
        if (c.viewMgr) GetClassManager()->RegisterObject("ViewMgr", &views);
        EXPECT_EQ(manager.IsNearAnyView(c.point, 1500.0f), c.near) << c.what;
        if (c.viewMgr) GetClassManager()->UnregisterObject("ViewMgr");
        for (uint32_t i = 0; i < 2; ++i) views.GetViewItem(i, false)->SetActiveFlag(false);
    }
    engine->SetViewportCamera(nullptr, 1);
}

TEST_F(ExplosionManagerTest, EffectsThatNeedAManagerAreSkippedUntilItIsFound)
{
    CExplosionManager fresh;
    CGameObject* ab = MakeKindTestObject<CTestDestructible>("ab");
    EXPECT_EQ(fresh.CreateExplosion(ab, CVector3(), CVector3(0, 0, 1), "CTestExplosion", 0), nullptr);
    EXPECT_FALSE(fresh.IsNearAnyView(CVector3(), 1500.0f));
    EXPECT_EQ(fresh.ShowShieldHit(dynamic_cast<CDestructible*>(Make("target")), nullptr, CVector3()), 0);
    EXPECT_EQ(fresh.PlayImpact(ab, CVector3(), CVector3(0, 0, 1), "CTestExplosion", "boom", 0), 1);
    EXPECT_EQ(Count(CExplosion::kClassID), 0u);
}

// The catalog plays the hit items for real, for a player camera to the
// left of the impacts.
class ExplosionSounds : public ExplosionManagerTest {
protected:
    void SetUp() override
    {
        ExplosionManagerTest::SetUp();
        world.Start(db, engine->GetDynamicRootNode(), {"boom", "bang"}, CVector3(-49, 2, 3));
        manager.LookUpManagers();
    }
    void TearDown() override
    {
        world.Stop();
        ExplosionManagerTest::TearDown();
    }
    CatalogSoundWorld world;
};

TEST_F(ExplosionSounds, AHitPlaysItsItemOnceFromTheImpactPannedForTheNearestPlayerCamera)
{
    CDestructible* target = Make("target");
    target->SetProperty("hullhitpoints", CValue(100.0f));
    target->SetProperty("buildingscrapeitem", CValue("boom"));
    CActor attacker;
    Hit(target, 10.0f, &attacker);
    ASSERT_EQ(world.Started(), std::vector<std::string>{"boom.vbx"});
    // 50 units to the camera's right.
    EXPECT_NEAR(world.FindStart("boom.vbx")->pan, 1.0f, 1e-5f);
    EXPECT_NEAR(world.FindStart("boom.vbx")->volume, 0.99f, 1e-4f);
}

TEST_F(ExplosionSounds, AListOfHitItemsPlaysOneOfThemAndNoCameraMeansNoSound)
{
    CDestructible* target = Make("target");
    target->SetProperty("hullhitpoints", CValue(100.0f));
    target->SetProperty("buildingscrapeitem", CValue("boom|bang"));
    CActor attacker;
    for (int i = 0; i < 4; ++i) Hit(target, 1.0f, &attacker);
    const std::vector<std::string> started = world.Started();
    ASSERT_EQ(started.size(), 4u);
    for (const std::string& name : started) EXPECT_TRUE(name == "boom.vbx" || name == "bang.vbx") << name;

    world.wrapped.calls.clear();
    db->DestroyObjectByName("player camera");
    Hit(target, 1.0f, &attacker);
    EXPECT_TRUE(world.Started().empty());
}

// The manager outlives the application's catalog manager; a hit after
// that one is gone plays nothing and reaches nothing.
TEST_F(ExplosionSounds, AHitAfterTheCatalogManagerIsDeletedPlaysNothing)
{
    CDestructible* target = Make("target");
    target->SetProperty("hullhitpoints", CValue(100.0f));
    target->SetProperty("buildingscrapeitem", CValue("boom"));
    CActor attacker;
    Hit(target, 1.0f, &attacker);
    ASSERT_EQ(world.Started().size(), 1u);
    world.DeleteCatalog();
    world.wrapped.calls.clear();
    Hit(target, 1.0f, &attacker);
    EXPECT_TRUE(world.Started().empty());
}

}  // namespace
