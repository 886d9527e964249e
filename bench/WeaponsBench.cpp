// A busy mission's weapons: 50 hosts with 4 weapons each (two holding fire,
// one firing single shots, one firing volleys of two) keep about 200 test
// projectiles in play, each living 2 s, so about two shots leave per frame.
// One iteration is a 16.7 ms frame: every weapon with held fire or a volley
// updated as the weapons manager will call them, the single shots fired
// when due, then the projectile controller's pass. The pools are warm before
// measuring. Beside it, the baseline advances 200 position, velocity and
// lifespan records in a plain array. A counting global operator new reports
// the allocations per frame of the weapon step.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "AllocationCounter.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "game/VoskarGOD.h"
#include "support/FakeInputDevice.h"
#include "support/WeaponTestObjects.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"


namespace {

constexpr int kHosts = 50;
constexpr float kFrameMs = 1000.0f / 60.0f;

class CWeaponsWorld {
public:
    CWeaponsWorld()
    {
        EnlistWeaponTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        GetClassManager()->RegisterObject("GameClock", &mClock);
        mRandom = std::make_unique<CRandom>(7);
        GetClassManager()->RegisterObject("Random", mRandom.get());
        mController = new CProjectileCtrl();
        GetClassManager()->RegisterObject("ProjectileCtrl", mController);
        CTestProjectile::sDefaultLifespan = 2.0f;
        for (int h = 0; h < kHosts; ++h) {
            CGOBCreateArgs args("host" + std::to_string(h));
            auto* host =
                dynamic_cast<CTestWeaponsHost*>(GetClassManager()->CreateObject(CTestWeaponsHost::kClassID, &args));
            CEmitter* emitter = host->AddEmitter("muzzle");
            // Staggered so that the hosts do not all fire in the same frame.
            const float phase = 2000.0f * static_cast<float>(h) / kHosts;
            CWeaponsGroup* group = AllocatePooledWeaponsGroup();
            for (int w = 0; w < 4; ++w) {
                CWeapon* weapon = AllocatePooledWeapon();
                weapon->SetHost(host);
                weapon->SetEmitter(emitter);
                weapon->SetProjectileClassID(CTestProjectile::kClassID);
                weapon->SetProjectileModel("bolt.pmdl");
                if (w < 2) weapon->SetContinuousFireInterval(2000.0f);
                if (w == 3) {
                    // Two shots 100 ms apart every 4 s.
                    mDetails.push_back(std::make_unique<WeaponDetailsBuilder>());
                    mDetails.back()->Set("volleysize", CValue(2u)).Set("volleyfirerate", CValue(10.0f));
                    weapon->ReadProperties(mDetails.back()->Details());
                }
                group->AddWeapon(weapon);
                mWeapons.push_back(weapon);
            }
            host->AddWeaponGroup(group);
            mGroups.push_back(group);
            mPhases.push_back(phase);
            // Held fire starts now and never ends.
            group->GetWeapons()[0]->Fire(phase + 1.0f);
            group->GetWeapons()[1]->Fire(phase + 1000.0f);
        }
        // Warm up: a few seconds of frames fill the pools and the set.
        for (int i = 0; i < 600; ++i) Frame();
    }
    ~CWeaponsWorld()
    {
        GetClassManager()->UnregisterObject("ProjectileCtrl");
        delete mController;
        FreeProjectilePool();
        CVoskarGOD::DeleteGOD();
        FreeWeaponsGroupPool();
        FreeWeaponPool();
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("GameClock");
    }

    // One frame of the weapons and the projectile controller.
    void Frame()
    {
        mNow += kFrameMs;
        mClock.time = mNow;
        for (size_t g = 0; g < mGroups.size(); ++g) {
            const auto& weapons = mGroups[g]->GetWeapons();
            // Single shots every 2 s, volleys every 4 s, at the host's phase.
            const float local = mNow - mPhases[g];
            const int singleDue = static_cast<int>(local / 2000.0f);
            if (singleDue != mSingles[g]) {
                mSingles[g] = singleDue;
                weapons[2]->FireOnce(mNow);
                if (singleDue % 2 == 0) weapons[3]->FireOnce(mNow);
            }
            for (CWeapon* weapon : mGroups[g]->GetUpdateList())
                if (weapon->IsTriggerHeld() || weapon->IsVolleyInProgress()) weapon->Update(mNow);
        }
        mController->Update(kFrameMs, kFrameMs);
    }
    uint32_t InPlay() const { return mController->GetProjectileCount(); }

private:
    CFakeGameClock mClock;
    std::unique_ptr<CRandom> mRandom;
    CProjectileCtrl* mController = nullptr;
    std::vector<CWeapon*> mWeapons;
    std::vector<CWeaponsGroup*> mGroups;
    std::vector<float> mPhases;
    std::vector<int> mSingles = std::vector<int>(kHosts, -1);
    std::vector<std::unique_ptr<WeaponDetailsBuilder>> mDetails;
    float mNow = 0.0f;
};

void BM_WeaponsFrame(benchmark::State& state)
{
    // One world for every run of the benchmark: the class registrations
    // reach only the first database of a process.
    static CWeaponsWorld& world = *new CWeaponsWorld();
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        world.Frame();
        ++frames;
    }
    state.counters["in_play"] = world.InPlay();
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_WeaponsFrame)->Unit(benchmark::kMicrosecond);

// The baseline: 200 records advanced in a plain array.
void BM_PlainRecordsBaseline(benchmark::State& state)
{
    struct SRecord {
        float position[3];
        float velocity[3];
        float lifespan;
    };
    std::vector<SRecord> records(200);
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = {{0, 0, 0}, {0, 100.0f, static_cast<float>(i)}, 2.0f};
    for (auto _ : state) {
        const float step = kFrameMs * 0.001f;
        for (SRecord& r : records) {
            for (int k = 0; k < 3; ++k) r.position[k] += r.velocity[k] * step;
            r.lifespan -= step;
            if (r.lifespan <= 0.0f) r.lifespan += 2.0f;
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_PlainRecordsBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
