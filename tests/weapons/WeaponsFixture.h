#pragma once
// The world the weapon tests fire in: the collision fixture's database,
// engine and collision task, a game clock the test sets, a seeded "Random",
// a projectile controller, and a host with one emitter at the origin
// looking along +Y. The pools are emptied at the end as a mission unload
// does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actorctrl/LevelOfDifficultyInfo.h"
#include "core/ClassManager.h"
#include "core/Random.h"
#include "support/CollisionFixture.h"
#include "support/FakeInputDevice.h"
#include "support/WeaponTestObjects.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

class WeaponsFixture : public CollisionFixture {
protected:
    void SetUp() override
    {
        EnlistWeaponTestObjects();
        CollisionFixture::SetUp();
        GetClassManager()->RegisterObject("GameClock", &clock);
        random = std::make_unique<CRandom>(1234);
        GetClassManager()->RegisterObject("Random", random.get());
        controller = new CProjectileCtrl();
        GetClassManager()->RegisterObject("ProjectileCtrl", controller);
        CGOBCreateArgs args("host");
        host = dynamic_cast<CTestWeaponsHost*>(GetClassManager()->CreateObject(CTestWeaponsHost::kClassID, &args));
        ASSERT_NE(host, nullptr);
        emitter = host->AddEmitter("muzzle");
        ASSERT_NE(emitter, nullptr);
    }

    void TearDown() override
    {
        if (difficulty) GetClassManager()->UnregisterObject("LevelOfDifficulty");
        if (host)
            for (CWeapon* weapon : loose)
                if (host->FindGroupIndexOf(weapon) == host->GetWeaponGroups().size()) ReturnPooledWeapon(weapon);
        GetClassManager()->UnregisterObject("ProjectileCtrl");
        delete controller;
        controller = nullptr;
        FreeProjectilePool();
        SetMaxProjectiles(0);
        CollisionFixture::TearDown();
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("GameClock");
        FreeWeaponsGroupPool();
        FreeWeaponPool();
    }

    // A pooled weapon of the host firing test projectiles from the emitter,
    // read from the details.
    CWeapon* MakeWeapon(const WeaponDetailsBuilder& details, CGameObject* from = nullptr)
    {
        CWeapon* weapon = AllocatePooledWeapon();
        weapon->SetHost(host);
        weapon->SetEmitter(from ? from : emitter);
        weapon->SetProjectileClassID(CTestProjectile::kClassID);
        weapon->SetProjectileModel("bolt.pmdl");
        // The weapon refers to its details: the fixture keeps a copy alive.
        keptDetails.emplace_back(static_cast<CClassInfo*>(details.info.Clone()));
        weapon->ReadProperties(keptDetails.back()->GetDetails());
        loose.push_back(weapon);
        return weapon;
    }
    // A group of the weapons added to the host.
    CWeaponsGroup* AddGroup(std::initializer_list<CWeapon*> weapons, const std::string& name = "")
    {
        CWeaponsGroup* group = AllocatePooledWeaponsGroup();
        group->SetName(name);
        for (CWeapon* weapon : weapons) group->AddWeapon(weapon);
        host->AddWeaponGroup(group);
        return group;
    }
    uint32_t InPlay() const { return controller->GetProjectileCount(); }
    // Registers a "LevelOfDifficulty" object on first use and sets its level.
    void SetDifficulty(const std::string& name)
    {
        if (!difficulty) {
            difficulty = std::make_unique<CTestDifficulty>();
            GetClassManager()->RegisterObject("LevelOfDifficulty", difficulty.get());
        }
        difficulty->SetLevelOfDifficulty(name);
    }

    CFakeGameClock clock;
    std::unique_ptr<CRandom> random;
    CProjectileCtrl* controller = nullptr;
    CTestWeaponsHost* host = nullptr;
    CEmitter* emitter = nullptr;
    std::vector<CWeapon*> loose;
    std::vector<std::unique_ptr<CClassInfo>> keptDetails;
    std::unique_ptr<CTestDifficulty> difficulty;
};

