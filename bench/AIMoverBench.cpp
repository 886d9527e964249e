// The AI of a busy mission with real movers and transitions: 50, 200 or 800
// AI crafts (the benchmark's argument) on the AI pitch-yaw model, each brain an agent of five test thinkers that
// move the desired and aim points, three range transitions per thinker,
// and the stick, wings-level, throttle, trigger and boost movers plus one
// cone-based firer (its group never ready here: the crafts carry no
// weapons, so it stops at the readiness test as it mostly does in play);
// one brain in five carries a turret sub-brain with a turret mover. The
// crafts stand on a square grid whose side grows with their number, each
// with its own target ahead of it, so a craft's work is the same at every
// size; each size is timed beside its baselines, and reported per craft
// too ("us_per_craft"), with the machine's load average ("load"). One
// iteration is a 16.7 ms frame: the AI task's Execute. The targets move,
// and their nodes are brought up to date, outside the timing, as the
// collision pass before the AI would. Beside it, the baseline makes the
// same local offsets, angles, range tests and axis writes over a plain
// array of as many records. A second, fair baseline does that and also makes
// what the program's frame produces beside the axes: the trigger's and the
// cone firer's decisions from each craft's group readiness and sides, the
// flight model's input record (the throttle choosing its friction) and the
// turret model's stick, reading the enabled, think, attack-run and boost
// flags per craft.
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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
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
#include "motion/FlightModelPYCtrl.h"
#include "motion/TurretCtrl.h"
#include "god/ControllerManager.h"
#include "support/AITestObjects.h"
#include "support/FakeInputDevice.h"
#include "weapons/ExplosionManager.h"

namespace {

constexpr int kCraftSizes[] = {50, 200, 800};
constexpr int kMostCrafts = 800;   // the world holds these; a size's task flies the first ones
constexpr int kThinkers = 5;
constexpr int kCraftsPerTurret = 5;
constexpr int kGridSide = 29;   // crafts a row: the square of kMostCrafts
constexpr int kBatch = kFramesPerBatch;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;
// Each case's least running time, in frames' time. Every frame's move of up
// to 800 targets is made twice outside the timing, so a case runs many
// times its timed span: at the shared least time the baselines' cases, whose
// frames take a microsecond or two, spent seconds each in moves, and the
// whole run took over a minute and a half on a loaded machine. Half of
// that still times thousands of frames a repetition (hundreds at 800 crafts).
constexpr double kCaseMinSeconds = kBatchMinSeconds / 2;

// The turret of craft i, numbered among the turrets, or -1.
int TurretOf(int i) { return i % kCraftsPerTurret == 0 ? i / kCraftsPerTurret : -1; }

// Where craft i flies, its target and the points its thinkers steer to: a
// grid filled from its centre outwards, ring by ring, so the first crafts of
// every size stand together.
CVector3 CraftAt(int i)
{
    static const std::vector<CVector3> places = [] {
        std::vector<std::pair<int, int>> cells;
        for (int x = 0; x < kGridSide; ++x)
            for (int y = 0; y < kGridSide; ++y) cells.emplace_back(x - kGridSide / 2, y - kGridSide / 2);
        std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            return std::max(std::abs(a.first), std::abs(a.second)) < std::max(std::abs(b.first), std::abs(b.second));
        });
        std::vector<CVector3> out;
        for (const auto& [x, y] : cells) out.emplace_back(float(x) * 300.0f, float(y) * 300.0f, 100.0f);
        return out;
    }();
    return places[size_t(i)];
}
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

        for (int i = 0; i < kMostCrafts; ++i) {
            CCraft* craft = Craft("ai" + std::to_string(i), kAffiliationHostile, CraftAt(i));
            CCraft* foe = Craft("foe" + std::to_string(i), kAffiliationFriendly, TargetAt(i, 0.0f));
            foes.push_back(foe);
            craft->SetTarget(foe);
            CBrain* brain = Brain<CBrain>(craft, "CFlightModelPYAICtrl");
            aiCrafts.push_back(craft);
            brains.push_back(brain);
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
            if (TurretOf(i) >= 0) {
                CCraft* gun = Craft("gun" + std::to_string(i), kAffiliationHostile, CraftAt(i) + CVector3(0, 0, 5));
                gun->SetTarget(foe);
                auto* turret = Brain<CSubBrain>(gun, "CTurretAICtrl", false);
                turret->AddMover(new CTurretMover());
                turret->GetBrainState().mAimPoint = TargetAt(i, 0.0f);
                brain->AddSubBrain(turret);
                turrets.push_back(turret);
                guns.push_back(gun);
            }
        }
    }

    // The task flies the first `crafts` brains: those past them are taken
    // off it, those before them put on it.
    void Use(int crafts)
    {
        for (int i = 0; i < kMostCrafts; ++i) {
            const bool registered = task.FindBrain(aiCrafts[i]->GetNetID()) != nullptr;
            if (i < crafts && !registered) task.RegisterBrain(brains[i]->GetFullName(), true);
            if (i >= crafts && registered) task.UnregisterBrain(brains[i], true);
        }
        used = crafts;
    }

    // The targets fly on, outside the timing; the turrets aim at them. The
    // collision pass, which runs before the AI in the frame, has brought
    // the moved nodes up to date by the time the AI reads them.
    void Move()
    {
        phase += 0.01f;
        for (int i = 0; i < used; ++i) {
            foes[i]->SetPosition(TargetAt(i, phase));
            GetNodeWorldPosition(foes[i]->GetNode());
            if (const int t = TurretOf(i); t >= 0) turrets[size_t(t)]->GetBrainState().mAimPoint = TargetAt(i, phase);
        }
    }
    void Frame() { task.Execute(kFrameMs, kFrameMs); }

    std::vector<CCraft*> aiCrafts;
    std::vector<CCraft*> foes;
    std::vector<CCraft*> guns;
    std::vector<CBrain*> brains;
    std::vector<CSubBrain*> turrets;
    float phase = 0.0f;
    int used = 0;   // the brains the task flies: the first ones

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
};

// The world with the task flying the benchmark's number of crafts.
CMoverWorld& World(benchmark::State& state)
{
    // Built once and kept: the benchmark program ends without tearing down.
    static CMoverWorld& world = *new CMoverWorld();
    world.Use(int(state.range(0)));
    return world;
}

// The frame's time per craft in microseconds, and the load average as the
// case began.
void ReportPerCraft(benchmark::State& state, double load)
{
    state.counters["us_per_craft"] = benchmark::Counter(
        double(state.range(0)) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["load"] = load;
}

void BM_AIMoverFrame(benchmark::State& state)
{
    const double load = LoadAverage();
    CMoverWorld& world = World(state);
    world.Frame();  // the first frame enters and binds what it needs
    TimeFrameBatches(state, kBatch, gAllocations, [&world] { world.Frame(); }, [&world] { world.Move(); });
    ReportPerCraft(state, load);
}

// The baseline, written the plainest way over the same crafts: per craft its
// node's and its target's node's world positions read through the crafts'
// own node pointers (the world's moves keep them fresh, as for the program),
// the current thinker's point and aim written and then its three range
// tests, the stick mover's local offset and angles, the wings-level
// angle, the throttle, trigger and boost tests, and the axes written into
// the flight model's input record (yaw, pitch, roll, throttle) reached
// through a pointer per craft; per turret its offset, elevation and slewed
// command (its elevation, the turrets' axis). Before timing, the baseline and the program run the same frames
// and every brain's axes (and the turrets') must agree.
// Inline in both baselines, as it was when only the first one used it.
[[gnu::always_inline]] inline CVector3 ToLocal(const CMatrix3& axes, const CVector3& origin, const CVector3& point)
{
    const CVector3 d = point - origin;
    return CVector3(CVector3::Dot(axes.GetRow(0), d), CVector3::Dot(axes.GetRow(1), d), CVector3::Dot(axes.GetRow(2), d));
}

struct SInputRecord {
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f, throttle = 0.0f;
};

struct SPlainCraft {
    CSGNode* node = nullptr;
    CSGNode* target = nullptr;
    CSGNode* gun = nullptr;
    const CVector3* gunAim = nullptr;  // the turret's aim point, moved with its target
    CVector3 points[kThinkers];
    CVector3 aim;       // the thinkers' aim
    CVector3 desired;   // the brain state's desired and aim points, written each frame
    CVector3 aimPoint;
    int thinker = 0;
    float y = 0.0f, z = 0.0f, t = 0.0f;
    bool boosting = false, fire = false, onCourse = false;
    float turretLast = 0.0f, turretX = 0.0f;
    SInputRecord* input = nullptr;
};

// What the program's frame also produces beside the axes, for the fair
// baseline: the fire decisions of the trigger and the cone firer, the
// flight model's own input record (its throttle friction follows the
// throttle's moves), the turret model's stick, and the flags the walk,
// the think, the boost and the trigger read. Plain values per craft.
struct SFlightInput {
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f, throttle = 0.0f;
    float linearFriction = 1.0f, upFriction = 1.0f, downFriction = 1.0f;
};

struct SFairCraft : SPlainCraft {
    SFlightInput* flight = nullptr;
    float* turretStick = nullptr;
    bool turretNegates = false;
    uint8_t side = 0, targetSide = 0;
    bool active = true;  // the brain and its craft are enabled
    bool thinks = true;  // a throttle or a stick limit is set: the brain thinks
    bool attackRun = false, boostRequest = false;
    bool triggerGroupReady = false, coneGroupReady = false;
    float firingRange = 0.0f, firingRangeSquared = 0.0f;
    bool fireRequest = false, coneFires = false;
};

float PlainSign(float value) { return value <= 0.0f ? -1.0f : 1.0f; }

// kFair adds the outputs above; without it this is the first baseline's
// frame, unchanged.
template <bool kFair, class Record>
void CraftFrame(Record& c, bool weaponsReady)
{
    const CVector3 position = CVector3::FromArray(GetNodeWorldPosition(c.node));
    const CVector3 target = CVector3::FromArray(GetNodeWorldPosition(c.target));
    const float d2 = (target - position).LengthSquared();
    // The current thinker's think, then its exit transitions.
    bool thinks = true;
    if constexpr (kFair) thinks = c.thinks;
    if (thinks) {
        c.desired = c.points[c.thinker];
        c.aimPoint = c.aim;
        const float bands[3][2] = {{0.0f, 10.0f}, {5000.0f, 6000.0f}, {0.0f, 605.0f}};
        for (const auto& band : bands) {
            if (d2 >= band[0] * band[0] && d2 <= band[1] * band[1]) {
                c.thinker = (c.thinker + 1) % kThinkers;
                break;
            }
        }
    }
    // The stick: the desired point in the craft's axes.
    const CMatrix3& axes = c.node->GetLocalRotation();
    CVector3 l = ToLocal(axes, position, c.desired);
    if (l.LengthSquared() <= 0.2f) {
        c.y = c.z = 0.0f;
        c.onCourse = true;
    } else {
        if (std::fabs(l.x) < 0.01f) l.x = 0.0f;
        if (std::fabs(l.y) < 0.01f) l.y = 0.0f;
        if (std::fabs(l.z) < 0.01f) l.z = 0.0f;
        if (l.x == 0.0f && l.z == 0.0f && l.y >= 0.0f) {
            c.y = c.z = 0.0f;
            c.onCourse = true;
        } else {
            float a = FastAtan2(l.x, l.z);
            const float b = FastAtan2(l.z, l.y);
            if (std::fabs(a) > 2.6179938f && b < 0.0f && b > -0.43633232f)
                a = (3.14159265f - std::fabs(a)) * (a < 0.0f ? -1.0f : 1.0f);
            const float m = 1.0471976f * kFrameSeconds;
            float r = 0.0f;
            if (std::fabs(a) > 0.08726646f) r = m <= std::fabs(a) ? -PlainSign(a) : a / (2.0f * m);
            else if (std::fabs(a) > 0.008726646f) r = a < 0.0f ? -0.05f : 0.05f;
            float p = 0.0f;
            if (std::fabs(b) > 0.0f) p = PlainSign(b) * (1.0f - 0.9f * std::fabs(r));
            c.y = p;
            c.z = r;
            c.onCourse = false;
        }
    }
    // Wings level, on course only.
    if (c.onCourse) {
        const CMatrix3& world = *GetNodeWorldOrientation(c.node);
        const CVector3 f = world.GetRow(1);
        const CVector3 level(f.y, -f.x, 0.0f);
        const CVector3 u = world.GetRow(0);
        const float lengths = u.Length() * level.Length();
        if (f.LengthSquared() > 0.01f && lengths > 0.0f) {
            float bank = FastAcos(std::clamp(CVector3::Dot(u, level) / lengths, -1.0f, 1.0f));
            if (u.z < 0.0f) bank = -bank;
            const float m = kFrameSeconds * 1.0471976f;
            c.z = std::fabs(bank) > 0.034906585f
                      ? (std::fabs(bank) <= m ? (bank <= 0.0f ? 1.0f : -1.0f) * bank / (2.0f * m)
                                              : (bank <= 0.0f ? 1.0f : -1.0f))
                      : 0.0f;
        }
    }
    c.t = 1.0f;
    if constexpr (kFair) {
        // The trigger: stick centred, an attack run, its group ready, the
        // target in firing range. The cone firer: another side and its
        // group ready. No group is ready in this world (the baseline is
        // checked for that), so the aim tests after readiness are not here.
        c.fireRequest = std::fabs(c.input->yaw) <= 0.1f && c.attackRun && c.triggerGroupReady &&
                        (c.firingRange <= 0.0f || d2 <= c.firingRangeSquared);
        const bool enemy = c.side != c.targetSide ||
                           (c.side != kAffiliationFriendly && c.side != kAffiliationHostile);
        c.coneFires = enemy && c.coneGroupReady;
    } else {
        c.fire = weaponsReady && d2 <= 1.0e6f;
    }
    bool boostRequested = true;
    if constexpr (kFair) boostRequested = c.boostRequest;
    if (!boostRequested) {
        c.boosting = false;
    } else if (!c.boosting) {
        if (d2 >= 700.0f * 700.0f) {
            c.boosting = true;
            c.t = 2.0f;
        }
    } else if (d2 <= 300.0f * 300.0f) {
        c.boosting = false;
    } else {
        c.t = 2.0f;
    }
    c.input->yaw = 0.0f;
    c.input->pitch = c.y;
    c.input->roll = -c.z;
    c.input->throttle = c.t;
    if constexpr (kFair) {
        SFlightInput& f = *c.flight;
        if (c.t < f.throttle)
            f.linearFriction = f.downFriction;
        else if (c.t > f.throttle)
            f.linearFriction = f.upFriction;
        f.throttle = c.t < 0.0f ? 0.0f : c.t;
        f.yaw = c.input->yaw;
        f.pitch = c.y;
        f.roll = -c.z;
    }
    if (c.gun) {
        const CVector3 g = ToLocal(*GetNodeWorldOrientation(c.gun), CVector3::FromArray(GetNodeWorldPosition(c.gun)),
                                   *c.gunAim);
        float cmd = 0.0f;
        if (g.LengthSquared() > 0.001f) {
            const float elevation = FastAtan2(g.z, g.y);
            if (std::fabs(elevation) > 0.0f) {
                cmd = std::fabs(elevation) <= 0.7853982f * kFrameSeconds ? 0.95f * std::fabs(elevation) : 1.0f;
                cmd = std::copysign(std::min(cmd, 1.0f), elevation);
            }
            const float step = 8.0f * kFrameSeconds;
            if (std::fabs(c.turretLast - cmd) > step) cmd = c.turretLast + (cmd > c.turretLast ? step : -step);
            c.turretLast = cmd;
        }
        c.turretX = cmd;
        if constexpr (kFair) *c.turretStick = c.turretNegates ? -cmd : cmd;
    }
}

void PlainCraftFrame(SPlainCraft& c, bool weaponsReady) { CraftFrame<false>(c, weaponsReady); }

struct SPlainMovers {
    std::vector<SPlainCraft> crafts;
    std::vector<std::unique_ptr<SInputRecord>> inputs;

    // The records start where the program's brains stand: the current
    // thinker, whether it boosts, the turret's last command.
    explicit SPlainMovers(CMoverWorld& world)
    {
        for (int i = 0; i < world.used; ++i) {
            SPlainCraft c;
            std::string thinker;
            world.brains[i]->GetCurrentThinkerName(thinker);
            c.thinker = thinker.empty() ? 0 : (thinker.back() - '0') % kThinkers;
            c.boosting = world.brains[i]->GetJoystickEvent().mAxis3 == 2.0f;
            if (const int t = TurretOf(i); t >= 0) {
                c.turretLast = world.turrets[size_t(t)]->GetJoystickEvent().mX;
                c.gunAim = &world.turrets[size_t(t)]->GetBrainState().mAimPoint;
            }
            c.node = world.aiCrafts[i]->GetNode();
            c.target = world.foes[i]->GetNode();
            c.gun = TurretOf(i) >= 0 ? world.guns[size_t(TurretOf(i))]->GetNode() : nullptr;
            for (int t = 0; t < kThinkers; ++t) c.points[t] = PointOf(i, t);
            c.aim = TargetAt(i, 0.0f);
            inputs.push_back(std::make_unique<SInputRecord>());
            c.input = inputs.back().get();
            crafts.push_back(c);
        }
    }
    void Frame(bool weaponsReady)
    {
        for (SPlainCraft& c : crafts) PlainCraftFrame(c, weaponsReady);
    }
};

// The fair baseline's records: the first baseline's, plus the plain values
// the other outputs need, taken from where the program keeps them.
struct SFairMovers {
    std::vector<SFairCraft> crafts;
    std::vector<std::unique_ptr<SInputRecord>> inputs;
    std::vector<std::unique_ptr<SFlightInput>> flights;
    std::vector<float> turretSticks;
    std::string unlike;  // why the program's world is one this baseline does not cover

    explicit SFairMovers(CMoverWorld& world)
    {
        SPlainMovers plain(world);
        inputs = std::move(plain.inputs);
        turretSticks.assign(size_t(world.used + kCraftsPerTurret - 1) / kCraftsPerTurret, 0.0f);
        for (int i = 0; i < world.used; ++i) {
            SFairCraft c;
            static_cast<SPlainCraft&>(c) = plain.crafts[i];
            CBrainState& state = world.brains[i]->GetBrainState();
            auto* model = dynamic_cast<CFlightModelPYCtrl*>(state.mpController);
            if (!model || model->IsExpert() || model->IsButtonThrottle() || model->GetRangeLimits())
                unlike = "a flight model that is not the plain one-stick model";
            flights.push_back(std::make_unique<SFlightInput>());
            c.flight = flights.back().get();
            if (model) {
                c.flight->throttle = model->GetSpeed();
                c.flight->linearFriction = model->GetLinearFriction();
            }
            c.side = world.aiCrafts[i]->GetAffiliation();
            c.targetSide = world.foes[i]->GetAffiliation();
            c.active = world.brains[i]->IsEnabled() && world.aiCrafts[i]->IsEnabled();
            c.thinks = state.mThrottle != 0.0f || state.mMaxStick != 0.0f;
            c.attackRun = state.mAttackRun != 0;
            c.boostRequest = state.mBoostRequest != 0;
            c.triggerGroupReady = state.IsWeaponGroupReady(nullptr, 0);
            c.coneGroupReady = state.IsWeaponGroupReady(world.aiCrafts[i], 0);
            if (c.triggerGroupReady || c.coneGroupReady) unlike = "a weapon group ready to fire";
            c.firingRange = state.mFiringRange;
            c.firingRangeSquared = state.mFiringRangeSquared;
            if (const int t = TurretOf(i); t >= 0) {
                auto* turret = dynamic_cast<CTurretCtrl*>(world.turrets[size_t(t)]->GetBrainState().mpController);
                if (!turret || turret->GetJoystickAxis() != CTurretCtrl::kJoyX)
                    unlike = "a turret model not steered by the stick's X";
                else
                    c.turretNegates = turret->GetRotationAxis() == CTurretCtrl::kAxisZ ||
                                      turret->GetRotationAxis() == CTurretCtrl::kAxisMinusZ;
                turretSticks[size_t(t)] = turret ? turret->GetStickValue() : 0.0f;
                c.turretStick = &turretSticks[size_t(t)];
            }
            crafts.push_back(c);
        }
    }
    void Frame()
    {
        for (SFairCraft& c : crafts)
            if (c.active) CraftFrame<true>(c, false);
    }
};

// Empty when the program and the fair baseline gave the same fire
// decisions, thinkers, flight model inputs and turret sticks; else the
// first difference.
std::string FairOutputsDisagree(CMoverWorld& world, SFairMovers& fair)
{
    const auto off = [](float a, float b) { return !(std::fabs(a - b) <= 1e-5f); };
    for (int i = 0; i < world.used; ++i) {
        const SFairCraft& c = fair.crafts[i];
        CBrainState& state = world.brains[i]->GetBrainState();
        auto* model = static_cast<CFlightModelPYCtrl*>(state.mpController);
        std::string thinker;
        world.brains[i]->GetCurrentThinkerName(thinker);
        std::string what;
        if ((state.mFireRequest != 0) != c.fireRequest) what = "the fire request";
        if (thinker.empty() || (thinker.back() - '0') % kThinkers != c.thinker) what = "the thinker";
        if (off(model->GetYawInput(), c.flight->yaw) || off(model->GetPitchInput(), c.flight->pitch) ||
            off(model->GetRollInput(), c.flight->roll))
            what = "the flight model's axes";
        if (off(model->GetSpeed(), c.flight->throttle) || off(model->GetLinearFriction(), c.flight->linearFriction))
            what = "the flight model's throttle";
        if (TurretOf(i) >= 0 &&
            off(static_cast<const CTurretCtrl*>(world.turrets[size_t(TurretOf(i))]->GetBrainState().mpController)
                    ->GetStickValue(),
                *c.turretStick))
            what = "the turret model's stick";
        if (!what.empty()) return "craft " + std::to_string(i) + ": " + what + " differs";
    }
    return {};
}

// Empty when the program's brains and the baseline wrote the same axes over
// the same frames; else the first difference.
template <class Movers>
std::string PlainMoversDisagree(CMoverWorld& world, Movers& plain)
{
    const auto off = [](float a, float b) { return !(std::fabs(a - b) <= 1e-5f); };
    for (int frame = 0; frame < 200; ++frame) {
        world.Move();
        world.Frame();
        if constexpr (std::is_same_v<Movers, SFairMovers>) {
            plain.Frame();
            if (std::string fair = FairOutputsDisagree(world, plain); !fair.empty())
                return "frame " + std::to_string(frame) + ", " + fair;
        } else {
            plain.Frame(false);
        }
        for (int i = 0; i < world.used; ++i) {
            const CAIJoystickEvent& stick = world.brains[i]->GetJoystickEvent();
            const auto& c = plain.crafts[i];
            std::string what;
            if (off(stick.mY, c.input->pitch)) what = "Y";
            if (off(stick.mAxis6, -c.input->roll)) what = "Z";
            if (off(stick.mAxis3, c.input->throttle)) what = "T";
            const int t = TurretOf(i);
            if (t >= 0 && off(world.turrets[size_t(t)]->GetJoystickEvent().mX, c.turretX))
                what = "the turret's X (" + std::to_string(world.turrets[size_t(t)]->GetJoystickEvent().mX) + " against " +
                       std::to_string(c.turretX) + ")";
            if (!what.empty())
                return "frame " + std::to_string(frame) + ", craft " + std::to_string(i) + ": " + what + " differs (" +
                       std::to_string(stick.mY) + " " + std::to_string(stick.mAxis6) + " " + std::to_string(stick.mAxis3) +
                       " against " + std::to_string(c.y) + " " + std::to_string(c.z) + " " + std::to_string(c.t) + ")";
        }
    }
    return {};
}

// The first repetition of a case checks its baseline against the program;
// the others give the same answer. A case whose repetitions ended apart
// (one stopped on a difference, the others timed) would abort the whole
// program in the library's statistics, which take every repetition to have
// run as many iterations, and the difference would never be printed.
template <class TCheck>
std::string CheckedOnce(benchmark::State& state, const char* name, TCheck check)
{
    static std::map<std::pair<std::string, int64_t>, std::string> answers;
    const auto key = std::make_pair(std::string(name), state.range(0));
    if (const auto found = answers.find(key); found != answers.end()) return found->second;
    return answers[key] = check();
}

void BM_AIMoverFrameBaseline(benchmark::State& state)
{
    const double load = LoadAverage();
    CMoverWorld& world = World(state);
    SPlainMovers plain(world);
    const std::string disagreement =
        CheckedOnce(state, "plain", [&] { return PlainMoversDisagree(world, plain); });
    if (!disagreement.empty()) {
        state.SkipWithError(disagreement.c_str());
        return;
    }
    // The readiness of the weapon groups, unknown to the compiler.
    bool weaponsReady = false;
    benchmark::DoNotOptimize(weaponsReady);
    TimeFrameBatches(
        state, kBatch, gAllocations,
        [&] {
            plain.Frame(weaponsReady);
            benchmark::DoNotOptimize(plain.inputs.data());
        },
        [&world] { world.Move(); });
    ReportPerCraft(state, load);
}

// The fair baseline: the first baseline's work plus what the program's
// outputs also need (the fire decisions, the flight model's input record
// with its throttle friction, the turret model's stick, the brain flags),
// plain values per craft, checked against the program before timing.
void BM_AIMoverFrameFairBaseline(benchmark::State& state)
{
    const double load = LoadAverage();
    CMoverWorld& world = World(state);
    SFairMovers fair(world);
    const std::string disagreement = CheckedOnce(state, "fair", [&] {
        return fair.unlike.empty() ? PlainMoversDisagree(world, fair)
                                   : "the fair baseline does not cover " + fair.unlike;
    });
    if (!disagreement.empty()) {
        state.SkipWithError(disagreement.c_str());
        return;
    }
    TimeFrameBatches(
        state, kBatch, gAllocations,
        [&] {
            fair.Frame();
            benchmark::DoNotOptimize(fair.flights.data());
            benchmark::DoNotOptimize(fair.turretSticks.data());
        },
        [&world] { world.Move(); });
    ReportPerCraft(state, load);
}

// Each size's program side and its two baselines one after the other, so
// that the ratios at a size are read from the same stretch of the
// machine's load.
const bool kRegistered = [] {
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> cases[] = {{"BM_AIMoverFrame", BM_AIMoverFrame},
                                                      {"BM_AIMoverFrameBaseline", BM_AIMoverFrameBaseline},
                                                      {"BM_AIMoverFrameFairBaseline", BM_AIMoverFrameFairBaseline}};
    for (int crafts : kCraftSizes)
        for (const auto& [name, function] : cases)
            benchmark::RegisterBenchmark(name, function)
                ->Arg(crafts)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(kCaseMinSeconds)
                ->Repetitions(3)
                ->ComputeStatistics("min", MinOf);
    return true;
}();

}  // namespace
