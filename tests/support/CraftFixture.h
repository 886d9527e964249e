#pragma once
// The world the craft tests fly in: the targeting fixture's database,
// engine, collision task and target manager, a projectile controller, a
// metabase ("Metabase") that weapon classes can be bound to, and a
// "LevelOfDifficulty" object. Builders place crafts (a world node with an
// optional box hull), emitters under them and weapon classes; the craft
// class record can carry class details while a test runs. The pools are
// emptied at the end as a mission unload does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actorctrl/LevelOfDifficultyInfo.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "craft/Craft.h"
#include "engine3d/MeshNode.h"
#include "engine3d/WorldNode.h"
#include "god/GameObjectClass.h"
#include "script/classes/Metabase.h"
#include "support/TargetingFixture.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Emitter.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

class CraftFixture : public TargetingFixture {
protected:
    void SetUp() override
    {
        EnlistWeaponTestObjects();
        TargetingFixture::SetUp();
        controller = new CProjectileCtrl();
        GetClassManager()->RegisterObject("ProjectileCtrl", controller);
        metabase = std::make_unique<CMetabase>();
        GetClassManager()->RegisterObject("Metabase", metabase.get());
        GetClassManager()->RegisterObject("LevelOfDifficulty", &difficulty);
        record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CCraft::kClassID));
        ASSERT_NE(record, nullptr);
        savedInfo = record->GetClassInfo();
    }

    void TearDown() override
    {
        // The objects go first, while the weapons' classes still exist.
        TargetingFixture::TearDown();
        record->SetClassInfo(savedInfo);
        GetClassManager()->UnregisterObject("LevelOfDifficulty");
        GetClassManager()->UnregisterObject("Metabase");
        metabase.reset();
        GetClassManager()->UnregisterObject("ProjectileCtrl");
        delete controller;
        controller = nullptr;
        FreeProjectilePool();
        FreeWeaponsGroupPool();
        FreeWeaponPool();
    }

    // A craft of the affiliation with a world node at the position (a box
    // model of that half extent when it is above 0), added to
    // the database; the children are hung below it before it is added, so
    // that its weapons find their emitters.
    CCraft* AddCraft(const std::string& name, uint8_t affiliation = kAffiliationHostile,
                     const CVector3& position = CVector3(), float hull = 0.0f)
    {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        EXPECT_NE(craft, nullptr);
        CWorldNode* node = hull > 0.0f ? collisionfixture::MakeBoxModel(hull, 0) : new CWorldNode();
        craft->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        craft->SetName(name);
        craft->SetAffiliation(affiliation);
        craft->SetPosition(position);
        for (const auto& [emitterName, offset] : pendingEmitters) AddEmitter(craft, emitterName, offset);
        pendingEmitters.clear();
        if (prepare) prepare(*craft);
        prepare = nullptr;
        EXPECT_EQ(db->AddObject(craft, nullptr), 0) << name;
        return craft;
    }
    // An emitter linked below the parent (a craft, or another emitter), its
    // node under the parent's; the database takes it with its parent.
    CEmitter* AddEmitter(CSGGameObject* parent, const std::string& name, const CVector3& offset = CVector3())
    {
        auto* emitter = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
        auto* node = new CWorldNode();
        node->SetLocalPosition(offset.x, offset.y, offset.z);
        emitter->SetNode(node);
        emitter->SetName(name);
        parent->AddChild(emitter);
        parent->GetNode()->AddChild(node);
        return emitter;
    }
    // Emitters the next AddCraft hangs below its craft before adding it,
    // and work it does on the craft then.
    void WithEmitters(std::vector<std::pair<std::string, CVector3>> emitters) { pendingEmitters = std::move(emitters); }
    void BeforeAdding(std::function<void(CCraft&)> work) { prepare = std::move(work); }

    // A weapon class of the metabase firing test projectiles, with
    // variables and weapon-detail properties.
    CClassInfo* AddWeaponClass(const std::string& name, std::vector<std::pair<std::string, CValue>> variables,
                               std::vector<std::pair<std::string, CValue>> properties = {},
                               const std::string& baseName = "")
    {
        auto info = std::make_unique<CClassInfo>();
        info->SetName(name);
        if (!baseName.empty()) info->SetBaseClassName(baseName);
        for (auto& [key, value] : variables) {
            auto variable = std::make_unique<CVariableInfo>();
            variable->SetName(key);
            variable->SetDefaultValue(value);
            info->AddVariable(std::move(variable));
        }
        auto* details = new CXGWeaponDetails();
        for (auto& [key, value] : properties) {
            auto variable = std::make_unique<CVariableInfo>();
            variable->SetName(key);
            variable->SetDefaultValue(value);
            details->AddProperty(std::move(variable));
        }
        info->SetDetails(details);
        CClassInfo* raw = info.release();
        EXPECT_EQ(metabase->BindClass(raw, true), 0) << name;
        return raw;
    }

    // The craft class record carries the class information until the end
    // of the test.
    void SetCraftClassInfo(CClassInfo* info) { record->SetClassInfo(info); }

    CProjectileCtrl* controller = nullptr;
    std::unique_ptr<CMetabase> metabase;
    CTestDifficulty difficulty;
    CGameObjectClass* record = nullptr;
    CClassInfo* savedInfo = nullptr;
    std::vector<std::pair<std::string, CVector3>> pendingEmitters;
    std::function<void(CCraft&)> prepare;
};
