#pragma once
// The world the laser tests fire in: the weapons fixture with the laser test
// classes registered, every sector tested every frame, a friendly host, and
// hostile destructible targets whose damage is recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/WorldNode.h"
#include "support/LaserTestObjects.h"
#include "weapons/DamageEvent.h"
#include "weapons/Destructible.h"
#include "weapons/WeaponsFixture.h"

// Every damage dealt to the targets, in order.
struct SDamageRecorder : CDamageEventSink {
    bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType* source) override
    {
        damage.push_back(event.fDamage);
        targets.push_back(static_cast<CDestructible*>(source));
        return true;
    }
    std::vector<float> damage;
    std::vector<CDestructible*> targets;
};

class LaserFixture : public WeaponsFixture {
protected:
    void SetUp() override
    {
        EnlistLaserTestObjects();
        WeaponsFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        task->SetCollisionSkip(0);  // every sector every frame
        host->SetAffiliation(kAffiliationFriendly);
    }

    // A hostile destructible with a box of the half extent at the position.
    CDestructible* MakeTarget(const std::string& name, const CVector3& position, float half = 10.0f)
    {
        auto* target = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
        auto* node = new CWorldNode;
        node->AddChild(collisionfixture::MakeBoxMeshNode(half, 0));
        target->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        target->SetPosition(position);
        target->SetName(name);
        target->SetAffiliation(kAffiliationHostile);
        EXPECT_EQ(db->AddObject(target, nullptr), 0);
        target->SetHullHitPoints(100000.0f);
        target->AddSink(static_cast<CDamageEventSink*>(&damage));
        return target;
    }
    // One frame: the projectiles move, then the collision pass.
    void Frame(float ms)
    {
        controller->Update(ms, ms);
        task->Execute(ms, ms);
    }

    SDamageRecorder damage;
};
