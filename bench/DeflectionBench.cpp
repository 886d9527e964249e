// A shield under heavy fire: each frame 50 lasers strike a craft wearing
// the ricochet strategy and 50 strike one wearing the redirect strategy
// (turned back at their hostile owner), and two camera-shake controllers
// (the two players') take their frame step. One iteration is that frame's
// work; putting the lasers back on their incoming courses is left out of
// the timing. Beside it, the baseline computes the same reflections, aims
// and facing rotations over plain arrays of positions and velocities.
// Arg 0 times the whole frame, arg 1 only the ricochets, arg 2 only the
// redirects, arg 3 only the shakes (which have no baseline). Goal: the
// whole frame within 8 us (0.05% of a frame) on one core, with no
// allocation.
//
// Reading the thread's processor clock is a system call here costing
// about as much as a tenth of the frame, so no frame is timed alone: one
// iteration is a batch of kBatch frames between two clock reads, and its
// time is reported per frame. The subject's batch puts the lasers back
// before each frame as a lone frame had it; the time of the same number of
// reloads, timed alone right after, is taken off, so the clock reads
// cancel as well.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionStrategy.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/ControllerManager.h"
#include "god/ControllerTask.h"
#include "motion/ShakeCtrl.h"
#include "weapons/ExplosionManager.h"
#include "weapons/Laser.h"
#include "weapons/Weapon.h"

namespace {

constexpr int kLasers = 50;
constexpr int kBatch = kFramesPerBatch;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kLaserSpeed = 2000.0f;
const CVector3 kRicochetHolder(0.0f, 0.0f, 0.0f);
const CVector3 kRedirectHolder(5000.0f, 0.0f, 0.0f);
const CVector3 kShooterOffset(0.0f, -3000.0f, 200.0f);

enum EPart { kWholeFrame = 0, kRicochets = 1, kRedirects = 2, kShakes = 3 };

// Where the lasers strike from, the same for the strategies and the
// baseline: a spread around the holder, each flying at its centre from
// slightly off it.
struct SVolley {
    std::vector<CVector3> offsets;
    std::vector<CVector3> velocities;
    SVolley()
    {
        std::mt19937 random(23);
        std::uniform_real_distribution<float> spread(-15.0f, 15.0f);
        for (int i = 0; i < kLasers; ++i) {
            const CVector3 offset(spread(random), -20.0f + 0.1f * spread(random), spread(random));
            offsets.push_back(offset);
            velocities.push_back(CVector3::Normalize(CVector3(0.0f, 20.0f, 0.0f) - offset * 0.5f) * kLaserSpeed);
        }
    }
};

class CShieldWorld {
public:
    CShieldWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        mDb = CAbsGameObjectDB::GetGOD();
        GetClassManager()->RegisterObject("CollisionTask", &mTask);
        mDb->AddLifecycleSink(CActor::kClassID, &mTask);
        GetClassManager()->RegisterObject("Random", &mRandom);
        GetClassManager()->RegisterObject("ExplosionMgr", &mExplosions);
        GetClassManager()->RegisterObject("CtrlMgr", &mControllers);
        mControllers.Attach();
        mControllers.AddSink(&mFrameTask);

        mRicochetHolder = MakeCraft("ricochet", kAffiliationFriendly, kRicochetHolder);
        mRedirectHolder = MakeCraft("redirect", kAffiliationFriendly, kRedirectHolder);
        mShooter = MakeCraft("shooter", kAffiliationHostile, kRedirectHolder + kShooterOffset);
        mRicochetHolder->SetProperty("collisionstrategy", CValue("CRicochetCollisionStrategy"));
        mRedirectHolder->SetProperty("collisionstrategy", CValue("CRedirectCollisionStrategy"));
        mRedirectHolder->GetCollisionStrategy()->ReadProperties("track", CValue(false));
        mHolderRecords[0].Init(mRicochetHolder);
        mHolderRecords[1].Init(mRedirectHolder);

        for (int i = 0; i < 2 * kLasers; ++i) {
            auto* laser = dynamic_cast<CLaser*>(GetClassManager()->CreateObject(CLaser::kClassID, nullptr));
            laser->SetNode(new CWorldNode());
            mLasers.push_back(laser);
        }
        mLaserRecords = std::make_unique<CCollisionRecord[]>(2 * kLasers);
        for (int i = 0; i < 2 * kLasers; ++i) mLaserRecords[i].Init(mLasers[i]);

        // The two players' shakes, long enough never to end.
        mDb->SetPlayer(mRicochetHolder, 0);
        mDb->SetPlayer(mRedirectHolder, 1);
        for (int i = 0; i < 2; ++i) {
            CGOBCreateArgs args("_shake" + std::to_string(i + 1));
            mShakes[i] = dynamic_cast<CShakeCtrl*>(GetClassManager()->CreateObjectByName("CShakeCtrl", &args));
            CValueList player;
            player.Add(CValue(float(i + 1)));
            mShakes[i]->InvokeMethod("SetPlayerNum", player);
            mFrameTask.AddController(mShakes[i]);
        }
        for (CCraft* holder : {mRicochetHolder, mRedirectHolder}) {
            CShakeEvent shake{holder, 1.0f, 1e9f, 0.0f, 0.0f, 0, 1};
            mExplosions.SendShake(shake);
        }
        Reload();
    }
    ~CShieldWorld()
    {
        mFrameTask.Clear();
        mControllers.RemoveSink(&mFrameTask);
        mControllers.Detach();
        for (CLaser* laser : mLasers) ReleaseProjectile(laser);
        CVoskarGOD::DeleteGOD();
        FreeProjectilePool();
        for (const char* name : {"CtrlMgr", "ExplosionMgr", "Random", "CollisionTask"})
            GetClassManager()->UnregisterObject(name);
    }

    // The lasers back on their incoming courses, owned by the shooter.
    void Reload()
    {
        for (int i = 0; i < 2 * kLasers; ++i) {
            const CVector3& holder = i < kLasers ? kRicochetHolder : kRedirectHolder;
            CLaser* laser = mLasers[i];
            laser->SetPosition(holder + mVolley.offsets[i % kLasers]);
            laser->SetVelocity(mVolley.velocities[i % kLasers]);
            laser->SetOwner(mShooter);
        }
    }

    // The timed part of a frame; the lasers' courses are summed so that
    // nothing is left out.
    void Frame(EPart part, float& sum)
    {
        if (part == kWholeFrame || part == kRicochets) Deflect(0, sum);
        if (part == kWholeFrame || part == kRedirects) Deflect(1, sum);
        if (part == kWholeFrame || part == kShakes) mFrameTask.Execute(kFrameMs, kFrameMs);
    }
    bool ShakesActive() const { return mShakes[0]->IsActive() && mShakes[1]->IsActive(); }

private:
    CCraft* MakeCraft(const char* name, uint8_t affiliation, const CVector3& position)
    {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        craft->SetNode(new CWorldNode());
        craft->SetName(name);
        craft->SetAffiliation(affiliation);
        mDb->AddObject(craft, nullptr);
        craft->SetPosition(position);
        return craft;
    }
    // The holder's record striking each of its lasers, as the pass reports it.
    void Deflect(int which, float& sum)
    {
        CCraft* holder = which == 0 ? mRicochetHolder : mRedirectHolder;
        CCollisionStrategy* strategy = holder->GetCollisionStrategy();
        CCollisionRecord& own = mHolderRecords[which];
        for (int i = which * kLasers; i < (which + 1) * kLasers; ++i) {
            own.SetCollidee(&mLaserRecords[i]);
            CCollisionEvent event;
            event.pRecord = &own;
            bool goOn = false;
            bool notify = false;
            strategy->HandleCollision(holder, event, goOn, notify);
            sum += mLasers[i]->GetVelocity().x;
        }
        own.SetCollidee(nullptr);
    }

    SVolley mVolley;
    CAbsGameObjectDB* mDb = nullptr;
    CCollisionTask mTask;
    CRandom mRandom{5};
    CExplosionManager mExplosions;
    CControllerManager mControllers{nullptr};
    CControllerTask mFrameTask;
    CCraft* mRicochetHolder = nullptr;
    CCraft* mRedirectHolder = nullptr;
    CCraft* mShooter = nullptr;
    CCollisionRecord mHolderRecords[2];
    std::vector<CLaser*> mLasers;
    std::unique_ptr<CCollisionRecord[]> mLaserRecords;
    CShakeCtrl* mShakes[2] = {};
};

CShieldWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CShieldWorld& world = *new CShieldWorld();
    return world;
}

void BM_DeflectionFrame(benchmark::State& state)
{
    const auto part = static_cast<EPart>(state.range(0));
    CShieldWorld& world = World();
    float sum = 0.0f;
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations;
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kBatch; ++frame) {
            world.Reload();
            world.Frame(part, sum);
        }
        const double framesEnd = ThreadSeconds();
        allocations += gAllocations - before;
        for (int frame = 0; frame < kBatch; ++frame) world.Reload();
        const double reloadsEnd = ThreadSeconds();
        state.SetIterationTime(((framesEnd - start) - (reloadsEnd - framesEnd)) / kBatch);
    }
    benchmark::DoNotOptimize(sum);
    // Per frame; the reloads only set values and allocate nothing.
    state.counters["allocations"] =
        benchmark::Counter(double(allocations) / kBatch, benchmark::Counter::kAvgIterations);
    state.counters["shaking"] = world.ShakesActive() ? 1 : 0;
}
BENCHMARK(BM_DeflectionFrame)
    ->Arg(kWholeFrame)
    ->Arg(kRicochets)
    ->Arg(kRedirects)
    ->Arg(kShakes)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The facing rotation of a unit direction with a level side, as plain math.
void Facing(const CVector3& d, CMatrix3& out)
{
    const CVector3 side = CVector3::Normalize(CVector3::Cross(CVector3(d.x + 0.001f, d.y, d.z), CVector3(0, 0, 1)));
    out.SetRow(0, side);
    out.SetRow(1, d);
    out.SetRow(2, CVector3::Cross(side, d));
}

// The baseline: the same reflections off the holder's centre and the same
// aims at the shooter (with its lead), each with its facing rotation, over
// plain arrays.
void BM_DeflectionFrameBaseline(benchmark::State& state)
{
    const auto part = static_cast<EPart>(state.range(0));
    const SVolley volley;
    std::vector<CVector3> positions(kLasers), velocities(kLasers);
    std::vector<CMatrix3> rotations(kLasers);
    const CVector3 shooter = kRedirectHolder + kShooterOffset;
    float sum = 0.0f;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kBatch; ++frame) {
            if (part == kWholeFrame || part == kRicochets) {
                for (int i = 0; i < kLasers; ++i) {
                    positions[i] = kRicochetHolder + volley.offsets[i];
                    const CVector3& v = volley.velocities[i];
                    const float speed = v.Length();
                    const CVector3 u = v * (1.0f / speed);
                    const CVector3 n = CVector3::Normalize(kRicochetHolder - positions[i]);
                    velocities[i] = (u - n * (2.0f * CVector3::Dot(u, n))) * speed;
                    Facing(CVector3::Normalize(velocities[i]), rotations[i]);
                    sum += velocities[i].x;
                }
            }
            if (part == kWholeFrame || part == kRedirects) {
                for (int i = 0; i < kLasers; ++i) {
                    positions[i] = kRedirectHolder + volley.offsets[i];
                    const CVector3& v = volley.velocities[i];
                    const float speed = v.Length();
                    const CVector3 aim = shooter + v * (1.0f / speed);
                    const CVector3 d = CVector3::Normalize(aim - positions[i]);
                    velocities[i] = d * speed;
                    Facing(d, rotations[i]);
                    sum += velocities[i].x;
                }
            }
        }
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(rotations.data());
}
BENCHMARK(BM_DeflectionFrameBaseline)
    ->Arg(kWholeFrame)
    ->Arg(kRicochets)
    ->Arg(kRedirects)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
