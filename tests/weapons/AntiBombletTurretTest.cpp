// The anti-bomblet turret: acquiring by the owners' side, turning within
// its rate and limits, the lead, firing with the projectiles' lifespan,
// master and slave, its weapons from the class details, its properties and
// its registrations.
#include "weapons/AntiBombletTurret.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Factory.h"
#include "craft/Turret.h"
#include "support/TestSimpleAIManager.h"
#include "weapons/BombletFixture.h"
#include "weapons/WeaponsManager.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr float kQuarterTurn = 1.57079633f;

class AntiBombletTest : public BombletFixture {
protected:
    void SetUp() override
    {
        BombletFixture::SetUp();
        GetClassManager()->RegisterObject("SimpleAIMgr", &aiManager);
        turretRecord = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CAntiBombletTurret::kClassID));
        ASSERT_NE(turretRecord, nullptr);
        savedTurretInfo = turretRecord->GetClassInfo();
        AddWeaponClass("CFlakGun", {{"projectileclass", CValue("CTestProjectile")}}, {{"velocitymag", CValue(250.0f)}});
    }
    void TearDown() override
    {
        for (CBomblet* bomblet : resting) GetClassManager()->DestroyObject(bomblet);
        BombletFixture::TearDown();
        turretRecord->SetClassInfo(savedTurretInfo);
        GetClassManager()->UnregisterObject("SimpleAIMgr");
    }

    // The turret class's details: one group of one gun firing from the
    // emitter "muzzle".
    void Arm()
    {
        details = std::make_unique<ClassDetailsBuilder>("CTestFlak");
        details->Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"flak", {WeaponEntry("CFlakGun", "muzzle")}});
        turretRecord->SetClassInfo(&details->info);
    }
    // A turret at the (local) position facing +Y about the axis, with an
    // emitter "muzzle" at its origin unless it is a slave under a parent.
    CAntiBombletTurret* AddTurret(const std::string& name, uint8_t affiliation = kAffiliationHostile,
                                  const char* axis = "z", CAntiBombletTurret* parent = nullptr,
                                  const CVector3& position = CVector3())
    {
        auto* turret = dynamic_cast<CAntiBombletTurret*>(
            GetClassManager()->CreateObject(CAntiBombletTurret::kClassID, nullptr));
        EXPECT_NE(turret, nullptr);
        turret->SetNode(new CWorldNode());
        (parent ? parent->GetNode() : engine->GetDynamicRootNode())->AddChild(turret->GetNode());
        turret->SetName(name);
        turret->SetProperty("rotationaxis", CValue(axis));
        if (!parent) AddEmitter(turret, "muzzle");
        EXPECT_EQ(db->AddObject(turret, parent), 0) << name;
        turret->SetAffiliation(affiliation);
        turret->SetLocalPosition(position);
        return turret;
    }
    // A bomblet resting at the position (no controller moves it), fired by
    // the owner; destroyed at the end.
    CBomblet* Bomblet(const CVector3& position, CActor* owner = nullptr)
    {
        resting.push_back(Make(position, owner));
        return resting.back();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) aiManager.Step(kFrameSeconds * 1000.0f);
    }
    // Past the first wait, to the frame that acquires.
    void Acquire(CAntiBombletTurret* turret) { turret->Update(1.0f); }
    static CVector3 Forward(CSGGameObject* object) { return GetNodeWorldOrientation(object->GetNode())->GetRow(1); }
    size_t Shots() const { return controller->GetProjectiles().size(); }
    static float Read(CGameObject* object, const char* name)
    {
        CValue value;
        EXPECT_EQ(object->GetBuiltinProperty(name, value), kPropertyHandled) << name;
        return value.AsFloat();
    }

    CTestSimpleAIManager aiManager;
    CGameObjectClass* turretRecord = nullptr;
    CClassInfo* savedTurretInfo = nullptr;
    std::unique_ptr<ClassDetailsBuilder> details;
    std::vector<CBomblet*> resting;
};

TEST_F(AntiBombletTest, TakesTheNearestBombletOfTheOtherSideOrOwnerlessOnesAndWaitsWithoutOne)
{
    CCraft* friendly = AddCraft("friend", kAffiliationFriendly, CVector3(0, 0, 900));
    CCraft* hostile = AddCraft("foe", kAffiliationHostile, CVector3(0, 0, -900));
    CBomblet* nearFriendly = Bomblet(CVector3(0, 50, 0), friendly);
    CBomblet* nearHostile = Bomblet(CVector3(0, -60, 0), hostile);
    CBomblet* ownerless = Bomblet(CVector3(0, 100, 0));
    const struct {
        uint8_t affiliation;
        CBombletSuperClass* expected;
    } cases[] = {
        {kAffiliationFriendly, nearHostile},   // friendly owners ignored
        {kAffiliationHostile, nearFriendly},   // hostile owners ignored
        {kAffiliationNeutral, nearFriendly},   // any other side hunts friendly owners
        {kAffiliationUnknown, nearFriendly},   // every bomblet
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.affiliation));
        CAntiBombletTurret* turret = AddTurret("t" + std::to_string(++made), c.affiliation);
        turret->Update(0.5f);
        EXPECT_EQ(turret->GetState(), CAntiBombletTurret::kIdle);
        turret->Update(0.5f);
        EXPECT_EQ(turret->GetState(), CAntiBombletTurret::kTracking);
        EXPECT_EQ(turret->GetTarget(), c.expected);
    }
    // Without the bomblets of the other side only the ownerless one is left.
    bomblets.Remove(nearHostile);
    CAntiBombletTurret* guard = AddTurret("guard", kAffiliationFriendly);
    Acquire(guard);
    EXPECT_EQ(guard->GetTarget(), ownerless);
    // None at all: the no-target wait, still idle.
    for (CBombletSuperClass* b : {static_cast<CBombletSuperClass*>(nearFriendly), static_cast<CBombletSuperClass*>(ownerless)})
        bomblets.Remove(b);
    CAntiBombletTurret* idle = AddTurret("idle", kAffiliationFriendly);
    Acquire(idle);
    EXPECT_EQ(idle->GetState(), CAntiBombletTurret::kIdle);
    EXPECT_FLOAT_EQ(idle->GetTimer(), 0.5f);
}

TEST_F(AntiBombletTest, AZTurretTurnsAQuarterInASecondAndFiresOnlyWithinATenthOfARadian)
{
    Arm();
    CAntiBombletTurret* turret = AddTurret("flak", kAffiliationUnknown);
    turret->SetProperty("minangle", CValue(-180.0f));
    turret->SetProperty("maxangle", CValue(180.0f));
    Bomblet(CVector3(-100, 0, 0));
    Acquire(turret);
    ASSERT_EQ(turret->GetState(), CAntiBombletTurret::kTracking);
    Frames(30);
    EXPECT_NEAR(turret->GetCurrentAngle(), kQuarterTurn / 2.0f, 1e-3f);
    const CVector3 halfway = Forward(turret);
    EXPECT_NEAR(halfway.x, -std::sqrt(0.5f), 1e-3f);  // +Y turns toward the bomblet at -X
    EXPECT_EQ(Shots(), 0u);
    int frame = 30;
    while (Shots() == 0 && frame < 120) {
        Frames(1);
        ++frame;
        if (Shots() == 0) {
            EXPECT_GT(std::fabs(turret->GetAngleError()), 0.1f) << frame;
        }
    }
    ASSERT_GT(Shots(), 0u);
    // 57 steps of pi/120 leave 0.079 radian: the 58th frame fires.
    EXPECT_EQ(frame, 58);
    EXPECT_LE(std::fabs(turret->GetAngleError()), 0.1f);
    EXPECT_EQ(turret->GetState(), CAntiBombletTurret::kFiring);
    // The projectiles live as long as their flight: 100 units at 250.
    CValue lifespan;
    turret->GetWeaponGroup(0)->GetWeapons().front()->GetProperty("lifespan", lifespan);
    EXPECT_NEAR(lifespan.AsFloat(), 0.4f, 1e-3f);
    EXPECT_NEAR(controller->GetProjectiles().front()->GetLifespan(), 0.4f, 1e-3f);
}

TEST_F(AntiBombletTest, TheAimLeadsByTurningAndFlightTimeAndTheFallOfAWaterScene)
{
    Arm();
    struct Case {
        const char* label;
        bool water;
        float rateDegrees;
    };
    const Case cases[] = {{"space", false, 90.0f}, {"water", true, 90.0f}, {"no turning", false, 0.0f}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UseScene(c.water);
        CAntiBombletTurret* turret = AddTurret("lead" + std::to_string(++made), kAffiliationUnknown);
        turret->SetProperty("rotationrate", CValue(c.rateDegrees));
        CBomblet* bomblet = Bomblet(CVector3(100, 500, 0));
        bomblet->SetVelocity(CVector3(10, 0, 0));
        Acquire(turret);
        ASSERT_GT(std::fabs(turret->GetAngleError()), 0.1f);
        ASSERT_TRUE(turret->ComputeAimPoint());
        const float flight = CVector3(100, 500, 0).Length() / 250.0f;
        const float turning = c.rateDegrees > 0.0f ? std::fabs(turret->GetAngleError()) / kQuarterTurn : 0.0f;
        const float lead = flight + turning;
        CVector3 expected(100 + 10 * lead, 500, 0);
        if (c.water) expected.z = -20.0f * lead * lead;
        EXPECT_NEAR(turret->GetFlightTime(), flight, 1e-4f);
        EXPECT_NEAR(turret->GetAimPoint().x, expected.x, 1e-3f);
        EXPECT_NEAR(turret->GetAimPoint().z, expected.z, 1e-2f);
        bomblets.Remove(bomblet);
        Destroy(turret);
    }
}

TEST_F(AntiBombletTest, AMasterWaitsForItsSlaveAndALoneTurretNeverWaits)
{
    Arm();
    CAntiBombletTurret* lone = AddTurret("lone", kAffiliationUnknown, "z", nullptr, CVector3(500, 0, 0));
    Bomblet(CVector3(500, 100, 100));
    Acquire(lone);
    Frames(1);
    EXPECT_EQ(lone->GetState(), CAntiBombletTurret::kFiring);  // in line about z at once
    Destroy(lone);
    controller->RemoveAllProjectiles();

    CAntiBombletTurret* base = AddTurret("base", kAffiliationUnknown, "z");
    CAntiBombletTurret* barrel = AddTurret("barrel", kAffiliationUnknown, "x", base);
    ASSERT_EQ(barrel->GetMaster(), base);
    ASSERT_EQ(base->GetSlave(), barrel);
    EXPECT_TRUE(barrel->GetWeaponGroups().empty());  // a slave builds no weapons
    Bomblet(CVector3(0, 100, 100));
    Acquire(base);
    int frame = 0;
    while (base->GetState() != CAntiBombletTurret::kFiring && frame < 120) {
        Frames(1);
        ++frame;
        EXPECT_EQ(barrel->GetState(), base->GetState()) << frame;
        if (base->GetState() != CAntiBombletTurret::kFiring) {
            EXPECT_EQ(Shots(), 0u) << frame;
        }
    }
    // The barrel pitches from pi/4 to within 0.1 at pi/2 a second.
    EXPECT_GT(frame, 20);
    EXPECT_LE(std::fabs(barrel->GetAngleError()), 0.1f);
    EXPECT_GT(barrel->GetCurrentAngle(), 0.6f);
    EXPECT_EQ(base->GetCurrentAngle(), 0.0f);
    EXPECT_GT(Shots(), 0u);
    EXPECT_EQ(barrel->GetAimPoint(), base->GetAimPoint());
}

TEST_F(AntiBombletTest, LimitsOfZeroAndZeroNeverTurnAndLoseAnOffAxisTarget)
{
    Arm();
    CAntiBombletTurret* turret = AddTurret("fixed", kAffiliationUnknown);
    turret->SetProperty("minangle", CValue(0.0f));
    turret->SetProperty("maxangle", CValue(0.0f));
    turret->SetProperty("timebetweentargets", CValue(2.0f));
    Bomblet(CVector3(50, 100, 0));
    Acquire(turret);
    Frames(1);
    EXPECT_EQ(turret->GetCurrentAngle(), 0.0f);
    EXPECT_EQ(Forward(turret), CVector3(0, 1, 0));
    EXPECT_EQ(turret->GetState(), CAntiBombletTurret::kIdle);
    EXPECT_FLOAT_EQ(turret->GetTimer(), 2.0f);
    EXPECT_EQ(Shots(), 0u);
}

TEST_F(AntiBombletTest, FiringLastsItsTimeAndALostTargetEndsTracking)
{
    Arm();
    CAntiBombletTurret* turret = AddTurret("flak", kAffiliationUnknown);
    turret->SetProperty("timefiring", CValue(0.25f));
    CBomblet* bomblet = Bomblet(CVector3(0, 300, 0));
    Acquire(turret);
    Frames(1);
    ASSERT_EQ(turret->GetState(), CAntiBombletTurret::kFiring);
    Frames(15);
    EXPECT_EQ(turret->GetState(), CAntiBombletTurret::kIdle);
    EXPECT_EQ(turret->GetTarget(), nullptr);
    EXPECT_FLOAT_EQ(turret->GetTimer(), 1.0f);
    // Tracking a bomblet that leaves the manager: idle again.
    bomblet->SetLocalPosition(CVector3(300, 10, 0));
    Acquire(turret);
    Frames(1);
    ASSERT_EQ(turret->GetState(), CAntiBombletTurret::kTracking);
    bomblet->Disarm();
    Frames(1);
    EXPECT_EQ(turret->GetState(), CAntiBombletTurret::kIdle);
    EXPECT_NEAR(turret->GetTimer(), 1.0f, 1e-6f);
}

TEST_F(AntiBombletTest, WeaponsComeFromTheClassDetailsWithTheirSpeedAndNoGroupIsFiled)
{
    CWeaponsManager weapons;
    GetClassManager()->RegisterObject("WeaponsMgr", &weapons);
    CAntiBombletTurret* bare = AddTurret("bare");
    EXPECT_TRUE(bare->GetWeaponGroups().empty());
    EXPECT_FLOAT_EQ(bare->GetProjectileSpeed(), 500.0f);
    Arm();
    CAntiBombletTurret* turret = AddTurret("armed");
    ASSERT_EQ(turret->GetWeaponGroups().size(), 1u);
    ASSERT_EQ(turret->GetWeaponGroup(0)->GetWeapons().size(), 1u);
    CWeapon* gun = turret->GetWeaponGroup(0)->GetWeapons().front();
    EXPECT_EQ(gun->GetHost(), turret);
    EXPECT_EQ(gun->GetProjectileClassID(), CTestProjectile::kClassID);
    ASSERT_NE(gun->GetEmitter(), nullptr);
    EXPECT_EQ(gun->GetEmitter()->GetName(), "muzzle");
    EXPECT_FLOAT_EQ(turret->GetProjectileSpeed(), 250.0f);
    EXPECT_EQ(weapons.GetGroupCount(), 0u);
    Destroy(turret);
    Destroy(bare);
    GetClassManager()->UnregisterObject("WeaponsMgr");
}

TEST_F(AntiBombletTest, LinksAreCutOnBothSidesOnRemovalAndReset)
{
    Arm();
    CAntiBombletTurret* base = AddTurret("base");
    CAntiBombletTurret* barrel = AddTurret("barrel", kAffiliationHostile, "x", base);
    ASSERT_EQ(barrel->GetMaster(), base);
    base->ResetState();
    EXPECT_EQ(base->GetSlave(), nullptr);
    EXPECT_EQ(barrel->GetMaster(), nullptr);
    EXPECT_TRUE(base->GetWeaponGroup(0)->IsDisabled());
    // Carries on alone.
    Bomblet(CVector3(0, 100, 0));
    barrel->Update(1.0f);
    EXPECT_EQ(barrel->GetState(), CAntiBombletTurret::kTracking);

    CAntiBombletTurret* top = AddTurret("top");
    CAntiBombletTurret* below = AddTurret("below", kAffiliationHostile, "x", top);
    ASSERT_EQ(top->GetSlave(), below);
    EXPECT_EQ(db->DestroyObjectByNetID(top->GetNetID()), 0);  // takes its slave along
    Frames(2);
    AddTurret("again");
}

TEST_F(AntiBombletTest, PropertiesReadInDegreesAndTheAxisTextPicksXYOrElseZ)
{
    CAntiBombletTurret* turret = AddTurret("flak", kAffiliationHostile, "x");
    const std::pair<const char*, float> defaults[] = {
        {"rotationrate", 90.0f}, {"minangle", -90.0f},     {"maxangle", 90.0f},          {"maxfiringdistance", 1500.0f},
        {"notargettime", 0.5f},  {"timebetweentargets", 1.0f}, {"timefiring", 0.5f},
    };
    for (const auto& [name, expected] : defaults) EXPECT_NEAR(Read(turret, name), expected, 1e-3f) << name;
    const std::pair<const char*, const char*> axes[] = {{"Y", "Y"}, {"y", "Y"}, {" X ", "X"}, {"q", "Z"}, {"", "Z"}};
    for (const auto& [text, expected] : axes) {
        turret->SetProperty("rotationaxis", CValue(text));
        CValue value;
        turret->GetBuiltinProperty("rotationaxis", value);
        EXPECT_EQ(value.AsString(), expected) << '"' << text << '"';
    }
    turret->SetProperty("maxfiringdistance", CValue(300.0f));
    EXPECT_FLOAT_EQ(Read(turret, "maxfiringdistance"), 300.0f);
    for (const char* text : {"nan", "inf", "-inf"}) {
        turret->SetProperty("rotationrate", CValue(text));
        EXPECT_NEAR(Read(turret, "rotationrate"), 90.0f, 1e-3f) << text;
    }
    CPropertyMap map;
    turret->GetBuiltinProperties(map);
    const CPropertyNameSet& names = turret->GetBuiltinPropertyNames();
    for (const char* key : {"rotationaxis", "rotationrate", "minangle", "maxangle", "maxfiringdistance", "notargettime",
                            "timebetweentargets", "timefiring"}) {
        EXPECT_EQ(names.count(key), 1u) << key;
        EXPECT_EQ(map.count(key), 1u) << key;
    }
    CPropertyNameSet actorNames;
    CActor::AddBuiltinPropertyNames(actorNames);
    for (const std::string& name : actorNames) EXPECT_EQ(names.count(name), 1u) << name;
}

TEST_F(AntiBombletTest, TheClassIsFiledUnderTheActorWithItsSimpleAIBase)
{
    for (CZOVObject* made : {GetClassManager()->CreateObjectByName("CAntiBombletTurret", nullptr),
                             GetClassManager()->CreateObject(CAntiBombletTurret::kClassID, nullptr)}) {
        auto* turret = dynamic_cast<CAntiBombletTurret*>(made);
        ASSERT_NE(turret, nullptr);
        EXPECT_TRUE(turret->IsKindOf(CActor::kClassID));
        EXPECT_FALSE(turret->IsKindOf(CTurret::kClassID));
        GetClassManager()->DestroyObject(made);
    }
    CFactory* factory = GetClassManager()->FindFactory(CAntiBombletTurret::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetBaseClassName(), "CSimpleAI");
    EXPECT_TRUE(factory->HasCategory("GOBClass"));
    EXPECT_EQ(db->GetBaseClassID(CAntiBombletTurret::kClassID), CActor::kClassID);
    EXPECT_EQ(db->GetClassName(CAntiBombletTurret::kClassID), "CAntiBombletTurret");
}

}  // namespace
