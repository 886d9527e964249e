// A busy moment of explosions: 30 live explosions growing and fading, 10
// explosion models, 40 pieces of debris and 5 hyperspace jumps under the
// simple mover, and 10 hits a frame through the explosion manager on an
// object far from the view (culled, as most hits are). Beside it, the
// baseline does the same growth, fades, scales and motion over plain arrays
// of records. A counting global operator new reports the allocations per
// frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "god/GameObjectDB.h"
#include "support/ExplosionTestObjects.h"
#include "support/FakeInputDevice.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"

namespace {

constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr int kExplosions = 30;
constexpr int kModels = 10;
constexpr int kDebris = 40;
constexpr int kJumps = 5;
constexpr int kHits = 10;

void SetClassDefault(uint32_t classID, const char* key, const CValue& value)
{
    if (auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(classID)))
        record->SetProperty(key, value);
}

class CExplosionWorld {
public:
    CExplosionWorld()
    {
        SetLogEcho(0);
        EnlistExplosionTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        CClassManager* manager = GetClassManager();
        mEngine = new C3DEngine;
        manager->RegisterObject("3DEngine", mEngine);
        AimTestCamera(*mEngine, CVector3(0, -100, 0));
        manager->RegisterObject("GameClock", &mClock);
        manager->RegisterObject("Random", &mRandom);

        CGOBCreateArgs ctrlArgs("_ExplosionCtrl");
        mCtrl = dynamic_cast<CExplosionCtrl*>(manager->CreateObjectByName("CExplosionCtrl", &ctrlArgs));
        CGOBCreateArgs moverArgs("_SimpleMover");
        mMover = dynamic_cast<CSimpleMoveCtrl*>(manager->CreateObjectByName("CSimpleMoveCtrl", &moverArgs));
        db->AddLifecycleSink(CExplosion::kClassID, mCtrl);
        db->AddLifecycleSink(CActor::kClassID, mMover);
        mManager = new CExplosionManager;
        db->AddLifecycleSink(CDestructible::kClassID, mManager);
        mManager->GetKilledSource().AddSink(mCtrl);
        mManager->LookUpManagers();

        // Explosions that live on, grow slowly and keep fading.
        mHost = MakeTarget("host", CVector3(0, 0, 0));
        for (int i = 0; i < kExplosions; ++i) {
            CExplosion* explosion =
                mManager->CreateExplosion(mHost, CVector3(float(i), 0, 0), CVector3(0, 1, 0), "CTestExplosion", 0);
            if (!explosion) continue;
            explosion->SetProperty("duration", CValue(0.0f));
            explosion->SetProperty("fadetime", CValue(1e9f));
            explosion->SetProperty("xexpansion", CValue(1.0001f));
            explosion->SetProperty("yexpansion", CValue(1.0002f));
            explosion->SetProperty("zexpansion", CValue(1.0003f));
        }
        // Models whose spans outlast the run.
        SetClassDefault(CTestModelActor::kClassID, "explosionfade", CValue("0, 1e9, 255, 0"));
        for (const char* axis : {"explosionscalex", "explosionscaley", "explosionscalez"})
            SetClassDefault(CTestModelActor::kClassID, axis, CValue("0, 1e9, 1, 10"));
        for (int i = 0; i < kModels; ++i) mCtrl->SetExplosionModels("CTestModel", CVector3(float(i), 5, 0));
        // Debris that never lands, spins and fades slowly.
        SetClassDefault(CTestDebrisActor::kClassID, "debrislifetime", CValue(-1.0f));
        for (int i = 0; i < kDebris; ++i) mCtrl->SetExplosionDebris("CTestDebris", CVector3(0, 10, float(i)));
        for (int i = 0; i < kJumps; ++i) {
            CActor* jumper = MakeActor("jumper" + std::to_string(i), CVector3(float(i), 20, 0));
            CActor* goal = MakeActor("goal" + std::to_string(i), CVector3(float(i), 1e9f, 0));
            mMover->HyperspaceIn(jumper, goal);
        }
        // What is hit, far from the one view.
        mTarget = MakeTarget("far", CVector3(0, 1e6f, 0));
        mTarget->SetProperty("hullmaxhitpoints", CValue(1e30f));
        mTarget->SetProperty("hullhitpoints", CValue(1e30f));
        mAttacker.SetProperty("buildingexplosionclass", CValue("CTestExplosion"));
        mAttacker.SetProperty("buildingscrapeitem", CValue("a|b"));
        for (int i = 0; i < 120; ++i) Frame();
    }

    void Frame()
    {
        for (int i = 0; i < kHits; ++i)
            mTarget->TakeDamage(CVector3(0, 1e6f, 0), kDamageDirect, &mAttacker, nullptr, CVector3(0, 0, 1), 1.0f);
        mClock.time += kFrameMs;
        mCtrl->Update(kFrameMs, kFrameMs);
        mMover->Update(kFrameMs, kFrameMs);
    }

    // What is live, to show the moment is as busy as it should be.
    void Count(benchmark::State& state) const
    {
        state.counters["explosions"] = static_cast<double>(mCtrl->GetNumExplosions());
        state.counters["models"] = static_cast<double>(mCtrl->GetModels().size());
        state.counters["moving"] = static_cast<double>(mMover->GetNumMoving());
        state.counters["jumps"] = static_cast<double>(mMover->GetNumHyper());
    }

private:
    CActor* MakeActor(const std::string& name, const CVector3& position)
    {
        CGOBCreateArgs args(name);
        auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CTestModel", &args));
        actor->SetPosition(position);
        return actor;
    }
    CDestructible* MakeTarget(const std::string& name, const CVector3& position)
    {
        auto* target = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
        target->SetNode(new CWorldNode);
        mEngine->GetDynamicRootNode()->AddChild(target->GetNode());
        target->SetPosition(position);
        target->SetName(name);
        CAbsGameObjectDB::GetGOD()->AddObject(target, nullptr);
        return target;
    }

    C3DEngine* mEngine = nullptr;
    CFakeGameClock mClock;
    CRandom mRandom{99};
    CExplosionCtrl* mCtrl = nullptr;
    CSimpleMoveCtrl* mMover = nullptr;
    CExplosionManager* mManager = nullptr;
    CDestructible* mHost = nullptr;
    CDestructible* mTarget = nullptr;
    CActor mAttacker;
};

void BM_ExplosionFrame(benchmark::State& state)
{
    // One world for every run: the class registrations reach only the
    // first database of a process.
    static CExplosionWorld& world = *new CExplosionWorld();
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        world.Frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
    world.Count(state);
}
BENCHMARK(BM_ExplosionFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same growth, fades, model ramps and motion over plain
// records, and the same view test of each hit.
void BM_PlainExplosionBaseline(benchmark::State& state)
{
    struct SGrowing {
        float age, log[3], scale[3];
        uint8_t opacity;
    };
    struct SRamp {
        float time, scale[3];
        uint8_t opacity;
    };
    struct SMoving {
        float position[3], velocity[3], angles[3], rates[3];
        uint8_t opacity;
    };
    std::vector<SGrowing> explosions(kExplosions, SGrowing{0, {1e-4f, 2e-4f, 3e-4f}, {1, 1, 1}, 255});
    std::vector<SRamp> models(kModels, SRamp{0, {1, 1, 1}, 255});
    std::vector<SMoving> moving(kDebris + kJumps);
    for (int i = 0; i < kDebris + kJumps; ++i)
        moving[i] = SMoving{{0, 10, float(i)}, {1, 2, 3}, {0, 0, 0}, {0.1f, 0.2f, 0.3f}, 255};
    const float camera[3] = {0, -100, 0};
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    const float dt = 0.001f * kFrameMs;
    for (auto _ : state) {
        int near = 0;
        for (int h = 0; h < kHits; ++h) {
            const float dy = 1e6f - camera[1];
            near += dy * dy < 1500.0f * 1500.0f;
        }
        for (SGrowing& e : explosions) {
            e.age += dt;
            e.opacity = static_cast<uint8_t>(ClampOpacity(255.0f * (1.0f - e.age / 1e9f)));
            for (int a = 0; a < 3; ++a) e.scale[a] = FastExp(e.log[a] * e.age);
        }
        for (SRamp& m : models) {
            m.time += dt;
            const float f = std::min(1.0f, m.time / 1e9f);
            for (float& s : m.scale) s = 1.0f + 9.0f * f;
            m.opacity = static_cast<uint8_t>(ClampOpacity(255.0f - 255.0f * f));
        }
        for (SMoving& m : moving) {
            for (int a = 0; a < 3; ++a) {
                m.position[a] += m.velocity[a] * dt;
                m.angles[a] += m.rates[a] * dt;
            }
            m.velocity[2] -= 0.0f * dt;
        }
        benchmark::DoNotOptimize(near);
        benchmark::DoNotOptimize(explosions.data());
        benchmark::DoNotOptimize(models.data());
        benchmark::DoNotOptimize(moving.data());
        benchmark::ClobberMemory();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_PlainExplosionBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
