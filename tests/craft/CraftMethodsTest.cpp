// The craft's script methods: weapons, angular velocity, hit points, the
// power methods of a craft without powers, the collision-strategy method
// and the registration of the whole table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/CollisionStrategy.h"
#include "core/DispatchMethods.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "support/CraftFixture.h"
#include "support/LogRecorder.h"
#include "weapons/WeaponsManager.h"

namespace {

CValueList MethodArgs(const std::vector<std::string>& values)
{
    CValueList args;
    for (const std::string& value : values) args.Add(CValue(value.c_str()));
    return args;
}

// Records the settings it is given and answers as told.
struct CRecordingStrategy : CCollisionStrategy {
    int32_t HandleCollision(CActor*, const CCollisionEvent&, bool& goOn, bool& notify) override
    {
        goOn = true;
        notify = false;
        return 0;
    }
    int32_t ReadProperties(const std::string& name, const CValue& value) override
    {
        settings.emplace_back(name, value.ToString());
        return answer;
    }
    std::vector<std::pair<std::string, std::string>> settings;
    int32_t answer = 0;
};

// A craft with four groups of one gun each (ten shots a gun): "primary",
// "second", "third" and "4".
class CraftMethodsTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        ClearDispatchMethods();
        AddWeaponClass("CGun", {{"projectileclass", CValue("CTestProjectile")}, {"maxammo", CValue(10u)}});
    }
    void TearDown() override
    {
        ClearDispatchMethods();
        CraftFixture::TearDown();
    }
    CCraft* ArmedCraft()
    {
        const char* names[] = {"primary", "second", "third", "4"};
        const char* emitters[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i)
            details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{names[i], {WeaponEntry("CGun", emitters[i])}});
        SetCraftClassInfo(&details.info);
        WithEmitters({{"a", CVector3()}, {"b", CVector3()}, {"c", CVector3()}, {"d", CVector3()}});
        CCraft* craft = AddCraft("armed");
        EXPECT_EQ(craft->GetWeaponGroups().size(), 4u);
        return craft;
    }
    // The shots each group has left.
    static std::vector<uint32_t> Ammo(CCraft* craft)
    {
        std::vector<uint32_t> ammo;
        for (CWeaponsGroup* group : craft->GetWeaponGroups()) ammo.push_back(group->GetWeapons()[0]->GetAmmo());
        return ammo;
    }
    static std::string CurrentGroup(CCraft* craft)
    {
        CWeaponsGroup* group = craft->GetCurrentGroup();
        return group ? group->GetName() : "none";
    }

    ClassDetailsBuilder details{"CTestFighter"};
};

struct SFireCase {
    const char* label;
    std::vector<std::string> args;
    int32_t answer;
    std::vector<uint32_t> ammo;  // of the four groups afterwards
};

void PrintTo(const SFireCase& c, std::ostream* out) { *out << c.label; }

class CraftFireMethods : public CraftMethodsTest, public ::testing::WithParamInterface<SFireCase> {};

}  // namespace

TEST_P(CraftFireMethods, FireWeaponPicksTheGroupByNumberOrByName)
{
    const SFireCase& c = GetParam();
    CCraft* craft = ArmedCraft();
    EXPECT_EQ(craft->InvokeMethod("FireWeapon", MethodArgs(c.args)), c.answer);
    EXPECT_EQ(Ammo(craft), c.ammo);
}

INSTANTIATE_TEST_SUITE_P(
    Craft, CraftFireMethods,
    ::testing::Values(SFireCase{"NoArgumentFiresTheFirst", {}, 0, {9, 10, 10, 10}},
                      SFireCase{"OneFiresTheFirst", {"1"}, 0, {9, 10, 10, 10}},
                      SFireCase{"TwoFiresTheSecond", {"2"}, 0, {10, 9, 10, 10}},
                      SFireCase{"BlanksAroundThreeFireTheThird", {" 3\t\r\n"}, 0, {10, 10, 9, 10}},
                      SFireCase{"FourIsAName", {"4"}, 0, {10, 10, 10, 9}},
                      SFireCase{"ANameFiresItsGroup", {" second "}, 0, {10, 9, 10, 10}},
                      SFireCase{"AnUnknownNameFiresNothing", {"nine"}, 0, {10, 10, 10, 10}},
                      SFireCase{"TwoArgumentsFail", {"1", "2"}, 1, {10, 10, 10, 10}}),
    [](const ::testing::TestParamInfo<SFireCase>& info) { return std::string(info.param.label); });

TEST_F(CraftMethodsTest, BeginAndEndFireRefuseTwoArgumentsAndRechargeRefills)
{
    CCraft* craft = ArmedCraft();
    EXPECT_EQ(craft->InvokeMethod("BeginFireWeapon", MethodArgs({"1", "2"})), 1);
    EXPECT_EQ(craft->InvokeMethod("EndFireWeapon", MethodArgs({"1", "2"})), 1);
    EXPECT_EQ(Ammo(craft), (std::vector<uint32_t>{10, 10, 10, 10}));
    EXPECT_EQ(craft->InvokeMethod("BeginFireWeapon", MethodArgs({"2"})), 0);
    EXPECT_EQ(craft->InvokeMethod("EndFireWeapon", MethodArgs({"2"})), 0);
    EXPECT_EQ(craft->InvokeMethod("FireWeapon", MethodArgs({"4"})), 0);
    EXPECT_EQ(Ammo(craft), (std::vector<uint32_t>{10, 9, 10, 9}));
    EXPECT_EQ(craft->InvokeMethod("RechargeWeapons", CValueList()), 0);
    EXPECT_EQ(Ammo(craft), (std::vector<uint32_t>{10, 10, 10, 10}));
}

TEST_F(CraftMethodsTest, SelectWeaponNeedsOneNameAndAnUnknownNameLeavesNoCurrentGroup)
{
    CCraft* craft = ArmedCraft();
    CLogRecorder log;
    EXPECT_EQ(craft->InvokeMethod("SelectWeapon", CValueList()), 1);
    EXPECT_EQ(craft->InvokeMethod("SelectWeapon", MethodArgs({"second", "third"})), 1);
    EXPECT_EQ(log.Count(kLogError, "Weapon name not specified."), 2u);
    EXPECT_EQ(CurrentGroup(craft), "primary");

    EXPECT_EQ(craft->InvokeMethod("SelectWeapon", MethodArgs({"third"})), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Weapons group \"third\" selected."));
    EXPECT_EQ(CurrentGroup(craft), "third");

    EXPECT_EQ(craft->InvokeMethod("SelectWeapon", MethodArgs({"Third"})), 0);
    EXPECT_TRUE(log.Has(kLogError, "Weapons group \"Third\" not found."));
    EXPECT_EQ(CurrentGroup(craft), "none");
}

TEST_F(CraftMethodsTest, NextAndPreviousWeaponWrapAndReportAMissingGroup)
{
    CCraft* unarmed = AddCraft("unarmed");
    CCraft* craft = ArmedCraft();
    CLogRecorder log;
    EXPECT_EQ(craft->InvokeMethod("SelectPrevWeapon", CValueList()), 0);
    EXPECT_EQ(CurrentGroup(craft), "4");
    EXPECT_TRUE(log.Has(kLogInfo, "Weapons group \"4\" selected."));
    EXPECT_EQ(craft->InvokeMethod("SelectNextWeapon", CValueList()), 0);
    EXPECT_EQ(CurrentGroup(craft), "primary");

    for (const char* method : {"SelectNextWeapon", "SelectPrevWeapon"})
        EXPECT_EQ(unarmed->InvokeMethod(method, CValueList()), 0) << method;
    EXPECT_EQ(log.Count(kLogError, "No weapons group found."), 2u);
}

TEST_F(CraftMethodsTest, DisableAndEnableWeaponGroupCountFromOne)
{
    CCraft* craft = ArmedCraft();
    EXPECT_EQ(craft->InvokeMethod("DisableWeaponGroup", MethodArgs({"0"})), 1);
    EXPECT_EQ(craft->InvokeMethod("DisableWeaponGroup", CValueList()), 0);
    EXPECT_EQ(craft->InvokeMethod("DisableWeaponGroup", MethodArgs({"1", "2"})), 0);
    for (CWeaponsGroup* group : craft->GetWeaponGroups()) EXPECT_FALSE(group->IsDisabled());

    EXPECT_EQ(craft->InvokeMethod("DisableWeaponGroup", MethodArgs({"1"})), 0);
    EXPECT_TRUE(craft->GetWeaponGroup(0)->IsDisabled());
    EXPECT_FALSE(craft->GetWeaponGroup(1)->IsDisabled());
    EXPECT_EQ(craft->InvokeMethod("EnableWeaponGroup", MethodArgs({"0"})), 1);
    EXPECT_TRUE(craft->GetWeaponGroup(0)->IsDisabled());
    EXPECT_EQ(craft->InvokeMethod("EnableWeaponGroup", MethodArgs({"1"})), 0);
    EXPECT_FALSE(craft->GetWeaponGroup(0)->IsDisabled());
}

struct SSpinCase {
    const char* label;
    std::vector<std::string> args;
    CVector3 rates;  // afterwards, from (1, 2, 3)
    bool warned;
};

void PrintTo(const SSpinCase& c, std::ostream* out) { *out << c.label; }

class CraftSpinMethod : public CraftMethodsTest, public ::testing::WithParamInterface<SSpinCase> {};

TEST_P(CraftSpinMethod, SetAngularVelocityTakesThreeFiniteDegreeRates)
{
    const SSpinCase& c = GetParam();
    CCraft* craft = AddCraft("spinner");
    craft->SetAngularVelocity(CVector3(1.0f, 2.0f, 3.0f));
    CLogRecorder log;
    EXPECT_EQ(craft->InvokeMethod("SetAngularVelocity", MethodArgs(c.args)), 0);
    EXPECT_FLOAT_EQ(craft->GetAngularVelocity().x, c.rates.x);
    EXPECT_FLOAT_EQ(craft->GetAngularVelocity().y, c.rates.y);
    EXPECT_FLOAT_EQ(craft->GetAngularVelocity().z, c.rates.z);
    EXPECT_EQ(log.Has(kLogWarning,
                      "This method takes 3 args and 3 args only: pitch, roll, yaw, all in degrees/sec."),
              c.warned);
    EXPECT_EQ(log.Has(kLogInfo, "Angular velocity set to"), !c.warned);
}

INSTANTIATE_TEST_SUITE_P(
    Craft, CraftSpinMethod,
    ::testing::Values(SSpinCase{"PitchInDegrees", {"90", "0", "0"}, CVector3(1.5707963f, 0.0f, 0.0f), false},
                      SSpinCase{"AllThreeInOrder", {"0", "-180", "45"}, CVector3(0.0f, -3.1415926f, 0.7853982f),
                                false},
                      SSpinCase{"TwoArguments", {"90", "0"}, CVector3(1.0f, 2.0f, 3.0f), true},
                      SSpinCase{"NotANumber", {"0", "nan", "0"}, CVector3(1.0f, 2.0f, 3.0f), true},
                      SSpinCase{"Infinite", {"0", "0", "inf"}, CVector3(1.0f, 2.0f, 3.0f), true},
                      SSpinCase{"BeyondTheFloats", {"1e39", "0", "0"}, CVector3(1.0f, 2.0f, 3.0f), true}),
    [](const ::testing::TestParamInfo<SSpinCase>& info) { return std::string(info.param.label); });

TEST_F(CraftMethodsTest, DealDamageToCraftDealsOnlyPositiveDamageAndCreditsOnlyANamedActor)
{
    CCraft* craft = AddCraft("victim");
    CCraft* attacker = AddCraft("attacker");
    struct SSink : CDamageEventSink {
        bool HandleEvent(CDamageEvent& event, SourceType*) override
        {
            sources.push_back(event.pSource);
            damage.push_back(event.fDamage);
            return true;
        }
        std::vector<CGameObject*> sources;
        std::vector<float> damage;
    } heard;
    craft->CDestructible::AddSink(&heard);
    CLogRecorder log;
    EXPECT_EQ(craft->InvokeMethod("DealDamageToCraft", CValueList()), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "Usage: DealDamage <damage> [, <damager>]"));
    for (const char* damage : {"0", "-5"}) EXPECT_EQ(craft->InvokeMethod("DealDamageToCraft", MethodArgs({damage})), 0);
    EXPECT_EQ(log.Count(kLogInfo, "You must deal positive damage."), 2u);
    // Damage that is no finite number would leave the hull at nan.
    for (const char* damage : {"nan", "inf", "1e40"}) {
        EXPECT_EQ(craft->InvokeMethod("DealDamageToCraft", MethodArgs({damage})), 703) << damage;
        EXPECT_TRUE(log.Has(kLogWarning, "\"DealDamageToCraft\" refused: the damage")) << damage;
    }
    EXPECT_TRUE(heard.damage.empty());
    EXPECT_FLOAT_EQ(craft->GetHullHitPoints(), 100.0f);

    EXPECT_EQ(craft->InvokeMethod("DealDamageToCraft", MethodArgs({"10", "ghost"})), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "10.000000 damage dealt to craft."));
    EXPECT_EQ(craft->InvokeMethod("DealDamageToCraft", MethodArgs({"5", "attacker"})), 0);
    EXPECT_EQ(heard.sources, (std::vector<CGameObject*>{nullptr, attacker}));
    EXPECT_EQ(heard.damage, (std::vector<float>{10.0f, 5.0f})) << "direct damage is never scaled";
    EXPECT_FLOAT_EQ(craft->GetHullHitPoints(), 85.0f);
    craft->CDestructible::RemoveSink(&heard);
}

TEST_F(CraftMethodsTest, RestoringHitPointsSetsTheMaximaWithTheirLines)
{
    struct SCase {
        const char* method;
        const char* line;
        float hull;
        float shield;
    };
    for (const SCase& c : {SCase{"RestoreMaximumHP", "Hitpoints restored to maximum.", 100.0f, 50.0f},
                           SCase{"RestoreShieldMaximumHP", "Shield hitpoints restored to maximum.", 10.0f, 50.0f},
                           SCase{"RestoreHullMaximumHP", "Hull hitpoints restored to maximum.", 100.0f, 5.0f}}) {
        CCraft* craft = AddCraft(c.method);
        craft->SetShieldMaxHitPoints(50.0f);
        craft->SetHullHitPoints(10.0f);
        craft->SetShieldHitPoints(5.0f);
        CLogRecorder log;
        EXPECT_EQ(craft->InvokeMethod(c.method, CValueList()), 0);
        EXPECT_FLOAT_EQ(craft->GetHullHitPoints(), c.hull) << c.method;
        EXPECT_FLOAT_EQ(craft->GetShieldHitPoints(), c.shield) << c.method;
        ASSERT_EQ(log.lines.size(), 1u) << c.method;
        EXPECT_EQ(log.lines[0], std::make_pair(uint8_t{kLogInfo}, std::string(c.line)));
    }
}

TEST_F(CraftMethodsTest, APowerlessCraftRefusesPowersAndLeavesItsSelection)
{
    CCraft* craft = ArmedCraft();
    ASSERT_EQ(craft->SelectWeaponGroup(2), 0);
    CLogRecorder log;
    EXPECT_EQ(craft->InvokeMethod("SetActiveZenthPower", MethodArgs({"0"})), 0);
    EXPECT_EQ(craft->InvokeMethod("ActivateZenthPower", MethodArgs({"x", "2"})), 0);
    EXPECT_EQ(log.Count(kLogError, "ERROR! No zenth powers!"), 2u);
    EXPECT_EQ(craft->InvokeMethod("StartCoalesceEffect", CValueList()), 0);
    EXPECT_EQ(craft->InvokeMethod("EndCoalesceEffect", CValueList()), 0);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(craft->GetSelectedSecondary(), 3);
}

TEST_F(CraftMethodsTest, SecondaryFireAndAutoTargetReachTheWeaponsManager)
{
    CCraft* craft = ArmedCraft();
    for (const char* method : {"BeginSecondaryFire", "StartSecondary", "BeginAutoTarget"})
        EXPECT_EQ(craft->InvokeMethod(method, CValueList()), 0) << "without a weapons manager: " << method;

    CWeaponsManager weapons;
    GetClassManager()->RegisterObject("WeaponsMgr", &weapons);
    ASSERT_EQ(craft->GetSelectedSecondary(), CWeaponsManager::kChargedSecondaryIndex);
    for (auto [begin, end] : {std::pair{"BeginSecondaryFire", "EndSecondaryFire"}, {"StartSecondary", "EndSecondary"}}) {
        EXPECT_EQ(craft->InvokeMethod(begin, CValueList()), 0);
        EXPECT_TRUE(weapons.IsCharging(craft)) << begin;
        EXPECT_EQ(craft->InvokeMethod(end, CValueList()), 0);
        EXPECT_FALSE(weapons.IsCharging(craft)) << end;
    }
    EXPECT_EQ(craft->InvokeMethod("BeginAutoTarget", CValueList()), 0);
    EXPECT_TRUE(weapons.IsAutoTargetPending(craft));
    EXPECT_EQ(craft->InvokeMethod("EndAutoTarget", CValueList()), 0);
    EXPECT_FALSE(weapons.IsAutoTargetPending(craft));
    GetClassManager()->UnregisterObject("WeaponsMgr");
}

TEST_F(CraftMethodsTest, TheCollisionStrategyMethodAnswersTheInstalledStrategy)
{
    CCraft* craft = AddCraft("bumper");
    EXPECT_EQ(craft->InvokeMethod("UpdateCollisionStrategyProperty", MethodArgs({"bounce", "2"})), 1);
    CRecordingStrategy strategy;
    ASSERT_EQ(craft->SetCollisionStrategy(&strategy), 0);
    EXPECT_EQ(craft->InvokeMethod("UpdateCollisionStrategyProperty", MethodArgs({"bounce"})), 1);
    EXPECT_EQ(craft->InvokeMethod("UpdateCollisionStrategyProperty", MethodArgs({"bounce", "2"})), 0);
    strategy.answer = 1;
    EXPECT_EQ(craft->InvokeMethod("UpdateCollisionStrategyProperty", MethodArgs({"skid", "x"})), 1);
    EXPECT_EQ(strategy.settings, (std::vector<std::pair<std::string, std::string>>{{"bounce", "2"}, {"skid", "x"}}));
    EXPECT_EQ(craft->SetCollisionStrategy(nullptr), 0);
}

TEST_F(CraftMethodsTest, TheGameObjectsMethodsComeFirstAndUnregisteringRemovesEveryName)
{
    CCraft* craft = ArmedCraft();
    EXPECT_EQ(craft->InvokeMethod("NoSuchMethod", CValueList()), kResultMethodNotFound);
    EXPECT_EQ(craft->InvokeMethod("AddProp", MethodArgs({"colour", "red"})), 0);
    EXPECT_EQ(craft->GetProperty("colour").ToString(), "red");
    EXPECT_EQ(craft->InvokeMethod("TargetNearPlayer", CValueList()), 0);

    craft->UnregisterDispatchMethods();
    // Marked as registered with nothing in the table, so that no call
    // registers the methods again.
    craft->CImplementsDispatchMethods::RegisterDispatchMethods();
    const char* names[] = {"AddProp", "UpdateProp", "BeginSecondaryFire", "SelectWeapon", "FireWeapon", "BeginBoost",
                           "EndBoost", "BeginBrake", "EndBrake", "SetAngularVelocity",
                           "DealDamageToCraft", "RestoreMaximumHP", "EnableWeaponGroup", "EndCoalesceEffect",
                           "StartSecondary", "EndSecondary", "UpdateCollisionStrategyProperty"};
    for (const char* name : names) EXPECT_EQ(craft->InvokeMethod(name, CValueList()), kResultMethodNotFound) << name;
    EXPECT_EQ(Ammo(craft), (std::vector<uint32_t>{10, 10, 10, 10}));
}
