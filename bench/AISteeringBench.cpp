// The steering AI of a busy mission: 50 AI crafts on the AI pitch-yaw
// model in wings of five, each brain an agent whose current thinker is a
// pure pursuit (even crafts) or a firing leader (odd crafts), with the
// brain's own evade, avoid-target, cohere and align behaviours over its
// wing and a collidee-avoid behaviour active, and the stick, wings-level,
// throttle and trigger movers; ten of the brains carry a turret sub-brain
// with a stationary turret thinker and a turret mover. The targets move.
// One iteration is a 16.7 ms frame: the AI task's Execute.
//
// The baseline writes the same 50 brains' steering out directly over the
// same crafts: positions and velocities read through the same node
// refresh, the same nearby-craft queries on the same one-in-three frames,
// the same fast angle functions, the same desired and aim points written
// into the same brain states, then the same mover passes, so both sides
// hand the same joystick events to the same flight models.
// Goal: within 2x the baseline and no allocation in a steady frame.
//
// A batch of kBatch frames runs between two clock reads and the targets'
// moves, timed alone after it, are taken off (FrameBatches.h).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "ai/AISupport.h"
#include "ai/AITask.h"
#include "ai/AvoidTargetBehavior.h"
#include "ai/Brain.h"
#include "ai/CollideeAvoidBehavior.h"
#include "ai/EvadeBehavior.h"
#include "ai/FiringLeader.h"
#include "ai/GroupBehavior.h"
#include "ai/PurePursuit.h"
#include "ai/StationaryTurretThinker.h"
#include "ai/StickMover.h"
#include "ai/SubBrain.h"
#include "ai/ThrottleMover.h"
#include "ai/TriggerMover.h"
#include "ai/TurretMover.h"
#include "ai/ZUpMover.h"
#include "collision/CollisionTask.h"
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
constexpr int kWing = 5;
constexpr int kTurrets = 10;
constexpr int kBatch = kFramesPerBatch;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;
constexpr float kEvadeRadius = 400.0f;
constexpr float kSearchRadius = 150.0f;
const CVector3 kPursuitOffset(0.0f, -150.0f, 30.0f);

// Wings of five, 40 units apart, the wings 600 apart.
CVector3 CraftAt(int i)
{
    const int wing = i / kWing;
    return CVector3(float(wing % 5) * 600.0f + float(i % kWing) * 40.0f, float(wing / 5) * 600.0f, 200.0f);
}
CVector3 TargetAt(int i, float phase)
{
    return CraftAt(i) + CVector3(200.0f * std::sin(phase + float(i)), 350.0f, 20.0f * std::cos(phase));
}
CVector3 TargetVelocity(int i, float phase)
{
    return CVector3(200.0f * std::cos(phase + float(i)), 0.0f, -20.0f * std::sin(phase)) * 0.6f;
}

class CSteeringWorld {
public:
    CSteeringWorld()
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
        GetClassManager()->RegisterObject("CollisionTask", &collision);
        db->AddLifecycleSink(CActor::kClassID, &collision);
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
            ships.push_back(Craft("ai" + std::to_string(i), kAffiliationHostile, CraftAt(i)));
            ships.back()->SetVelocity(CVector3(0.0f, 120.0f, 0.0f));
            foes.push_back(Craft("foe" + std::to_string(i), kAffiliationFriendly, TargetAt(i, 0.0f)));
        }
        for (int i = 0; i < kCrafts; ++i) {
            CCraft* craft = ships[i];
            craft->SetTarget(foes[i]);
            CBrain* brain = Brain<CBrain>(craft, "CFlightModelPYAICtrl");
            if (i % 2 == 0) {
                auto* pursuit = MakeAIObject<CPurePursuit>("chase", brain);
                pursuit->SetOffset(kPursuitOffset);
                brain->AddThinker(pursuit);
            } else {
                brain->AddThinker(MakeAIObject<CFiringLeader>("guns", brain));
            }
            SBehaviors& b = behaviors.emplace_back();
            b.evade = new CEvadeBehavior();
            b.evade->SetRangeSquared(kEvadeRadius * kEvadeRadius);
            b.evade->SetFleeDistance(kEvadeRadius);
            b.avoid = new CAvoidTargetBehavior();
            b.cohere = new CCohereBehavior();
            b.align = new CAlignBehavior();
            for (int m = i / kWing * kWing; m < i / kWing * kWing + kWing; ++m) {
                b.cohere->AddTarget(ships[m]->GetName());
                b.align->AddTarget(ships[m]->GetName());
            }
            b.collidee = new CCollideeAvoidBehavior();
            b.collidee->SetSearchRadius(kSearchRadius);
            for (CBehavior* behavior : {static_cast<CBehavior*>(b.evade), static_cast<CBehavior*>(b.avoid),
                                        static_cast<CBehavior*>(b.cohere), static_cast<CBehavior*>(b.align),
                                        static_cast<CBehavior*>(b.collidee)})
                brain->AddBehavior(behavior);
            brain->AddMover(new CStickMover());
            brain->AddMover(new CZUpMover());
            brain->AddMover(new CThrottleMover());
            brain->AddMover(new CTriggerMover());
            if (i < kTurrets) {
                CCraft* gun = Craft("gun" + std::to_string(i), kAffiliationHostile, CraftAt(i) + CVector3(0, 0, 5));
                auto* turret = Brain<CSubBrain>(gun, "CTurretAICtrl", false);
                turret->AddThinker(MakeAIObject<CStationaryTurretThinker>("watch", turret));
                turret->AddMover(new CTurretMover());
                brain->AddSubBrain(turret);
                turrets.push_back(turret);
            }
            brains.push_back(brain);
            task.RegisterBrain(brain->GetFullName(), true);
        }
    }

    // The targets fly on, outside the timing; the collision pass, which
    // runs before the AI in the frame, brings the moved nodes up to date.
    void Move()
    {
        phase += 0.01f;
        for (int i = 0; i < kCrafts; ++i) {
            foes[i]->SetPosition(TargetAt(i, phase));
            foes[i]->SetVelocity(TargetVelocity(i, phase));
            GetNodeWorldPosition(foes[i]->GetNode());
        }
    }
    void Frame() { task.Execute(kFrameMs, kFrameMs); }

    // The brain's own behaviours, which the baseline reads for its numbers.
    struct SBehaviors {
        CEvadeBehavior* evade = nullptr;
        CAvoidTargetBehavior* avoid = nullptr;
        CCohereBehavior* cohere = nullptr;
        CAlignBehavior* align = nullptr;
        CCollideeAvoidBehavior* collidee = nullptr;
    };

    std::vector<CCraft*> ships;
    std::vector<CCraft*> foes;
    std::vector<CBrain*> brains;
    std::vector<CSubBrain*> turrets;
    std::vector<SBehaviors> behaviors;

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

    CFakeGameClock clock;
    CRandom random{17};
    std::unique_ptr<C3DEngine> engine;
    CCollisionTask collision;
    CAbsTargetSetMgr sets;
    CTargetManager targets;
    CCraftManager crafts;
    CExplosionManager explosions;
    std::unique_ptr<CControllerManager> controllers;
    CAITask task;
    CVoskarGOD* db = nullptr;
    float phase = 0.0f;
};

CSteeringWorld& World()
{
    // Built once and kept. Its objects go with the database at exit, while
    // the collision records' pool made during the build still exists: the
    // collision task gives their records back as they go.
    static CSteeringWorld& world = *new CSteeringWorld();
    static const bool teardown = std::atexit([] { CVoskarGOD::DeleteGOD(); }) == 0;
    (void)teardown;
    return world;
}

void BM_AISteeringFrame(benchmark::State& state)
{
    CSteeringWorld& world = World();
    world.Frame();  // the first frame enters and binds what it needs
    TimeFrameBatches(state, kBatch, gAllocations, [&world] { world.Frame(); }, [&world] { world.Move(); });
}
BENCHMARK(BM_AISteeringFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kBatchMinSeconds)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// --- The baseline: the same steering written out ---

// d normalised (raw below 0.001) times the weight.
CVector3 Weighted(const CVector3& d, float weight)
{
    const float l2 = d.LengthSquared();
    return (l2 < 1e-6f ? d : d * (1.0f / std::sqrt(l2))) * weight;
}

struct SSteerer {
    uint8_t counter = 0;
};

// One brain's blend, written out: the thinker's own point, then the
// evade, avoid-target, cohere, align and collidee-avoid answers.
void SteerDirectly(CSteeringWorld& world, int i, SSteerer& steerer, CCraftManager& crafts)
{
    CCraft* craft = world.ships[i];
    CCraft* target = world.foes[i];
    CBrainState& state = world.brains[i]->GetBrainState();
    const CSteeringWorld::SBehaviors& b = world.behaviors[i];
    state.mFrameTime = kFrameSeconds;
    const CVector3 p = GetWorldPosition(craft);
    const CVector3 t = GetWorldPosition(target);
    CVector3 sum(0.0f, 0.0f, 0.0f);
    if (i % 2 == 0) {
        sum = sum + Weighted(t + kPursuitOffset - p, 1.0f);
    } else {
        state.mFiringRadius = 2.0f * target->GetBoundingRadius();
        const float lead = 0.0005f * (t - p).Length() + kFrameSeconds;
        const CVector3& v = target->GetVelocity();
        const float v2 = v.LengthSquared();
        state.mAimPoint = t + v * lead + (v2 > 1e-6f ? v * (1.0f / std::sqrt(v2)) : v);
        sum = sum + Weighted(state.mAimPoint - p, 8.0f);
    }
    // Evade: the foe is an opponent within the range.
    CVector3 away = p - t;
    if (away.LengthSquared() <= kEvadeRadius * kEvadeRadius) {
        away.Normalize();
        sum = sum + Weighted(away * kEvadeRadius, 1.0f);
    }
    // Avoid the target ahead within a second.
    const CVector3 forward = GetUnitForward(craft);
    const CMatrix3& axes = GetWorldAxes(craft);
    const float reach = craft->GetVelocity().Length();
    const CVector3 d = t - p;
    const float d2 = d.LengthSquared();
    if (d2 < reach * reach) {
        const float dist = std::sqrt(d2);
        if (dist > 1e-6f && IsInAvoidanceCone(forward, d * (1.0f / dist), dist, 1.0f, target->GetBoundingRadius()))
            sum = sum + Weighted(forward + axes.GetRow(2) * 2.0f, 1.0f);
    }
    // Cohere and align over the target and the wing.
    CVector3 centre = t;
    CVector3 heading = GetLocalAxes(target).GetRow(1);
    for (CCraft* member : b.cohere->GetMembers()) centre = centre + GetWorldPosition(member);
    for (CCraft* member : b.align->GetMembers()) heading = heading + GetLocalAxes(member).GetRow(1);
    centre = centre * (1.0f / float(b.cohere->GetMembers().size() + 1));
    heading = heading * (1.0f / float(b.align->GetMembers().size() + 1));
    sum = sum + Weighted(centre - p, 1.0f);
    const CMatrix3& own = GetLocalAxes(craft);
    const CVector3 h(CVector3::Dot(own.GetRow(0), heading), CVector3::Dot(own.GetRow(1), heading),
                     CVector3::Dot(own.GetRow(2), heading));
    sum = sum + Weighted(FromFrame(own, h), 1.0f);
    // Collidee avoidance on one call in three.
    steerer.counter = uint8_t(steerer.counter + 1 == 3 ? 0 : steerer.counter + 1);
    if (steerer.counter == b.collidee->GetFrameSlot()) {
        if (CCraft* other = crafts.FindNearbyCraft(craft, kSearchRadius)) {
            const CVector3 o = GetWorldPosition(other) - p;
            const float o2 = o.LengthSquared();
            if (o2 < 4.0f * craft->GetVelocity().LengthSquared()) {
                const float dist = std::sqrt(o2);
                const CVector3 u = o * (1.0f / dist);
                if (dist > 1e-6f && IsInAvoidanceCone(forward, u, dist, 2.0f, other->GetBoundingRadius())) {
                    const float s = forward.y * u.z - forward.z * u.y;
                    sum = sum + Weighted(forward + axes.GetRow(2) * (s < 0.0f ? 2.0f : -0.2f), 1.0f);
                }
            }
        }
    }
    state.mDesiredPoint = p + sum;
}

// The turret's aim point, led by 0.0005 s per unit of distance.
void AimDirectly(CBrainState& state)
{
    state.mFrameTime = kFrameSeconds;
    CDestructible* target = GetCurrentTarget(state.mpCraft);
    if (!target) return;
    state.mFiringRadius = 0.5f * target->GetBoundingRadius();
    const CVector3 t = GetWorldPosition(target);
    state.mAimPoint = t + target->GetVelocity() * (0.0005f * (t - GetWorldPosition(state.mpCraft)).Length());
}

void BM_AISteeringFrameBaseline(benchmark::State& state)
{
    CSteeringWorld& world = World();
    world.Frame();
    auto* crafts = FindNamedObject<CCraftManager>("CraftMgr");
    std::vector<SSteerer> steerers(kCrafts);
    const auto frame = [&] {
        for (int i = 0; i < kCrafts; ++i) SteerDirectly(world, i, steerers[i], *crafts);
        for (CSubBrain* turret : world.turrets) AimDirectly(turret->GetBrainState());
        for (CBrain* brain : world.brains) brain->ApplyMovers(kFrameSeconds);
    };
    TimeFrameBatches(state, kBatch, gAllocations, frame, [&world] { world.Move(); });
}
BENCHMARK(BM_AISteeringFrameBaseline)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kBatchMinSeconds)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
