// A busy mission's homing load: 100 tracker missiles homing on 50 moving
// craft (lead distance 50, miss limit 2), 10 tracker flak bursts growing
// among them, 20 armed mines and 10 drones swarming, all advanced by the
// real projectile controller in 16.7 ms frames, the craft moving on their
// circles first. Arg 1 times that (the controller's frame); arg 2 the
// trigger tests the collision pass would ask of the mines and bursts (each
// against every craft) without the controller; arg 0 both. Beside it, the
// baseline makes the same steering arithmetic for the same missiles over
// plain arrays, with the same node moves and actor-change deliveries
// (SetLocalPosition, SetRotation, SetVelocity on actors of the same class),
// the same target position refreshes, and the mines' and bursts' distance
// tests over the same pairs. Goal: arg 1 within 1.5x of the baseline, with
// no allocation per frame once the pools are warm.
//
// Reading the thread's processor clock costs about 2 us here, so one
// iteration is a batch of kBatch frames between two clock reads, and its
// time is reported per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "weapons/DroneFighter.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/ProximityMine.h"
#include "weapons/Tracker.h"
#include "weapons/Weapon.h"

namespace {

constexpr int kMissiles = 100;
constexpr int kCrafts = 50;
constexpr int kBursts = 10;
constexpr int kMines = 20;
constexpr int kDrones = 10;
constexpr int kBatch = kFramesPerBatch;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kLead = 50.0f;
constexpr float kTurnRate = 0.785398163f;  // 45 degrees per second
constexpr float kMaxSpeed = 120.0f;
constexpr float kAcceleration = 10.0f;
constexpr float kMineRadius = 110.0f;

// Where craft i is at frame f: on a circle of its own.
CVector3 CraftAt(int i, int frame)
{
    const float a = 0.01f * float(frame) + 0.4f * float(i);
    const float r = 600.0f + 20.0f * float(i % 7);
    return CVector3(r * std::cos(a), r * std::sin(a), 30.0f * float(i % 5));
}

CVector3 MissileStart(int i) { return CVector3(-2000.0f + 40.0f * float(i), -2500.0f, 0.0f); }

template <class T>
T* MakeShot(uint32_t classID, const CVector3& at)
{
    auto* shot = dynamic_cast<T*>(GetClassManager()->CreateObject(classID, nullptr));
    shot->SetNode(new CWorldNode());
    shot->SetLocalPosition(at);
    return shot;
}

class CHomingWorld {
public:
    CHomingWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        mDb = CAbsGameObjectDB::GetGOD();
        GetClassManager()->RegisterObject("CollisionTask", &mTask);
        GetClassManager()->RegisterObject("Random", &mRandom);
        // Made after the database, whose projectiles' and actors' ends it
        // hears of.
        mController = std::make_unique<CProjectileCtrl>();
        GetClassManager()->RegisterObject("ProjectileCtrl", mController.get());
        for (int i = 0; i < kCrafts; ++i) {
            auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
            craft->SetNode(new CWorldNode());
            craft->SetName("craft" + std::to_string(i));
            craft->SetAffiliation(kAffiliationFriendly);
            mDb->AddObject(craft, nullptr);
            mCrafts.push_back(craft);
        }
        mOwner = mCrafts[0];
        MoveCrafts();
        for (int i = 0; i < kMissiles; ++i) {
            auto* missile = MakeShot<CTrackerMissile>(CTrackerMissile::kClassID, MissileStart(i));
            Configure(*missile, i);
            mController->AddProjectile(missile);
            mBaselineActors.push_back(MakeShot<CTrackerMissile>(CTrackerMissile::kClassID, MissileStart(i)));
        }
        for (int i = 0; i < kBursts; ++i) {
            auto* flak = MakeShot<CTrackerFlak>(CTrackerFlak::kClassID, CVector3(100.0f * float(i), 0.0f, 500.0f));
            flak->SetProperty("lifespan", CValue(1e9f));
            flak->SetProperty("expansionrate", CValue(0.001f));
            flak->SetProperty("initialradius", CValue(50.0f));
            mController->AddProjectile(flak);
            flak->OnCollision(nullptr);  // bursts at its first update
            mBursts.push_back(flak);
        }
        for (int i = 0; i < kMines; ++i) {
            auto* mine = MakeShot<CProximityMine>(CProximityMine::kClassID, CVector3(150.0f * float(i), 0.0f, -500.0f));
            mine->SetProperty("armingtime", CValue(0.0f));
            mine->SetProperty("muzzlevely", CValue(0.0f));
            mine->SetProperty("traveltime", CValue(0.0f));
            mController->AddProjectile(mine);
            mMines.push_back(mine);
        }
        for (int i = 0; i < kDrones; ++i) {
            auto* drone = MakeShot<CDroneFighter>(CDroneFighter::kClassID, CVector3(0.0f, 0.0f, 0.0f));
            drone->SetProperty("duration", CValue(1e9f));
            drone->SetProperty("droneweaponprojectileclass", CValue("none"));
            drone->SetOwner(mOwner);
            drone->SetTarget(mCrafts[(i * 5) % kCrafts]);
            mController->AddProjectile(drone);
        }
        for (CCraft* craft : mCrafts) {
            mCraftRecords.emplace_back(std::make_unique<CCollisionRecord>());
            mCraftRecords.back()->Init(craft);
        }
        mShotRecord.Init(mBursts[0]);
        // Warm: every pool and set at its size.
        for (int f = 0; f < 4; ++f) Frame();
    }
    ~CHomingWorld()
    {
        mController->RemoveAllProjectiles();
        for (CTrackerMissile* actor : mBaselineActors) GetClassManager()->DestroyObject(actor);
        CVoskarGOD::DeleteGOD();
        FreeProjectilePool();
        for (const char* name : {"ProjectileCtrl", "Random", "CollisionTask"}) GetClassManager()->UnregisterObject(name);
    }

    // One frame of the subject: the craft move, then (part 0 or 1) the
    // controller advances every projectile and (part 0 or 2) the mines and
    // bursts test the craft.
    void Frame(int part = 0)
    {
        MoveCrafts();
        if (part != 2) mController->Update(kFrameMs, kFrameMs);
        if (part == 1) return;
        float entry = 0.0f, exit = 0.0f;
        CVector3 point;
        for (CProjectile* tester : mMines)
            for (auto& record : mCraftRecords) mHits += tester->IntersectSegment(&mShotRecord, record.get(), entry, exit, point);
        for (CProjectile* tester : mBursts)
            for (auto& record : mCraftRecords) mHits += tester->IntersectSegment(&mShotRecord, record.get(), entry, exit, point);
    }
    void MoveCrafts()
    {
        ++mFrame;
        for (int i = 0; i < kCrafts; ++i) mCrafts[i]->SetPosition(CraftAt(i, mFrame));
    }
    int FrameNumber() const { return mFrame; }
    const std::vector<CCraft*>& Crafts() const { return mCrafts; }
    const std::vector<CTrackerMissile*>& BaselineActors() const { return mBaselineActors; }
    const std::vector<CTrackerFlak*>& Bursts() const { return mBursts; }
    const std::vector<CProximityMine*>& Mines() const { return mMines; }
    uint32_t InPlay() const { return mController->GetProjectileCount(); }
    int Hits() const { return mHits; }

private:
    void Configure(CTrackerMissile& missile, int i)
    {
        missile.SetProperty("lifespan", CValue(1e9f));
        missile.SetProperty("leaddistance", CValue(kLead));
        missile.SetProperty("dumbfireaftermissnum", CValue(static_cast<uint8_t>(2)));
        missile.SetProperty("muzzlevelocity", CValue(60.0f));
        missile.SetTarget(mCrafts[i % kCrafts]);
    }

    CAbsGameObjectDB* mDb = nullptr;
    CCollisionTask mTask;
    CRandom mRandom{5};
    std::unique_ptr<CProjectileCtrl> mController;
    std::vector<CCraft*> mCrafts;
    CCraft* mOwner = nullptr;
    std::vector<CTrackerMissile*> mBaselineActors;
    std::vector<CTrackerFlak*> mBursts;
    std::vector<CProximityMine*> mMines;
    std::vector<std::unique_ptr<CCollisionRecord>> mCraftRecords;
    CCollisionRecord mShotRecord;
    int mFrame = 0;
    int mHits = 0;
};

CHomingWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CHomingWorld& world = *new CHomingWorld();
    return world;
}

void BM_HomingFrame(benchmark::State& state)
{
    CHomingWorld& world = World();
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations;
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kBatch; ++frame) world.Frame(static_cast<int>(state.range(0)));
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
        allocations += gAllocations - before;
    }
    state.counters["allocations"] =
        benchmark::Counter(double(allocations) / kBatch, benchmark::Counter::kAvgIterations);
    state.counters["in_play"] = world.InPlay();
}
BENCHMARK(BM_HomingFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The missiles' steering as plain arithmetic over arrays: the same aim with
// lead, miss counting, turn limited by the rate, speed and move, then the
// same actor calls on actors of the missile's class.
struct SPlainMissiles {
    std::vector<CVector3> position, velocity;
    std::vector<CMatrix3> rotation;
    std::vector<uint8_t> misses, outside, firstExit;
    explicit SPlainMissiles(int n) : position(n), velocity(n), rotation(n), misses(n), outside(n), firstExit(n, 1)
    {
        for (int i = 0; i < n; ++i) {
            position[i] = MissileStart(i);
            velocity[i] = CVector3(0.0f, 60.0f, 0.0f);
        }
    }
};

CVector3 Unit(const CVector3& v, const CVector3& fallback)
{
    const float squared = v.LengthSquared();
    return squared > 1e-6f ? v * (1.0f / std::sqrt(squared)) : fallback;
}

void BM_HomingFrameBaseline(benchmark::State& state)
{
    CHomingWorld& world = World();
    SPlainMissiles m(kMissiles);
    std::vector<CVector3> targets(kCrafts), forwards(kCrafts);
    const float s = 0.001f * kFrameMs;
    int frame = world.FrameNumber();
    int hits = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int batch = 0; batch < kBatch; ++batch) {
            ++frame;
            const std::vector<CCraft*>& crafts = world.Crafts();
            for (int i = 0; i < kCrafts; ++i) {
                crafts[i]->SetPosition(CraftAt(i, frame));
                targets[i] = CVector3::FromArray(GetNodeWorldPosition(crafts[i]->GetNode()));
                forwards[i] = GetNodeWorldOrientation(crafts[i]->GetNode())->GetRow(1);
            }
            for (int i = 0; i < kMissiles; ++i) {
                const CVector3 f = Unit(m.rotation[i].GetRow(1), CVector3(0.0f, 1.0f, 0.0f));
                CVector3 aim = targets[i % kCrafts];
                if (m.misses[i] < 2) {
                    const CVector3 toTarget = Unit(aim - m.position[i], CVector3());
                    if (CVector3::Dot(toTarget, f) < 0.0f) {
                        if (!m.outside[i]) {
                            if (m.firstExit[i])
                                m.firstExit[i] = 0;
                            else
                                ++m.misses[i];
                        }
                        m.outside[i] = 1;
                    } else {
                        m.outside[i] = 0;
                    }
                    aim += Unit(forwards[i % kCrafts], CVector3(0.0f, 1.0f, 0.0f)) * kLead;
                    const CVector3 d = Unit(aim - m.position[i], f);
                    const float angle = FastAcos(std::clamp(CVector3::Dot(f, d), -1.0f, 1.0f));
                    const float turn = std::min(angle, kTurnRate * s);
                    const CVector3 axis = CVector3::Cross(f, d);
                    if (axis.LengthSquared() > 1e-6f && turn > 0.001f) {
                        const CVector3 k = Unit(axis, CVector3());
                        const float c = FastCos(turn), sn = FastSin(turn);
                        for (int row = 0; row < 3; ++row) {
                            const CVector3 v = m.rotation[i].GetRow(row);
                            m.rotation[i].SetRow(row, v * c + CVector3::Cross(k, v) * sn +
                                                          k * (CVector3::Dot(k, v) * (1.0f - c)));
                        }
                        world.BaselineActors()[i]->SetRotation(m.rotation[i]);
                    }
                }
                float speed = m.velocity[i].Length();
                if (speed < kMaxSpeed) speed += kAcceleration * s;
                speed = std::min(speed, kMaxSpeed);
                m.position[i] += f * (speed * s);
                m.velocity[i] = f * speed;
                world.BaselineActors()[i]->SetLocalPosition(m.position[i]);
                world.BaselineActors()[i]->SetVelocity(m.velocity[i]);
            }
            for (CProjectile* mine : world.Mines()) {
                const CVector3 at = CVector3::FromArray(GetNodeWorldPosition(mine->GetNode()));
                for (const CVector3& t : targets) hits += (at - t).LengthSquared() < kMineRadius * kMineRadius;
            }
            for (CProjectile* burst : world.Bursts()) {
                const CVector3 at = CVector3::FromArray(GetNodeWorldPosition(burst->GetNode()));
                for (const CVector3& t : targets) hits += (at - t).Length() < 50.0f;
            }
        }
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
    }
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(m.position.data());
}
BENCHMARK(BM_HomingFrameBaseline)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
