#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/TargetingFixture.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Weapon.h"

namespace {

// A lock weapon of a test owner (hostile, at the origin, looking along +Y):
// 10 degrees, 500 units, one second to acquire and one to lose.
class WeaponLockTest : public TargetingFixture {
protected:
    void SetUp() override
    {
        TargetingFixture::SetUp();
        owner = AddOwner("owner", kAffiliationHostile);
    }
    void TearDown() override
    {
        for (CWeapon* weapon : weapons) ReturnPooledWeapon(weapon);
        FreeWeaponPool();
        TargetingFixture::TearDown();
    }
    CWeapon* MakeWeapon(bool lockFriendly)
    {
        auto details = std::make_unique<WeaponDetailsBuilder>();
        details->Set("requireslock", CValue(true)).Set("lockangle", CValue(10.0f)).Set("lockrange", CValue(500.0f));
        details->Set("acquirelockduration", CValue(1.0f)).Set("loselockduration", CValue(1.0f));
        details->Set("lockfriendly", CValue(lockFriendly));
        CWeapon* weapon = AllocatePooledWeapon();
        weapon->SetHost(owner);
        weapon->ReadProperties(details->Details());
        weapon->SetSelected(true);
        kept.push_back(std::move(details));
        weapons.push_back(weapon);
        return weapon;
    }
    // One lock update at the game time.
    uint8_t UpdateAt(CWeapon* weapon, float ms)
    {
        clock.time = ms;
        weapon->UpdateLock(ms);
        return weapon->GetLockState();
    }

    CTestTargetOwner* owner = nullptr;
    std::vector<std::unique_ptr<WeaponDetailsBuilder>> kept;
    std::vector<CWeapon*> weapons;
};

}  // namespace

TEST_F(WeaponLockTest, AcquiresLocksLosesAndGoesIdleWithTheConeAndTheTimers)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(0, 100, 0));
    CWeapon* weapon = MakeWeapon(false);
    weapon->SetTarget(foe);
    EXPECT_EQ(UpdateAt(weapon, 0.0f), CWeapon::kLockAcquiring);
    EXPECT_EQ(UpdateAt(weapon, 1000.0f), CWeapon::kLockAcquiring);
    EXPECT_EQ(UpdateAt(weapon, 1001.0f), CWeapon::kLocked);
    foe->SetPosition(CVector3(30, 100, 0));  // about 17 degrees off the axis
    EXPECT_EQ(UpdateAt(weapon, 2000.0f), CWeapon::kLockLosing);
    EXPECT_EQ(UpdateAt(weapon, 3000.0f), CWeapon::kLockLosing);
    EXPECT_EQ(UpdateAt(weapon, 3001.0f), CWeapon::kLockIdle);
    foe->SetPosition(CVector3(0, 100, 0));
    EXPECT_EQ(UpdateAt(weapon, 4000.0f), CWeapon::kLockAcquiring);
    EXPECT_EQ(owner->lockChanges.size(), 5u) << "the host hears each change";
}

TEST_F(WeaponLockTest, NeverLocksOutsideTheConeOrOnItsOwnSideUnlessLockFriendly)
{
    struct Case {
        const char* what;
        uint8_t affiliation;
        CVector3 position;
        bool lockFriendly;
        bool locks;
    };
    const Case cases[] = {
        {"ahead", kAffiliationFriendly, {0, 100, 0}, false, true},
        {"behind the host", kAffiliationFriendly, {0, -100, 0}, false, false},
        {"beyond the lock range", kAffiliationFriendly, {0, 600, 0}, false, false},
        {"on its own side", kAffiliationHostile, {0, 100, 0}, false, false},
        {"on its own side, lock friendly", kAffiliationHostile, {0, 100, 0}, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        CTestTarget* target = AddTarget("t" + std::to_string(n++), c.affiliation, c.position);
        CWeapon* weapon = MakeWeapon(c.lockFriendly);
        weapon->SetTarget(target);
        UpdateAt(weapon, 0.0f);
        EXPECT_EQ(UpdateAt(weapon, 1500.0f) == CWeapon::kLocked, c.locks) << c.what;
    }
}

TEST_F(WeaponLockTest, AHostWithoutATargeterNeverLocks)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(0, 100, 0));
    CWeapon* weapon = MakeWeapon(false);
    CTestWeaponsHost plainHost;
    weapon->SetHost(&plainHost);
    weapon->SetTarget(foe);
    EXPECT_FALSE(weapon->IsTargetInLockCone());
    weapon->SetHost(owner);
    EXPECT_TRUE(weapon->IsTargetInLockCone());
}

// The cone answers for the target and host set last, whatever the weapon
// answered for the ones before (a pooled weapon keeps none of its last
// user's either).
TEST_F(WeaponLockTest, TheConeFollowsTheTargetAndHostSetSinceTheLastCheck)
{
    CTestTarget* ahead = AddTarget("ahead", kAffiliationFriendly, CVector3(0, 100, 0));
    CTestTarget* behind = AddTarget("behind", kAffiliationFriendly, CVector3(0, -100, 0));
    CWeapon* weapon = MakeWeapon(false);
    weapon->SetTarget(ahead);
    EXPECT_TRUE(weapon->IsTargetInLockCone());
    weapon->SetTarget(behind);
    EXPECT_FALSE(weapon->IsTargetInLockCone());
    weapon->SetTarget(nullptr);
    EXPECT_FALSE(weapon->IsTargetInLockCone());
    weapon->SetTarget(ahead);
    EXPECT_TRUE(weapon->IsTargetInLockCone());
    CTestWeaponsHost plainHost;
    weapon->SetHost(&plainHost);
    EXPECT_FALSE(weapon->IsTargetInLockCone());

    ReturnPooledWeapon(weapon);
    weapons.pop_back();
    CWeapon* again = MakeWeapon(false);
    EXPECT_FALSE(again->IsTargetInLockCone()) << "no target set";
    again->SetTarget(ahead);
    EXPECT_TRUE(again->IsTargetInLockCone());
}
