// A busy mission's turrets: 50 hostile turrets (ten stacked pairs among
// them, a yawing root carrying a pitching child) with two weapon groups of
// one gun each, engaging 20 friendly targets that fly straight lines back
// and forth. One iteration is a 16.7 ms frame of the turrets' own work: the
// simple-AI manager of the tests updates every turret (search, lead, aim,
// firing tests and fire), and 20 targeting script methods are called by
// name through InvokeMethod. The targets' flight and the projectiles' are
// moved outside the timing: they are not the turrets' share. Arg 0 times
// the whole frame, arg 1 only the updates, arg 2 only the script methods.
// Beside it, the baseline computes the same aim points with lead, angle
// errors and firing tests over plain arrays of positions, velocities and
// rotations. Goal: the whole frame within 17 us (0.1% of a frame) on one
// core, with no allocation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "craft/Turret.h"
#include "engine3d/SGNode.h"
#include "game/VoskarGOD.h"
#include "god/GameObjectClass.h"
#include "script/classes/Metabase.h"
#include "support/FakeInputDevice.h"
#include "support/TargetingTestObjects.h"
#include "support/TestSimpleAIManager.h"
#include "support/WeaponTestObjects.h"
#include "weapons/ProjectileCtrl.h"

namespace {

constexpr int kSingles = 30;
constexpr int kPairs = 10;
constexpr int kTurrets = kSingles + 2 * kPairs;
constexpr int kTargets = 20;
constexpr int kMethodsPerFrame = 20;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;
constexpr float kSpeed = 80.0f;
constexpr float kRange = 1500.0f;
constexpr float kFiringRadius = 20.0f;
constexpr float kMaxFiringDistance = 2000.0f;

enum EPart { kWholeFrame = 0, kUpdates = 1, kMethods = 2 };

// Where the turrets stand and the targets fly: the same for the world and
// the baseline.
struct SPlacement {
    std::vector<CVector3> turrets;  // the roots and singles
    std::vector<CVector3> targets;
    std::vector<CVector3> velocities;
    SPlacement()
    {
        CRandom random(23);
        auto coordinate = [&random](int range) { return static_cast<float>(random.GetRange(-range, range)); };
        for (int i = 0; i < kSingles + kPairs; ++i) turrets.emplace_back(coordinate(800), coordinate(800), 0.0f);
        for (int i = 0; i < kTargets; ++i) {
            targets.emplace_back(coordinate(800), coordinate(800), 100.0f + coordinate(50));
            const float a = static_cast<float>(random.GetRange(0, 628)) * 0.01f;
            velocities.emplace_back(kSpeed * std::cos(a), kSpeed * std::sin(a), 0.0f);
        }
    }
    // A frame's flight, turning back at the edges.
    void Move()
    {
        for (int i = 0; i < kTargets; ++i) {
            targets[i] += velocities[i] * kFrameSeconds;
            if (std::fabs(targets[i].x) > 900.0f) velocities[i].x = -velocities[i].x;
            if (std::fabs(targets[i].y) > 900.0f) velocities[i].y = -velocities[i].y;
        }
    }
};

class CTurretWorld {
public:
    CTurretWorld()
    {
        EnlistWeaponTestObjects();
        EnlistTargetingTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        GetClassManager()->RegisterObject("GameClock", &mClock);
        mRandom = std::make_unique<CRandom>(7);
        GetClassManager()->RegisterObject("Random", mRandom.get());
        GetClassManager()->RegisterObject("TargetSetMgr", &mSets);
        GetClassManager()->RegisterObject("TargetMgr", &mTargets);
        db->AddLifecycleSink(CDestructible::kClassID, &mTargets);
        GetClassManager()->RegisterObject("SimpleAIMgr", &mAI);
        mController = new CProjectileCtrl();
        GetClassManager()->RegisterObject("ProjectileCtrl", mController);
        GetClassManager()->RegisterObject("LevelOfDifficulty", &mDifficulty);
        GetClassManager()->RegisterObject("Metabase", &mMetabase);
        CTestProjectile::sDefaultLifespan = 1.0f;
        BindGunClass();
        // Two groups of one gun each.
        auto* groups = mDetails.Details();
        groups->GetWeaponGroups().push_back(XGWeaponGroupSpec{"left", {WeaponEntry("CBenchGun", "lmuzzle")}});
        groups->GetWeaponGroups().push_back(XGWeaponGroupSpec{"right", {WeaponEntry("CBenchGun", "rmuzzle")}});
        auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CTurret::kClassID));
        record->SetClassInfo(&mDetails.info);

        for (int i = 0; i < kTargets; ++i) {
            auto* target = dynamic_cast<CTestTarget*>(GetClassManager()->CreateObject(CTestTarget::kClassID, nullptr));
            target->SetNode(new CWorldNode());
            target->SetName("target" + std::to_string(i));
            target->SetAffiliation(kAffiliationFriendly);
            target->SetAutoTarget(true);
            db->AddObject(target, nullptr);
            target->SetPosition(mPlacement.targets[i]);
            target->SetVelocity(mPlacement.velocities[i]);
            mTargetObjects.push_back(target);
        }
        for (int i = 0; i < kSingles + kPairs; ++i) {
            CTurret* root = AddTurret("turret" + std::to_string(i), nullptr, mPlacement.turrets[i], "z");
            mTurrets.push_back(root);
            if (i >= kSingles) mTurrets.push_back(AddTurret("gun", root, CVector3(0, 0, 3), "x"));
        }
        for (int i = 0; i < 120; ++i) {
            Frame(kWholeFrame);
            AfterFrame();
        }
    }

    // The timed part of a frame.
    void Frame(EPart part)
    {
        if (part != kMethods) mAI.Step(kFrameMs);
        if (part != kUpdates) {
            for (int k = 0; k < kMethodsPerFrame; ++k) {
                CTurret* turret = mTurrets[mNextMethod % kTurrets];
                turret->InvokeMethod(mMethodNames[(mNextMethod / kTurrets) % 2], mNoArguments);
                ++mNextMethod;
            }
        }
    }

    // What follows the turrets' work in a frame: the targets fly on and the
    // projectiles with them; the clock advances.
    void AfterFrame()
    {
        mPlacement.Move();
        for (int i = 0; i < kTargets; ++i) {
            mTargetObjects[i]->SetPosition(mPlacement.targets[i]);
            mTargetObjects[i]->SetVelocity(mPlacement.velocities[i]);
        }
        mClock.time += kFrameMs;
        mController->Update(kFrameMs, kFrameMs);
    }

    int Engaged() const
    {
        int engaged = 0;
        for (CTurret* turret : mTurrets) engaged += turret->GetState() == CTurret::kEngaging;
        return engaged;
    }
    size_t Projectiles() const { return mController->GetProjectiles().size(); }

private:
    // Two shots a second at most.
    void BindGunClass()
    {
        auto info = std::make_unique<CClassInfo>();
        info->SetName("CBenchGun");
        for (auto [key, value] : {std::pair{"projectileclass", CValue("CTestProjectile")},
                                  std::pair{"maxfirerate", CValue(2.0f)}}) {
            auto variable = std::make_unique<CVariableInfo>();
            variable->SetName(key);
            variable->SetDefaultValue(value);
            info->AddVariable(std::move(variable));
        }
        info->SetDetails(new CXGWeaponDetails());
        mMetabase.BindClass(info.release(), true);
    }
    CTurret* AddTurret(const std::string& name, CTurret* parent, const CVector3& position, const char* axis)
    {
        auto* turret = dynamic_cast<CTurret*>(GetClassManager()->CreateObject(CTurret::kClassID, nullptr));
        turret->SetNode(new CWorldNode());
        if (parent) parent->GetNode()->AddChild(turret->GetNode());
        turret->SetName(name);
        for (const char* muzzle : {"lmuzzle", "rmuzzle"}) {
            auto* emitter = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
            emitter->SetNode(new CWorldNode());
            emitter->SetName(muzzle);
            turret->AddChild(emitter);
            turret->GetNode()->AddChild(emitter->GetNode());
        }
        CAbsGameObjectDB::GetGOD()->AddObject(turret, parent);
        turret->SetAffiliation(kAffiliationHostile);
        if (parent)
            turret->SetLocalPosition(position);
        else
            turret->SetPosition(position);
        turret->SetProperty("rotationaxis", CValue(axis));
        turret->SetProperty("rotationrate", CValue(90.0f));
        turret->SetProperty("firingradius", CValue(kFiringRadius));
        turret->SetProperty("maxfiringdistance", CValue(kMaxFiringDistance));
        turret->SetProperty("randomfirepercentage", CValue(50.0f));
        turret->SetProperty("maxtargetdistance", CValue(kRange));
        turret->SetProperty("donothingtotargettransitiontime", CValue(0.5f));
        turret->SetProperty("firetotargettransitiontime", CValue(0.5f));
        return turret;
    }

    SPlacement mPlacement;
    CFakeGameClock mClock;
    std::unique_ptr<CRandom> mRandom;
    CAbsTargetSetMgr mSets;
    CTargetManager mTargets;
    CTestSimpleAIManager mAI;
    CProjectileCtrl* mController = nullptr;
    CTestDifficulty mDifficulty;
    CMetabase mMetabase;
    ClassDetailsBuilder mDetails{"CBenchTurret"};
    std::vector<CTestTarget*> mTargetObjects;
    std::vector<CTurret*> mTurrets;
    // Scripts hold their method names as strings.
    const std::string mMethodNames[2] = {"TargetNearOpponent", "TargetNextOpponent"};
    CValueList mNoArguments;
    int mNextMethod = 0;
};

CTurretWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CTurretWorld& world = *new CTurretWorld();
    return world;
}

void BM_TurretFrame(benchmark::State& state)
{
    const auto part = static_cast<EPart>(state.range(0));
    CTurretWorld& world = World();
    TimeFrameBatches(
        state, kFramesPerBatch, gAllocations, [&] { world.Frame(part); }, [&] { world.AfterFrame(); });
    state.counters["engaged"] = world.Engaged();
    state.counters["projectiles"] = double(world.Projectiles());
}
BENCHMARK(BM_TurretFrame)
    ->Arg(kWholeFrame)
    ->Arg(kUpdates)
    ->Arg(kMethods)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The baseline: for each turret the nearest target by a scan, the lead, the
// angle error in its frame and the firing tests, over plain arrays; the
// turret turns by the rate-limited error about its vertical.
void BM_TurretFrameBaseline(benchmark::State& state)
{
    SPlacement placement;
    std::vector<CVector3> positions;
    for (int i = 0; i < kSingles + kPairs; ++i) {
        positions.push_back(placement.turrets[i]);
        if (i >= kSingles) positions.push_back(placement.turrets[i] + CVector3(0, 0, 3));
    }
    std::vector<CMatrix3> rotations(kTurrets);
    CRandom random(5);
    float sum = 0.0f;
    const auto frame = [&] {
        for (int i = 0; i < kTurrets; ++i) {
            int nearest = -1;
            float best = kRange * kRange;
            for (int j = 0; j < kTargets; ++j) {
                const float d = (placement.targets[j] - positions[i]).LengthSquared();
                if (d < best) {
                    best = d;
                    nearest = j;
                }
            }
            if (nearest < 0) continue;
            const CVector3& p = placement.targets[nearest];
            const CVector3& v = placement.velocities[nearest];
            const float distance = std::sqrt(best);
            const float speed = v.Length();
            const CVector3 u = speed > 0.001f ? v * (1.0f / speed) : v;
            const CVector3 aim = p + v * (0.0005f * distance) + u;
            const CVector3 w = aim - positions[i];
            CMatrix3& r = rotations[i];
            const float lx = CVector3::Dot(r.GetRow(0), w);
            const float ly = CVector3::Dot(r.GetRow(1), w);
            const float error = -FastAtan2(lx, ly);
            const float most = 1.5707963f * kFrameSeconds;
            const float step = error > most ? most : error < -most ? -most : error;
            const float s = FastSin(step);
            const float c = FastCos(step);
            const CVector3 r0 = r.GetRow(0);
            const CVector3 r1 = r.GetRow(1);
            r.SetRow(0, r0 * c + r1 * s);
            r.SetRow(1, r1 * c - r0 * s);
            const float t = CVector3::Dot(r.GetRow(1), w);
            const float squared = w.LengthSquared();
            const bool fires = squared <= kMaxFiringDistance * kMaxFiringDistance && t >= 0.0f &&
                               squared - t * t < kFiringRadius * kFiringRadius &&
                               static_cast<float>(random.Next()) * 2.3283064e-10f <= 0.5f;
            sum += fires ? 1.0f : step;
        }
    };
    TimeFrameBatches(state, kFramesPerBatch, nullptr, frame, [&] { placement.Move(); });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_TurretFrameBaseline)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
