// A heavy bomblet raid in a water scene: 100 bomblets in flight (tumbling,
// falling at (0, 0, -40)), 20 impact shockwaves growing with their vertex
// fades, 2 powerwaves laying rings, 5 chaff clouds each looking for the
// nearest bomblet every frame, and 10 anti-bomblet turrets (5 master and
// slave pairs) whose masters search the manager's set every frame (every
// bomblet is a Friendly craft's, so the Friendly turrets never find one),
// all advanced in 16.7 ms frames by the real projectile controller and by
// the simple-AI walk (the tests' simple-AI manager standing in for the AI
// task's). Beside it, the baseline does the same work the plainest way:
// plain arrays of the same bomblets making the same ballistic steps with the
// same node moves and actor-change deliveries (SetLocalPosition,
// SetVelocity, SetRotation on bomblets of the same class), the same sphere
// scaling and vertex-colour writes, the same ring arithmetic and terrain
// queries, and the same nearest-bomblet answers from plain scans of an
// array of positions (the same tie rules and owner filter). Goal: within
// 1.5x of the baseline, with no allocation per frame once the pools and
// sets are warm.
//
// Reading the thread's processor clock costs about 2 us here, so one
// iteration is a batch of kBatch frames between two clock reads, and its
// time is reported per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/AnimatedMesh.h"
#include "script/scene/Scene.h"
#include "support/TestSimpleAIManager.h"
#include "weapons/AntiBombletTurret.h"
#include "weapons/Bomblet.h"
#include "weapons/BombletManager.h"
#include "weapons/BombletPowerwave.h"
#include "weapons/ChaffMissile.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"

namespace {

constexpr int kFlying = 100;
constexpr int kShockwaves = 20;
constexpr int kPowerwaves = 2;
constexpr int kChaff = 5;
constexpr int kTurretPairs = 5;
constexpr int kBatch = kFramesPerBatch;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr CVector3 kFall{0.0f, 0.0f, -40.0f};
// The shockwaves grow this slowly toward a maximum this far, so they last
// the whole run.
constexpr float kSlowExpansion = 0.01f;
constexpr float kFarRadius = 1e6f;
constexpr float kRingPeriodMs = 250.0f;

CVector3 FlyingStart(int i) { return CVector3(-2000.0f + 40.0f * float(i), 300.0f * float(i % 7), 2000.0f); }
CVector3 StruckAt(int i) { return CVector3(200.0f * float(i), -3000.0f, 0.0f); }

template <class T>
T* MakeShot(uint32_t classID, const CVector3& at)
{
    auto* shot = dynamic_cast<T*>(GetClassManager()->CreateObject(classID, nullptr));
    shot->SetNode(new CWorldNode());
    shot->SetLocalPosition(at);
    return shot;
}

void Strike(CBombletSuperClass& bomblet, const CVector3& at)
{
    CCollisionEvent ground;
    ground.pTerrain = reinterpret_cast<CPlanarCollisionShape*>(&bomblet);  // only tested for being set
    bomblet.OnCollision(&ground);
    bomblet.Explode(&at, nullptr, false);
}

CVector3 At(CSGNode* node) { return CVector3::FromArray(GetNodeWorldPosition(node)); }

class CBombletWorld {
public:
    CBombletWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        mDb = CAbsGameObjectDB::GetGOD();
        mScene.SetTerrainFlag(true);
        for (auto [name, object] : std::initializer_list<std::pair<const char*, CZOVObject*>>{
                 {"CollisionTask", &mTask}, {"Random", &mRandom}, {"Scene", &mScene}, {"BombletMgr", &mBomblets},
                 {"SimpleAIMgr", &mAI}})
            GetClassManager()->RegisterObject(name, object);
        mController = std::make_unique<CProjectileCtrl>();
        GetClassManager()->RegisterObject("ProjectileCtrl", mController.get());
        mOwner = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        mOwner->SetNode(new CWorldNode());
        mOwner->SetName("bomber");
        mOwner->SetAffiliation(kAffiliationFriendly);
        mDb->AddObject(mOwner, nullptr);

        for (int i = 0; i < kFlying; ++i) {
            auto* bomblet = MakeShot<CBomblet>(CBomblet::kClassID, FlyingStart(i));
            bomblet->SetProperty("lifespan", CValue(1e9f));
            bomblet->SetOwner(mOwner);
            mController->AddProjectile(bomblet);
            mFlying.push_back(bomblet);
            // The baseline's actors: of the same class, out of the manager's set.
            auto* actor = MakeShot<CBomblet>(CBomblet::kClassID, FlyingStart(i));
            mBomblets.Remove(actor);
            mBaselineActors.push_back(actor);
        }
        for (int i = 0; i < kShockwaves; ++i) {
            for (bool baseline : {false, true}) {
                auto* bomblet = MakeShot<CBomblet>(CBomblet::kClassID, StruckAt(i));
                bomblet->SetProperty("maxradius", CValue(kFarRadius));
                bomblet->SetProperty("expansionrate", CValue(kSlowExpansion));
                Strike(*bomblet, StruckAt(i));
                if (baseline) {
                    mBomblets.Remove(bomblet);
                    mBaselineStruck.push_back(bomblet);
                } else {
                    mController->AddProjectile(bomblet);
                }
            }
        }
        for (int i = 0; i < kPowerwaves; ++i) {
            auto* wave = MakeShot<CBombletPowerwave>(CBombletPowerwave::kClassID, CVector3(0.0f, 3000.0f, 0.0f));
            wave->SetProperty("lifeaftercollision", CValue(1e6f));
            wave->SetProperty("creationfrequency", CValue(kRingPeriodMs / 1000.0f));
            wave->SetProperty("creationlifetime", CValue(0.0f));
            wave->SetProperty("numberoflines", CValue(3u));
            wave->SetProperty("conehalfangle", CValue(30.0f));
            mController->AddProjectile(wave);
            wave->Update(kFrameMs);  // launched first, as the controller would
            Strike(*wave, CVector3(1000.0f * float(i), 3000.0f, 0.0f));
        }
        for (int i = 0; i < kChaff; ++i) {
            auto* chaff = MakeShot<CChaffMissile>(CChaffMissile::kClassID, CVector3(500.0f * float(i), 0.0f, 2500.0f));
            chaff->SetProperty("timetodetonate", CValue(0.001f));
            chaff->SetProperty("chafflifetime", CValue(1e9f));
            chaff->SetProperty("bombletkillradius", CValue(0.001f));
            chaff->SetLifespan(0.001f);
            mController->AddProjectile(chaff);
            mChaff.push_back(chaff);
        }
        for (int i = 0; i < kTurretPairs; ++i) {
            CAntiBombletTurret* master = AddTurret("flak" + std::to_string(i), nullptr);
            master->SetLocalPosition(CVector3(800.0f * float(i), 1000.0f, 0.0f));
            AddTurret("barrel" + std::to_string(i), master);
            mMasters.push_back(master);
        }
        // Warm: every pool and set at its size, the flashes over.
        for (int f = 0; f < 60; ++f) Frame();
    }
    ~CBombletWorld()
    {
        mController->RemoveAllProjectiles();
        for (CBomblet* actor : mBaselineActors) GetClassManager()->DestroyObject(actor);
        for (CBomblet* struck : mBaselineStruck) GetClassManager()->DestroyObject(struck);
        CVoskarGOD::DeleteGOD();
        FreeProjectilePool();
        for (const char* name : {"ProjectileCtrl", "SimpleAIMgr", "BombletMgr", "Scene", "Random", "CollisionTask"})
            GetClassManager()->UnregisterObject(name);
    }

    void Frame()
    {
        mController->Update(kFrameMs, kFrameMs);
        mAI.Step(kFrameMs);
    }

    CCollisionTask& Task() { return mTask; }
    const std::vector<CBomblet*>& Flying() const { return mFlying; }
    const std::vector<CBomblet*>& BaselineActors() const { return mBaselineActors; }
    const std::vector<CBomblet*>& BaselineStruck() const { return mBaselineStruck; }
    const std::vector<CChaffMissile*>& Chaff() const { return mChaff; }
    const std::vector<CAntiBombletTurret*>& Masters() const { return mMasters; }
    size_t Listed() const { return mBomblets.GetBomblets().size(); }
    uint32_t InPlay() const { return mController->GetProjectileCount(); }

private:
    CAntiBombletTurret* AddTurret(const std::string& name, CAntiBombletTurret* master)
    {
        auto* turret =
            dynamic_cast<CAntiBombletTurret*>(GetClassManager()->CreateObject(CAntiBombletTurret::kClassID, nullptr));
        turret->SetNode(new CWorldNode());
        if (master) master->GetNode()->AddChild(turret->GetNode());
        turret->SetName(name);
        turret->SetProperty("notargettime", CValue(0.0f));
        turret->SetProperty("rotationaxis", CValue(master ? "x" : "z"));
        mDb->AddObject(turret, master);
        turret->SetAffiliation(kAffiliationFriendly);
        return turret;
    }

    CAbsGameObjectDB* mDb = nullptr;
    CCollisionTask mTask;
    CRandom mRandom{5};
    CScene mScene;
    CBombletManager mBomblets;
    CTestSimpleAIManager mAI;
    std::unique_ptr<CProjectileCtrl> mController;
    CCraft* mOwner = nullptr;
    std::vector<CBomblet*> mFlying;
    std::vector<CBomblet*> mBaselineActors;
    std::vector<CBomblet*> mBaselineStruck;
    std::vector<CChaffMissile*> mChaff;
    std::vector<CAntiBombletTurret*> mMasters;
};

CBombletWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CBombletWorld& world = *new CBombletWorld();
    return world;
}

void BM_BombletFrame(benchmark::State& state)
{
    CBombletWorld& world = World();
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations;
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kBatch; ++frame) world.Frame();
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
        allocations += gAllocations - before;
    }
    state.counters["allocations"] =
        benchmark::Counter(double(allocations) / kBatch, benchmark::Counter::kAvgIterations);
    state.counters["in_play"] = world.InPlay();
    state.counters["listed"] = double(world.Listed());
}
BENCHMARK(BM_BombletFrame)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// --- The baseline: the same work over plain arrays ---

struct SPlainBomblets {
    std::vector<CVector3> position, velocity, spinAxis;
    std::vector<float> spinRate;
    std::vector<CMatrix3> rotation;
    std::vector<uint8_t> ownerAffiliation;
    explicit SPlainBomblets(const std::vector<CBomblet*>& from)
    {
        for (CBomblet* b : from) {
            position.push_back(At(b->GetNode()));
            velocity.push_back(b->GetVelocity());
            spinAxis.push_back(b->GetSpinAxis());
            spinRate.push_back(b->GetSpinRate());
            rotation.push_back(*GetNodeWorldOrientation(b->GetNode()));
            ownerAffiliation.push_back(kAffiliationFriendly);
        }
    }
};

struct SPlainRings {
    std::vector<float> radius;
    std::vector<CVector3> centre;
    CVector3 front, impact, direction{0.0f, 1.0f, 0.0f};
    float untilNextMs = kRingPeriodMs;
};

// Red up 0.2 a second, alpha down 0.4 a second to 0, as bytes.
void PlainFade(CAbsSubMesh& sub, float seconds)
{
    const uint32_t fall = static_cast<uint32_t>(0.4f * seconds * 255.0f);
    const float redStep = 0.2f * seconds;
    const uint32_t count = sub.GetNumActiveVertices();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t colour = sub.GetVertexColor(i);
        const float red = std::min(float(colour & 0xFF) / 255.0f + redStep, 1.0f);
        const uint32_t alpha = colour >> 24;
        const uint32_t faded = alpha > fall ? alpha - fall : 0u;
        sub.SetVertexColor(i, uint32_t(red * 255.0f) | (colour & 0x00FFFF00u) | faded << 24);
    }
}

void BM_BombletFrameBaseline(benchmark::State& state)
{
    CBombletWorld& world = World();
    SPlainBomblets b(world.Flying());
    std::vector<float> shockRadius(kShockwaves, 20.0f);
    std::vector<CAbsSubMesh*> spheres;
    std::vector<CWorldNode*> sphereNodes;
    for (CBomblet* struck : world.BaselineStruck()) {
        CBombletShockwave* sphere = struck->GetMainShockwave();
        spheres.push_back(sphere->GetMesh()->GetWritableSubMesh(0));
        sphereNodes.push_back(dynamic_cast<CWorldNode*>(sphere->GetNode()));
    }
    std::vector<SPlainRings> waves(kPowerwaves);
    for (int i = 0; i < kPowerwaves; ++i) {
        waves[i].impact = CVector3(1000.0f * float(i), 3000.0f, 0.0f);
        waves[i].front = waves[i].impact;
        waves[i].radius.reserve(64);
        waves[i].centre.reserve(64);
    }
    std::vector<CVector3> chaffAt, turretAt;
    for (CChaffMissile* chaff : world.Chaff()) chaffAt.push_back(At(chaff->GetNode()));
    for (CAntiBombletTurret* turret : world.Masters()) turretAt.push_back(At(turret->GetNode()));
    const float t = 0.001f * kFrameMs;
    const float cone = 30.0f * 0.017453292f;
    int found = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int batch = 0; batch < kBatch; ++batch) {
            // Flight.
            for (int i = 0; i < kFlying; ++i) {
                CMatrix3 spin;
                CMatrix3::SetAxisAngle(spin, b.spinAxis[i], b.spinRate[i] * t);
                CMatrix3 turned;
                CMatrix3::Multiply(turned, b.rotation[i], spin);
                b.rotation[i] = turned;
                b.position[i] += b.velocity[i] * t + kFall * (t * t * 0.5f);
                b.velocity[i] += kFall * t;
                CBomblet* actor = world.BaselineActors()[i];
                actor->SetLocalPosition(b.position[i]);
                actor->SetVelocity(b.velocity[i]);
                actor->SetRotation(turned);
            }
            // Shockwaves: growth, scale, fade.
            for (int i = 0; i < kShockwaves; ++i) {
                shockRadius[i] += kSlowExpansion * t;
                const float scale = shockRadius[i] / 20.0f;
                sphereNodes[i]->SetScale(CVector3(scale, scale, scale));
                PlainFade(*spheres[i], t);
            }
            // Powerwaves: rings grow and expire; three lines laid a period.
            for (SPlainRings& w : waves) {
                size_t expired = 0;
                while (expired < w.radius.size() && w.radius[expired] > 110.0f) ++expired;
                w.radius.erase(w.radius.begin(), w.radius.begin() + std::ptrdiff_t(expired));
                w.centre.erase(w.centre.begin(), w.centre.begin() + std::ptrdiff_t(expired));
                for (float& r : w.radius) r += 30.0f * t;
                w.untilNextMs -= kFrameMs;
                if (w.untilNextMs > 0.0f) continue;
                w.untilNextMs += kRingPeriodMs;
                const CVector3 d = w.front - w.impact;
                for (int line = 0; line < 3; ++line) {
                    const float a = -cone + cone * float(line);
                    CVector3 q = w.impact + CVector3(d.x * std::cos(a) - d.y * std::sin(a),
                                                     d.x * std::sin(a) + d.y * std::cos(a), d.z);
                    CVector3 normal;
                    world.Task().GetTerrainHeight(q, normal);
                    w.radius.push_back(20.0f);
                    w.centre.push_back(q);
                }
                w.front += w.direction * (kRingPeriodMs / 1000.0f * 40.0f);
                CVector3 normal;
                world.Task().GetTerrainHeight(w.front, normal);
            }
            // Chaff: the nearest bomblet, the later of equals, then the kill radius.
            for (const CVector3& at : chaffAt) {
                int nearest = -1;
                float best = -1.0f;
                for (int i = 0; i < kFlying; ++i) {
                    const float d2 = (b.position[i] - at).LengthSquared();
                    if (d2 <= best || best < 0.0f) {
                        best = d2;
                        nearest = i;
                    }
                }
                found += nearest >= 0 && best < 0.001f * 0.001f;
            }
            // Turrets: the nearest bomblet of a Hostile owner (none), the first of equals.
            for (const CVector3& at : turretAt) {
                int nearest = -1;
                float best = -1.0f;
                for (int i = 0; i < kFlying; ++i) {
                    if (b.ownerAffiliation[i] != kAffiliationHostile) continue;
                    const float d2 = (b.position[i] - at).LengthSquared();
                    if ((d2 < best || best == -1.0f) && d2 > 0.0f) {
                        best = d2;
                        nearest = i;
                    }
                }
                found += nearest >= 0;
            }
        }
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(b.position.data());
}
BENCHMARK(BM_BombletFrameBaseline)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
