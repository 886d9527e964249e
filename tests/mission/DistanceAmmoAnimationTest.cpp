// The distance conditions over crafts moved through their nodes, the
// ammunition condition over real weapons spending shots, and the animation
// status condition hearing the database's animation controller.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "mission/AmmoAnimationConditions.h"
#include "mission/DistanceConditions.h"
#include "support/WatchedConditionsFixture.h"
#include "weapons/WeaponsGroup.h"

namespace {

using WorldConditions = WatchedConditionsFixture;

// --- Distance ---

TEST_F(WorldConditions, ExactlyAtTheDistanceIsFurtherNotCloser)
{
    AddCraft("base", kAffiliationHostile, CVector3(0, 0, 0));
    AddCraft("ship", kAffiliationHostile, CVector3(100, 0, 0));
    auto* closer = Make<COnCloserThan>();
    auto* further = Make<COnFurtherThan>();
    for (CDistanceCondition* condition : {static_cast<CDistanceCondition*>(closer), static_cast<CDistanceCondition*>(further)}) {
        condition->AddActor1("ship");
        condition->SetActor2("base");
        condition->SetSquaredDistance(100.0f * 100.0f);
        condition->Start();
    }
    EXPECT_EQ(closer->Poll(), 0);
    EXPECT_EQ(further->Poll(), 1);
    EXPECT_EQ(LastContext("actor1"), "ship");
}

TEST_F(WorldConditions, FiresOnEnteringOnlyAndOneActorAPollInListOrder)
{
    AddCraft("base");
    CCraft* a = AddCraft("a", kAffiliationHostile, CVector3(5, 0, 0));
    CCraft* b = AddCraft("b", kAffiliationHostile, CVector3(500, 0, 0));
    CCraft* c = AddCraft("c", kAffiliationHostile, CVector3(500, 0, 0));
    auto* closer = Make<COnCloserThan>();
    for (const char* name : {"a", "b", "c"}) closer->AddActor1(name);
    closer->SetActor2("base");
    closer->SetSquaredDistance(100.0f);
    closer->Start();
    // Already inside: fires at the first poll, then stays quiet.
    EXPECT_EQ(closer->Poll(), 1);
    EXPECT_EQ(LastContext("actor1"), "a");
    EXPECT_EQ(closer->Poll(), 0);
    // Two enter in one frame: the earlier in the list first.
    c->SetPosition(CVector3(0, 1, 0));
    b->SetPosition(CVector3(0, 0, 1));
    EXPECT_EQ(closer->Poll(), 1);
    EXPECT_EQ(LastContext("actor1"), "b");
    EXPECT_EQ(closer->Poll(), 1);
    EXPECT_EQ(LastContext("actor1"), "c");
    EXPECT_EQ(closer->Poll(), 0);
    // Leaving and coming back fires again.
    a->SetPosition(CVector3(50, 0, 0));
    EXPECT_EQ(closer->Poll(), 0);
    a->SetPosition(CVector3(1, 0, 0));
    EXPECT_EQ(closer->Poll(), 1);
    EXPECT_EQ(LastContext("actor1"), "a");
    EXPECT_EQ(Fired(), 4);
}

TEST_F(WorldConditions, LosingTheSecondActorRaisesKindSixUntilItComesBack)
{
    AddCraft("base");
    AddCraft("ship", kAffiliationHostile, CVector3(1, 0, 0));
    auto* closer = Make<COnCloserThan>();
    closer->AddActor1("ship");
    closer->SetActor2("base");
    closer->SetSquaredDistance(100.0f);
    closer->Start();
    ASSERT_EQ(db->DestroyObjectByName("base"), 0);
    EXPECT_EQ(status.kinds[CConditionStatusEvent::kUnsatisfiable], 1);
    EXPECT_EQ(closer->Poll(), 0);
    EXPECT_EQ(status.kinds[CConditionStatusEvent::kUnsatisfiable], 1);
    AddCraft("base");
    EXPECT_EQ(closer->Poll(), 1);
}

// --- Ammunition ---

class AmmoConditions : public WorldConditions {
protected:
    void SetUp() override
    {
        WorldConditions::SetUp();
        AddWeaponClass("CGun", {{"projectileclass", CValue("CTestProjectile")}, {"maxammo", CValue(100u)}});
        ClassDetailsBuilder& details = *builders.emplace_back(std::make_unique<ClassDetailsBuilder>("CTestFighter"));
        for (const char* group : {"guns", "cannons"})
            details.Details()->GetWeaponGroups().push_back(
                XGWeaponGroupSpec{group, {WeaponEntry("CGun", group)}});
        SetCraftClassInfo(&details.info);
    }
    CCraft* ArmedCraft(const std::string& name)
    {
        WithEmitters({{"guns", CVector3()}, {"cannons", CVector3()}});
        CCraft* craft = AddCraft(name);
        EXPECT_EQ(craft->GetWeaponGroups().size(), 2u);
        return craft;
    }
    static CWeapon* WeaponOf(CCraft* craft, uint32_t group) { return craft->GetWeaponGroup(group)->GetWeapons()[0]; }

    std::vector<std::unique_ptr<ClassDetailsBuilder>> builders;
};

TEST_F(AmmoConditions, FiresInsideTheBandForItsGroupOnly)
{
    CCraft* craft = ArmedCraft("gunship");
    auto* ammo = Make<COnAmmoChange>();
    ammo->AddSource("gunship");
    ammo->SetMinFraction(0.0f);
    ammo->SetMaxFraction(0.25f);
    ammo->Start();
    CWeapon* guns = WeaponOf(craft, 0);
    guns->ConsumeAmmo(70);  // 30 of 100
    EXPECT_EQ(Fired(), 0);
    guns->ConsumeAmmo(4);  // 26
    EXPECT_EQ(Fired(), 0);
    WeaponOf(craft, 1)->ConsumeAmmo(90);  // the other group
    EXPECT_EQ(Fired(), 0);
    guns->ConsumeAmmo(1);  // 25
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(LastContext("source"), "gunship");
    guns->ConsumeAmmo(100);  // 0
    EXPECT_EQ(Fired(), 2);
}

TEST_F(AmmoConditions, EachSourceFiresWithItsOwnName)
{
    CCraft* first = ArmedCraft("first");
    CCraft* second = ArmedCraft("second");
    auto* ammo = Make<COnAmmoChange>(0);
    ammo->AddSource("first");
    ammo->AddSource("second");
    ammo->SetWeaponNumber(1);
    ammo->Start();
    WeaponOf(second, 1)->ConsumeAmmo(1);
    EXPECT_EQ(LastContext("source"), "second");
    WeaponOf(first, 1)->ConsumeAmmo(1);
    EXPECT_EQ(LastContext("source"), "first");
    EXPECT_EQ(Fired(), 2);
    // A destroyed source, then the condition stopped and deleted.
    ASSERT_EQ(db->DestroyObjectByName("first"), 0);
    ammo->Stop();
    conditions.clear();
    WeaponOf(second, 1)->ConsumeAmmo(1);
}

// --- Animation ---

class AnimationConditions : public WorldConditions {
protected:
    void SetUp() override
    {
        WorldConditions::SetUp();
        animator = dynamic_cast<CAnimationCtrl*>(GetClassManager()->CreateObject(CAnimationCtrl::kClassID, nullptr));
        ASSERT_NE(animator, nullptr);
        animator->SetName("_Animator");
        ASSERT_EQ(db->AddObject(animator, nullptr), 0);
        open.name = "open";
        close.name = "close";
    }
    void Send(uint8_t kind, const CAnimation& animation, CGameObject* actor)
    {
        CAnimationEvent event{kind, &animation, actor};
        animator->CAnimationSource::SendEvent(event);
    }

    CAnimationCtrl* animator = nullptr;
    CAnimation open;
    CAnimation close;
};

TEST_F(AnimationConditions, WaitsForTheStatusOfTheAnimationOnItsActor)
{
    CCraft* door = AddCraft("door");
    CCraft* other = AddCraft("other");
    auto* watch = Make<COnAnimationStatus>();
    watch->SetActor("door");
    watch->SetAnimationName("open");
    watch->SetStatus(" Bogus ");
    EXPECT_EQ(watch->GetStatus(), CAnimationEvent::kEnded);
    watch->Start();
    Send(CAnimationEvent::kEnded, open, other);
    Send(CAnimationEvent::kStarted, open, door);
    Send(CAnimationEvent::kEnded, close, door);
    EXPECT_EQ(Fired(), 0);
    Send(CAnimationEvent::kEnded, open, door);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(AnimationConditions, DestroyedActorRaisesKindSixAndANewOneIsBound)
{
    AddCraft("door");
    auto* watch = Make<COnAnimationStatus>();
    watch->SetActor("door");
    watch->SetAnimationName("open");
    watch->SetStatus("Started");
    watch->Start();
    ASSERT_EQ(db->DestroyObjectByName("door"), 0);
    EXPECT_EQ(status.kinds[CConditionStatusEvent::kUnsatisfiable], 1);
    CCraft* door = AddCraft("door");
    Send(CAnimationEvent::kStarted, open, door);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(AnimationConditions, WithoutAnAnimatorItStaysQuiet)
{
    AddCraft("door");
    ASSERT_EQ(db->DestroyObjectByName("_Animator"), 0);
    animator = nullptr;
    auto* watch = Make<COnAnimationStatus>();
    watch->SetActor("door");
    watch->SetAnimationName("open");
    watch->Start();
    watch->Stop();
    watch->Start();
    conditions.clear();
}

// Every kind deleted while running or stopped after its watched objects
// went; the sanitizers see any pointer used after that.
TEST_F(AnimationConditions, SurvivesDestructionOfWatchedObjectsInEveryState)
{
    for (int state = 0; state < 3; ++state) {
        SCOPED_TRACE(state);
        for (const char* name : {"base", "ship", "door"}) AddCraft(name);
        db->SetPlayer(db->FindObjectByName("ship"), 0);
        auto* closer = Make<COnCloserThan>();
        closer->AddActor1("ship");
        closer->AddActor1("base");  // bound to the second actor as well
        closer->SetActor2("base");
        auto* further = Make<COnFurtherThan>();
        further->AddActor1("ship");
        further->SetActor2("base");
        auto* ammo = Make<COnAmmoChange>();
        ammo->AddSource("ship");
        ammo->AddSource("_player");
        auto* animation = Make<COnAnimationStatus>();
        animation->SetActor("door");
        for (auto& condition : conditions) condition->Start();
        if (state == 1)
            for (auto& condition : conditions) condition->Stop();
        for (const char* name : {"base", "ship", "door"}) ASSERT_EQ(db->DestroyObjectByName(name), 0);
        if (state == 2) {
            ASSERT_EQ(db->DestroyObjectByName("_Animator"), 0);
        }
        closer->Poll();
        further->Poll();
        for (auto& condition : conditions) condition->Stop();
        conditions.clear();
        if (state == 2) break;
    }
}

}  // namespace
