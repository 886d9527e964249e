#pragma once
// The world the homing weapons fly in: the laser fixture's targets and
// damage record, a resource manager holding the projectiles' default models
// (a small triangle each) and an explosion manager that records impacts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine3d/SGNode.h"
#include <memory>

#include "support/ExplosionTestObjects.h"
#include "support/ProjectileModelStore.h"
#include "weapons/LaserFixture.h"

class HomingFixture : public LaserFixture {
protected:
    void SetUp() override
    {
        LaserFixture::SetUp();
        models = std::make_unique<CProjectileModelStore>();
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("ExplosionMgr");
        LaserFixture::TearDown();
        models.reset();
    }

    // A projectile of the class from the pool at the position, turned by
    // the rotation, launched by the owner at the target and put into play.
    template <class T>
    T* Launch(const CVector3& position, CActor* owner = nullptr, CGameObject* target = nullptr,
              const CMatrix3& rotation = CMatrix3(), uint32_t classID = T::kClassID)
    {
        auto* shot = dynamic_cast<T*>(AcquireProjectile(classID, ""));
        EXPECT_NE(shot, nullptr);
        if (!shot) return nullptr;
        shot->SetLocalPosition(position);
        shot->SetLaunchTransform(rotation);
        shot->SetOwner(owner);
        shot->OnOwnerChanged();
        shot->SetTarget(target);
        controller->AddProjectile(shot);
        return shot;
    }

    static CVector3 Position(CSGGameObject* object)
    {
        return CVector3::FromArray(GetNodeWorldPosition(object->GetNode()));
    }
    static CVector3 Forward(CSGGameObject* object)
    {
        CVector3 forward;
        object->GetForwardVector(forward);
        return forward;
    }
    // The rotation turned by the angle (degrees) about +Z.
    static CMatrix3 Yawed(float degrees)
    {
        const float a = degrees * 0.017453292f;
        CMatrix3 m;
        m.SetRow(0, CVector3(std::cos(a), std::sin(a), 0.0f));
        m.SetRow(1, CVector3(-std::sin(a), std::cos(a), 0.0f));
        return m;
    }

    std::unique_ptr<CProjectileModelStore> models;
    CImpactRecordingManager explosions;
};
