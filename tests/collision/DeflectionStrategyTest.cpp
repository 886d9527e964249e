// The ricochet and redirect strategies on real crafts struck by real
// lasers: asked directly with the event of the holder's record striking
// the laser's, and through the collision pass, which asks the laser (and so
// expires it) before the craft's strategy turns it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/LaserDeflection.h"
#include "collision/RedirectCollisionStrategy.h"
#include "collision/RicochetCollisionStrategy.h"
#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/ValueList.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/WorldNode.h"
#include "god/ActorTransform.h"
#include "support/CraftFixture.h"
#include "weapons/DamageEvent.h"
#include "support/ProjectileModelStore.h"
#include "weapons/Laser.h"
#include "weapons/Tracker.h"
#include "weapons/Weapon.h"

namespace {

struct SAnswers {
    bool goOn = false;
    bool notify = false;
};

struct SDamageLog : CDamageEventSink {
    bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType*) override
    {
        damage.push_back(event.fDamage);
        return true;
    }
    std::vector<float> damage;
};

// What a strategy tells the power that installed it.
struct SSourceLog : CDeflectionSource {
    void PlayShieldHitSound(uint8_t friendly, float damage) override { hits.push_back({friendly, damage}); }
    void CopyPropertiesTo(CGameObject* object) override
    {
        missiles.push_back(object);
        if (object) object->SetProperty("fromshield", CValue(true));
    }
    std::vector<std::pair<int, float>> hits;
    std::vector<CGameObject*> missiles;
};

void ExpectVector(const CVector3& actual, const CVector3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class DeflectionStrategyTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        task->SetCollisionSkip(0);
    }
    void TearDown() override
    {
        for (CCollisionStrategy* strategy : strategies) GetClassManager()->DestroyObject(strategy);
        CraftFixture::TearDown();
    }

    CCollisionStrategy* Strategy(const char* className, std::vector<std::pair<const char*, bool>> settings = {})
    {
        auto* strategy = dynamic_cast<CCollisionStrategy*>(GetClassManager()->CreateObjectByName(className, nullptr));
        EXPECT_NE(strategy, nullptr) << className;
        if (!strategy) return nullptr;
        for (const auto& [name, value] : settings) EXPECT_EQ(strategy->ReadProperties(name, CValue(value)), 0);
        strategies.push_back(strategy);
        return strategy;
    }
    // A laser in play at the position with the velocity and the owner.
    CLaser* Laser(const CVector3& position, const CVector3& velocity, CActor* owner = nullptr)
    {
        auto* laser = dynamic_cast<CLaser*>(GetClassManager()->CreateObject(CLaser::kClassID, nullptr));
        EXPECT_NE(laser, nullptr);
        auto* node = new CWorldNode();
        laser->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        laser->SetLaunchTransform(CMatrix3());
        laser->SetOwner(owner);
        controller->AddProjectile(laser);
        laser->SetPosition(position);
        laser->SetVelocity(velocity);
        return laser;
    }
    // The holder's record strikes the other's; the strategy's answers.
    SAnswers Strike(CCollisionStrategy* strategy, CActor* holder, CActor* other)
    {
        CCollisionRecord* own = task->GetRecord(holder);
        CCollisionRecord* struck = other ? task->GetRecord(other) : nullptr;
        EXPECT_NE(own, nullptr);
        EXPECT_EQ(struck != nullptr, other != nullptr);
        own->SetCollidee(struck);
        CCollisionEvent event;
        event.pRecord = own;
        SAnswers answers;
        EXPECT_EQ(strategy->HandleCollision(holder, event, answers.goOn, answers.notify), 0);
        own->SetCollidee(nullptr);
        return answers;
    }
    static CVector3 Forward(CActor* actor)
    {
        return actortransform::WorldRotation(actor).GetRow(1);
    }
    // The laser flies at the velocity and faces along it.
    static void ExpectCourse(CLaser* laser, const CVector3& velocity)
    {
        ExpectVector(laser->GetVelocity(), velocity);
        ExpectVector(Forward(laser), CVector3::Normalize(velocity));
    }

    std::vector<CCollisionStrategy*> strategies;
};

TEST_F(DeflectionStrategyTest, BothAreMadeByNameAndByIDUnderTheStrategyBaseWithTheirDefaults)
{
    struct SRow {
        const char* name;
        uint32_t id;
    };
    CClassManager* manager = GetClassManager();
    for (const SRow& row : {SRow{"CRicochetCollisionStrategy", 16169}, SRow{"CRedirectCollisionStrategy", 16170}}) {
        SCOPED_TRACE(row.name);
        CFactory* factory = manager->FindFactoryByName(row.name);
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory, manager->FindFactory(row.id));
        EXPECT_STREQ(factory->GetBaseClassName(), "CCollisionStrategy");
        for (CZOVObject* object :
             {manager->CreateObjectByName(row.name, nullptr), manager->CreateObject(row.id, nullptr)}) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), row.id);
            EXPECT_TRUE(object->IsKindOf(row.id));
            EXPECT_TRUE(object->IsKindOf(CCollisionStrategy::kClassID));
            EXPECT_FALSE(object->IsKindOf(row.id == 16169 ? 16170 : 16169));
            EXPECT_NE(dynamic_cast<CCollisionStrategy*>(object), nullptr);
            manager->DestroyObject(object);
        }
    }
    CRicochetCollisionStrategy ricochet;
    EXPECT_FALSE(ricochet.GetContinue());
    EXPECT_FALSE(ricochet.GetNotify());
    EXPECT_TRUE(ricochet.GetChangeOwner());
    CRedirectCollisionStrategy redirect;
    EXPECT_TRUE(redirect.GetTrack());
    EXPECT_FALSE(redirect.GetContinue());
    EXPECT_FALSE(redirect.GetNotify());
    EXPECT_TRUE(redirect.GetChangeOwner());
    EXPECT_FALSE(redirect.GetRedirectAtFriendly());
}

TEST_F(DeflectionStrategyTest, PropertiesAreTakenByTheirExactNamesAndOthersIgnored)
{
    CRicochetCollisionStrategy ricochet;
    CRedirectCollisionStrategy redirect;
    for (CCollisionStrategy* strategy : {static_cast<CCollisionStrategy*>(&ricochet),
                                         static_cast<CCollisionStrategy*>(&redirect)}) {
        for (const char* ignored : {"StratContinue", "stratnotify ", "redirect", "", "track2"})
            EXPECT_EQ(strategy->ReadProperties(ignored, CValue(true)), 0);
        EXPECT_EQ(strategy->ReadProperties("stratchangeowner", CValue(false)), 0);
    }
    EXPECT_FALSE(ricochet.GetContinue() || ricochet.GetNotify() || ricochet.GetChangeOwner());
    EXPECT_FALSE(redirect.GetContinue() || redirect.GetNotify() || redirect.GetChangeOwner() ||
                 redirect.GetRedirectAtFriendly());
    EXPECT_TRUE(redirect.GetTrack());
    // Redirect alone knows these two.
    ricochet.ReadProperties("track", CValue(false));
    ricochet.ReadProperties("redirectatfriendly", CValue(true));
    redirect.ReadProperties("track", CValue(false));
    redirect.ReadProperties("redirectatfriendly", CValue("true"));
    EXPECT_FALSE(redirect.GetTrack());
    EXPECT_TRUE(redirect.GetRedirectAtFriendly());
}

TEST_F(DeflectionStrategyTest, TheCraftsScriptMethodReachesARicochetStrategysProperties)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly);
    holder->SetProperty("collisionstrategy", CValue("CRicochetCollisionStrategy"));
    auto* ricochet = dynamic_cast<CRicochetCollisionStrategy*>(holder->GetCollisionStrategy());
    ASSERT_NE(ricochet, nullptr);
    auto set = [&](const char* name, const char* value) {
        CValueList args;
        args.Add(CValue(name));
        args.Add(CValue(value));
        return holder->InvokeMethod("UpdateCollisionStrategyProperty", args);
    };
    EXPECT_EQ(set("stratcontinue", "true"), 0);
    EXPECT_EQ(set("stratchangeowner", "false"), 0);
    EXPECT_EQ(set("unknown", "true"), 0);
    EXPECT_TRUE(ricochet->GetContinue());
    EXPECT_FALSE(ricochet->GetNotify());
    EXPECT_FALSE(ricochet->GetChangeOwner());
}

TEST_F(DeflectionStrategyTest, TheAnswersOfALaserHitComeFromStratContinueAndStratNotify)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly, CVector3(0, 100, 0));
    for (const char* className : {"CRicochetCollisionStrategy", "CRedirectCollisionStrategy"}) {
        for (const bool goOn : {false, true}) {
            for (const bool notify : {false, true}) {
                SCOPED_TRACE(testing::Message() << className << " continue " << goOn << " notify " << notify);
                CCollisionStrategy* strategy = Strategy(className, {{"stratcontinue", goOn}, {"stratnotify", notify}});
                const SAnswers answers = Strike(strategy, holder, Laser(CVector3(), CVector3(0, 100, 0)));
                EXPECT_EQ(answers.goOn, goOn);
                EXPECT_EQ(answers.notify, notify);
            }
        }
    }
}

// A craft striking another craft, and a record that hit no object: no
// laser, so the holder decides as it would without a strategy.
TEST_F(DeflectionStrategyTest, AnythingButALaserPassesBothWithBothAnswersTrue)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly, CVector3(0, 100, 0));
    CCraft* rammer = AddCraft("rammer", kAffiliationHostile, CVector3(0, 90, 0));
    rammer->SetVelocity(CVector3(0, 50, 0));
    for (const char* className : {"CRicochetCollisionStrategy", "CRedirectCollisionStrategy"}) {
        SCOPED_TRACE(className);
        CCollisionStrategy* strategy = Strategy(className);
        for (CActor* other : {static_cast<CActor*>(rammer), static_cast<CActor*>(nullptr)}) {
            const SAnswers answers = Strike(strategy, holder, other);
            EXPECT_TRUE(answers.goOn);
            EXPECT_TRUE(answers.notify);
        }
        EXPECT_EQ(rammer->GetVelocity(), CVector3(0, 50, 0));
    }
}

// Reflected off the direction to the holder's centre: a laser flying at
// the centre comes back along its path at its speed; one passing beside it
// glances off.
TEST_F(DeflectionStrategyTest, ARicochetReflectsTheLaserOffTheDirectionToTheHoldersCentre)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly, CVector3(0, 100, 0));
    CCraft* shooter = AddCraft("shooter", kAffiliationHostile, CVector3(0, -500, 0));
    struct SCase {
        const char* what;
        CVector3 position, velocity, reflected;
        bool changeOwner;
    };
    const SCase cases[] = {
        {"at the centre, owner changed", CVector3(0, 90, 0), CVector3(0, 300, 0), CVector3(0, -300, 0), true},
        {"at the centre, owner kept", CVector3(0, 90, 0), CVector3(0, 300, 0), CVector3(0, -300, 0), false},
        {"aslant", CVector3(0, 80, -20), CVector3(0, 0, 250), CVector3(0, -250, 0), true},
        {"beside the centre", CVector3(-10, 90, 0), CVector3(0, 300, 0), CVector3(-300, 0, 0), true},
        {"right at the centre", CVector3(0, 100, 0), CVector3(300, 0, 400), CVector3(-300, 0, -400), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCollisionStrategy* strategy = Strategy("CRicochetCollisionStrategy", {{"stratchangeowner", c.changeOwner}});
        CLaser* laser = Laser(c.position, c.velocity, shooter);
        Strike(strategy, holder, laser);
        ExpectCourse(laser, c.reflected);
        EXPECT_EQ(laser->GetOwner(), c.changeOwner ? static_cast<CActor*>(holder) : shooter);
    }
}

TEST_F(DeflectionStrategyTest, AStrategyWithASourceTellsItOfEachDeflectionWithTheSideAndDamage)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly, CVector3(0, 100, 0));
    CCraft* hostile = AddCraft("hostile", kAffiliationHostile, CVector3(0, -500, 0));
    CCraft* wingman = AddCraft("wingman", kAffiliationFriendly, CVector3(0, -400, 0));
    CCraft* neutral = AddCraft("neutral", kAffiliationNeutral, CVector3(0, -300, 0));
    for (const char* className : {"CRicochetCollisionStrategy", "CRedirectCollisionStrategy"}) {
        SCOPED_TRACE(className);
        CCollisionStrategy* strategy = Strategy(className, {{"track", false}});
        SSourceLog log;
        if (auto* ricochet = dynamic_cast<CRicochetCollisionStrategy*>(strategy)) ricochet->SetSource(&log);
        if (auto* redirect = dynamic_cast<CRedirectCollisionStrategy*>(strategy)) redirect->SetSource(&log);
        std::vector<std::pair<int, float>> expected;
        for (CCraft* shooter : {hostile, wingman, neutral}) {
            CLaser* laser = Laser(CVector3(0, 90, 0), CVector3(0, 300, 0), shooter);
            laser->SetProperty("damage", CValue(5.0f));
            // As it strikes: the hand-over to the holder changes neither.
            expected.push_back({shooter == wingman ? 1 : 0, laser->GetDamageAgainst(holder)});
            Strike(strategy, holder, laser);
            EXPECT_EQ(laser->GetOwner(), holder);
        }
        EXPECT_EQ(log.hits, expected);
        EXPECT_GT(expected[0].second, 0.0f);
        EXPECT_TRUE(log.missiles.empty());
    }
}

TEST_F(DeflectionStrategyTest, ARedirectTurnsTheLaserAtTheTargetTheOwnerOrBack)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly, CVector3(0, 0, 0));
    // Targets the holder may select.
    auto target = [this](const char* name, uint8_t side, const CVector3& position) {
        BeforeAdding([](CCraft& craft) { craft.SetAutoTarget(true); });
        return AddCraft(name, side, position);
    };
    CCraft* wingman = target("wingman", kAffiliationFriendly, CVector3(1000, 0, 0));
    CCraft* enemy = AddCraft("enemy", kAffiliationHostile, CVector3(0, 1000, 0));
    CCraft* bandit = target("bandit", kAffiliationHostile, CVector3(-2000, 0, 0));
    bandit->SetVelocity(CVector3(0, 100, 0));
    const CVector3 from(0, -10, 0);
    const CVector3 velocity(0, 400, 0);
    const CVector3 unit(0, 1, 0);
    // The aim from the laser at a point, nudged by the laser's direction.
    auto at = [&](const CVector3& point) { return CVector3::Normalize(point + unit - from) * 400.0f; };
    const float banditLead = 0.0005f * (CVector3(-2000, 0, 0) - from).Length();
    struct SCase {
        const char* what;
        CCraft* target;
        CActor* owner;
        bool atFriendly;
        bool track;
        CVector3 course;
    };
    const SCase cases[] = {
        {"friendly target, hostile owner", wingman, enemy, false, false, at(CVector3(0, 1000, 0))},
        {"friendly target, friendly owner", wingman, wingman, false, false, -velocity},
        {"friendly target allowed", wingman, enemy, true, false, at(CVector3(1000, 0, 0))},
        {"no target, no owner, tracking", nullptr, nullptr, false, true, -velocity},
        {"moving hostile target, tracking", bandit, enemy, false, true,
         at(CVector3(-2000, 0, 0) + CVector3(0, 100, 0) * banditLead)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.target) {
            ASSERT_EQ(holder->SetTarget(c.target), c.target);
        } else {
            holder->ReleaseTarget();
        }
        CCollisionStrategy* strategy =
            Strategy("CRedirectCollisionStrategy", {{"redirectatfriendly", c.atFriendly}, {"track", c.track}});
        CLaser* laser = Laser(from, velocity, c.owner);
        Strike(strategy, holder, laser);
        ExpectCourse(laser, c.course);
        EXPECT_EQ(laser->GetOwner(), holder);
    }
    // Without "stratchangeowner" the owner stays.
    CCollisionStrategy* keeping = Strategy("CRedirectCollisionStrategy", {{"stratchangeowner", false}});
    CLaser* laser = Laser(from, velocity, enemy);
    Strike(keeping, holder, laser);
    EXPECT_EQ(laser->GetOwner(), enemy);
}

// The strategies turn a laser in one step; it must leave the laser exactly
// as working out the course and then setting it does, bit for bit, also
// where no course is given.
TEST_F(DeflectionStrategyTest, TurningInOneStepMatchesWorkingOutTheCourseThenSettingIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    enum EKind { kReflect, kAim, kBack };
    struct SCase {
        const char* what;
        EKind kind;
        CVector3 position, velocity, toward, targetVelocity;
    };
    const SCase cases[] = {
        {"reflect aslant", kReflect, CVector3(3, -17, 9), CVector3(-0.3f, 1999, 11), CVector3(0, 0, 0), {}},
        {"reflect at the very centre", kReflect, CVector3(5, 5, 5), CVector3(1, -2, 3), CVector3(5, 5, 5), {}},
        {"reflect straight down", kReflect, CVector3(0, 0, 40), CVector3(0, 0, -700), CVector3(0, 0, 0), {}},
        {"reflect, still", kReflect, CVector3(1, 2, 3), CVector3(), CVector3(0, 0, 0), {}},
        {"reflect, no number", kReflect, CVector3(1, 2, 3), CVector3(nan, 1, 0), CVector3(0, 0, 0), {}},
        {"aim at a moving target", kAim, CVector3(-4, 7, 1), CVector3(10, 2000, -3), CVector3(900, -3000, 200),
         CVector3(0, 150, -20)},
        {"aim with no direction", kAim, CVector3(0, 90, 0), CVector3(0, 300, 0), CVector3(0, 89, 0), {}},
        {"aim, still", kAim, CVector3(0, 90, 0), CVector3(), CVector3(0, 500, 0), {}},
        {"back", kBack, CVector3(6, 6, 6), CVector3(-0.0f, 250, 1e-3f), {}, {}},
        {"back, still", kBack, CVector3(6, 6, 6), CVector3(), {}, {}},
    };
    auto same = [](const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLaser* stepwise = Laser(c.position, c.velocity);
        CLaser* oneStep = Laser(c.position, c.velocity);
        CMatrix3 turned;
        CMatrix3::SetAxisAngle(turned, CVector3(0, 0, 1), 0.3f);
        stepwise->SetWorldRotation(turned);
        oneStep->SetWorldRotation(turned);
        const CVector3 from = actortransform::WorldPosition(stepwise);
        deflection::SCourse course;
        bool given = false;
        bool oneStepGiven = false;
        switch (c.kind) {
        case kReflect:
            given = deflection::Reflect(c.velocity, from, c.toward, course);
            oneStepGiven = deflection::ReflectLaser(*oneStep, actortransform::WorldPosition(oneStep), c.toward);
            break;
        case kAim:
            given = deflection::Aim(c.velocity, from, c.toward, c.targetVelocity, course);
            oneStepGiven =
                deflection::AimLaser(*oneStep, actortransform::WorldPosition(oneStep), c.toward, c.targetVelocity);
            break;
        case kBack:
            given = deflection::Back(c.velocity, course);
            oneStepGiven = deflection::TurnLaserBack(*oneStep);
            break;
        }
        if (given) deflection::SetCourse(*stepwise, course);
        EXPECT_EQ(oneStepGiven, given);
        EXPECT_TRUE(same(&oneStep->GetVelocity(), &stepwise->GetVelocity(), sizeof(CVector3)));
        const CMatrix3 a = actortransform::WorldRotation(oneStep);
        const CMatrix3 b = actortransform::WorldRotation(stepwise);
        EXPECT_TRUE(same(&a, &b, sizeof(CMatrix3)));
    }
}

// No deflection writes a number that is not finite: a laser without
// velocity is neither reflected nor turned, and an aim without direction
// leaves the laser's course.
TEST_F(DeflectionStrategyTest, ALaserWithoutVelocityOrAimKeepsItsCourse)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly, CVector3(0, 100, 0));
    CCraft* enemy = AddCraft("enemy", kAffiliationHostile, CVector3(0, 89, 0));
    struct SCase {
        const char* what;
        const char* className;
        CVector3 velocity;
        CActor* owner;
    };
    const SCase cases[] = {
        {"ricochet, still", "CRicochetCollisionStrategy", CVector3(), nullptr},
        {"redirect back, still", "CRedirectCollisionStrategy", CVector3(), nullptr},
        {"redirect at the owner, still", "CRedirectCollisionStrategy", CVector3(), enemy},
        // The owner sits one unit behind the laser: the aim, nudged by the
        // laser's own direction, is the laser's position.
        {"redirect at the owner, no aim", "CRedirectCollisionStrategy", CVector3(0, 300, 0), enemy},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLaser* laser = Laser(CVector3(0, 90, 0), c.velocity, c.owner);
        CMatrix3 turned;
        CMatrix3::SetAxisAngle(turned, CVector3(0, 0, 1), 0.3f);
        laser->SetWorldRotation(turned);
        const CMatrix3 before = actortransform::WorldRotation(laser);
        Strike(Strategy(c.className), holder, laser);
        EXPECT_EQ(laser->GetVelocity(), c.velocity);
        EXPECT_EQ(actortransform::WorldRotation(laser), before);
        EXPECT_EQ(laser->GetOwner(), holder);
    }
}

// The craft wears the strategy it made from "collisionstrategy"; in the
// pass its record strikes the laser (the strategy turns it and makes the
// craft its owner); the laser's own strike on the craft then deals
// nothing: no damage and no bounce.
TEST_F(DeflectionStrategyTest, InThePassADeflectedLaserFliesOnAndNeitherDamagesNorBouncesTheCraft)
{
    struct SCase {
        const char* className = "";
        float x = 0.0f;
        CCraft* holder = nullptr;
        CLaser* laser = nullptr;
        SDamageLog log;
    };
    SCase cases[2];
    cases[0].className = "CRicochetCollisionStrategy";
    cases[1].className = "CRedirectCollisionStrategy";
    cases[1].x = 1000.0f;
    for (SCase& c : cases) {
        c.holder = AddCraft(std::string("holder ") + c.className, kAffiliationFriendly, CVector3(c.x, 100, 0), 10.0f);
        c.holder->SetProperty("collisionstrategy", CValue(c.className));
        ASSERT_NE(c.holder->GetCollisionStrategy(), nullptr);
        c.holder->CDamageable::AddSink(&c.log);
        // Moving into the laser: a bounce would turn it.
        c.holder->SetVelocity(CVector3(0, -30, 0));
        CCraft* shooter = AddCraft(std::string("shooter ") + c.className, kAffiliationHostile, CVector3(c.x, -500, 0));
        c.laser = Laser(CVector3(c.x, 0, 0), CVector3(0, 2000, 0), shooter);
        c.laser->SetLifespan(3.0f);
    }
    task->Execute(16.0f, 16.0f);
    controller->Update(50.0f, 50.0f);
    task->Execute(16.0f, 16.0f);
    // A deflected laser flies on with the life it had when it struck.
    controller->Update(50.0f, 50.0f);
    for (SCase& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_TRUE(controller->IsInPlay(c.laser));
        EXPECT_NEAR(c.laser->GetLifespan(), 2.9f, 1e-4f);
    }

    for (SCase& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(c.laser->GetOwner(), c.holder);
        ExpectVector(c.laser->GetVelocity(), CVector3(0, -2000, 0));
        EXPECT_FLOAT_EQ(c.laser->GetDamageAgainst(c.holder), 0.0f);
        // The laser's own record striking the craft, as the pass reports it.
        CCollisionRecord* own = task->GetRecord(c.laser);
        ASSERT_NE(own, nullptr);
        own->SetCollidee(task->GetRecord(c.holder));
        CCollisionEvent hit;
        hit.pRecord = own;
        hit.ownContactNormal = CVector3(0, 1, 0);
        hit.otherContactNormal = CVector3(0, -1, 0);
        EXPECT_TRUE(c.holder->OnCollision(&hit));
        own->SetCollidee(nullptr);
        EXPECT_TRUE(c.log.damage.empty());
        EXPECT_EQ(c.holder->GetVelocity(), CVector3(0, -30, 0));
        c.holder->CDamageable::RemoveSink(&c.log);
    }
}

// A bolt flying into a craft whose hull is a collision mesh, as a model's
// is: in the pass the laser's own record strikes the mesh, and the craft
// hears of it with that event, the laser its collider. The strategy turns
// the laser all the same: the craft takes no damage and the bolt flies
// back, now the holder's, at the shooter. The holder's own shot, leaving
// through its hull, flies on.
TEST_F(DeflectionStrategyTest, InThePassALaserStrikingAStillHolderIsDeflectedToo)
{
    struct SCase {
        const char* className = "";
        float x = 0.0f;
        CCraft* holder = nullptr;
        CLaser* laser = nullptr;
        CLaser* own = nullptr;
        SDamageLog log;
    };
    SCase cases[2];
    cases[0].className = "CRicochetCollisionStrategy";
    cases[1].className = "CRedirectCollisionStrategy";
    cases[1].x = 1000.0f;
    for (SCase& c : cases) {
        BeforeAdding([](CCraft& craft) {
            for (const CModelNode::SLOD& level : static_cast<CModelNode*>(craft.GetNode())->GetLODs())
                level.node->SetFlags(level.node->GetFlags() | kMeshNodeCollidable);
        });
        c.holder = AddCraft(std::string("holder ") + c.className, kAffiliationFriendly, CVector3(c.x, 100, 0), 10.0f);
        c.holder->SetProperty("collisionstrategy", CValue(c.className));
        ASSERT_NE(c.holder->GetCollisionStrategy(), nullptr);
        c.holder->CDamageable::AddSink(&c.log);
        CCraft* shooter = AddCraft(std::string("shooter ") + c.className, kAffiliationHostile, CVector3(c.x, -500, 0));
        c.laser = Laser(CVector3(c.x, 60, 0), CVector3(0, 400, 0), shooter);
        c.laser->SetLifespan(3.0f);
        c.laser->SetProperty("damage", CValue(25.0f));
        ASSERT_GT(c.laser->GetDamageAgainst(c.holder), 0.0f);
        c.own = Laser(CVector3(c.x, 100, 0), CVector3(0, 0, 400), c.holder);
        c.own->SetLifespan(3.0f);
    }
    for (int frame = 0; frame < 10; ++frame) {
        controller->Update(16.0f, 16.0f);
        task->Execute(16.0f, 16.0f);
    }
    for (SCase& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_TRUE(c.log.damage.empty());
        EXPECT_TRUE(controller->IsInPlay(c.laser));
        EXPECT_EQ(c.laser->GetOwner(), c.holder);
        EXPECT_LT(c.laser->GetVelocity().y, -399.0f);
        EXPECT_LT(actortransform::WorldPosition(c.laser).y, 100.0f);
        EXPECT_TRUE(controller->IsInPlay(c.own));
        ExpectVector(c.own->GetVelocity(), CVector3(0, 0, 400));
        EXPECT_GT(actortransform::WorldPosition(c.own).z, 50.0f);
        c.holder->CDamageable::RemoveSink(&c.log);
    }
}

}  // namespace

namespace {

// Tracker missiles can be made: their default model is at hand.
class TrackingRedirectTest : public DeflectionStrategyTest {
protected:
    void SetUp() override
    {
        DeflectionStrategyTest::SetUp();
        models = std::make_unique<CProjectileModelStore>();
    }
    void TearDown() override
    {
        DeflectionStrategyTest::TearDown();
        models.reset();
    }
    std::unique_ptr<CProjectileModelStore> models;
};

}  // namespace

TEST_F(TrackingRedirectTest, ASourceIsHandedEachTrackerMissileBeforeItFlies)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly, CVector3(0, 0, 0));
    BeforeAdding([](CCraft& craft) { craft.SetAutoTarget(true); });
    CCraft* bandit = AddCraft("bandit", kAffiliationHostile, CVector3(-2000, 0, 0));
    CCraft* enemy = AddCraft("enemy", kAffiliationHostile, CVector3(0, 1000, 0));
    ASSERT_EQ(holder->SetTarget(bandit), bandit);
    auto* strategy = dynamic_cast<CRedirectCollisionStrategy*>(Strategy("CRedirectCollisionStrategy"));
    ASSERT_NE(strategy, nullptr);
    SSourceLog log;
    strategy->SetSource(&log);
    CLaser* laser = Laser(CVector3(3, -10, 4), CVector3(0, 400, 0), enemy);
    laser->SetProperty("damage", CValue(7.0f));
    const float damage = laser->GetDamageAgainst(holder);
    Strike(strategy, holder, laser);
    ASSERT_EQ(log.missiles.size(), 1u);
    auto* missile = dynamic_cast<CTrackerMissile*>(log.missiles[0]);
    ASSERT_NE(missile, nullptr);
    EXPECT_TRUE(missile->GetProperty("fromshield").AsBool());
    EXPECT_EQ(missile->GetTarget(), bandit);
    EXPECT_EQ(log.hits, (std::vector<std::pair<int, float>>{{0, damage}}));
    missile->SetLifespan(0.0f);
    laser->SetLifespan(0.0f);
    controller->Update(1.0f, 1.0f);
}

TEST_F(TrackingRedirectTest, ATrackedRedirectSpendsTheLaserOnATrackerMissileHomingOnTheTarget)
{
    CCraft* holder = AddCraft("holder", kAffiliationFriendly, CVector3(0, 0, 0));
    BeforeAdding([](CCraft& craft) { craft.SetAutoTarget(true); });
    CCraft* bandit = AddCraft("bandit", kAffiliationHostile, CVector3(-2000, 0, 0));
    CCraft* enemy = AddCraft("enemy", kAffiliationHostile, CVector3(0, 1000, 0));
    ASSERT_EQ(holder->SetTarget(bandit), bandit);
    for (const bool inDatabase : {false, true}) {
        SCOPED_TRACE(inDatabase);
        CCollisionStrategy* strategy = Strategy("CRedirectCollisionStrategy");
        // Off the holder's centre line, so the reflection turns it aside.
        CLaser* laser = Laser(CVector3(3, -10, 4), CVector3(0, 400, 0), enemy);
        laser->SetProperty("maxdamage", CValue(55.0f));
        laser->SetProperty("glow", CValue("blue"));
        laser->SetAddToDatabase(inDatabase);
        const uint32_t before = controller->GetProjectileCount();
        Strike(strategy, holder, laser);
        // The laser was put in play outside the database; it leaves the same way.
        laser->SetAddToDatabase(false);
        EXPECT_FLOAT_EQ(laser->GetLifespan(), 0.0f);
        ASSERT_EQ(controller->GetProjectileCount(), before + 1);
        CTrackerMissile* missile = nullptr;
        for (CProjectile* projectile : controller->GetProjectiles())
            if (projectile->IsKindOf(CTrackerMissile::kClassID) && projectile->GetTarget() == bandit &&
                projectile->GetLifespan() > 1.0f)
                missile = static_cast<CTrackerMissile*>(projectile);
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(missile->GetClassID(), CTrackerMissile::kClassID);
        EXPECT_EQ(missile->GetOwner(), holder);
        EXPECT_EQ(missile->IsInDatabase(), inDatabase);
        EXPECT_TRUE(missile->IsStarted());
        const struct {
            const char* key;
            float value;
        } numbers[] = {{"maxvelocity", 2000}, {"acceleration", 2000}, {"muzzlevelocity", 400}, {"turnrate", 1500},
                       {"leaddistance", 0},   {"dumbfiretime", 500},  {"frontconeangle", 90}, {"damage", 55}};
        for (const auto& n : numbers) EXPECT_NEAR(missile->GetProperty(n.key).AsFloat(), n.value, 1e-2f) << n.key;
        EXPECT_EQ(missile->GetMissLimit(), 1);
        EXPECT_FALSE(missile->GetProperty("trackstags").AsBool());
        EXPECT_EQ(missile->GetProperty("glow").AsString(), "blue");
        deflection::SCourse course;
        ASSERT_TRUE(deflection::Reflect(CVector3(0, 400, 0), CVector3(3, -10, 4), CVector3(), course));
        ExpectVector(missile->GetVelocity(), course.direction * 400.0f);
        ExpectVector(Forward(missile), course.direction);
        ExpectVector(actortransform::WorldPosition(missile), CVector3(3, -10, 4));
        // Its first update keeps that course (no launch velocity) in its
        // dumb-fire half second.
        missile->Update(20.0f);
        ExpectVector(Forward(missile), course.direction);
        missile->SetLifespan(0.0f);
        controller->Update(1.0f, 1.0f);
    }
}
