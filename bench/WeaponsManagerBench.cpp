// A busy mission as the weapons manager sees it: 50 crafts with 4 weapon
// groups of one weapon each (200 weapons). Group 0 of every craft holds fire
// with lasers and group 1 with flak lasers (100 weapons in held fire), group 2
// of 20 crafts tracks a lock on an enemy craft, group 3 of 20 crafts
// recharges, and two crafts are in boresight targeting. Group 2 of six of the
// other crafts holds fire with procedural lasers and of four more with beams,
// and those four crafts move, the beams following their emitters. About 150
// lasers, 40 flak lasers, 6 procedural lasers and 4 beams stay in play (4 s
// each). One iteration is a 16.7 ms frame: the beam crafts' moves, the
// manager's Execute and the projectile controller's pass, without
// collision tests (the collision benchmark has those). The bolts' models are
// bare nodes, so no resource is loaded. The pools are warm before measuring.
//
// Beside it, one segment test of a laser and one of a flak laser against a
// craft-sized box, each flying past it: the laser through it (one pass),
// the flak 30 units off its centre (the proximity pass hits, so the direct
// pass runs too).
//
// The baseline does the same due-time checks and bolt kinematics over plain
// arrays with the same scene-node writes per bolt, in one loop. Goal: the
// frame within 2x of it (2.4x before the node writes joined the baseline).
// A fair baseline beside it adds what the frame does beyond that (the
// bolts' locks, finite check, listeners and retirement, the launch's aim,
// the long shots' node writes).
// A counting global operator new reports the allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "BenchTerrain.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "support/FakeInputDevice.h"
#include "support/WeaponTestObjects.h"
#include "weapons/BeamLaser.h"
#include "weapons/Emitter.h"
#include "weapons/Laser.h"
#include "weapons/ProceduralLaser.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsManager.h"

namespace {

constexpr int kCrafts = 50;
constexpr int kLockCrafts = 20;
constexpr int kRechargeCrafts = 20;
constexpr float kFrameMs = 1000.0f / 60.0f;
// Shots per second of one held laser and one held flak: 50 of each keep
// 150 and 40 bolts of 4 s in play.
constexpr float kLaserRate = 0.75f;
constexpr float kFlakRate = 0.2f;
// One procedural laser or beam of 4 s each in play per craft.
constexpr float kLongShotRate = 0.25f;
constexpr int kProceduralCrafts = 6;
constexpr int kBeamCrafts = 4;
// The crafts between the lock and the recharge crafts fire them: first the
// procedural lasers, then the beams.
constexpr int kFirstProceduralCraft = kLockCrafts;
constexpr int kFirstBeamCraft = kFirstProceduralCraft + kProceduralCrafts;
static_assert(kFirstBeamCraft + kBeamCrafts <= kCrafts - kRechargeCrafts, "the crafts' groups 2 are free");

// A bare node stands for the bolt's model.
template <class TLaser, uint32_t ID>
class CBareLaser : public TLaser {
public:
    static constexpr uint32_t kClassID = ID;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || TLaser::IsKindOf(classID); }
    int32_t LoadModel(const std::string& name) override
    {
        if (!this->GetNode()) this->SetNode(new CWorldNode());
        this->SetModelName(name);
        return 0;
    }
};
using CBenchLaser = CBareLaser<CLaser, 99301>;
using CBenchFlak = CBareLaser<CFlakLaser, 99302>;
using CBenchProcedural = CBareLaser<CProceduralLaser, 99303>;
using CBenchBeam = CBareLaser<CBeamLaser, 99304>;

void EnlistBenchLasers()
{
    static CStdGameObjectClass<CBenchLaser, CBenchLaser::kClassID, CLaser> laserClass("CBenchLaser", "CLaser");
    static CGameObjectClassLink laserLink(CLaser::kClassID, CBenchLaser::kClassID, "CBenchLaser");
    static CStdGameObjectClass<CBenchFlak, CBenchFlak::kClassID, CFlakLaser> flakClass("CBenchFlak", "CFlakLaser");
    static CGameObjectClassLink flakLink(CFlakLaser::kClassID, CBenchFlak::kClassID, "CBenchFlak");
    static CStdGameObjectClass<CBenchProcedural, CBenchProcedural::kClassID, CProceduralLaser> proceduralClass(
        "CBenchProcedural", "CProceduralLaser");
    static CGameObjectClassLink proceduralLink(CProceduralLaser::kClassID, CBenchProcedural::kClassID,
                                               "CBenchProcedural");
    static CStdGameObjectClass<CBenchBeam, CBenchBeam::kClassID, CBeamLaser> beamClass("CBenchBeam", "CBeamLaser");
    static CGameObjectClassLink beamLink(CBeamLaser::kClassID, CBenchBeam::kClassID, "CBenchBeam");
}

class CMissionWorld {
public:
    CMissionWorld()
    {
        EnlistBenchLasers();
        EnlistWeaponTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        CClassManager* classes = GetClassManager();
        classes->RegisterObject("GameClock", &mClock);
        mRandom = std::make_unique<CRandom>(7);
        classes->RegisterObject("Random", mRandom.get());
        mController = new CProjectileCtrl();
        classes->RegisterObject("ProjectileCtrl", mController);
        mTargets = std::make_unique<CTargetManager>();
        classes->RegisterObject("TargetMgr", mTargets.get());
        db->AddLifecycleSink(CDestructible::kClassID, mTargets.get());
        mManager = std::make_unique<CWeaponsManager>();
        classes->RegisterObject("WeaponsMgr", static_cast<CTask*>(mManager.get()));
        db->AddLifecycleSink(CDestructible::kClassID, mManager.get());

        Details("held laser").Set("continuousfirerate", CValue(kLaserRate));
        Details("held flak").Set("continuousfirerate", CValue(kFlakRate));
        Details("lock").Set("useslock", CValue(true));
        Details("held long shot").Set("continuousfirerate", CValue(kLongShotRate));
        Details("recharge")
            .Set("maxammo", CValue(10.0f))
            .Set("startammo", CValue(0.0f))
            .Set("recharges", CValue(true))
            .Set("rechargetime", CValue(100000.0f));
        for (int c = 0; c < kCrafts; ++c) AddCraft(c);
        // Locks on the enemy craft ahead, which stays in the cone.
        for (int c = 0; c < kLockCrafts; ++c) mCrafts[c]->GetWeaponGroup(2)->GetWeapons()[0]->SetTarget(mCrafts[c + 1]);
        mManager->BeginBoresightTarget(mCrafts[0]);
        mManager->BeginBoresightTarget(mCrafts[1]);
        // Held fire starts staggered over a second and never ends.
        for (int c = 0; c < kCrafts; ++c) {
            mClock.time = 1.0f + 1000.0f * static_cast<float>(c) / kCrafts;
            mCrafts[c]->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
            mCrafts[c]->BeginFireWeaponGroup(1, CWeaponsGroup::kFireAll);
            if (c >= kFirstProceduralCraft && c < kFirstBeamCraft + kBeamCrafts)
                mCrafts[c]->BeginFireWeaponGroup(2, CWeaponsGroup::kFireAll);
        }
        mNow = mClock.time;
        // Warm up: the pools and the set fill over a few seconds of frames.
        for (int i = 0; i < 900; ++i) Frame();
    }
    ~CMissionWorld()
    {
        mManager->Shutdown();
        GetClassManager()->UnregisterObject("ProjectileCtrl");
        delete mController;
        FreeProjectilePool();
        CVoskarGOD::DeleteGOD();
        FreeWeaponsGroupPool();
        FreeWeaponPool();
        for (const char* name : {"WeaponsMgr", "TargetMgr", "Random", "GameClock"})
            GetClassManager()->UnregisterObject(name);
    }

    void Frame()
    {
        mNow += kFrameMs;
        mClock.time = mNow;
        // The beam crafts sway sideways, 100 units either way.
        const float sway = 100.0f * std::sin(mNow * 0.001f);
        for (int c = kFirstBeamCraft; c < kFirstBeamCraft + kBeamCrafts; ++c)
            mCrafts[c]->SetPosition(CVector3(50.0f * static_cast<float>(c) + sway, c % 2 ? 500.0f : 0.0f, 0.0f));
        mManager->Execute(kFrameMs, kFrameMs);
        mController->Update(kFrameMs, kFrameMs);
    }
    uint32_t InPlay() const { return mController->GetProjectileCount(); }
    uint32_t InPlayOf(uint32_t classID) const
    {
        uint32_t count = 0;
        for (CProjectile* projectile : mController->GetProjectiles()) count += projectile->IsKindOf(classID) ? 1 : 0;
        return count;
    }

private:
    WeaponDetailsBuilder& Details(const std::string& kind)
    {
        mDetails.emplace_back(kind, std::make_unique<WeaponDetailsBuilder>());
        return *mDetails.back().second;
    }
    CClassInfoDetails* DetailsOf(const std::string& kind) const
    {
        for (const auto& [name, details] : mDetails)
            if (name == kind) return details->Details();
        return nullptr;
    }

    // A craft in a row along X, looking along +Y, the sides alternating (the
    // enemies 500 units ahead);
    // its four emitters are its children.
    void AddCraft(int index)
    {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        craft->SetNode(new CWorldNode());
        craft->SetName("craft" + std::to_string(index));
        craft->SetAffiliation(index % 2 ? kAffiliationFriendly : kAffiliationHostile);
        craft->SetPosition(CVector3(50.0f * static_cast<float>(index), index % 2 ? 500.0f : 0.0f, 0.0f));
        std::vector<CEmitter*> emitters;
        for (int e = 0; e < 4; ++e) {
            auto* emitter = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
            emitter->SetNode(new CWorldNode());
            emitter->SetName("gun" + std::to_string(e));
            craft->AddChild(emitter);
            craft->GetNode()->AddChild(emitter->GetNode());
            emitters.push_back(emitter);
        }
        CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr);
        const struct {
            const char* kind;
            uint32_t projectile;
            bool present;
        } groups[] = {
            {"held laser", CBenchLaser::kClassID, true},
            {"held flak", CBenchFlak::kClassID, true},
            {"lock", CBenchLaser::kClassID, index < kLockCrafts},
            {"recharge", CBenchLaser::kClassID, index >= kCrafts - kRechargeCrafts},
        };
        const bool procedural = index >= kFirstProceduralCraft && index < kFirstBeamCraft;
        const bool beam = index >= kFirstBeamCraft && index < kFirstBeamCraft + kBeamCrafts;
        for (int g = 0; g < 4; ++g) {
            CWeaponsGroup* group = AllocatePooledWeaponsGroup();
            CWeapon* weapon = AllocatePooledWeapon();
            weapon->SetHost(craft);
            weapon->SetEmitter(emitters[g]);
            uint32_t projectile = groups[g].projectile;
            const char* kind = groups[g].present ? groups[g].kind : nullptr;
            if (g == 2 && (procedural || beam)) {
                projectile = procedural ? CBenchProcedural::kClassID : CBenchBeam::kClassID;
                kind = "held long shot";
            }
            weapon->SetProjectileClassID(projectile);
            // Spent bolts are reused only for weapons that name their model.
            weapon->SetProjectileModel("laser.pmdl");
            if (kind) weapon->ReadProperties(DetailsOf(kind));
            group->AddWeapon(weapon);
            mManager->RegisterWeaponGroup(group, craft);
            craft->AddWeaponGroup(group);
        }
        mCrafts.push_back(craft);
    }

    CFakeGameClock mClock;
    std::unique_ptr<CRandom> mRandom;
    CProjectileCtrl* mController = nullptr;
    std::unique_ptr<CTargetManager> mTargets;
    std::unique_ptr<CWeaponsManager> mManager;
    std::vector<std::pair<std::string, std::unique_ptr<WeaponDetailsBuilder>>> mDetails;
    std::vector<CCraft*> mCrafts;
    float mNow = 0.0f;
};

// One world for every run: the class registrations reach only the first
// database of a process. It goes at exit before the statics made while it
// was built (the class registrations, the weapon pools), whose destruction
// would otherwise reach its crafts after the pools are gone.
CMissionWorld* gWorld = nullptr;
CMissionWorld& Mission()
{
    if (!gWorld) {
        gWorld = new CMissionWorld();
        std::atexit([] {
            delete gWorld;
            gWorld = nullptr;
        });
    }
    return *gWorld;
}

void BM_WeaponsManagerFrame(benchmark::State& state)
{
    CMissionWorld& world = Mission();
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        world.Frame();
        ++frames;
    }
    // Counted before the counters' own entries are made.
    const double allocations = static_cast<double>(gAllocations.load() - before);
    state.counters["allocs_per_frame"] = allocations / static_cast<double>(frames ? frames : 1);
    state.counters["in_play"] = world.InPlay();
    state.counters["procedural"] = world.InPlayOf(CProceduralLaser::kClassID);
    state.counters["beams"] = world.InPlayOf(CBeamLaser::kClassID);
}
BENCHMARK(BM_WeaponsManagerFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

// A box actor and a bolt that flew 200 units along +Y past it, both known
// to a collision task of their own, so that the bolt's record holds the
// path of its last frame.
class CSegmentWorld {
public:
    CSegmentWorld(CProjectile* bolt, float offset)
    {
        mTask.SetWorldBounds(-1000, -1000, -1000, 1000, 1000, 1000);
        mTask.SetCollisionSkip(0);
        mTarget.SetCollision(kActorCollider | kActorCollidee);
        mTarget.SetNode(benchterrain::MakeBox(10.0f));
        mTarget.SetPosition(CVector3(0.0f, 100.0f, 0.0f));
        mTask.RegisterObject(&mTarget);
        mBolt = bolt;
        mBolt->LoadModel("laser.pmdl");
        mBolt->SetCollision(kActorCollider);
        mBolt->SetPosition(CVector3(offset, 0.0f, 0.0f));
        mTask.RegisterObject(mBolt);
        // Where the frame began, then where it ended.
        for (CActor* actor : {static_cast<CActor*>(&mTarget), static_cast<CActor*>(mBolt)})
            mTask.GetRecord(actor)->StorePosition();
        mBolt->SetPosition(CVector3(offset, 200.0f, 0.0f));
        mTask.GetRecord(mBolt)->MarkSphereStale();
    }
    ~CSegmentWorld()
    {
        mTask.ReleaseObject(mBolt);
        mTask.ReleaseObject(&mTarget);
    }
    bool Test()
    {
        float entry = 0.0f;
        float exit = 0.0f;
        CVector3 contact;
        return mBolt->IntersectSegment(mTask.GetRecord(mBolt), mTask.GetRecord(&mTarget), entry, exit, contact);
    }

private:
    CCollisionTask mTask;
    CActor mTarget;
    CProjectile* mBolt = nullptr;
};

template <class TBolt>
void SegmentTest(benchmark::State& state, float offset)
{
    Mission();  // the classes registered
    auto* bolt = new TBolt();
    {
        CSegmentWorld segment(bolt, offset);
        bool hit = false;
        for (auto _ : state) {
            hit = segment.Test();
            benchmark::DoNotOptimize(hit);
        }
        state.counters["hit"] = hit ? 1 : 0;
    }
    delete bolt;
}
void BM_LaserSegmentTest(benchmark::State& state) { SegmentTest<CBenchLaser>(state, 0.0f); }
void BM_FlakSegmentTest(benchmark::State& state) { SegmentTest<CBenchFlak>(state, 30.0f); }
BENCHMARK(BM_LaserSegmentTest)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FlakSegmentTest)->Unit(benchmark::kNanosecond);

// The baseline: the 200 weapons' due-time checks (100 holding fire, 20
// locks, 20 recharges) and 200 bolts' kinematics over plain arrays, with the
// scene-node writes the manager's bolts make: a due shot takes the slot of
// the oldest bolt and sets its node's orientation and position, and every
// bolt's flight step moves its node, read from and written to the node as
// a flying bolt's actor does. One loop, one frame an iteration.
void BM_PlainArraysBaseline(benchmark::State& state)
{
    struct SWeapon {
        float interval;
        float last;
        float lockTimer;
        float recharge;
        float origin[3];
    };
    struct SBolt {
        CWorldNode* node;
        float velocity[3];
        float lifespan;
    };
    std::vector<SWeapon> weapons(200);
    std::vector<std::unique_ptr<CActor>> owners;
    std::vector<SBolt> bolts(200);
    for (size_t i = 0; i < weapons.size(); ++i) {
        const float rate = i % 4 == 0 ? kLaserRate : i % 4 == 1 ? kFlakRate : 0.0f;
        weapons[i] = {rate > 0.0f ? 1000.0f / rate : 0.0f, static_cast<float>(i) * 5.0f, 0.0f, 0.0f,
                      {50.0f * static_cast<float>(i / 4), 0.0f, 0.0f}};
    }
    for (size_t i = 0; i < bolts.size(); ++i) {
        // The nodes are held as the bolts' actors hold theirs.
        auto* node = new CWorldNode();
        owners.push_back(std::make_unique<CActor>());
        owners.back()->SetNode(node);
        bolts[i] = {node, {0, 2000.0f, 0}, 4.0f * static_cast<float>(i) / 200.0f};
    }
    CMatrix3 aim;
    CMatrix3::Identity(aim);
    size_t oldest = 0;
    float now = 1000.0f;
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0, shots = 0;
    for (auto _ : state) {
        now += kFrameMs;
        const float step = kFrameMs * 0.001f;
        for (SWeapon& w : weapons) {
            if (w.interval > 0.0f) {
                while (w.last + w.interval <= now) {
                    w.last += w.interval;
                    SBolt& bolt = bolts[oldest];
                    oldest = (oldest + 1) % bolts.size();
                    bolt.node->SetLocalRotation(aim);
                    bolt.node->SetLocalPosition(CVector3::FromArray(w.origin));
                    bolt.lifespan = 4.0f;
                    ++shots;
                }
            } else if (w.lockTimer <= now) {
                w.lockTimer = now + 1000.0f;
            } else {
                w.recharge += step;
            }
        }
        for (SBolt& b : bolts) {
            b.lifespan -= step;
            b.node->SetLocalPosition(CVector3::FromArray(b.node->GetLocalPosition()) +
                                     CVector3::FromArray(b.velocity) * step);
        }
        benchmark::DoNotOptimize(weapons.data());
        benchmark::DoNotOptimize(bolts.data());
        benchmark::ClobberMemory();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
    state.counters["shots_per_frame"] = static_cast<double>(shots) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_PlainArraysBaseline)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

// The plain baseline does less than the frame must. This one adds, written
// the plainest way, what the frame does beyond it: each bolt's step honours
// its axis locks, keeps its last finite place, tells its listeners (none
// here, as in the mission) and is retired when its lifespan runs out (a
// retired bolt stops until a shot takes it again); a shot aims the bolt's
// velocity along the launch rotation; the four beams follow their emitters
// (position, rotation and length written to their nodes) and the six
// procedural lasers stretch theirs. (The two boresight picks are left out:
// in this mission they find no eligible target and cost the frame a few
// hundred instructions.) Same loop, one frame an iteration.
void BM_FairPlainArraysBaseline(benchmark::State& state)
{
    struct SWeapon {
        float interval;
        float last;
        float lockTimer;
        float recharge;
        float origin[3];
    };
    struct SBolt {
        CWorldNode* node;
        float velocity[3];
        float lifespan;
        uint8_t locks;
        bool listened;
        bool live;
    };
    std::vector<SWeapon> weapons(200);
    std::vector<std::unique_ptr<CActor>> owners;
    std::vector<SBolt> bolts(200);
    for (size_t i = 0; i < weapons.size(); ++i) {
        const float rate = i % 4 == 0 ? kLaserRate : i % 4 == 1 ? kFlakRate : 0.0f;
        weapons[i] = {rate > 0.0f ? 1000.0f / rate : 0.0f, static_cast<float>(i) * 5.0f, 0.0f, 0.0f,
                      {50.0f * static_cast<float>(i / 4), 0.0f, 0.0f}};
    }
    auto heldNode = [&owners] {
        auto* node = new CWorldNode();
        owners.push_back(std::make_unique<CActor>());
        owners.back()->SetNode(node);
        return node;
    };
    for (size_t i = 0; i < bolts.size(); ++i)
        bolts[i] = {heldNode(), {0, 2000.0f, 0}, 4.0f * static_cast<float>(i) / 200.0f, 0, false, true};
    // The long shots' nodes, and the beams' emitters, 100 units either way.
    std::vector<CWorldNode*> beams(kBeamCrafts), procedurals(kProceduralCrafts);
    for (CWorldNode*& node : beams) node = heldNode();
    for (CWorldNode*& node : procedurals) node = heldNode();
    CMatrix3 aim;
    CMatrix3::Identity(aim);
    size_t oldest = 0;
    float now = 1000.0f;
    float stretch = 0.0f;
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0, shots = 0, heard = 0, retired = 0;
    for (auto _ : state) {
        now += kFrameMs;
        const float step = kFrameMs * 0.001f;
        for (SWeapon& w : weapons) {
            if (w.interval > 0.0f) {
                while (w.last + w.interval <= now) {
                    w.last += w.interval;
                    SBolt& bolt = bolts[oldest];
                    oldest = (oldest + 1) % bolts.size();
                    bolt.node->SetLocalRotation(aim);
                    bolt.node->SetLocalPosition(CVector3::FromArray(w.origin));
                    const CVector3 velocity = aim.Transform(CVector3(0.0f, 2000.0f, 0.0f));
                    velocity.ToArray(bolt.velocity);
                    bolt.lifespan = 4.0f;
                    bolt.live = true;
                    ++shots;
                }
            } else if (w.lockTimer <= now) {
                w.lockTimer = now + 1000.0f;
            } else {
                w.recharge += step;
            }
        }
        for (SBolt& b : bolts) {
            if (!b.live) continue;
            b.lifespan = std::max(0.0f, b.lifespan - step);
            const float* here = b.node->GetLocalPosition();
            CVector3 position = CVector3::FromArray(here) + CVector3::FromArray(b.velocity) * step;
            if (position.IsFinite()) {
                if (b.locks & kLockX) position.x = here[0];
                if (b.locks & kLockY) position.y = here[1];
                if (b.locks & kLockZ) position.z = here[2];
                b.node->SetLocalPosition(position);
                if (b.listened) ++heard;
            }
            if (b.lifespan <= 0.0f) {
                b.live = false;
                ++retired;
            }
        }
        const float sway = 100.0f * std::sin(now * 0.001f);
        for (size_t i = 0; i < beams.size(); ++i) {
            const int c = kFirstBeamCraft + static_cast<int>(i);
            beams[i]->SetLocalPosition(CVector3(50.0f * static_cast<float>(c) + sway, c % 2 ? 500.0f : 0.0f, 0.0f));
            beams[i]->SetLocalRotation(aim);
            beams[i]->SetScale(CVector3(1.0f, 100.0f, 1.0f));
        }
        stretch = stretch >= 4.0f ? 0.0f : stretch + step;
        for (CWorldNode* node : procedurals) node->SetScale(CVector3(1.0f, stretch, 1.0f));
        benchmark::DoNotOptimize(weapons.data());
        benchmark::DoNotOptimize(bolts.data());
        benchmark::ClobberMemory();
        ++frames;
    }
    const double perFrame = 1.0 / static_cast<double>(frames ? frames : 1);
    state.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load() - before) * perFrame;
    state.counters["shots_per_frame"] = static_cast<double>(shots) * perFrame;
    state.counters["retired_per_frame"] = static_cast<double>(retired) * perFrame;
    state.counters["heard"] = static_cast<double>(heard);
}
BENCHMARK(BM_FairPlainArraysBaseline)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

}  // namespace
