// The turret: searching and engaging, the lead, aiming within its limits,
// the firing tests, stacked turrets sharing targets, its properties, its
// bounds, its registration and its chain links.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "craft/Turret.h"
#include "engine3d/SGNode.h"
#include "support/CatalogSoundWorld.h"
#include "support/CraftFixture.h"
#include "support/LogRecorder.h"
#include "support/TestSimpleAIManager.h"
#include "weapons/WeaponsManager.h"

namespace {

constexpr float kTurretDegree = 0.017453292f;
constexpr float kTurretFrame = 1.0f / 60.0f;

CValueList TurretArgs(const std::vector<std::string>& values)
{
    CValueList args;
    for (const std::string& value : values) args.Add(CValue(value.c_str()));
    return args;
}

class TurretTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        ClearDispatchMethods();
        GetClassManager()->RegisterObject("SimpleAIMgr", &aiManager);
        turretRecord = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CTurret::kClassID));
        ASSERT_NE(turretRecord, nullptr);
        savedTurretInfo = turretRecord->GetClassInfo();
        AddWeaponClass("CTurretGun", {{"projectileclass", CValue("CTestProjectile")}});
    }
    void TearDown() override
    {
        CraftFixture::TearDown();
        turretRecord->SetClassInfo(savedTurretInfo);
        GetClassManager()->UnregisterObject("SimpleAIMgr");
    }

    // The turret class's details: one group per name, one gun each firing
    // from the emitter "muzzle".
    void ArmTurrets(std::vector<std::string> groups)
    {
        details = std::make_unique<ClassDetailsBuilder>("CTestTurret");
        for (const std::string& name : groups)
            details->Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{name, {WeaponEntry("CTurretGun", "muzzle")}});
        turretRecord->SetClassInfo(&details->info);
    }

    // A turret at the (local) position, facing +Y, with an emitter
    // "muzzle" at its origin; under the parent when one is given.
    CTurret* AddTurret(const std::string& name, CGameObject* parent = nullptr, const CVector3& position = CVector3(),
                       uint8_t affiliation = kAffiliationHostile, CSGNode* node = nullptr)
    {
        auto* turret = dynamic_cast<CTurret*>(GetClassManager()->CreateObject(CTurret::kClassID, nullptr));
        EXPECT_NE(turret, nullptr);
        turret->SetNode(node ? node : new CWorldNode());
        auto* parentObject = dynamic_cast<CSGGameObject*>(parent);
        if (parentObject)
            parentObject->GetNode()->AddChild(turret->GetNode());
        else
            engine->GetDynamicRootNode()->AddChild(turret->GetNode());
        turret->SetName(name);
        AddEmitter(turret, "muzzle");
        EXPECT_EQ(db->AddObject(turret, parent), 0) << name;
        turret->SetAffiliation(affiliation);  // a parent gives its own
        turret->SetLocalPosition(position);
        return turret;
    }
    static void Set(CGameObject* object, const char* name, const CValue& value) { object->SetProperty(name, value); }
    static std::string Read(CGameObject* object, const char* name)
    {
        CValue value;
        EXPECT_EQ(object->GetBuiltinProperty(name, value), kPropertyHandled) << name;
        return value.ToString();
    }
    static float ReadFloat(CGameObject* object, const char* name)
    {
        CValue value;
        EXPECT_EQ(object->GetBuiltinProperty(name, value), kPropertyHandled) << name;
        return value.AsFloat();
    }
    // The turret's forward axis in the world.
    static CVector3 Forward(CTurret* turret) { return GetNodeWorldOrientation(turret->GetNode())->GetRow(1); }
    size_t Shots() const { return controller->GetProjectiles().size(); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) aiManager.Step(kTurretFrame * 1000.0f);
    }

    CTestSimpleAIManager aiManager;
    CGameObjectClass* turretRecord = nullptr;
    CClassInfo* savedTurretInfo = nullptr;
    std::unique_ptr<ClassDetailsBuilder> details;
};

TEST_F(TurretTest, ADefaultTurretAcquiresButNeverTurnsOrFires)
{
    ArmTurrets({"guns"});
    CTurret* turret = AddTurret("gun");
    ASSERT_EQ(turret->GetWeaponGroups().size(), 1u);
    CTestTarget* target = AddTarget("fighter", kAffiliationFriendly, CVector3(100, 100, 0));
    Frames(30);
    EXPECT_EQ(turret->GetState(), CTurret::kEngaging);
    EXPECT_EQ(turret->GetTarget(), target);
    EXPECT_EQ(turret->GetTargetObject(), target);
    EXPECT_EQ(Forward(turret), CVector3(0, 1, 0));
    EXPECT_EQ(Shots(), 0u);
    EXPECT_EQ(Read(turret, "rotationaxis"), "Z");
}

TEST_F(TurretTest, PropertiesReadTheirDefaultsInTheirUnits)
{
    CTurret* turret = AddTurret("gun");
    const std::vector<std::pair<const char*, float>> defaults = {
        {"rotationrate", 1718.873f},
        {"minangle", 57.29578f},
        {"maxangle", 0.0f},
        {"firetotargettransitiontime", 3.0f},
        {"firetotargettransitionvariation", 1.0f},
        {"donothingtotargettransitiontime", 3.0f},
        {"donothingtotargettransitionvariation", 1.0f},
        {"firingradius", 0.0f},
        {"maxfiringdistance", 500.0f},
        {"minfiringdistance", 0.0f},
        {"randomfirepercentage", 100.0f},
    };
    for (const auto& [name, expected] : defaults) EXPECT_NEAR(ReadFloat(turret, name), expected, 1e-3f) << name;
    EXPECT_EQ(Read(turret, "returntoneutralposition"), "false");
    // Every property is listed with the actor's and the targeter's.
    CPropertyMap all;
    turret->GetBuiltinProperties(all);
    for (const char* name : {"rotationaxis", "randomfirepercentage", "collision", "maxtargetdistance"})
        EXPECT_EQ(all.count(name), 1u) << name;
    EXPECT_EQ(turret->GetBuiltinPropertyNames().count("revengedroptime"), 1u);
}

TEST_F(TurretTest, RotationAxisTextsChooseTheAxisAndAnyOtherTextIsZ)
{
    CTurret* turret = AddTurret("gun");
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"y", "Y"}, {" X ", "X"}, {"q", "Z"}, {"Y", "Y"}, {"", "Z"}};
    for (const auto& [text, reading] : cases) {
        Set(turret, "rotationaxis", CValue(text));
        EXPECT_EQ(Read(turret, "rotationaxis"), reading) << '"' << text << '"';
    }
    // "q" turns about Z: toward a point on the left, the nose swings left.
    Set(turret, "rotationaxis", CValue("q"));
    turret->SetAimPoint(CVector3(-100, 0, 0));
    for (int i = 0; i < 10; ++i) turret->AimStep(kTurretFrame);
    EXPECT_NEAR(turret->GetCurrentAngle(), 90 * kTurretDegree, 1e-3f);
    EXPECT_NEAR(Forward(turret).x, -1.0f, 1e-3f);
    EXPECT_NEAR(Forward(turret).z, 0.0f, 1e-6f);
}

struct SLimitCase {
    const char* label;
    float minDegrees;
    float maxDegrees;
    float aimX;  // the aim point is (aimX, 0, 0) or (0, -100, 0) when 0
    std::vector<float> anglesDegrees;  // after each step of 1 s at 20 degrees/s
};

TEST_F(TurretTest, LimitsStopTheTurnWithTheLastStepShortenedAndAreOffWhenReversed)
{
    const std::vector<SLimitCase> cases = {
        {"unlimited", 10, -10, 100, {-20, -40, -60, -80, -90, -90}},
        {"stops at the minimum", -45, 45, 100, {-20, -40, -45, -45}},
        {"stops at the maximum", -45, 45, -100, {20, 40, 45, 45}},
    };
    for (const SLimitCase& limit : cases) {
        CTurret* turret = AddTurret(limit.label);
        Set(turret, "rotationaxis", CValue("z"));
        Set(turret, "rotationrate", CValue(20.0f));
        Set(turret, "minangle", CValue(limit.minDegrees));
        Set(turret, "maxangle", CValue(limit.maxDegrees));
        turret->SetAimPoint(CVector3(limit.aimX, 0, 0));
        for (float expected : limit.anglesDegrees) {
            turret->AimStep(1.0f);
            EXPECT_NEAR(turret->GetCurrentAngle() / kTurretDegree, expected, 1e-2f) << limit.label;
        }
        const float last = limit.anglesDegrees.back() * kTurretDegree;
        EXPECT_NEAR(Forward(turret).x, -std::sin(last), 2e-3f) << limit.label;
        EXPECT_NEAR(Forward(turret).y, std::cos(last), 2e-3f) << limit.label;
    }
}

TEST_F(TurretTest, ASearchingTurretReturnsToTheLowerLimitOrToZero)
{
    const std::vector<std::tuple<const char*, float, float, float>> cases = {
        {"limited", 20, 80, 20}, {"unlimited", 1, 0, 0}};
    for (const auto& [label, low, high, neutral] : cases) {
        CTurret* turret = AddTurret(label, nullptr, CVector3(), kAffiliationNeutral);
        Set(turret, "rotationaxis", CValue("z"));
        Set(turret, "rotationrate", CValue(90.0f));
        Set(turret, "minangle", CValue(low));
        Set(turret, "maxangle", CValue(high));
        turret->SetAimPoint(CVector3(-100, 100, 0));  // 45 degrees to the left
        for (int i = 0; i < 60; ++i) turret->AimStep(kTurretFrame);
        EXPECT_NEAR(turret->GetCurrentAngle() / kTurretDegree, 45.0f, 0.1f) << label;
        Set(turret, "returntoneutralposition", CValue(true));
        for (int i = 0; i < 60; ++i) turret->Update(kTurretFrame);
        EXPECT_NEAR(turret->GetCurrentAngle() / kTurretDegree, neutral, 1e-3f) << label;
        turret->ResetState();
    }
}

TEST_F(TurretTest, AMovingTargetIsLedByHalfAThousandthOfItsDistanceAlongItsVelocityPlusOneUnit)
{
    CTurret* turret = AddTurret("gun");
    CTestTarget* target = AddTarget("runner", kAffiliationFriendly, CVector3(0, 1000, 0));
    target->SetVelocity(CVector3(100, 0, 0));
    Frames(2);  // acquire, then aim
    ASSERT_EQ(turret->GetState(), CTurret::kEngaging);
    const CVector3 aim = turret->GetAimPoint();
    EXPECT_NEAR(aim.x, 51.0f, 1e-3f);
    EXPECT_NEAR(aim.y, 1000.0f, 1e-3f);
    EXPECT_NEAR(aim.z, 0.0f, 1e-6f);
}

TEST_F(TurretTest, FirePercentagesGiveTheShareOfFramesThatFire)
{
    ArmTurrets({"guns"});
    const std::vector<std::tuple<float, size_t, size_t>> cases = {{100, 200, 200}, {50, 80, 120}, {0, 0, 0}};
    for (const auto& [percent, least, most] : cases) {
        CTurret* turret = AddTurret("gun" + std::to_string(static_cast<int>(percent)));
        Set(turret, "firingradius", CValue(10.0f));
        Set(turret, "randomfirepercentage", CValue(percent));
        turret->SetAimPoint(CVector3(0, 100, 0));
        size_t fired = 0;
        for (int i = 0; i < 200; ++i) fired += turret->IsAimPointInFiringCone() && turret->RollFireChance();
        EXPECT_GE(fired, least) << percent;
        EXPECT_LE(fired, most) << percent;
    }
}

TEST_F(TurretTest, TheFiringTestsNeedRangeFacingAndTheCone)
{
    ArmTurrets({"guns"});
    CTurret* turret = AddTurret("gun");
    Set(turret, "firingradius", CValue(5.0f));
    Set(turret, "minfiringdistance", CValue(10.0f));
    const std::vector<std::pair<CVector3, bool>> cases = {
        {CVector3(0, 100, 0), true},   {CVector3(4, 100, 0), true},   {CVector3(6, 100, 0), false},
        {CVector3(0, -100, 0), false}, {CVector3(0, 501, 0), false}, {CVector3(0, 9, 0), false},
        {CVector3(0, 500, 0), true},
    };
    for (const auto& [aim, fires] : cases) {
        turret->SetAimPoint(aim);
        EXPECT_EQ(turret->IsAimPointInFiringCone(), fires) << aim.x << ", " << aim.y;
    }
    // Without weapons there is no muzzle and nothing fires.
    ArmTurrets({});
    CTurret* bare = AddTurret("bare");
    Set(bare, "firingradius", CValue(5.0f));
    bare->SetAimPoint(CVector3(0, 100, 0));
    EXPECT_FALSE(bare->IsAimPointInFiringCone());
}

TEST_F(TurretTest, AnEngagedTurretTurnsOntoItsTargetAndFires)
{
    ArmTurrets({"guns"});
    CTurret* turret = AddTurret("gun");
    Set(turret, "rotationaxis", CValue("z"));
    Set(turret, "firingradius", CValue(5.0f));
    AddTarget("fighter", kAffiliationFriendly, CVector3(-100, 100, 0));
    Frames(20);
    EXPECT_NEAR(turret->GetCurrentAngle() / kTurretDegree, 45.0f, 0.5f);
    EXPECT_GT(Shots(), 0u);
}

TEST_F(TurretTest, StackedTurretsShareTheRootsTargetAndSearchAgainTogether)
{
    CActor* base = AddActor("base", 0, new CWorldNode(), CVector3());
    CTurret* root = AddTurret("root", base);
    CTurret* child = AddTurret("child", root, CVector3(0, 0, 2));
    ASSERT_EQ(root->GetChildTurret(), child);
    ASSERT_EQ(child->GetParentTurret(), root);
    EXPECT_EQ(root->GetParentTurret(), nullptr);
    CTestTarget* target = AddTarget("fighter", kAffiliationFriendly, CVector3(0, 100, 0));
    // The child alone never searches.
    for (int i = 0; i < 5; ++i) child->Update(kTurretFrame);
    EXPECT_EQ(child->GetTarget(), nullptr);
    EXPECT_EQ(child->GetState(), CTurret::kSearching);

    Frames(2);
    EXPECT_EQ(root->GetTarget(), target);
    EXPECT_EQ(child->GetTarget(), target);
    EXPECT_EQ(child->GetState(), CTurret::kEngaging);
    EXPECT_EQ(child->GetAimPoint(), root->GetAimPoint());

    root->ReleaseTarget();
    root->Update(kTurretFrame);
    EXPECT_EQ(root->GetState(), CTurret::kSearching);
    EXPECT_EQ(child->GetState(), CTurret::kSearching);
    EXPECT_EQ(child->GetTarget(), nullptr);
}

TEST_F(TurretTest, BoundsEncloseTheMeshesAndTheOriginAndGiveThePosition)
{
    auto* node = new CWorldNode();
    auto* side = new CWorldNode();
    side->SetLocalPosition(10, 0, 0);
    side->AddChild(collisionfixture::MakeBoxMeshNode(2.0f, 0));
    node->AddChild(side);
    CTurret* turret = AddTurret("boxed", nullptr, CVector3(), kAffiliationHostile, node);
    turret->SetPosition(CVector3(100, 0, 0));
    turret->ComputeMeshBounds();  // only grows
    const CAbsBox& box = turret->GetBounds();
    EXPECT_EQ(box.GetMin(), CVector3(0, -2, -2));
    EXPECT_EQ(box.GetMax(), CVector3(12, 2, 2));
    CVector3 position;
    float radius = 0.0f;
    turret->GetPositionAndRadius(position, radius);
    EXPECT_EQ(position, CVector3(106, 0, 0));
    EXPECT_NEAR(radius, std::sqrt(36.0f + 4.0f + 4.0f), 1e-4f);

    // Without meshes: the node's own position, no radius.
    CTurret* bare = AddTurret("bare", nullptr, CVector3(5, 6, 7));
    bare->GetPositionAndRadius(position, radius);
    EXPECT_EQ(position, CVector3(5, 6, 7));
    EXPECT_EQ(radius, 0.0f);
}

TEST_F(TurretTest, UpdateCountersStartAtTheInstanceNumberAndStraightenTheRotationEveryHundredThousand)
{
    const uint32_t before = CTurret::GetInstanceCount();
    CTurret* first = AddTurret("first", nullptr, CVector3(), kAffiliationNeutral);
    CTurret* second = AddTurret("second", nullptr, CVector3(), kAffiliationNeutral);
    EXPECT_EQ(first->GetUpdateCounter(), before);
    EXPECT_EQ(second->GetUpdateCounter(), before + 1);
    CMatrix3 skewed;
    skewed.SetRow(0, CVector3(2, 0, 0));
    skewed.SetRow(1, CVector3(1, 3, 0));
    skewed.SetRow(2, CVector3(1, 1, 0.5f));
    first->SetRotation(skewed);
    const uint32_t toGo = 100000 - before % 100000;
    for (uint32_t i = 1; i < toGo; ++i) first->Update(kTurretFrame);
    EXPECT_EQ(first->GetNode()->GetLocalRotation(), skewed);
    first->Update(kTurretFrame);
    EXPECT_EQ(first->GetUpdateCounter(), 0u);
    const CMatrix3& straight = first->GetNode()->GetLocalRotation();
    EXPECT_NEAR((straight.GetRow(0) - CVector3(1, 0, 0)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((straight.GetRow(1) - CVector3(0, 1, 0)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((straight.GetRow(2) - CVector3(0, 0, 1)).Length(), 0.0f, 1e-6f);
}

TEST_F(TurretTest, ChainLinksAreCutOnBothSidesOnResetRemovalAndReplacement)
{
    CTurret* root = AddTurret("root");
    CTurret* child = AddTurret("child", root);
    ASSERT_EQ(root->GetChildTurret(), child);
    child->ResetState();
    EXPECT_EQ(child->GetParentTurret(), nullptr);
    EXPECT_EQ(root->GetChildTurret(), nullptr);
    EXPECT_FALSE(child->IsAIEnabled());

    CTurret* second = AddTurret("second", root);
    CTurret* third = AddTurret("third", root);  // replaces "second" below the root
    EXPECT_EQ(root->GetChildTurret(), third);
    EXPECT_EQ(second->GetParentTurret(), nullptr);

    Destroy(third);
    EXPECT_EQ(root->GetChildTurret(), nullptr);
    CTurret* fourth = AddTurret("fourth", root);
    AddTarget("fighter", kAffiliationFriendly, CVector3(0, 100, 0));
    // The child outlives its root and must not reach it afterwards.
    root->RemoveChild(fourth);
    Destroy(root);
    EXPECT_EQ(fourth->GetParentTurret(), nullptr);
    Frames(3);
    EXPECT_EQ(fourth->GetState(), CTurret::kEngaging);
}

TEST_F(TurretTest, PropertyNumbersThatAreNotFiniteAreIgnored)
{
    CTurret* turret = AddTurret("gun");
    for (const char* name : {"rotationrate", "minangle", "maxangle", "firingradius", "maxfiringdistance",
                             "minfiringdistance", "firetotargettransitiontime", "randomfirepercentage"}) {
        const float before = ReadFloat(turret, name);
        for (const char* text : {"nan", "inf", "-inf"}) {
            Set(turret, name, CValue(text));
            EXPECT_EQ(ReadFloat(turret, name), before) << name << " " << text;
        }
    }
}

TEST_F(TurretTest, TheOwnerAnswersAndTheRelaysPassEventsOnUnchanged)
{
    CTurret* turret = AddTurret("gun");
    CTestTarget* friendly = AddTarget("friend", kAffiliationFriendly);
    CTestTarget* neutral = AddTarget("other", kAffiliationNeutral);
    EXPECT_TRUE(turret->IsOpponentOf(friendly));
    EXPECT_FALSE(turret->IsOpponentOf(neutral));
    EXPECT_EQ(turret->GetDestructible(), turret);
    turret->Disable();
    EXPECT_EQ(turret->GetTargetType(), 0);
    turret->SetHidden(true);
    EXPECT_TRUE(turret->HasTargetFlag());

    struct SAmmoSink : CEventSink<CWeaponAmmoChangeEvent> {
        bool HandleEvent(CWeaponAmmoChangeEvent& event, SourceType*) override
        {
            heard.push_back(event);
            return true;
        }
        std::vector<CWeaponAmmoChangeEvent> heard;
    } ammo;
    struct SLockSink : CEventSink<CWeaponLockChangeEvent> {
        bool HandleEvent(CWeaponLockChangeEvent& event, SourceType*) override
        {
            heard.push_back(event);
            return true;
        }
        std::vector<CWeaponLockChangeEvent> heard;
    } lock;
    turret->GetAmmoChangeSource().AddSink(&ammo);
    turret->GetLockChangeSource().AddSink(&lock);
    CWeaponAmmoChangeEvent ammoEvent;
    ammoEvent.ucGroupIndex = 7;
    EXPECT_TRUE(static_cast<CWeaponsHost*>(turret)->HandleEvent(ammoEvent, nullptr));
    CWeaponLockChangeEvent lockEvent;
    lockEvent.ucNewState = 2;
    EXPECT_TRUE(static_cast<CEventSink<CWeaponLockChangeEvent>*>(turret)->HandleEvent(lockEvent, nullptr));
    ASSERT_EQ(ammo.heard.size(), 1u);
    EXPECT_EQ(ammo.heard[0].ucGroupIndex, 7);
    ASSERT_EQ(lock.heard.size(), 1u);
    EXPECT_EQ(lock.heard[0].ucNewState, 2);
    turret->GetAmmoChangeSource().RemoveSink(&ammo);
    turret->GetLockChangeSource().RemoveSink(&lock);
}

TEST_F(TurretTest, TheClassIsCreatableAndFiledUnderTheActorWithItsSimpleAIBase)
{
    for (CZOVObject* made : {GetClassManager()->CreateObjectByName("CTurret", nullptr),
                             GetClassManager()->CreateObject(CTurret::kClassID, nullptr)}) {
        auto* turret = dynamic_cast<CTurret*>(made);
        ASSERT_NE(turret, nullptr);
        EXPECT_TRUE(turret->IsKindOf(CTurret::kClassID));
        EXPECT_TRUE(turret->IsKindOf(CActor::kClassID));
        GetClassManager()->DestroyObject(made);
    }
    CFactory* factory = GetClassManager()->FindFactory(CTurret::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetBaseClassName(), "CSimpleAI");
    EXPECT_TRUE(factory->HasCategory("gobclass"));
    EXPECT_EQ(db->GetBaseClassID(CTurret::kClassID), CActor::kClassID);
}

// --- Script methods ---

TEST_F(TurretTest, FireWeaponChoosesGroupsByNumberOrNameAndRefusesTwoArguments)
{
    ArmTurrets({"guns"});
    CTurret* turret = AddTurret("gun");
    struct SCase {
        std::vector<std::string> args;
        int32_t answer;
        size_t shots;
    };
    const std::vector<SCase> cases = {
        {{"2"}, 0, 0}, {{"nowhere"}, 0, 0}, {{"1", "2"}, 1, 0}, {{" 1 "}, 0, 1}, {{"guns"}, 0, 2}, {{}, 0, 3}};
    for (const SCase& c : cases) {
        EXPECT_EQ(turret->InvokeMethod("FireWeapon", TurretArgs(c.args)), c.answer) << c.args.size();
        EXPECT_EQ(Shots(), c.shots) << c.args.size();
    }
}

TEST_F(TurretTest, PreviousWeaponWrapsAndATurretWithoutGroupsSaysSo)
{
    ArmTurrets({"first", "second", "third"});
    CTurret* armed = AddTurret("armed");
    CLogRecorder log;
    EXPECT_EQ(armed->InvokeMethod("SelectPrevWeapon", CValueList()), 0);
    EXPECT_EQ(armed->GetCurrentGroup(), armed->GetWeaponGroup(2));
    EXPECT_TRUE(log.Has(kLogInfo, "Weapons group \"third\" selected."));
    ArmTurrets({});
    CTurret* bare = AddTurret("bare");
    EXPECT_EQ(bare->InvokeMethod("SelectPrevWeapon", CValueList()), 0);
    EXPECT_EQ(log.Count(kLogError, "No weapons group found."), 1u);
}

TEST_F(TurretTest, TheSecondaryFirePairDoesNothingAndPlayerChoicesAreNotTheTurrets)
{
    ArmTurrets({"guns"});
    CTurret* turret = AddTurret("gun");
    AddTarget("fighter", kAffiliationFriendly, CVector3(0, 100, 0));
    for (const char* name : {"BeginSecondaryFire", "EndSecondaryFire"})
        EXPECT_EQ(turret->InvokeMethod(name, CValueList()), 0) << name;
    EXPECT_EQ(Shots(), 0u);
    for (const char* name : {"TargetNearPlayer", "TargetRandomPlayer", "DealDamageToCraft", "EnableWeaponGroup"})
        EXPECT_EQ(turret->InvokeMethod(name, CValueList()), kResultMethodNotFound) << name;
    EXPECT_EQ(turret->GetTarget(), nullptr);
}

TEST_F(TurretTest, SetTargetAnswersZeroEvenForANameNoObjectBears)
{
    CTurret* turret = AddTurret("gun");
    CLogRecorder log;
    EXPECT_EQ(turret->InvokeMethod("SetTarget", TurretArgs({"nobody"})), 0);
    EXPECT_TRUE(log.Has(kLogError, "Could not find game object \"nobody\""));
    EXPECT_EQ(turret->GetTarget(), nullptr);
}

TEST_F(TurretTest, TargetingMethodsShareTheNewTargetDownTheChainAndReleaseClearsIt)
{
    CTurret* root = AddTurret("root");
    CTurret* middle = AddTurret("middle", root);
    CTurret* leaf = AddTurret("leaf", middle);
    ASSERT_EQ(middle->GetChildTurret(), leaf);
    AddTarget("fighter", kAffiliationFriendly, CVector3(0, 100, 0));
    CTestTarget* target = AddTarget("bandit", kAffiliationHostile, CVector3(0, 50, 0));
    EXPECT_EQ(root->InvokeMethod("TargetNextHostile", CValueList()), 0);
    for (CTurret* turret : {root, middle, leaf}) {
        EXPECT_EQ(turret->GetTarget(), target) << turret->GetName();
        EXPECT_EQ(turret->GetTargetObject(), target) << turret->GetName();
    }
    EXPECT_EQ(leaf->GetState(), CTurret::kEngaging);
    EXPECT_EQ(root->InvokeMethod("TargetRelease", CValueList()), 0);
    for (CTurret* turret : {root, middle, leaf}) {
        EXPECT_EQ(turret->GetTarget(), nullptr) << turret->GetName();
        EXPECT_EQ(turret->GetTargetObject(), nullptr) << turret->GetName();
    }
}

TEST_F(TurretTest, TheGameObjectsMethodsComeFirstAndUnregisteringRemovesEveryName)
{
    ArmTurrets({"guns"});
    CTurret* turret = AddTurret("gun");
    EXPECT_EQ(turret->InvokeMethod("AddProp", TurretArgs({"colour", "red"})), 0);
    EXPECT_EQ(turret->InvokeMethod("SetAngularVelocity", TurretArgs({"90", "0", "0"})), 0);
    EXPECT_NEAR(turret->GetAngularVelocity().x, 1.5707963f, 1e-6f);
    EXPECT_EQ(turret->InvokeMethod("SetAngularVelocity", TurretArgs({"nan", "0", "0"})), 0);
    EXPECT_NEAR(turret->GetAngularVelocity().x, 1.5707963f, 1e-6f);

    turret->UnregisterDispatchMethods();
    // Marked as registered with nothing in the table, so that no call
    // registers the methods again.
    turret->CImplementsDispatchMethods::RegisterDispatchMethods();
    const char* names[] = {"AddProp", "UpdateProp", "BeginSecondaryFire", "EndSecondaryFire", "SelectWeapon",
                           "SelectNextWeapon", "SelectPrevWeapon", "FireWeapon", "BeginFireWeapon", "EndFireWeapon",
                           "SetAngularVelocity", "RechargeWeapons", "TargetRelease", "SetTarget", "BeginAutoTarget",
                           "TargetNextHostile", "TargetNearAlly", "TargetRandomAlly", "TargetBoresight",
                           "SetExcludeTargetFilter", "TargetRevengeTarget"};
    for (const char* name : names) EXPECT_EQ(turret->InvokeMethod(name, CValueList()), kResultMethodNotFound) << name;
}

TEST_F(TurretTest, TheGroupsAreFiledWithTheWeaponsManagerAndAutoTargetingReachesIt)
{
    CWeaponsManager weapons;
    GetClassManager()->RegisterObject("WeaponsMgr", &weapons);
    ArmTurrets({"guns", "spare"});
    CTurret* turret = AddTurret("gun");
    EXPECT_EQ(weapons.GetGroupCount(), 2u);
    EXPECT_EQ(weapons.GetWeaponCount(), 2u);
    EXPECT_EQ(turret->InvokeMethod("BeginAutoTarget", CValueList()), 0);
    EXPECT_TRUE(weapons.IsAutoTargetPending(turret));
    EXPECT_EQ(turret->InvokeMethod("EndAutoTarget", CValueList()), 0);
    EXPECT_FALSE(weapons.IsAutoTargetPending(turret));
    Destroy(turret);
    GetClassManager()->UnregisterObject("WeaponsMgr");
}

class TurretDialogue : public TurretTest {
protected:
    void SetUp() override
    {
        TurretTest::SetUp();
        world.Start(db, engine->GetDynamicRootNode(), {"line"});
    }
    void TearDown() override
    {
        world.Stop();
        TurretTest::TearDown();
    }
    CatalogSoundWorld world;
};

// A turret listening to the catalog passes its dialogue on, unchanged,
// through its own source.
TEST_F(TurretDialogue, RelaysADialogueLineOfTheCatalogToItsOwnSinks)
{
    CTurret* turret = AddTurret("gun");
    CatalogNoticeLog relayed;
    turret->GetDialogSource().AddSink(&relayed);
    world.catalog->GetDialogSource().AddSink(turret);

    int32_t playId = 0;
    ASSERT_EQ(world.catalog->ActivateItemByID("line", playId, turret, ""), 0);
    ASSERT_EQ(relayed.dialogue.size(), 1u);
    EXPECT_EQ(relayed.dialogue[0].mucKind, CDialogEvent::kStarted);
    EXPECT_EQ(relayed.dialogue[0].mpActor, turret);
    EXPECT_EQ(relayed.dialogue[0].mText, "Line line");

    world.catalog->GetDialogSource().RemoveSink(turret);
    turret->GetDialogSource().RemoveSink(&relayed);
}

}  // namespace
