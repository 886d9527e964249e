// The trackers' work on every frame of a busy HUD.
//  - TrackerFrame: 50 target trackers, four linear gauges each, following
//    50 moving destructibles (half on screen, a quarter behind the camera,
//    a quarter crossing the right edge), one frame of 16 ms game time per
//    iteration. Baseline TrackerPlainLoop: a plain loop over the same 50
//    targets that makes the same projections on the same viewport,
//    computes the same scale, spin and arrow point, and writes the same
//    local positions, rotations, scales, hidden bits and gauge values into
//    the same nodes and gauges.
//  - CraftTrackerFrame: 50 craft trackers with "lineofsight", their owner
//    and targets flying over the benchmarks' terrain; baseline
//    CraftTrackerPlainLoop does the plain loop's work and tests the line
//    of sight for the same third of them on each frame.
// Both sides move the targets the same way first. Goal: each within 1.3x of
// its baseline, no allocation per frame ("allocs"). Run pinned to one core
// with the two sides interleaved:
//   taskset -c 2 build/bench/bench_TrackerBench --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "BenchTerrain.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/3DEngine.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/MatrixRotation.h"
#include "hud/CraftTracker.h"
#include "hud/LinearGauge.h"
#include "hud/TargetTracker.h"
#include "storage/ResourceManager.h"
#include "support/GaugeResources.h"
#include "support/TriangleModel.h"
#include "weapons/Destructible.h"

namespace {

constexpr int kTrackers = 50;
constexpr float kFrameMs = 16.0f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
const char* const kPrefixes[] = {"tt_ons_health_", "tt_offs_health_", "tt_ons_shield_", "tt_offs_shield_"};

// The classes, the game's database, the engine (panel 0 looks from the
// origin along +y), a collision task over the benchmarks' terrain, a
// resource manager with the gauges' texture and the trackers' models, an
// owner craft, 50 destructible targets and 50 trackers of the kind.
template <class Tracker>
struct STrackerWorld {
    std::unique_ptr<C3DEngine> engine;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<CCollisionTask> task;
    CWorldNode* terrain = nullptr;
    CCraft* owner = nullptr;
    std::vector<CDestructible*> targets;
    std::vector<Tracker*> trackers;
    int frame = 0;

    explicit STrackerWorld(bool overTerrain)
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(0);
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        engine = std::make_unique<C3DEngine>();
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        task = std::make_unique<CCollisionTask>();
        GetClassManager()->RegisterObject("CollisionTask", task.get());
        if (overTerrain) terrain = benchterrain::MakeRegisteredTerrain(*task);
        resources = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        AddGaugeResources(*resources);
        resources->AddResource(MakeTriangleModel("marker.pmdl", 10));
        resources->AddResource(MakeTriangleModel("arrow.pmdl", 16));

        owner = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        owner->SetNode(new CWorldNode);
        owner->GetNode()->SetBoundingSphere(0, 0, 0, 5);
        owner->SetName("owner");
        owner->SetAffiliation(kAffiliationFriendly);
        database->AddObject(owner, nullptr);
        owner->SetPosition(CVector3(5000, 500, 100));
        for (int i = 0; i < kTrackers; ++i) {
            auto* target = dynamic_cast<CDestructible*>(GetClassManager()->CreateObject(CDestructible::kClassID, nullptr));
            target->SetNode(new CWorldNode);
            target->GetNode()->SetBoundingSphere(0, 0, 0, 4);
            engine->GetDynamicRootNode()->AddChild(target->GetNode());
            target->SetName("target" + std::to_string(i));
            target->SetAffiliation(i % 2 ? kAffiliationHostile : kAffiliationFriendly);
            target->SetShieldMaxHitPoints(80);
            target->SetShieldHitPoints(float(i));
            target->SetHullHitPoints(100.0f - float(i));
            database->AddObject(target, nullptr);
            targets.push_back(target);

            auto* tracker = dynamic_cast<Tracker*>(GetClassManager()->CreateObject(Tracker::kClassID, nullptr));
            tracker->SetName("tracker" + std::to_string(i));
            for (const char* model : {"ArrowModel", "AllyArrowModel", "OpponentArrowModel"})
                tracker->SetProperty(model, CValue("arrow.pmdl"));
            for (const char* model : {"TargetModel", "AllyTargetModel", "OpponentTargetModel",
                                      "AllyObscuredTargetModel", "OpponentObscuredTargetModel"})
                tracker->SetProperty(model, CValue("marker.pmdl"));
            tracker->SetProperty("lineofsight", CValue(true));
            for (const char* prefix : kPrefixes) {
                tracker->SetProperty(std::string(prefix) + "class", CValue("CLinearGauge"));
                tracker->SetProperty(std::string(prefix) + "width", CValue(40.0f));
                tracker->SetProperty(std::string(prefix) + "height", CValue(4.0f));
                tracker->SetProperty(std::string(prefix) + "maxvalue", CValue(1.0f));
            }
            tracker->SetOwnerCraft(owner);
            database->AddObject(tracker, nullptr);
            tracker->ApplyProperties();
            tracker->CreateGauges();
            tracker->Show(0);
            tracker->SetTarget(target);
            trackers.push_back(tracker);
        }
        for (int warm = 0; warm < 3; ++warm) Move();
    }
    ~STrackerWorld()
    {
        for (Tracker* tracker : trackers) tracker->Hide(0);
        CVoskarGOD::DeleteGOD();
        GetClassManager()->UnregisterObject("ResMgr");
        GetClassManager()->UnregisterObject("CollisionTask");
        GetClassManager()->UnregisterObject("3DEngine");
        resources.reset();
        task.reset();
        if (terrain) terrain->Release();
        engine.reset();
    }

    // The targets' places on this frame: half ahead on screen, a quarter
    // behind the camera, a quarter swinging across the right edge; over
    // the terrain they fly low ahead of the owner.
    void Move()
    {
        const float t = float(++frame) * kFrameMs / 1000.0f;
        for (int i = 0; i < kTrackers; ++i) {
            const float s = std::sin(t + float(i)), c = std::cos(t + float(i));
            CVector3 p;
            if (terrain) p = CVector3(4000.0f + 40.0f * float(i) + 30.0f * s, 1500.0f + 20.0f * float(i), 45.0f + 10.0f * c);
            else if (i % 4 < 2) p = CVector3(30.0f * s, 100.0f + float(i), 20.0f * c);
            else if (i % 4 == 2) p = CVector3(30.0f * s, -100.0f - float(i), 20.0f * c);
            else p = CVector3(70.0f + 35.0f * s, 100.0f, 10.0f * c);
            targets[i]->SetPosition(p);
        }
    }
};

// What one tracker's frame does, written out plainly over the tracker's
// nodes and gauges: the same engine calls, sums and writes.
struct SPlainTracker {
    CWorldNode* marker;
    CWorldNode* arrow;
    CAbsGauge* gauges[4];  // on-screen health, off-screen health, on-screen shield, off-screen shield
    float spin = 0.0f;

    explicit SPlainTracker(const CTargetTracker& tracker)
        : marker(tracker.GetTargetNode()), arrow(tracker.GetArrowNode()),
          gauges{tracker.GetOnScreenHealthGauge(), tracker.GetOffScreenHealthGauge(), tracker.GetOnScreenShieldGauge(),
                 tracker.GetOffScreenShieldGauge()}
    {
    }

    static CMatrix3 Turn(float a)
    {
        CMatrix3 m;
        RotateMatrixAboutZAxis(m, a);
        return m;
    }
    void Hide(bool onScreen, bool hidden)
    {
        (onScreen ? marker : arrow)->SetHiddenFlag(hidden);
        gauges[onScreen ? 0 : 1]->GetNode()->SetHiddenFlag(hidden);
        gauges[onScreen ? 2 : 3]->GetNode()->SetHiddenFlag(hidden);
    }

    void Frame(CAbs3DEngine& engine, CDestructible& target, float gameMs)
    {
        const float health = target.GetHullHitPoints() / target.GetHullMaxHitPoints();
        const float shield = target.GetShieldHitPoints() / target.GetShieldMaxHitPoints();
        const float values[4] = {health, health, shield, shield};
        for (int g = 0; g < 4; ++g) gauges[g]->SetCurrentValue(values[g]);
        const CCameraView& view = engine.GetViewport(0)->view;
        const float wr = float(view.width) / 640.0f, hr = float(view.height) / 448.0f;
        CVector3 p;
        float radius = 0.0f;
        target.GetPositionAndRadius(p, radius);
        CVector3 v;
        CCameraView::WorldToView(v, view, p);
        const bool behind = v.y < -0.001f;
        if (behind) v.y = -v.y;
        CVector3 s;
        if (!(v.y >= 0.001f) || !CCameraView::ProjectToScreen(s, view, v)) {
            Hide(true, true);
            Hide(false, true);
            return;
        }
        bool edge = false;
        if (behind) {
            Hide(true, true);
        } else {
            marker->SetLocalPosition(s.x, s.y, 0.0f);
            CVector3 rim;
            CCameraView::ProjectToScreen(rim, view, CVector3(v.x + radius, v.y, v.z));
            const float scale = std::min(std::max((rim.x - s.x) / 50.0f, 0.5f), 2.5f);
            const CVector3 scales(scale * wr, scale * hr, 1.0f);
            marker->SetScale(scales, true);
            for (int g : {0, 2}) {
                gauges[g]->SetPosition(s.x, s.y);
                static_cast<CWorldNode*>(gauges[g]->GetNode())->SetScale(scales, true);
            }
            spin += 2.7925267f * gameMs / 1000.0f;
            marker->SetLocalRotation(Turn(spin));
            Hide(true, false);
            const float e = 0.75f * marker->GetBoundingSphere().radius;
            edge = s.x - e < 0.0f || s.x + e > float(view.width) || s.y - e < 0.0f || s.y + e > float(view.height);
        }
        if (!behind && CCameraView::IsOnScreen(view, s) && !edge) {
            Hide(false, true);
            return;
        }
        Hide(false, false);
        const float cx = float(view.width / 2), cy = float(view.height / 2);
        const float a = FastAtan2(s.y - cy, s.x - cx);
        arrow->SetLocalRotation(Turn(a - kHalfPi));
        const float r = arrow->GetBoundingSphere().radius;
        const float rx = wr < 1.0f ? r * wr : r, ry = hr < 1.0f ? r * hr : r;
        const float c = FastAtan2(float(view.height), float(view.width));
        float x, y;
        if (a >= -c && a <= c) x = float(view.width) - rx, y = cy + (x - cx) * std::tan(a);
        else if (a > c && a <= kPi - c) y = float(view.height) - ry, x = cx - (y - cy) * std::tan(a - kHalfPi);
        else if (a >= -kPi + c && a < -c) y = ry, x = cx - (y - cy) * std::tan(a + kHalfPi);
        else x = rx, y = cy + (x - cx) * std::tan(a + kPi);
        arrow->SetLocalPosition(x, y, 0.0f);
        arrow->SetScale(CVector3(wr, hr, 1.0f), true);
        const CMatrix3 turn = Turn(a);
        for (int g : {1, 3}) {
            gauges[g]->SetPosition(x, y);
            static_cast<CWorldNode*>(gauges[g]->GetNode())->SetLocalRotation(turn);
            gauges[g]->SetScale(CVector3(hr, wr, 1.0f), true);
        }
    }
};

void Report(benchmark::State& state, uint64_t before)
{
    state.counters["allocs"] = double(gAllocations.load() - before) / double(state.iterations());
}

void TrackerFrame(benchmark::State& state)
{
    STrackerWorld<CTargetTracker> world(false);
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Move();
        for (CTargetTracker* tracker : world.trackers) tracker->Update(kFrameMs, kFrameMs);
    }
    Report(state, before);
}

void TrackerPlainLoop(benchmark::State& state)
{
    STrackerWorld<CTargetTracker> world(false);
    std::vector<SPlainTracker> plain;
    for (CTargetTracker* tracker : world.trackers) plain.emplace_back(*tracker);
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Move();
        for (int i = 0; i < kTrackers; ++i) plain[i].Frame(*world.engine, *world.targets[i], kFrameMs);
    }
    Report(state, before);
}

void CraftTrackerFrame(benchmark::State& state)
{
    STrackerWorld<CCraftTracker> world(true);
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Move();
        for (CCraftTracker* tracker : world.trackers) tracker->Update(kFrameMs, kFrameMs);
    }
    Report(state, before);
}

void CraftTrackerPlainLoop(benchmark::State& state)
{
    STrackerWorld<CCraftTracker> world(true);
    std::vector<SPlainTracker> plain;
    for (CCraftTracker* tracker : world.trackers) plain.emplace_back(*tracker);
    int frame = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Move();
        const int third = frame++ % 3;
        for (int i = 0; i < kTrackers; ++i) {
            if (i % 3 == third) {
                const CVector3 from = CVector3::FromArray(world.owner->GetNode()->GetBoundingSphere().centre);
                const CVector3 to = CVector3::FromArray(world.targets[i]->GetNode()->GetBoundingSphere().centre);
                benchmark::DoNotOptimize(world.task->TestSegment(from, to, world.owner, world.targets[i], true));
            }
            plain[i].Frame(*world.engine, *world.targets[i], kFrameMs);
        }
    }
    Report(state, before);
}

} // namespace

// A fifth of a second a repetition (thousands of frames), the least of five.
BENCHMARK(TrackerPlainLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(TrackerFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(CraftTrackerPlainLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(CraftTrackerFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
