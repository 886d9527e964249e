// A weapon's sounds played by the catalog manager for real: the shot, held
// fire's start, loop and end, the lock items and the empty magazine, and
// the loop a pooled weapon still holds when the application is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "support/CatalogSoundWorld.h"
#include "support/LogRecorder.h"
#include "weapons/Emitter.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsFixture.h"

namespace {

class WeaponSounds : public WeaponsFixture {
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The player's camera to the muzzle's left: a panned sound comes
        // from the right.
        world.Start(db, engine->GetDynamicRootNode(),
                    {"zap", "cmn_laser_standard", "start", "loop", "end", "empty", "acquire", "locked", "lost"},
                    CVector3(-50, 0, 0));
    }
    void TearDown() override
    {
        CTestProjectile::sLaunchSound = "";
        world.Stop();
        WeaponsFixture::TearDown();
    }
    // A weapon no longer under the fixture's care (its teardown would
    // return it to the pool a second time).
    void Forget(CWeapon* weapon) { std::erase(loose, weapon); }

    CatalogSoundWorld world;
};

// Without a fire item of its own the weapon plays the projectile's launch
// sound, as lasers do.
TEST_F(WeaponSounds, AShotPlaysItsItemOnceForTheNearestPlayerCameraPannedUnlessTheDataSaysNot)
{
    struct Case {
        const char* fireItem;
        bool noPan;
        const char* sound;
        float pan;
    };
    const Case cases[] = {
        {"ZAP", false, "zap.vbx", 1.0f},
        {"zap", true, "zap.vbx", 0.0f},
        {nullptr, false, "cmn_laser_standard.vbx", 1.0f},
    };
    CTestProjectile::sLaunchSound = "CMN_LASER_STANDARD";
    float time = 1000.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fireItem ? c.fireItem : "no fire item") + (c.noPan ? ", not panned" : ""));
        world.wrapped.calls.clear();
        WeaponDetailsBuilder details;
        if (c.fireItem) details.Set("fireitem", CValue(c.fireItem));
        details.Set("nosoundpan", CValue(c.noPan));
        MakeWeapon(details)->FireOnce(time += 1000.0f);
        ASSERT_EQ(world.Started(), std::vector<std::string>{c.sound});
        const SoundCall* shot = world.FindStart(c.sound);
        EXPECT_NEAR(shot->pan, c.pan, 1e-5f);
        // 50 units away, out of the near radius: the falloff alone.
        EXPECT_NEAR(shot->volume, 0.99f, 1e-4f);
    }
}

TEST_F(WeaponSounds, ShotsWithoutSoundAndShotsWithNoCameraToHearThemAreSilent)
{
    WeaponDetailsBuilder details;
    details.Set("fireitem", CValue("zap"));
    CWeapon* weapon = MakeWeapon(details);
    weapon->SetContinuousFireInterval(30.0f);
    weapon->Fire(1000.0f);
    weapon->Update(1100.0f);  // three shots due: only the last one sounds
    EXPECT_EQ(world.Started().size(), 2u);

    world.wrapped.calls.clear();
    db->DestroyObjectByName("player camera");
    weapon->FireOnce(5000.0f);
    EXPECT_EQ(InPlay(), 5u);
    EXPECT_TRUE(world.Started().empty());
}

TEST_F(WeaponSounds, HeldFirePlaysItsStartLoopsWhileHeldAndPlaysItsEndOnRelease)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("repeatingfireitems", CValue("Start|Loop|End")));
    weapon->SetContinuousFireInterval(100.0f);
    weapon->Fire(1000.0f);
    EXPECT_EQ(world.Started(), std::vector<std::string>{"start.vbx"});  // the shot itself is silent
    EXPECT_EQ(weapon->GetLoopSoundHandle(), 0);

    weapon->Update(1010.0f);
    const int32_t loop = weapon->GetLoopSoundHandle();
    EXPECT_LT(loop, 0);  // attached to the host
    EXPECT_EQ(world.Status(loop), 1);
    EXPECT_EQ(world.notices.Count("loop", kSoundEventPlaying), 1u);
    weapon->Update(1200.0f);
    EXPECT_EQ(weapon->GetLoopSoundHandle(), loop);

    world.wrapped.calls.clear();
    weapon->EndFire(1250.0f);
    EXPECT_EQ(world.Started(), std::vector<std::string>{"end.vbx"});
    EXPECT_EQ(weapon->GetLoopSoundHandle(), 0);
    EXPECT_EQ(world.notices.Count("loop", kSoundEventStopped), 1u);
}

TEST_F(WeaponSounds, AFailedLoopAttachmentIsLoggedWithItsItem)
{
    CLogRecorder log;
    // The catalog refuses an item it does not know.
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("repeatingfireitems", CValue("start|hum")));
    weapon->SetContinuousFireInterval(100.0f);
    weapon->Fire(1000.0f);
    weapon->Update(1010.0f);
    EXPECT_EQ(weapon->GetLoopSoundHandle(), 0);
    EXPECT_EQ(log.Count(kLogWarning, "Could not attach sound to Actor. Item = \"hum\", Err = 1"), 1u);
}

TEST_F(WeaponSounds, LockChangesActivateTheirItemsAndEachChangeStopsTheSoundKept)
{
    WeaponDetailsBuilder details;
    details.Set("acquirelockitem", CValue("acquire")).Set("lockitem", CValue("locked"));
    details.Set("loselockitem", CValue("lost"));
    CWeapon* weapon = MakeWeapon(details);

    weapon->SetLockState(CWeapon::kLockAcquiring);
    ASSERT_EQ(world.Started(), std::vector<std::string>{"acquire.vbx"});
    const int32_t acquiring = weapon->GetLockSoundHandle();
    EXPECT_EQ(acquiring, world.FindStart("acquire.vbx")->playId);

    weapon->SetLockState(CWeapon::kLocked);
    EXPECT_EQ(world.Started(), (std::vector<std::string>{"acquire.vbx", "locked.vbx"}));
    EXPECT_EQ(weapon->GetLockSoundHandle(), world.FindStart("locked.vbx")->playId);

    weapon->SetLockState(CWeapon::kLockLosing);
    EXPECT_EQ(world.Started(), (std::vector<std::string>{"acquire.vbx", "locked.vbx", "lost.vbx"}));
    EXPECT_EQ(weapon->GetLockSoundHandle(), 0);  // the losing item is not kept

    std::vector<int32_t> stopped;
    for (const SoundCall& call : world.wrapped.calls)
        if (call.op == "StopSample") stopped.push_back(call.playId);
    EXPECT_EQ(stopped, (std::vector<int32_t>{acquiring, world.FindStart("locked.vbx")->playId}));
}

TEST_F(WeaponSounds, TheEmptyMagazineItemPlaysOncePerPressOnlyForThePlayersCraft)
{
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    ASSERT_NE(craft, nullptr);
    craft->SetNode(new CWorldNode());
    engine->GetDynamicRootNode()->AddChild(craft->GetNode());
    craft->SetName("player");
    ASSERT_EQ(db->AddObject(craft, nullptr), 0);
    auto* gun = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
    gun->SetNode(new CWorldNode());
    gun->SetName("gun");
    ASSERT_EQ(db->AddObject(gun, craft), 0);
    WeaponDetailsBuilder details;
    details.Set("maxammo", CValue(0u)).Set("noammoitem", CValue("Empty"));
    CWeapon* weapon = MakeWeapon(details, gun);

    weapon->FireOnce(1000.0f);
    EXPECT_TRUE(world.Started().empty());  // an AI craft's
    db->SetPlayer(craft, 0);
    weapon->FireOnce(2000.0f);
    weapon->FireOnce(3000.0f);
    EXPECT_EQ(world.Started(), (std::vector<std::string>{"empty.vbx", "empty.vbx"}));
    db->SetPlayer(nullptr, 0);
}

// The weapon pools are emptied at program exit, after the application has
// withdrawn and deleted its managers: a weapon still holding its loop must
// reach none of them.
TEST_F(WeaponSounds, APooledWeaponHoldingItsLoopReachesNoManagerOnceTheApplicationIsGone)
{
    WeaponDetailsBuilder details;
    details.Set("repeatingfireitems", CValue("start|loop|end")).Set("acquirelockitem", CValue("acquire"));
    CWeapon* weapon = MakeWeapon(details);
    weapon->SetContinuousFireInterval(100.0f);
    weapon->Fire(1000.0f);
    weapon->Update(1010.0f);
    weapon->SetLockState(CWeapon::kLockAcquiring);
    ASSERT_NE(weapon->GetLoopSoundHandle(), 0);
    ASSERT_NE(weapon->GetLockSoundHandle(), 0);
    Forget(weapon);
    ReturnPooledWeapon(weapon);

    world.Stop();
    world.wrapped.calls.clear();
    FreeWeaponPool();
    EXPECT_TRUE(world.wrapped.calls.empty());
}

TEST_F(WeaponSounds, ThePoolsEmptiedAtProgramExitAfterTheApplicationLeaveNoFault)
{
    EXPECT_EXIT(
        {
            CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("repeatingfireitems", CValue("start|loop")));
            weapon->SetContinuousFireInterval(100.0f);
            weapon->Fire(1000.0f);
            weapon->Update(1010.0f);
            if (weapon->GetLoopSoundHandle() == 0) std::_Exit(2);
            Forget(weapon);
            ReturnPooledWeapon(weapon);
            world.Stop();
            // The static pools empty themselves as the process ends.
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
