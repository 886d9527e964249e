// Explosions and particles: an area-effect explosion spreads its emitters
// over the target it hangs on; debris trails smoke of its smoke class.
#include <cmath>

#include "ParticleFixture.h"
#include "engine3d/MeshNode.h"
#include "geometry/SubMesh.h"
#include "actorctrl/ExplosionCtrl.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionEvents.h"
#include "weapons/Explosion.h"
#include "weapons/ExplosionManager.h"

namespace {

class ParticleAreaEffect : public ParticleWorld {
protected:
    // A destructible whose mesh is a box of the half extents.
    CDestructible* Target(const CVector3& half, const std::string& name = "_target")
    {
        auto* target = Make<CDestructible>("CDestructible", name);
        auto* node = new CWorldNode;
        auto* mesh = new CMeshNode;
        CAbsSubMesh* sub = mesh->GetMesh()->AddSubMesh();
        sub->AddVertex(-half.x, -half.y, -half.z);
        sub->AddVertex(half.x, half.y, half.z);
        node->AddChild(mesh);
        target->SetNode(node);
        engine->GetWorldRootNode()->AddChild(node);
        target->ComputeLocalBounds();
        return target;
    }
    // An area-effect explosion with a fast emitter of the count under it.
    CFastParticles* EmitterOn(CDestructible* target, uint32_t count)
    {
        auto* explosion = Make<CExplosion>("CExplosion", "_blast", {{"areaeffect", CValue(true)}});
        CFastParticles* emitter = Fast({{"model", CValue("default.pmdl")}, {"numparticles", CValue(count)}});
        CAbsGameObjectDB::GetGOD()->ReparentObject(emitter, explosion);
        manager.ApplyAreaEffect(explosion, target);
        return emitter;
    }
    CExplosionManager manager;
};

TEST_F(ParticleAreaEffect, EmittersTakeTheTargetsEllipsoidAndAShareOfTheirCount)
{
    CFastParticles* emitter = EmitterOn(Target(CVector3(1, 2, 3)), 1000);
    const float s = 1.7320508f;
    EXPECT_TRUE(emitter->GetProperty("ellipsoid").AsBool());
    EXPECT_NEAR(emitter->GetProperty("width").AsFloat(), 2 * s, 1e-4f);
    EXPECT_NEAR(emitter->GetProperty("height").AsFloat(), 4 * s, 1e-4f);
    EXPECT_NEAR(emitter->GetProperty("depth").AsFloat(), 6 * s, 1e-4f);
    // 1000 x 48 / 8000 particles, born over the lifetime of 2 s.
    EXPECT_EQ(emitter->GetNumParticles(), 6u);
    EXPECT_EQ(emitter->GetPoolSize(), 6u);
    EXPECT_NEAR(emitter->GetProperty("generatetime").AsFloat(), 2.0f / 6.0f, 1e-6f);
    EXPECT_FALSE(emitter->IsPaused());
}

TEST_F(ParticleAreaEffect, FlatTargetGivesNoParticlesAndKeepsTheGenerationTime)
{
    CFastParticles* emitter = EmitterOn(Target(CVector3(1, 2, 0)), 1000);
    EXPECT_EQ(emitter->GetNumParticles(), 0u);
    EXPECT_FLOAT_EQ(emitter->GetProperty("generatetime").AsFloat(), 0.1f);
    EXPECT_TRUE(std::isfinite(emitter->GetProperty("generatetime").AsFloat()));
    EXPECT_TRUE(emitter->Update(kEighth));
    EXPECT_EQ(emitter->GetLiveCount(), 0u);
}

TEST_F(ParticleAreaEffect, DebrisTrailsSmokeOnlyOfAParticleSystemClass)
{
    CGOBCreateArgs args("_ExplosionCtrl");
    auto* explosions = dynamic_cast<CExplosionCtrl*>(GetClassManager()->CreateObjectByName("CExplosionCtrl", &args));
    ASSERT_NE(explosions, nullptr);
    struct SCase {
        const char* smokeClass;
        bool trails;
    };
    int n = 0;
    for (const SCase c : {SCase{"CFastParticles", true}, SCase{"CParticleCtrl", false}}) {
        const std::string name = "_wreck" + std::to_string(n++);
        CDestructible* wreck = Target(CVector3(1, 1, 1), name);
        wreck->SetProperty("detach", CValue(true));
        wreck->SetProperty("smokeclass", CValue(c.smokeClass));
        std::vector<CGameObject*> before;
        CAbsGameObjectDB::GetGOD()->GetObjectListOfClass(CGameObject::kClassID, before, true);
        CObjectKilledEvent killed;
        killed.mpKilled = wreck;
        explosions->HandleObjectKilledEvent(killed);
        std::vector<CGameObject*> after;
        CAbsGameObjectDB::GetGOD()->GetObjectListOfClass(CGameObject::kClassID, after, true);
        const CGameObject::ChildSet* children = wreck->GetChildren();
        if (!c.trails) {
            EXPECT_TRUE(!children || children->empty()) << c.smokeClass;
            EXPECT_EQ(after.size(), before.size()) << c.smokeClass;
            continue;
        }
        ASSERT_NE(children, nullptr);
        ASSERT_EQ(children->size(), 1u);
        auto* smoke = dynamic_cast<CFastParticles*>(*children->begin());
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(smoke->GetName(), "smoke1");
        EXPECT_EQ(smoke->GetFullName(), wreck->GetFullName() + "\\smoke1");
        EXPECT_EQ(after.size(), before.size() + 1);
        // It goes with the part.
        CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(wreck->GetNetID());
        EXPECT_TRUE(ctrl->GetSystems().empty());
    }
}

}  // namespace
