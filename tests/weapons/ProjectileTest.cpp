#include "weapons/Projectile.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionRecord.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "god/ActorTestSupport.h"
#include "support/CountingMemoryHooks.h"

// This program's global allocation goes through the memory hooks, so that
// the allocation count below sees every `new` (once per program).
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()
#include "support/KindTestObjects.h"
#include "weapons/BeamLaser.h"
#include "weapons/ClusterMissile.h"
#include "weapons/Laser.h"
#include "weapons/ProceduralLaser.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/WeaponsFixture.h"

using collisionfixture::MakeBoxMeshNode;

namespace {

class ProjectileTest : public WeaponsFixture {
protected:
    void SetUp() override
    {
        EnlistKindTestObjects();
        WeaponsFixture::SetUp();
    }
    // A test projectile put into play at the origin, flying along +Y.
    CTestProjectile* Launch(CActor* owner = nullptr, CGameObject* target = nullptr)
    {
        auto* projectile = static_cast<CTestProjectile*>(AcquireProjectile(CTestProjectile::kClassID, "bolt.pmdl"));
        projectile->SetOwner(owner);
        projectile->SetTarget(target);
        controller->AddProjectile(projectile);
        return projectile;
    }
    CActor* MakeActor(const std::string& name)
    {
        CGOBCreateArgs args(name);
        return dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
    }
};

}  // namespace

TEST_F(ProjectileTest, ItsPropertiesAreBuiltInAndItCollidesAsACollider)
{
    CTestProjectile* projectile = Launch();
    EXPECT_EQ(projectile->GetCollisionRole(), kRoleCollider);
    EXPECT_TRUE(projectile->IsTerrainCollide());
    EXPECT_EQ(projectile->SetBuiltinProperty("lifespan", CValue(3.5f)), kPropertyHandled);
    EXPECT_EQ(projectile->SetBuiltinProperty("damagetoally", CValue(0.25f)), kPropertyHandled);
    EXPECT_EQ(projectile->SetBuiltinProperty("haswidth", CValue(true)), kPropertyPassOn);
    EXPECT_FLOAT_EQ(projectile->GetProperty("LifeSpan").AsFloat(), 3.5f);
    EXPECT_FLOAT_EQ(projectile->GetDamageToAlly(), 0.25f);
    const CPropertyNameSet& names = projectile->GetBuiltinPropertyNames();
    for (const char* name : {"shouldaddtogod", "damagetoally", "lifespan"}) EXPECT_TRUE(names.count(name)) << name;
    EXPECT_STREQ(projectile->GetEffectMaterialName(), "");
    EXPECT_STREQ(projectile->GetLaunchSoundName(), "");
}

TEST_F(ProjectileTest, TouchingItsOwnerDoesNotExpireItAnythingElseDoes)
{
    CActor* owner = MakeActor("owner");
    CTestProjectile* projectile = Launch(owner);
    CCollisionRecord ownerRecord;
    ownerRecord.Init(owner);
    CCollisionEvent event;
    event.pRecord = &ownerRecord;
    EXPECT_TRUE(projectile->OnCollision(&event));
    EXPECT_GT(projectile->GetLifespan(), 0.0f);

    CCollisionEvent world = event;
    world.pTerrain = reinterpret_cast<CPlanarCollisionShape*>(1);
    EXPECT_TRUE(projectile->OnCollision(&world));
    EXPECT_EQ(projectile->GetLifespan(), 0.0f);
}

TEST_F(ProjectileTest, TheControllerAdvancesAndRetiresSpentProjectilesIntoThePool)
{
    CTestProjectile* projectile = Launch();
    EXPECT_NE(task->GetRecord(projectile), nullptr);
    controller->Update(16.0f, 1000.0f);
    EXPECT_NEAR(projectile->GetPositionY(), 100.0f, 1e-3f);
    EXPECT_EQ(InPlay(), 1u);
    controller->Update(16.0f, 1000.0f);
    EXPECT_EQ(InPlay(), 0u);
    EXPECT_EQ(task->GetRecord(projectile), nullptr);
    EXPECT_EQ(GetPooledProjectileCount(), 1u);
    EXPECT_EQ(controller->GetHighestProjectileCount(), 1u);
}

TEST_F(ProjectileTest, ADatabaseProjectileLivesUnderADecimalNameAndIsNeverPooled)
{
    CTestProjectile* projectile = static_cast<CTestProjectile*>(AcquireProjectile(CTestProjectile::kClassID, "x"));
    projectile->SetBuiltinProperty("shouldaddtogod", CValue(true));
    controller->AddProjectile(projectile);
    const std::string name = std::to_string(projectile->GetNetID());
    EXPECT_EQ(db->FindObjectByName(name), projectile);
    projectile->SetLifespan(0.0f);
    controller->Update(16.0f, 16.0f);
    EXPECT_EQ(db->FindObjectByName(name), nullptr);
    EXPECT_EQ(InPlay(), 0u);
    EXPECT_EQ(GetPooledProjectileCount(), 0u);
}

TEST_F(ProjectileTest, AProjectileLeavesPlayFromWhereItEnteredWhateverItsFlagSaysInFlight)
{
    struct SCase {
        const char* label;
        bool inDatabase;  // its flag when it enters play; written the other way in flight
        bool addedAgain;  // handed to the controller once more after that
    };
    const SCase cases[] = {
        {"entered the database", true, false},
        {"entered the collision task", false, false},
        {"entered the database, put into play again", true, true},
    };
    int models = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        const uint32_t pooled = GetPooledProjectileCount();
        // A model of its own: never an earlier case's projectile from the pool.
        auto* projectile = static_cast<CTestProjectile*>(
            AcquireProjectile(CTestProjectile::kClassID, "model" + std::to_string(++models) + ".pmdl"));
        projectile->SetBuiltinProperty("shouldaddtogod", CValue(c.inDatabase));
        controller->AddProjectile(projectile);
        const std::string name = std::to_string(projectile->GetNetID());
        EXPECT_EQ(db->FindObjectByName(name) == projectile, c.inDatabase);
        EXPECT_NE(task->GetRecord(projectile), nullptr);
        projectile->SetBuiltinProperty("shouldaddtogod", CValue(!c.inDatabase));
        if (c.addedAgain) controller->AddProjectile(projectile);
        projectile->SetLifespan(0.0f);
        controller->Update(16.0f, 16.0f);
        EXPECT_EQ(InPlay(), 0u);
        // The database destroys its own (never pooled); the other leaves
        // the collision task for the pool.
        EXPECT_EQ(db->FindObjectByName(name), nullptr);
        EXPECT_EQ(GetPooledProjectileCount(), c.inDatabase ? pooled : pooled + 1);
        if (!c.inDatabase) {
            EXPECT_EQ(task->GetRecord(projectile), nullptr);
        }
    }
}

// A launch turns the speed the projectile has along its aim. Data can make
// that speed huge but finite (a tracker's top speed, kept by a pooled
// projectile from its last flight), and its square then overflows a float:
// the aimed velocity must still be that speed, or the largest float where
// the speed is beyond the float range, never a velocity that is no number.
TEST_F(ProjectileTest, ALaunchAimsItsSpeedEvenWhenTheSquareOfItOverflows)
{
    struct SCase {
        const char* what;
        CVector3 velocity;
        float speed;
    };
    const SCase cases[] = {{"an ordinary speed", CVector3(3.0f, 4.0f, 0.0f), 5.0f},
                           {"a speed whose square overflows", CVector3(3e30f, 0.0f, 4e30f), 5e30f},
                           {"a speed beyond the float range", CVector3(3e38f, 3e38f, 0.0f),
                            std::numeric_limits<float>::max()}};
    // Yawed a quarter turn, so that the aim is not the velocity's own axis.
    CMatrix3 yawed;
    yawed.SetRow(0, CVector3(0.0f, 1.0f, 0.0f));
    yawed.SetRow(1, CVector3(-1.0f, 0.0f, 0.0f));
    yawed.SetRow(2, CVector3(0.0f, 0.0f, 1.0f));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestProjectile* projectile = Launch();
        projectile->SetVelocity(c.velocity);
        projectile->SetLaunchTransform(yawed);
        CVector3 forward;
        projectile->GetForwardVector(forward);
        const CVector3 velocity = projectile->GetVelocity();
        ASSERT_TRUE(velocity.IsFinite()) << velocity.x << " " << velocity.y << " " << velocity.z;
        EXPECT_FLOAT_EQ(velocity.x, forward.x * c.speed);
        EXPECT_FLOAT_EQ(velocity.y, forward.y * c.speed);
        EXPECT_FLOAT_EQ(velocity.z, forward.z * c.speed);
    }
}

TEST_F(ProjectileTest, HitRadiusComesFromTheModelWhenItHasWidth)
{
    struct Case {
        const char* what;
        bool hasWidth;
        float multiplier;  // 0: not given
        float expected;
    };
    // A box of half extent 8: a = c = 4, sqrt(32).
    const Case cases[] = {
        {"no width", false, 0.0f, 0.0f},
        {"width", true, 0.0f, std::sqrt(32.0f)},
        {"width doubled", true, 2.0f, 2.0f * std::sqrt(32.0f)},
    };
    for (const Case& c : cases) {
        CTestProjectile* projectile = Launch();
        projectile->GetNode()->AddChild(MakeBoxMeshNode(8.0f, 0));
        if (c.hasWidth) projectile->SetProperty("haswidth", CValue(true));
        if (c.multiplier != 0.0f) projectile->SetProperty("widthmultiplier", CValue(c.multiplier));
        projectile->OnEnterPlay();
        EXPECT_NEAR(projectile->GetHitRadius(), c.expected, 1e-4f) << c.what;
    }
}

TEST_F(ProjectileTest, AWideProjectileEntersPlayWithoutTakingFromTheHeap)
{
    // A model of two meshes, one a level down: the wider sets the radius.
    CTestProjectile* projectile = Launch();
    auto* group = new CModelNode;
    group->AddChild(MakeBoxMeshNode(16.0f, 0));
    projectile->GetNode()->AddChild(MakeBoxMeshNode(8.0f, 0));
    projectile->GetNode()->AddChild(group);
    projectile->SetProperty("haswidth", CValue(true));
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        projectile->OnEnterPlay();
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    // Half extent 16: a = c = 8, sqrt(128).
    EXPECT_NEAR(projectile->GetHitRadius(), std::sqrt(128.0f), 1e-4f);
}

TEST_F(ProjectileTest, ATerrainCheckedProjectileGetsItsPredictedHit)
{
    task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
    auto* place = new CWorldNode;
    place->SetLocalPosition(0, 500, 0);
    place->AddChild(MakeBoxMeshNode(20, kMeshNodeHeightProbes | kMeshNodeCollidable));
    auto* root = new CWorldNode;
    root->AddChild(place);
    SetFlag(AddScenegraph("land", root), "terrain", true);

    CTestProjectile::sChecksTerrainPath = true;
    CTestProjectile* projectile = static_cast<CTestProjectile*>(AcquireProjectile(CTestProjectile::kClassID, "y"));
    CTestProjectile::sChecksTerrainPath = false;
    projectile->SetLifespan(10.0f);
    const uint32_t checks = task->GetCounters().laserVsTerrainChecks;
    controller->AddProjectile(projectile);
    CCollisionRecord* record = task->GetRecord(projectile);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsPredicting());
    EXPECT_TRUE(record->HasPredictedHit());
    EXPECT_EQ(task->GetCounters().laserVsTerrainChecks, checks + 1);

    CTestProjectile* plain = Launch();
    EXPECT_FALSE(task->GetRecord(plain)->IsPredicting());
}

TEST_F(ProjectileTest, DestroyedOwnersAndTargetsAreClearedFromEveryProjectile)
{
    EXPECT_TRUE(controller->IsRedirectorRegistered());
    CActor* plainOwner = MakeActor("plain");
    CActor* destructible = MakeKindTestObject<CTestDestructible>("destructible");
    CActor* target = MakeActor("target");
    CTestProjectile* first = Launch(plainOwner, target);
    CTestProjectile* second = Launch(destructible, target);
    CTestProjectile* other = Launch(nullptr, nullptr);

    db->DestroyObjectByName("plain");
    EXPECT_EQ(first->GetOwner(), nullptr);
    EXPECT_EQ(first->ownerChanges, 1);
    EXPECT_EQ(second->GetOwner(), destructible);
    db->DestroyObjectByName("destructible");
    EXPECT_EQ(second->GetOwner(), nullptr);
    EXPECT_EQ(second->ownerChanges, 1);
    EXPECT_EQ(other->ownerChanges, 0);
    db->DestroyObjectByName("target");
    EXPECT_EQ(first->GetTarget(), nullptr);
    EXPECT_EQ(second->GetTarget(), nullptr);
}

TEST_F(ProjectileTest, AControllerMadeBeforeTheDatabaseJoinsItAtItsUpdate)
{
    CVoskarGOD::DeleteGOD();
    CProjectileCtrl early;
    EXPECT_FALSE(early.IsRedirectorRegistered());
    CVoskarGOD::CreateGOD();
    db = dynamic_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD());
    early.Update(16.0f, 16.0f);
    EXPECT_TRUE(early.IsRedirectorRegistered());
}

TEST_F(ProjectileTest, TheProjectileClassIsNamedButNotCreatableAndTheControllerIs)
{
    EXPECT_EQ(db->GetClassName(CProjectile::kClassID), "CProjectile");
    EXPECT_EQ(db->GetBaseClassID(CProjectile::kClassID), CActor::kClassID);
    EXPECT_EQ(GetClassManager()->CreateObject(CProjectile::kClassID, nullptr), nullptr);
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CProjectile", nullptr), nullptr);
    for (CZOVObject* made : {GetClassManager()->CreateObject(CProjectileCtrl::kClassID, nullptr),
                             GetClassManager()->CreateObjectByName("CProjectileCtrl", nullptr)}) {
        ASSERT_NE(dynamic_cast<CProjectileCtrl*>(made), nullptr);
        GetClassManager()->DestroyObject(made);
    }
    EXPECT_EQ(db->GetBaseClassID(CProjectileCtrl::kClassID), CController::kClassID);
}

namespace {

// At its update it takes another projectile out of play, as a database
// projectile's destruction does.
class CTakingProjectile : public CTestProjectile {
public:
    void Update(float gameMs) override
    {
        CTestProjectile::Update(gameMs);
        if (!victim) return;
        CGOBLifecycleEvent event;
        event.ucKind = CGOBLifecycleEvent::kDestroyed;
        event.pObject = victim;
        controller->HandleGOBLifecycleEvent(event, nullptr);
        victim = nullptr;
    }

    CProjectileCtrl* controller = nullptr;
    CProjectile* victim = nullptr;
};

}  // namespace

TEST_F(ProjectileTest, AProjectileTakenOutByAnEarlierOneInTheSamePassIsNotAdvanced)
{
    auto* taker = new CTakingProjectile();
    taker->LoadModel("bolt.pmdl");
    controller->AddProjectile(taker);
    CTestProjectile* kept = Launch();
    CTestProjectile* taken = Launch();
    taker->controller = controller;
    taker->victim = taken;
    controller->Update(16.0f, 100.0f);
    EXPECT_EQ(InPlay(), 2u);
    EXPECT_FALSE(controller->IsInPlay(taken));
    EXPECT_FLOAT_EQ(taker->firstUpdateMs, 100.0f);
    EXPECT_FLOAT_EQ(kept->firstUpdateMs, 100.0f);
    EXPECT_FLOAT_EQ(taken->firstUpdateMs, -1.0f) << "taken out before its turn";
    EXPECT_FLOAT_EQ(taken->GetPositionY(), 0.0f);
    // The next pass, with nothing taken out, advances the two left.
    controller->Update(16.0f, 100.0f);
    EXPECT_NEAR(taker->GetPositionY(), 20.0f, 1e-3f);
    EXPECT_NEAR(kept->GetPositionY(), 20.0f, 1e-3f);

    for (CProjectile* gone : {static_cast<CProjectile*>(taken), static_cast<CProjectile*>(taker)}) {
        CGOBLifecycleEvent event;
        event.ucKind = CGOBLifecycleEvent::kDestroyed;
        event.pObject = gone;
        controller->HandleGOBLifecycleEvent(event, nullptr);
        task->UnregisterObject(gone);
    }
    ReleaseProjectile(taken);
    delete taker;
}

// Only the classes whose update is the straight flight alone say so; a class
// that overrides the laser's update does not.
TEST_F(ProjectileTest, OnlyTheBoltsWhoseUpdateIsTheStraightFlightSaySo)
{
    const struct {
        const char* name;
        std::function<CProjectile*()> make;
        bool straight;
    } cases[] = {
        {"laser", [] { return new CLaser(); }, true},
        {"flak", [] { return new CFlakLaser(); }, true},
        {"cluster missile", [] { return new CClusterMissile(); }, false},
        {"procedural laser", [] { return new CProceduralLaser(); }, false},
        {"beam", [] { return new CBeamLaser(); }, false},
        {"test projectile", [] { return new CTestProjectile(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CProjectile> projectile(c.make());
        EXPECT_EQ(projectile->FliesStraight(), c.straight);
    }
}

// The controller advances a straight bolt itself, exactly as the bolt's own
// update would (locks, lifespan, the position event), and still calls the
// update of every other projectile, also after a projectile taken out of play
// moved the last one into its slot.
TEST_F(ProjectileTest, TheControllerFliesStraightBoltsItselfAndCallsTheOthers)
{
    auto makeBolt = [] {
        auto* bolt = new CLaser();
        bolt->SetNode(new CWorldNode());
        bolt->SetLaunchTransform(CMatrix3());
        bolt->SetLockFlags(kLockZ);
        bolt->SetVelocity(CVector3(30.0f, 2000.0f, 50.0f));
        return bolt;
    };
    CTestProjectile* first = Launch();
    CLaser* taken = makeBolt();
    controller->AddProjectile(taken);
    CLaser* bolt = makeBolt();
    controller->AddProjectile(bolt);
    CTestProjectile* last = Launch();
    CLaser* twin = makeBolt();  // not in play: stepped by its own update
    ActorChangeRecorder changes;
    bolt->AddSink(&changes);

    CGOBLifecycleEvent event;
    event.ucKind = CGOBLifecycleEvent::kDestroyed;
    event.pObject = taken;
    controller->HandleGOBLifecycleEvent(event, nullptr);
    task->UnregisterObject(taken);
    ASSERT_EQ(InPlay(), 3u);

    for (int frame = 0; frame < 3; ++frame) {
        controller->Update(16.0f, 100.0f);
        twin->Update(100.0f);
    }
    EXPECT_FLOAT_EQ(first->firstUpdateMs, 100.0f);
    EXPECT_FLOAT_EQ(last->firstUpdateMs, 100.0f) << "its slot changed, its kind with it";
    EXPECT_NEAR(last->GetPositionY(), 30.0f, 1e-3f);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(bolt->GetNode()->GetLocalPosition()[axis], twin->GetNode()->GetLocalPosition()[axis]) << axis;
    EXPECT_FLOAT_EQ(bolt->GetPositionX(), 9.0f);
    EXPECT_FLOAT_EQ(bolt->GetPositionZ(), 0.0f) << "locked";
    EXPECT_EQ(bolt->GetLifespan(), twin->GetLifespan());
    EXPECT_FLOAT_EQ(bolt->GetLifespan(), CLaser::kInitialLifespan - 0.3f);
    EXPECT_EQ(changes.kinds, std::vector<int>(3, CActorChangeEvent::kPosition));
    bolt->RemoveSink(&changes);

    // Spent, it leaves play like any other.
    bolt->SetLifespan(0.05f);
    controller->Update(16.0f, 100.0f);
    EXPECT_FALSE(controller->IsInPlay(bolt));
    EXPECT_EQ(InPlay(), 2u);
    for (CProjectile* gone : {static_cast<CProjectile*>(taken), static_cast<CProjectile*>(twin)}) delete gone;
}


// The lists of the set make room for the pool's limit plus the AI's cap when
// the controller is made and when the cap changes, so a frame of a fight at
// that size, advancing every projectile or retiring them all, takes nothing
// from the heap.
TEST_F(ProjectileTest, AControllerFilledToItsRoomTakesNothingFromTheHeapInAFrame)
{
    EXPECT_GE(controller->GetRoom(), kProjectilePoolLimit);
    constexpr uint32_t kCap = 40;
    SetMaxProjectiles(kCap);
    const uint32_t room = CProjectileCtrl::RoomFor(kCap);
    ASSERT_GE(controller->GetRoom(), room);
    // The pool keeps this kind already, as a mission's pools do once their
    // first bolts are made: its first retirement makes the kind's entry.
    CProjectile* first = Launch();
    task->UnregisterObject(first);
    first->SetLifespan(0.0f);
    controller->Update(16.0f, 16.0f);
    ASSERT_EQ(InPlay(), 0u);
    std::vector<CProjectile*> launched;
    for (uint32_t i = 0; i < room; ++i) launched.push_back(Launch());
    // The collision task's own bookkeeping is not the controller's.
    for (CProjectile* projectile : launched) task->UnregisterObject(projectile);
    ASSERT_EQ(InPlay(), room);

    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        controller->Update(16.0f, 16.0f);
        for (CProjectile* projectile : launched) projectile->SetLifespan(0.0f);
        controller->Update(16.0f, 16.0f);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(InPlay(), 0u);
    EXPECT_EQ(GetPooledProjectileCount(), kProjectilePoolLimit);
}
