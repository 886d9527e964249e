// The craft's weapons from its class details, its secondary selection and
// the relays of its weapons' events; the link with its flight model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "craft/CraftWeapons.h"
#include "motion/FlightModel.h"
#include "support/CraftFixture.h"

namespace {

// A game object that counts the live instances of its class.
class CCountedObject : public CGameObject {
public:
    static constexpr uint32_t kClassID = 99142;
    static inline int sLive = 0;
    CCountedObject() { ++sLive; }
    ~CCountedObject() override { --sLive; }
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CGameObject::IsKindOf(classID); }
};

void EnlistCountedObject()
{
    static CStdGameObjectClass<CCountedObject, CCountedObject::kClassID, CGameObject> countedClass("CCountedObject",
                                                                                                   "CGameObject");
    static CGameObjectClassLink countedLink(CGameObject::kClassID, CCountedObject::kClassID, "CCountedObject");
    static CFactoryCategoryTag countedTag(countedClass, "GOBClass");
}

template <class E>
struct SRecordingSink : CEventSink<E> {
    bool HandleEvent(E& event, typename CEventSink<E>::SourceType*) override
    {
        events.push_back(event);
        return true;
    }
    std::vector<E> events;
};

class CraftWeaponsTest : public CraftFixture {
protected:
    void SetUp() override
    {
        EnlistCountedObject();
        CraftFixture::SetUp();
        AddWeaponClass("CGunBase", {}, {{"damage", CValue(5.0f)}, {"speed", CValue(300.0f)}});
        AddWeaponClass("CGun",
                       {{"projectileclass", CValue("CTestProjectile")}, {"projectilemodel", CValue(" Bolt.PMDL ")}},
                       {{"damage", CValue(10.0f)}}, "CGunBase");
        AddWeaponClass("CMissile", {{"projectileclass", CValue("CTestProjectile")}, {"requireslock", CValue(true)}});
        AddWeaponClass("CDud", {{"projectilemodel", CValue("dud.pmdl")}});
        AddWeaponClass("CStray", {{"projectileclass", CValue("CNoSuchProjectile")}});
        AddWeaponClass("CImpostor",
                       {{"projectileclass", CValue("CTestProjectile")}, {"weaponclass", CValue("CCountedObject")}});
    }

    // The craft class's details while the test runs.
    ClassDetailsBuilder& Details(const std::string& name = "CTestFighter")
    {
        builders.push_back(std::make_unique<ClassDetailsBuilder>(name));
        return *builders.back();
    }
    static void Group(ClassDetailsBuilder& details, const std::string& name, std::vector<XGWeaponEntry> entries)
    {
        details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{name, std::move(entries)});
    }
    // A craft whose three groups hold one gun each, from "a", "b" and "c".
    CCraft* ThreeGroupCraft()
    {
        ClassDetailsBuilder& details = Details();
        Group(details, "primary", {WeaponEntry("CGun", "a")});
        Group(details, "first", {WeaponEntry("CGun", "b")});
        Group(details, "second", {WeaponEntry("CGun", "c")});
        SetCraftClassInfo(&details.info);
        WithEmitters({{"a", CVector3()}, {"b", CVector3()}, {"c", CVector3()}});
        CCraft* craft = AddCraft("armed");
        EXPECT_EQ(craft->GetWeaponGroups().size(), 3u);
        return craft;
    }
    static CWeapon* WeaponOf(CCraft* craft, uint32_t group) { return craft->GetWeaponGroup(group)->GetWeapons()[0]; }
    static bool Selected(CCraft* craft, uint32_t group) { return WeaponOf(craft, group)->IsSelected(); }

    std::vector<std::unique_ptr<ClassDetailsBuilder>> builders;
};

TEST_F(CraftWeaponsTest, GroupsAreBuiltFromTheClassDetailsSkippingBrokenEntries)
{
    ClassDetailsBuilder& details = Details();
    Group(details, "guns", {WeaponEntry("CGun", "\\Nose"), WeaponEntry("CGun", " TIP ")});
    Group(details, "missiles",
          {WeaponEntry("CNoSuchWeapon", "pod"), WeaponEntry("CDud", "pod"), WeaponEntry("CStray", "pod"), WeaponEntry("CGun", "nowhere"),
           WeaponEntry("CImpostor", "pod"), WeaponEntry("CMissile", "pod")});
    SetCraftClassInfo(&details.info);
    CEmitter* nose = nullptr;
    CEmitter* tip = nullptr;
    CEmitter* pod = nullptr;
    BeforeAdding([&](CCraft& craft) {
        nose = AddEmitter(&craft, "nose");
        CEmitter* wing = AddEmitter(&craft, "wing");
        tip = AddEmitter(wing, "tip");
        pod = AddEmitter(&craft, "pod");
    });
    CCraft* craft = AddCraft("fighter");
    ASSERT_EQ(craft->GetWeaponGroups().size(), 2u);

    const std::vector<CWeapon*>& guns = craft->GetWeaponGroup(0)->GetWeapons();
    ASSERT_EQ(guns.size(), 2u);
    EXPECT_EQ(craft->GetWeaponGroup(0)->GetName(), "guns");
    EXPECT_EQ(guns[0]->GetEmitter(), nose);
    EXPECT_EQ(guns[1]->GetEmitter(), tip);
    for (CWeapon* gun : guns) {
        EXPECT_EQ(gun->GetHost(), craft);
        EXPECT_EQ(gun->GetOwnerActor(), craft);
        EXPECT_EQ(gun->GetProjectileClassID(), CTestProjectile::kClassID);
        EXPECT_EQ(gun->GetProjectileModel(), "bolt.pmdl");
        // The derived class's details win over its base's.
        CValue value;
        gun->GetProperty("damage", value);
        EXPECT_FLOAT_EQ(value.AsFloat(), 10.0f);
        gun->GetProperty("speed", value);
        EXPECT_FLOAT_EQ(value.AsFloat(), 300.0f);
    }

    const std::vector<CWeapon*>& missiles = craft->GetWeaponGroup(1)->GetWeapons();
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_EQ(missiles[0]->GetEmitter(), pod);
    EXPECT_TRUE(missiles[0]->UsesLock());
    EXPECT_TRUE(craft->HasLockWeapon());
    // The object made for "weaponclass" was no weapon and is gone.
    EXPECT_EQ(CCountedObject::sLive, 0);
}

TEST_F(CraftWeaponsTest, AClassWithoutGroupsUsesItsBasesAndNoLockLeavesTheFlagClear)
{
    ClassDetailsBuilder& base = Details("CBaseFighter");
    Group(base, "guns", {WeaponEntry("CGun", "a")});
    ClassDetailsBuilder& derived = Details("CFighter");
    derived.info.SetBaseClass(&base.info);
    SetCraftClassInfo(&derived.info);
    WithEmitters({{"a", CVector3()}});
    CCraft* craft = AddCraft("heir");
    ASSERT_EQ(craft->GetWeaponGroups().size(), 1u);
    EXPECT_EQ(craft->GetWeaponGroup(0)->GetWeapons().size(), 1u);
    EXPECT_FALSE(craft->HasLockWeapon());
}

TEST_F(CraftWeaponsTest, EmittersAreFoundByFullNameOrByTheLastNamePartDepthFirst)
{
    CEmitter* deep = nullptr;
    CEmitter* top = nullptr;
    CGameObject* plain = nullptr;
    BeforeAdding([&](CCraft& craft) {
        CEmitter* wing = AddEmitter(&craft, "wing");
        deep = AddEmitter(wing, "gun");
        top = AddEmitter(&craft, "muzzle");
        plain = AddEmitter(&craft, "plain");
    });
    CCraft* craft = AddCraft("finder");
    EXPECT_EQ(FindEmitter(craft, "gun"), deep);
    EXPECT_EQ(FindEmitter(craft, "\\wing\\gun"), deep);
    EXPECT_EQ(FindEmitter(craft, "\\muzzle"), top);
    EXPECT_EQ(FindEmitter(craft, "muzzle"), top);
    // A full name below a child is found from that child.
    EXPECT_EQ(FindEmitter(craft, "\\gun"), deep);
    EXPECT_EQ(FindEmitter(craft, "wing\\gun"), nullptr);  // only the last part is matched
    EXPECT_EQ(FindEmitter(craft, "none"), nullptr);
    EXPECT_NE(plain, nullptr);
}

TEST_F(CraftWeaponsTest, SelectingTheSameGroupDoesNothing)
{
    CCraft* craft = ThreeGroupCraft();
    SRecordingSink<CSecondaryWeaponEvent> heard;
    craft->AddSink(&heard);
    EXPECT_EQ(craft->SelectWeaponGroup(0), 0);
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(craft->GetSelectedSecondary(), 1);
    EXPECT_TRUE(Selected(craft, 1));
}

TEST_F(CraftWeaponsTest, SelectingAnotherGroupEndsFireDeselectsAnnouncesAndSelects)
{
    CCraft* craft = ThreeGroupCraft();
    SRecordingSink<CSecondaryWeaponEvent> heard;
    craft->AddSink(&heard);
    ASSERT_TRUE(Selected(craft, 1));
    ASSERT_FALSE(Selected(craft, 2));
    craft->BeginFireWeaponGroup(1, CWeaponsGroup::kFireAll);
    ASSERT_TRUE(WeaponOf(craft, 1)->IsTriggerHeld());

    EXPECT_EQ(craft->SelectWeaponGroup(1), 0);
    EXPECT_FALSE(WeaponOf(craft, 1)->IsTriggerHeld());
    EXPECT_FALSE(Selected(craft, 1));
    EXPECT_TRUE(Selected(craft, 2));
    EXPECT_TRUE(Selected(craft, 0));  // the primary group is not touched
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].ucNewSelection, 2);
    EXPECT_EQ(heard.events[0].ucPreviousSelection, 1);
    EXPECT_EQ(craft->GetSelectedSecondary(), 2);

    craft->ClearWeaponSelection();
    EXPECT_FALSE(Selected(craft, 2));
    EXPECT_EQ(craft->GetSelectedSecondary(), CCraft::kNoSelection);
    ASSERT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(heard.events[1].ucNewSelection, 255);
    EXPECT_EQ(heard.events[1].ucPreviousSelection, 2);

    EXPECT_EQ(craft->SelectWeaponGroup(0), 0);
    EXPECT_TRUE(Selected(craft, 1));
    ASSERT_EQ(heard.events.size(), 3u);
    EXPECT_EQ(heard.events[2].ucNewSelection, 1);
    EXPECT_EQ(heard.events[2].ucPreviousSelection, 255);
}

TEST_F(CraftWeaponsTest, ResetStateDisablesEveryGroup)
{
    CCraft* craft = ThreeGroupCraft();
    craft->ResetState();
    for (CWeaponsGroup* group : craft->GetWeaponGroups()) EXPECT_TRUE(group->IsDisabled());
}

TEST_F(CraftWeaponsTest, LockChangesPassUnchangedAndAmmunitionChangesGetTheirGroup)
{
    CCraft* craft = ThreeGroupCraft();
    // Without a sink nothing is written.
    CWeaponAmmoChangeEvent quiet;
    quiet.pWeapon = WeaponOf(craft, 2);
    quiet.ucGroupIndex = 77;
    EXPECT_TRUE(craft->HandleWeaponAmmoChangeEvent(quiet));
    EXPECT_EQ(quiet.ucGroupIndex, 77);

    SRecordingSink<CWeaponLockChangeEvent> locks;
    SRecordingSink<CWeaponAmmoChangeEvent> ammo;
    craft->AddSink(&locks);
    craft->AddSink(&ammo);
    CWeaponLockChangeEvent lock;
    lock.pHost = craft;
    lock.pWeapon = WeaponOf(craft, 1);
    lock.pTarget = craft;
    lock.ucPreviousState = CWeapon::kLockAcquiring;
    lock.ucNewState = CWeapon::kLocked;
    CEventSink<CWeaponLockChangeEvent>& lockSink = *craft;  // as a weapon reaches its host
    EXPECT_TRUE(lockSink.HandleEvent(lock, nullptr));
    ASSERT_EQ(locks.events.size(), 1u);
    EXPECT_EQ(locks.events[0].pWeapon, lock.pWeapon);
    EXPECT_EQ(locks.events[0].pTarget, craft);
    EXPECT_EQ(locks.events[0].ucPreviousState, CWeapon::kLockAcquiring);
    EXPECT_EQ(locks.events[0].ucNewState, CWeapon::kLocked);

    CWeaponAmmoChangeEvent change = quiet;
    EXPECT_TRUE(craft->HandleWeaponAmmoChangeEvent(change));
    EXPECT_EQ(change.ucGroupIndex, 2);
    CWeaponAmmoChangeEvent stranger;
    stranger.ucGroupIndex = 77;
    craft->HandleWeaponAmmoChangeEvent(stranger);  // a weapon of no group
    EXPECT_EQ(stranger.ucGroupIndex, 77);
    ASSERT_EQ(ammo.events.size(), 2u);
    EXPECT_EQ(ammo.events[0].ucGroupIndex, 2);
}

// --- The flight model's link ---

class CraftFlightModelTest : public CraftFixture {
protected:
    CFlightModel* MakeModel(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* model = dynamic_cast<CFlightModel*>(GetClassManager()->CreateObjectByName("CFlightModelPYCtrl", &args));
        EXPECT_NE(model, nullptr);
        return model;
    }
};

TEST_F(CraftFlightModelTest, BindingLinksBothWaysAndRebindingClearsTheOldLink)
{
    CCraft* first = AddCraft("first");
    CCraft* second = AddCraft("second");
    CFlightModel* model = MakeModel("pilot");
    EXPECT_EQ(model->SetActor(first), 0);
    EXPECT_EQ(model->GetCraft(), first);
    EXPECT_EQ(first->GetFlightModel(), model);
    EXPECT_EQ(first->GetProperty("flightmodel").ToString(), "pilot");

    EXPECT_EQ(model->SetActor(second), 0);
    EXPECT_EQ(first->GetFlightModel(), nullptr);
    EXPECT_EQ(second->GetFlightModel(), model);

    // A second model taking the craft lets the first one go.
    CFlightModel* other = MakeModel("copilot");
    EXPECT_EQ(other->SetActor(second), 0);
    EXPECT_EQ(model->GetCraft(), nullptr);
    EXPECT_EQ(second->GetFlightModel(), other);

    // An actor that is no craft leaves no link.
    CActor* rock = AddActor("rock", 0, new CWorldNode, CVector3());
    EXPECT_EQ(other->SetActor(rock), 0);
    EXPECT_EQ(other->GetCraft(), nullptr);
    EXPECT_EQ(other->GetActor(), rock);
    EXPECT_EQ(second->GetFlightModel(), nullptr);

    EXPECT_EQ(model->SetActor(first), 0);
    model->Cleanup();
    EXPECT_EQ(model->GetCraft(), nullptr);
    EXPECT_EQ(first->GetFlightModel(), nullptr);
    EXPECT_EQ(first->GetProperty("flightmodel").ToString(), "NONE");
}

TEST_F(CraftFlightModelTest, WhicheverGoesFirstLeavesNoLink)
{
    CCraft* craft = AddCraft("doomed");
    CFlightModel* model = MakeModel("survivor");
    ASSERT_EQ(model->SetActor(craft), 0);
    Destroy(craft);
    EXPECT_EQ(model->GetCraft(), nullptr);

    // A model destroyed without its clean-up (never in the database).
    CCraft* kept = AddCraft("kept");
    auto* gone = dynamic_cast<CFlightModel*>(GetClassManager()->CreateObjectByName("CFlightModelPYCtrl", nullptr));
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(gone->SetActor(kept), 0);
    GetClassManager()->DestroyObject(gone);
    EXPECT_EQ(kept->GetFlightModel(), nullptr);
    EXPECT_EQ(kept->GetProperty("flightmodel").ToString(), "NONE");
}

}  // namespace
