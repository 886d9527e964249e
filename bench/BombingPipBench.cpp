// The bombing pip's work on every frame: a pip in overlay mode on the
// player's craft, which flies level over the benchmarks' terrain (rolling
// hills of 20,000 triangles) ahead of the camera of panel 0. Every fifth
// counted update launches a ballistic arc and asks the collision task where
// it meets the ground, then tests whether the view of the point is blocked;
// in between the marker glides between the last two impacts. One iteration
// is one frame of 16.7 ms game time.
//  - PipFrame: CBombingPip::Update.
//  - PipPlainFrame, the baseline: a plain function making the same
//    CBallisticArc::Init and FindHit every fifth frame, the same
//    interpolation, projection, blocked-segment test and writes into the
//    same kind of node.
// Goal: within 1.2x of the baseline; the pip's CPU time per frame is also
// its share of the 16.7 ms frame. Run pinned to one core with the sides
// interleaved, and read the CPU column:
//   taskset -c 2 build/bench/bench_BombingPipBench --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "BenchTerrain.h"

#include <cmath>
#include <memory>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "craft/Craft.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/math/BallisticArc.h"
#include "hud/BombingPip.h"
#include "script/scene/Scene.h"
#include "storage/ResourceManager.h"
#include "support/TriangleModel.h"

namespace {

constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr uint32_t kEvery = 5;
constexpr float kArcDuration = 20.0f;

// The classes, the database, the engine (panel 0 looks from the origin
// along +y), a collision task over the benchmarks' terrain, a scene with
// ground and flat gravity, the pip's model, the player's craft and the pip.
struct SPipWorld {
    std::unique_ptr<C3DEngine> engine;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<CCollisionTask> task;
    CScene scene;
    CWorldNode* terrain = nullptr;
    CCraft* craft = nullptr;
    CBombingPip* pip = nullptr;
    int frame = 0;

    SPipWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(0);
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        engine = std::make_unique<C3DEngine>();
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        task = std::make_unique<CCollisionTask>();
        task->SetWorldBounds(0.0f, 0.0f, -1000.0f, benchterrain::kExtent, benchterrain::kExtent, 1000.0f);
        GetClassManager()->RegisterObject("CollisionTask", task.get());
        terrain = benchterrain::MakeRegisteredTerrain(*task);
        scene.SetTerrainFlag(true);
        GetClassManager()->RegisterObject("Scene", &scene);
        resources = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        resources->AddResource(MakeTriangleModel("pip.pmdl", 1));

        craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        craft->SetNode(new CWorldNode);
        craft->SetName("player");
        craft->SetAffiliation(kAffiliationFriendly);
        engine->GetDynamicRootNode()->AddChild(craft->GetNode());
        database->AddObject(craft, nullptr);
        craft->SetVelocity(CVector3(0.0f, 100.0f, 0.0f));

        pip = dynamic_cast<CBombingPip*>(GetClassManager()->CreateObject(CBombingPip::kClassID, nullptr));
        pip->SetName("pip");
        pip->SetProperty("pippermodel", CValue("pip.pmdl"));
        pip->SetProperty("use3d", CValue(false));
        database->AddObject(pip, nullptr);
        pip->ApplyProperties();
        pip->SetCraft(craft);
        pip->Show(0);
        Move();
    }
    ~SPipWorld()
    {
        pip->Hide(0);
        CVoskarGOD::DeleteGOD();
        GetClassManager()->UnregisterObject("ResMgr");
        GetClassManager()->UnregisterObject("Scene");
        GetClassManager()->UnregisterObject("CollisionTask");
        GetClassManager()->UnregisterObject("3DEngine");
        resources.reset();
        task.reset();
        terrain->Release();
        engine.reset();
    }

    // Level flight along +y, 200 units up, 300 to the side of the camera;
    // back to the start after 6 km.
    void Move()
    {
        const float y = 500.0f + std::fmod(float(frame++) * 100.0f * kFrameMs / 1000.0f, 6000.0f);
        craft->SetPosition(CVector3(300.0f, y, 200.0f));
    }
};

// The pip's work written out plainly, into the same node.
struct SPlainPip {
    CCraft* craft = nullptr;
    CWorldNode* node = nullptr;
    CCollisionTask* task = nullptr;
    CAbs3DEngine* engine = nullptr;
    CVector3 muzzle{0.0f, 90.0f, 0.0f};
    CVector3 previous, impact;
    uint32_t counter = 0;
    bool hit = false;
    bool blocked = true;
    bool hidden = false;

    void Frame()
    {
        const bool predicted = counter % kEvery == 0;
        CVector3 shown = previous;
        if (predicted) {
            previous = impact;
            const CVector3 start = CVector3::FromArray(GetNodeWorldPosition(craft->GetNode()));
            const CMatrix3& rotation = *GetNodeWorldOrientation(craft->GetNode());
            const CVector3 launch = craft->GetVelocity() + rotation.GetRow(0) * muzzle.x +
                                    rotation.GetRow(1) * muzzle.y + rotation.GetRow(2) * muzzle.z;
            CBallisticArc arc;
            CBallisticArc::Init(arc, start, launch, kArcDuration, CBombingPip::kGravity);
            CVector3 point, normal;
            hit = task->FindHit(arc, point, normal);
            if (hit) impact = point + normal * CBombingPip::kSurfaceLift;
            shown = previous;
        } else if (hit && counter >= kEvery) {
            const float t = float(counter % kEvery) / float(kEvery);
            shown = impact * t + previous * (1.0f - t);
        }
        ++counter;
        const CViewport* viewport = engine->GetViewport(0);
        CVector3 view, screen;
        hidden = !hit || !CCameraView::IsPointVisible(viewport->view, shown);
        if (!hidden) {
            CCameraView::WorldToView(view, viewport->view, shown);
            hidden = !CCameraView::ProjectToScreen(screen, viewport->view, view);
        }
        if (hidden) return;
        node->SetLocalPosition(screen.x, screen.y, 0.0f);
        if (predicted) {
            const CVector3 from = CVector3::FromArray(GetNodeWorldPosition(craft->GetNode()));
            blocked = task->IsSegmentBlockedIgnoring(from, shown, craft, true) == 0;
        }
        const float scale = blocked ? CBombingPip::kBlockedScale : CBombingPip::kClearScale;
        node->SetScale(CVector3(scale, scale, scale), false);
    }
};

void Report(benchmark::State& state, uint64_t before, bool shown)
{
    state.counters["allocs"] = double(gAllocations.load() - before) / double(state.iterations());
    state.counters["shown"] = shown ? 1.0 : 0.0;
}

void PipFrame(benchmark::State& state)
{
    SPipWorld world;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Move();
        world.pip->Update(kFrameMs, kFrameMs);
    }
    if (!world.pip->HasHit()) state.SkipWithError("the pip's arc never met the terrain");
    Report(state, before, !world.pip->IsHidden());
}

void PipPlainFrame(benchmark::State& state)
{
    SPipWorld world;
    SPlainPip plain;
    plain.craft = world.craft;
    plain.node = dynamic_cast<CWorldNode*>(world.pip->GetNode());
    plain.task = world.task.get();
    plain.engine = world.engine.get();
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Move();
        plain.Frame();
    }
    if (!plain.hit) state.SkipWithError("the plain arc never met the terrain");
    Report(state, before, !plain.hidden);
}

} // namespace

// A fifth of a second a repetition (thousands of frames), the least of five.
BENCHMARK(PipPlainFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(PipFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
