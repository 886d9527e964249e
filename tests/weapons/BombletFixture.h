#pragma once
// The world the bomblet tests fly in: the craft fixture's world with a
// recording explosion manager ("ExplosionMgr"), a bomblet manager
// ("BombletMgr"), a scene ("Scene", with or without water) and the
// projectile model store; builders launch bomblets, strike them on the
// ground and place rocks, and fill the shared slots of property lookups.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "core/Random.h"
#include "engine3d/WorldNode.h"
#include "geometry/AnimatedMesh.h"
#include "script/scene/Scene.h"
#include "support/CraftFixture.h"
#include "support/ExplosionTestObjects.h"
#include "support/ProjectileModelStore.h"
#include "weapons/Bomblet.h"
#include "weapons/BombletManager.h"
#include "weapons/ProximityMine.h"

class BombletFixture : public CraftFixture {
protected:
    void SetUp() override
    {
        EnlistExplosionTestObjects();
        CraftFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        task->SetCollisionSkip(0);
        models = std::make_unique<CProjectileModelStore>();
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
        GetClassManager()->RegisterObject("BombletMgr", &bomblets);
        UseScene(false);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("Scene");
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("BombletMgr");
        GetClassManager()->UnregisterObject("ExplosionMgr");
        models.reset();
    }

    void UseScene(bool water)
    {
        if (scene) GetClassManager()->UnregisterObject("Scene");
        scene = std::make_unique<CScene>();
        scene->SetTerrainFlag(water);
        GetClassManager()->RegisterObject("Scene", scene.get());
    }
    void Reseed(uint32_t seed)
    {
        GetClassManager()->UnregisterObject("Random");
        random = std::make_unique<CRandom>(seed);
        GetClassManager()->RegisterObject("Random", random.get());
    }
    // A bomblet at the position, not in play.
    template <class T = CBomblet>
    T* Make(const CVector3& position, CActor* owner = nullptr, const CMatrix3& rotation = CMatrix3())
    {
        auto* bomblet = dynamic_cast<T*>(AcquireProjectile(T::kClassID, ""));
        EXPECT_NE(bomblet, nullptr);
        if (!bomblet) return nullptr;
        bomblet->SetLocalPosition(position);
        bomblet->SetLaunchTransform(rotation);
        bomblet->SetOwner(owner);
        return bomblet;
    }
    template <class T = CBomblet>
    T* Launch(const CVector3& position, CActor* owner = nullptr, const CMatrix3& rotation = CMatrix3())
    {
        T* bomblet = Make<T>(position, owner, rotation);
        if (bomblet) controller->AddProjectile(bomblet);
        return bomblet;
    }
    // A bomblet at rest at the position that has struck the terrain.
    CBomblet* Struck(const CVector3& position, CActor* owner = nullptr, bool onPlane = false)
    {
        CBomblet* bomblet = Launch(position, owner);
        bomblet->SetProperty("muzzlevely", CValue(0.0f));
        controller->Update(1.0f, 1.0f);
        HitGround(bomblet);
        bomblet->Explode(&position, nullptr, onPlane);
        return bomblet;
    }
    static void HitGround(CBombletSuperClass* bomblet)
    {
        CCollisionEvent ground;
        ground.pTerrain = reinterpret_cast<CPlanarCollisionShape*>(bomblet);  // only tested for being set
        EXPECT_TRUE(bomblet->OnCollision(&ground));
    }
    CActor* AddRock(const CVector3& position)
    {
        auto* rock = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
        auto* node = new CWorldNode();
        rock->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        rock->SetPosition(position);
        rock->SetName("rock" + std::to_string(++rocks));
        EXPECT_EQ(db->AddObject(rock, nullptr), 0);
        return rock;
    }
    bool Hits(CBomblet* bomblet, CActor* object)
    {
        float entry = 1.0f, exit = 1.0f;
        CVector3 point;
        return bomblet->IntersectSegment(task->GetRecord(bomblet), task->GetRecord(object), entry, exit, point);
    }
    static CVector3 Position(CSGGameObject* object)
    {
        return CVector3::FromArray(GetNodeWorldPosition(object->GetNode()));
    }
    static CAbsSubMesh* Sub(CBombletShockwave* sphere) { return sphere->GetMesh()->GetWritableSubMesh(0); }
    // Leaves the text in every slot of the ring of lookup results that the
    // property sets share, as a frame's lookups may: a property that is not
    // set is then looked up into a slot that still holds it.
    void LeaveTextInLookupSlots(const std::string& text)
    {
        auto* holder = dynamic_cast<CGameObject*>(GetClassManager()->CreateObject(CProximityMine::kClassID, nullptr));
        ASSERT_NE(holder, nullptr);
        holder->SetProperty("explosionsoundname", CValue(text));
        for (int k = 0; k < 64; ++k) EXPECT_EQ(holder->GetProperty("explosionsoundname").AsString(), text);
        GetClassManager()->DestroyObject(holder);
    }

    std::unique_ptr<CProjectileModelStore> models;
    std::unique_ptr<CScene> scene;
    CImpactRecordingManager explosions;
    CBombletManager bomblets;
    int rocks = 0;
};
