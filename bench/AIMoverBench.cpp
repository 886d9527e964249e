// The AI of a busy mission with real movers and transitions: 50 AI crafts on
// the AI pitch-yaw model, each brain an agent of five test thinkers that
// move the desired and aim points, three range transitions per thinker,
// and the stick, wings-level, throttle, trigger and boost movers plus one
// cone-based firer (its group never ready here: the crafts carry no
// weapons, so it stops at the readiness test as it mostly does in play);
// ten of the brains carry a turret sub-brain with a turret mover. One
// iteration is a 16.7 ms frame: the AI task's Execute. The targets move,
// and their nodes are brought up to date, outside the timing, as the
// collision pass before the AI would. Beside it, the baseline makes the
// same local offsets, angles, range tests and axis writes over a plain
// array of 50 records.
// Goal: the whole AI step within 25 us (0.15% of a frame) on one core,
// within 2x the baseline, and no allocation in a steady frame.
//
// Reading the thread's processor clock is a system call here costing a
// good part of the baseline's frame, so no frame is timed alone: one
// iteration is a batch of kBatch frames between two clock reads, and its
// time is reported per frame. The subject's batch moves the targets after
// each frame as a lone frame had it; the time of the same number of moves,
// timed alone right after, is taken off, so the clock reads cancel as well.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "ai/AITask.h"
#include "ai/BoostMover.h"
#include "ai/Brain.h"
#include "ai/ConeBasedWeaponFirer.h"
#include "ai/StickMover.h"
#include "ai/SubBrain.h"
#include "ai/ThrottleMover.h"
#include "ai/TriggerMover.h"
#include "ai/TurretMover.h"
#include "ai/WithinRangeCondition.h"
#include "ai/ZUpMover.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "engine3d/3DEngine.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/math/Matrix3.h"
#include "god/ControllerManager.h"
#include "support/AITestObjects.h"
#include "support/FakeInputDevice.h"
#include "weapons/ExplosionManager.h"

namespace {

constexpr int kCrafts = 50;
constexpr int kThinkers = 5;
constexpr int kTurrets = 10;
constexpr int kBatch = kFramesPerBatch;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;

// Where craft i flies, its target and the points its thinkers steer to.
CVector3 CraftAt(int i) { return CVector3(float(i % 10) * 300.0f, float(i / 10) * 300.0f, 100.0f); }
CVector3 TargetAt(int i, float phase)
{
    return CraftAt(i) + CVector3(200.0f * std::sin(phase + float(i)), 600.0f, 20.0f * std::cos(phase));
}
CVector3 PointOf(int i, int thinker) { return CraftAt(i) + CVector3(float(thinker) * 40.0f - 80.0f, 500.0f, 30.0f); }

class CMoverWorld {
public:
    CMoverWorld()
    {
        SetLogEcho(0);
        EnlistAITestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        db = dynamic_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD());
        engine = std::make_unique<C3DEngine>();
        GetClassManager()->RegisterObject("GameClock", &clock);
        GetClassManager()->RegisterObject("Random", &random);
        GetClassManager()->RegisterObject("TargetSetMgr", &sets);
        GetClassManager()->RegisterObject("TargetMgr", &targets);
        db->AddLifecycleSink(CDestructible::kClassID, &targets);
        GetClassManager()->RegisterObject("CraftMgr", &crafts);
        db->AddLifecycleSink(CCraft::kClassID, &crafts);
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
        controllers = std::make_unique<CControllerManager>(nullptr);
        GetClassManager()->RegisterObject("CtrlMgr", controllers.get());
        task.Init(nullptr);
        GetClassManager()->RegisterObject("AITask", &task);

        for (int i = 0; i < kCrafts; ++i) {
            CCraft* craft = Craft("ai" + std::to_string(i), kAffiliationHostile, CraftAt(i));
            CCraft* foe = Craft("foe" + std::to_string(i), kAffiliationFriendly, TargetAt(i, 0.0f));
            foes.push_back(foe);
            craft->SetTarget(foe);
            CBrain* brain = Brain<CBrain>(craft, "CFlightModelPYAICtrl");
            BuildThinkers(brain, i);
            brain->AddMover(new CStickMover());
            brain->AddMover(new CZUpMover());
            brain->AddMover(new CThrottleMover());
            brain->AddMover(new CTriggerMover());
            auto* boost = new CBoostMover();
            boost->SetBoostOnThreshold(700.0f * 700.0f);
            boost->SetBoostOffDistanceSquared(300.0f * 300.0f);
            brain->AddMover(boost);
            brain->AddMover(new CConeBasedWeaponFirer());
            brain->GetBrainState().mBoostRequest = 1;
            brain->GetBrainState().mAttackRun = 1;
            if (i < kTurrets) {
                CCraft* gun = Craft("gun" + std::to_string(i), kAffiliationHostile, CraftAt(i) + CVector3(0, 0, 5));
                gun->SetTarget(foe);
                auto* turret = Brain<CSubBrain>(gun, "CTurretAICtrl", false);
                turret->AddMover(new CTurretMover());
                turret->GetBrainState().mAimPoint = TargetAt(i, 0.0f);
                brain->AddSubBrain(turret);
                turrets.push_back(turret);
            }
            task.RegisterBrain(brain->GetFullName(), true);
        }
    }

    // The targets fly on, outside the timing; the turrets aim at them. The
    // collision pass, which runs before the AI in the frame, has brought
    // the moved nodes up to date by the time the AI reads them.
    void Move()
    {
        phase += 0.01f;
        for (int i = 0; i < kCrafts; ++i) {
            foes[i]->SetPosition(TargetAt(i, phase));
            GetNodeWorldPosition(foes[i]->GetNode());
        }
        for (int i = 0; i < kTurrets; ++i) turrets[i]->GetBrainState().mAimPoint = TargetAt(i, phase);
    }
    void Frame() { task.Execute(kFrameMs, kFrameMs); }

private:
    CCraft* Craft(const std::string& name, uint8_t affiliation, const CVector3& position)
    {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        auto* node = new CWorldNode();
        craft->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        craft->SetName(name);
        craft->SetAffiliation(affiliation);
        craft->SetAutoTarget(true);
        db->AddObject(craft, nullptr);
        craft->SetPosition(position);
        return craft;
    }
    template <class T>
    T* Brain(CCraft* craft, const char* controllerClass, bool toTask = true)
    {
        CGOBCreateArgs modelArgs(craft->GetName() + " model");
        GetClassManager()->CreateObjectByName(controllerClass, &modelArgs);
        auto* brain = MakeAIObject<T>(craft->GetName() + " brain", nullptr);
        if (toTask) task.AddBrain(brain);
        brain->SetCraft(craft);
        brain->SetFlightModel(craft->GetName() + " model");
        return brain;
    }
    // Five thinkers in a ring, each with three range transitions to the
    // next: two bands the target never enters and one it crosses now and
    // then as it swings.
    void BuildThinkers(CBrain* brain, int i)
    {
        std::vector<CTestThinker*> ring;
        for (int t = 0; t < kThinkers; ++t) {
            auto* thinker = MakeAIObject<CTestThinker>("t" + std::to_string(t), brain);
            thinker->writesPoint = true;
            thinker->point = PointOf(i, t);
            const CVector3 aim = TargetAt(i, 0.0f);
            thinker->onThink = [aim](CBrainState* state) { state->mAimPoint = aim; };
            brain->AddThinker(thinker);
            ring.push_back(thinker);
        }
        for (int t = 0; t < kThinkers; ++t) {
            const std::string next = ring[(t + 1) % kThinkers]->GetFullName();
            const float bands[3][2] = {{0.0f, 10.0f}, {5000.0f, 6000.0f}, {0.0f, 605.0f}};
            for (const auto& band : bands) {
                auto* range = new CWithinRangeCondition();
                range->SetNearRangeSquared(band[0] * band[0]);
                range->SetFarRangeSquared(band[1] * band[1]);
                range->SetTargetThinker(next);
                ring[t]->AddExitTransition(range);
            }
        }
    }

    CFakeGameClock clock;
    CRandom random{17};
    std::unique_ptr<C3DEngine> engine;
    CAbsTargetSetMgr sets;
    CTargetManager targets;
    CCraftManager crafts;
    CExplosionManager explosions;
    std::unique_ptr<CControllerManager> controllers;
    CAITask task;
    CVoskarGOD* db = nullptr;
    std::vector<CCraft*> foes;
    std::vector<CSubBrain*> turrets;
    float phase = 0.0f;
};

CMoverWorld& World()
{
    // Built once and kept: the benchmark program ends without tearing down.
    static CMoverWorld& world = *new CMoverWorld();
    return world;
}

void BM_AIMoverFrame(benchmark::State& state)
{
    CMoverWorld& world = World();
    world.Frame();  // the first frame enters and binds what it needs
    TimeFrameBatches(state, kBatch, gAllocations, [&world] { world.Frame(); }, [&world] { world.Move(); });
}
BENCHMARK(BM_AIMoverFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kBatchMinSeconds)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The baseline: per craft the current thinker's point and aim written, its
// three range tests, the stick mover's offsets and angles, the wings-level
// angle, the throttle, trigger and boost tests and the axis writes; per
// turret its offset, angle and slewed command; over plain arrays.
CVector3 ToLocal(const CMatrix3& axes, const CVector3& origin, const CVector3& point)
{
    const CVector3 d = point - origin;
    return CVector3(CVector3::Dot(axes.GetRow(0), d), CVector3::Dot(axes.GetRow(1), d), CVector3::Dot(axes.GetRow(2), d));
}

struct SRecord {
    CVector3 position;
    CMatrix3 rotation;
    CVector3 desired, aim;
    float x = 0, y = 0, z = 0, t = 0;
    int thinker = 0;
    bool boosting = false, fire = false;
    float last = 0;
};

void BM_AIMoverFrameBaseline(benchmark::State& state)
{
    std::vector<SRecord> records(kCrafts);
    for (int i = 0; i < kCrafts; ++i) records[i].position = CraftAt(i);
    float phase = 0.0f;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kBatch; ++frame) {
            for (int i = 0; i < kCrafts; ++i) {
                SRecord& r = records[i];
                const CVector3 target = TargetAt(i, phase);
                r.desired = PointOf(i, r.thinker);
                r.aim = TargetAt(i, 0.0f);
                const float d2 = (target - r.position).LengthSquared();
                const float bands[3][2] = {{0.0f, 10.0f}, {5000.0f, 6000.0f}, {0.0f, 605.0f}};
                for (const auto& band : bands) {
                    if (d2 >= band[0] * band[0] && d2 <= band[1] * band[1]) {
                        r.thinker = (r.thinker + 1) % kThinkers;
                        break;
                    }
                }
                const CVector3 l = ToLocal(r.rotation, r.position, r.desired);
                const float a = FastAtan2(l.x, l.z);
                const float b = FastAtan2(l.z, l.y);
                const float m = 1.0471976f * kFrameSeconds;
                const float roll = std::fabs(a) > 0.0872f ? (m <= std::fabs(a) ? (a <= 0 ? 1.0f : -1.0f) : a / (2 * m)) : 0;
                r.y = (b <= 0 ? -1.0f : 1.0f) * (1.0f - 0.9f * std::fabs(roll));
                r.z = roll;
                const CVector3 u = r.rotation.GetRow(0);
                const CVector3 f = r.rotation.GetRow(1);
                const CVector3 w(f.y, -f.x, 0.0f);
                const float bank = FastAcos(CVector3::Dot(u, w) / (u.Length() * w.Length()));
                if (std::fabs(bank) > 0.0349f) r.z = -bank;
                r.t = 1.0f;
                r.fire = std::fabs(r.x) <= 0.1f && d2 <= 1.0e6f;
                if (!r.boosting && d2 >= 700.0f * 700.0f) r.boosting = true;
                if (r.boosting && d2 <= 300.0f * 300.0f) r.boosting = false;
                if (r.boosting) r.t = 2.0f;
                if (i < kTurrets) {
                    const CVector3 g = ToLocal(r.rotation, r.position + CVector3(0, 0, 5), target);
                    const float heading = -FastAtan2(g.x, g.y);
                    float c = std::fabs(heading) <= 0.785f * kFrameSeconds ? 0.95f * heading : std::copysign(1.0f, heading);
                    const float step = 8.0f * kFrameSeconds;
                    if (std::fabs(r.last - c) > step) c = r.last + (c > r.last ? step : -step);
                    r.last = c;
                    r.x = c;
                }
            }
            phase += 0.01f;
            benchmark::DoNotOptimize(records.data());
        }
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
    }
}
BENCHMARK(BM_AIMoverFrameBaseline)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kBatchMinSeconds)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
