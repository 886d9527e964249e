#include "weapons/WeaponsGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FreshProcess.h"
#include "weapons/WeaponsFixture.h"
#include "weapons/WeaponsHost.h"

namespace {

class WeaponsGroupTest : public WeaponsFixture {
protected:
    // A weapon whose shots are told apart by the emitter they leave from.
    CWeapon* MakeTracked(float x)
    {
        CEmitter* from = host->AddEmitter("e" + std::to_string(static_cast<int>(x)), CVector3(x, 0.0f, 0.0f));
        return MakeWeapon(WeaponDetailsBuilder(), from);
    }
    // The x of each new shot since the last call, in no order.
    std::multiset<float> NewShots()
    {
        std::multiset<float> xs;
        for (CProjectile* p : controller->GetProjectiles()) xs.insert(p->GetPositionX());
        controller->RemoveAllProjectiles();
        return xs;
    }
};

}  // namespace

TEST_F(WeaponsGroupTest, FireModesPickTheCurrentEveryOrTheNextWeapon)
{
    CWeapon* w1 = MakeTracked(1.0f);
    CWeapon* w2 = MakeTracked(2.0f);
    CWeaponsGroup* group = AddGroup({w1, w2});
    EXPECT_EQ(group->Fire(CWeaponsGroup::kFireCurrent), 0);
    EXPECT_EQ(NewShots(), (std::multiset<float>{1.0f}));
    group->Fire(CWeaponsGroup::kFireAll);
    EXPECT_EQ(NewShots(), (std::multiset<float>{1.0f, 2.0f}));
    EXPECT_EQ(group->GetCurrentWeapon(), nullptr);
    // After firing all, the first in-turn press only moves to the first.
    group->Fire(CWeaponsGroup::kFireInTurn);
    EXPECT_TRUE(NewShots().empty());
    std::vector<float> turns;
    for (int i = 0; i < 3; ++i) {
        clock.time += 1.0f;
        group->Fire(CWeaponsGroup::kFireInTurn);
        turns.push_back(*NewShots().begin());
    }
    EXPECT_EQ(turns, (std::vector<float>{1.0f, 2.0f, 1.0f}));
}

TEST_F(WeaponsGroupTest, HeldFireInTurnBeginsAndEndsOnOneWeapon)
{
    CWeapon* w1 = MakeTracked(1.0f);
    CWeapon* w2 = MakeTracked(2.0f);
    CWeaponsGroup* group = AddGroup({w1, w2});
    group->BeginFire(CWeaponsGroup::kFireInTurn);
    EXPECT_TRUE(w1->IsTriggerHeld());
    EXPECT_EQ(group->GetCurrentWeapon(), w1);
    group->EndFire(CWeaponsGroup::kFireInTurn);
    EXPECT_FALSE(w1->IsTriggerHeld());
    EXPECT_EQ(group->GetCurrentWeapon(), w2);
}

TEST_F(WeaponsGroupTest, HostFiresGroupsByIndexNameAndInTurn)
{
    CWeaponsGroup* a = AddGroup({MakeTracked(1.0f)}, "A");
    AddGroup({MakeTracked(2.0f)}, "B");
    EXPECT_EQ(host->FireWeaponGroup(7, CWeaponsGroup::kFireAll), 0);
    EXPECT_EQ(host->FireWeaponGroupByName("nothing", CWeaponsGroup::kFireAll), 1);
    EXPECT_TRUE(NewShots().empty());
    EXPECT_EQ(host->FireWeaponGroupByName("B", CWeaponsGroup::kFireAll), 0);
    EXPECT_EQ(NewShots(), (std::multiset<float>{2.0f}));
    host->FireGroupsInTurn(CWeaponsGroup::kFireInTurn, CWeaponsGroup::kFireAll);
    clock.time += 1.0f;
    host->FireGroupsInTurn(CWeaponsGroup::kFireInTurn, CWeaponsGroup::kFireAll);
    EXPECT_EQ(NewShots(), (std::multiset<float>{1.0f, 2.0f}));
    EXPECT_EQ(host->GetCurrentGroup(), a);
    clock.time += 1.0f;
    host->FireGroupsInTurn(CWeaponsGroup::kFireAll, CWeaponsGroup::kFireAll);
    EXPECT_EQ(NewShots(), (std::multiset<float>{1.0f, 2.0f}));
    EXPECT_EQ(host->GetCurrentGroup(), nullptr);
}

TEST_F(WeaponsGroupTest, SelectionWrapsBothWays)
{
    CWeaponsGroup* a = AddGroup({}, "A");
    CWeaponsGroup* b = AddGroup({}, "B");
    CWeaponsGroup* c = AddGroup({}, "C");
    EXPECT_EQ(host->SelectNextGroup(), b);
    EXPECT_EQ(host->SelectNextGroup(), c);
    EXPECT_EQ(host->SelectNextGroup(), a);
    EXPECT_EQ(host->SelectPrevGroup(), c);
    EXPECT_EQ(host->SelectGroupByName("B"), b);
    EXPECT_EQ(host->SelectGroupByName("b"), nullptr);
    EXPECT_EQ(host->GetCurrentGroup(), nullptr);
    EXPECT_EQ(host->SelectNextGroup(), a);
}

TEST_F(WeaponsGroupTest, NestedDisablesNeedAsManyEnablesOrOneReset)
{
    CWeaponsGroup* group = AddGroup({MakeTracked(1.0f)});
    host->DisableWeaponGroup(0);
    host->DisableWeaponGroup(0);
    EXPECT_EQ(host->FireWeaponGroup(0, CWeaponsGroup::kFireAll), 1);
    host->EnableWeaponGroup(0, false);
    EXPECT_TRUE(group->IsDisabled());
    host->EnableWeaponGroup(0, false);
    EXPECT_FALSE(group->IsDisabled());
    host->DisableAllWeaponGroups();
    host->DisableAllWeaponGroups();
    host->EnableAllWeaponGroups(true);
    EXPECT_FALSE(group->IsDisabled());
    EXPECT_EQ(group->GetDisableCount(), 0);
    host->EnableWeaponGroup(0, false);
    EXPECT_EQ(group->GetDisableCount(), 0);
    EXPECT_EQ(host->FireWeaponGroup(0, CWeaponsGroup::kFireAll), 0);
    EXPECT_EQ(InPlay(), 1u);
}

TEST_F(WeaponsGroupTest, ReadinessAsksTheWeaponThatFiresNext)
{
    CWeapon* w1 = MakeWeapon(WeaponDetailsBuilder().Set("maxfirerate", CValue(1.0f)));
    AddGroup({w1});
    AddGroup({});
    clock.time = 10.0f;
    EXPECT_TRUE(host->IsWeaponGroupReady(0, CWeaponsGroup::kFireCurrent));
    host->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
    EXPECT_FALSE(host->IsWeaponGroupReady(0, CWeaponsGroup::kFireAll));
    clock.time = 1010.0f;
    EXPECT_TRUE(host->IsWeaponGroupReady(0, CWeaponsGroup::kFireInTurn));
    EXPECT_FALSE(host->IsWeaponGroupReady(0, 4));
    EXPECT_FALSE(host->IsWeaponGroupReady(1, CWeaponsGroup::kFireAll));
    EXPECT_FALSE(host->IsWeaponGroupReady(5, CWeaponsGroup::kFireAll));
    host->DisableWeaponGroup(0);
    EXPECT_FALSE(host->IsWeaponGroupReady(0, CWeaponsGroup::kFireAll));
}

TEST_F(WeaponsGroupTest, WeaponsOfTheThirdGroupOnAreUnselected)
{
    CWeapon* first = MakeTracked(1.0f);
    CWeapon* second = MakeTracked(2.0f);
    CWeapon* third = MakeTracked(3.0f);
    AddGroup({first});
    AddGroup({second});
    AddGroup({third});
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(third->IsSelected());
}

TEST_F(WeaponsGroupTest, RechargeRefillsLimitedWeaponsAndTellsTheHost)
{
    CWeapon* limited = MakeWeapon(WeaponDetailsBuilder().Set("maxammo", CValue(3u)));
    CWeapon* unlimited = MakeWeapon(WeaponDetailsBuilder());
    AddGroup({limited, unlimited});
    limited->FireOnce(0.0f);
    host->ammoChanges.clear();
    host->RechargeWeapons();
    EXPECT_EQ(limited->GetAmmo(), 3u);
    ASSERT_EQ(host->ammoChanges.size(), 1u);
    EXPECT_EQ(host->ammoChanges[0].pWeapon, limited);
    EXPECT_EQ(host->FindGroupIndexOf(unlimited), 0u);
}

TEST_F(WeaponsGroupTest, DestroyingAnEmitterSilencesExactlyItsWeapons)
{
    CWeapon* w1 = MakeTracked(1.0f);
    CWeapon* w2 = MakeTracked(2.0f);
    AddGroup({w1, w2});
    db->DestroyObjectByNetID(w1->GetEmitter()->GetNetID());
    EXPECT_EQ(w1->GetEmitter(), nullptr);
    host->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
    EXPECT_EQ(NewShots(), (std::multiset<float>{2.0f}));
}

TEST_F(WeaponsGroupTest, AReleasedGroupGivesItsWeaponsBackToThePool)
{
    CWeaponsGroup* group = AllocatePooledWeaponsGroup();
    group->SetName("G");
    group->SetDisabled(true, false);
    group->AddWeapon(MakeTracked(1.0f));
    group->AddWeapon(MakeTracked(2.0f));
    const size_t spare = GetWeaponPool().items.size();
    group->ReleaseWeapons();
    EXPECT_EQ(GetWeaponPool().items.size(), spare + 2);
    EXPECT_TRUE(group->GetName().empty());
    EXPECT_FALSE(group->IsDisabled());
    EXPECT_EQ(group->GetDisableCount(), 1);
    ReturnPooledWeaponsGroup(group);
    loose.clear();
}

TEST_F(WeaponsGroupTest, TheEmitterIsCreatableByNameAndByID)
{
    for (CZOVObject* made : {GetClassManager()->CreateObject(CEmitter::kClassID, nullptr),
                             GetClassManager()->CreateObjectByName("CEmitter", nullptr)}) {
        ASSERT_NE(dynamic_cast<CEmitter*>(made), nullptr);
        GetClassManager()->DestroyObject(made);
    }
}

// At program exit the spare groups' weapons go into the weapon pool while it
// is under its limit and are freed with it (the leak checker watches).
TEST(WeaponPools, ExitTeardownFreesTheSpareGroupsWeaponsWithTheWeaponPool)
{
    ExpectPassesInFreshProcess([] {
        PreallocateWeaponPool();
        std::vector<CWeapon*> held;
        for (int i = 0; i < 3; ++i) held.push_back(AllocatePooledWeapon());
        CWeaponsGroup* first = AllocatePooledWeaponsGroup();
        CWeaponsGroup* second = AllocatePooledWeaponsGroup();
        first->AddWeapon(held[0]);
        first->AddWeapon(held[1]);
        second->AddWeapon(held[2]);
        ReturnPooledWeaponsGroup(first);
        ReturnPooledWeaponsGroup(second);
        EXPECT_EQ(GetWeaponsGroupPool().items.size(), 2u);
        EXPECT_EQ(GetWeaponPool().items.size(), 97u);
        EmptyWeaponPoolsAtExit();
        EXPECT_TRUE(GetWeaponsGroupPool().items.empty());
        EXPECT_TRUE(GetWeaponPool().items.empty());
        EXPECT_EQ(GetWeaponPool().madeCount, 0u);
    });
}
