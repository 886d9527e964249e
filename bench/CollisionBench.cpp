// The collision world over a terrain of 20,000 triangles in 100 tiles (one
// mesh shape each) with 500 moving records: terrain-height queries fresh
// and with each caller's hint side by side (callers moving a little, and
// roaming), blocked-segment queries with and without the records, and the
// tree update that follows the 500 records after each small move, and the
// whole collision pass over them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "collision/CollisionSector.h"
#include "collision/CollisionTask.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/WorldNode.h"

namespace {

constexpr int kTiles = 10;          // per side
constexpr int kCells = 10;          // per tile side; 2 triangles each
constexpr float kTileSize = 1000.0f;
constexpr int kMovers = 500;
constexpr int kQueries = 1024;
constexpr int kCallers = 64;

float Hill(float x, float y) { return 40.0f * std::sin(x * 0.003f) * std::cos(y * 0.002f); }

CMeshNode* MakeTile(float x0, float y0)
{
    auto* node = new CMeshNode;
    CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
    const float step = kTileSize / kCells;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            const float x = x0 + step * i, y = y0 + step * j;
            sub->AddVertex(x, y, Hill(x, y));
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const auto a = static_cast<uint16_t>(j * (kCells + 1) + i);
            sub->AddTriangle(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + kCells + 2));
            sub->AddTriangle(a, static_cast<uint16_t>(a + kCells + 2), static_cast<uint16_t>(a + kCells + 1));
        }
    node->UpdateRadiusFromMesh();
    node->SetFlags(kMeshNodeHeightProbes | kMeshNodeCollidable);
    return node;
}

CModelNode* MakeBox(float h)
{
    auto* mesh = new CMeshNode;
    CAbsSubMesh* sub = mesh->GetMesh()->AddSubMesh();
    for (int i = 0; i < 8; ++i) sub->AddVertex((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    const uint16_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) sub->AddTriangle(f[0], f[1], f[2]);
    mesh->UpdateRadiusFromMesh();
    auto* model = new CModelNode;
    model->AddLODChild(mesh, 0, 0);
    return model;
}

struct SWorld {
    std::unique_ptr<CCollisionTask> task;
    CWorldNode* terrain = nullptr;
    std::vector<CActor*> movers;
    std::vector<CVector3> velocities;
    std::vector<CVector3> probes;
    std::vector<CVector3> from, to;

    SWorld()
    {
        task = std::make_unique<CCollisionTask>();
        terrain = new CWorldNode;
        terrain->AddRef();
        for (int j = 0; j < kTiles; ++j)
            for (int i = 0; i < kTiles; ++i) terrain->AddChild(MakeTile(i * kTileSize, j * kTileSize));
        std::vector<CSGNode*> nodes;
        terrain->CollectNodes(nodes);
        for (CSGNode* node : nodes) task->RegisterModelNode(node, nullptr, nullptr);

        std::mt19937 random(11);
        const float extent = kTiles * kTileSize;
        std::uniform_real_distribution<float> across(10.0f, extent - 10.0f);
        std::uniform_real_distribution<float> speed(-30.0f, 30.0f);
        for (int i = 0; i < kMovers; ++i) {
            auto* actor = new CActor;
            actor->SetCollision(i % 5 == 0 ? kActorCollider | kActorCollidee : kActorCollidee);
            actor->SetNode(MakeBox(3.0f));
            actor->SetPosition(CVector3(across(random), across(random), 100.0f));
            task->RegisterObject(actor);
            movers.push_back(actor);
            velocities.emplace_back(speed(random), speed(random), 0.0f);
        }
        for (int i = 0; i < kQueries; ++i) {
            probes.emplace_back(across(random), across(random), 0.0f);
            const CVector3 a(across(random), across(random), 200.0f);
            from.push_back(a);
            to.push_back(a + CVector3(speed(random) * 20.0f, speed(random) * 20.0f, -230.0f));
        }
    }
    ~SWorld()
    {
        for (CActor* actor : movers) {
            task->ReleaseObject(actor);
            delete actor;
        }
        task.reset();
        terrain->Release();
    }
};

SWorld& World()
{
    static SWorld world;
    return world;
}

// The same callers and moves without hints.
void BM_TerrainHeightFresh(benchmark::State& state)
{
    SWorld& world = World();
    size_t i = 0, round = 0;
    CVector3 normal;
    for (auto _ : state) {
        const size_t caller = i++ % kCallers;
        if (caller == 0) ++round;
        CVector3 p = world.probes[caller] + CVector3(0.5f * (round % 8), 0.25f * (round % 8), 0.0f);
        benchmark::DoNotOptimize(world.task->GetTerrainHeight(p, normal));
    }
}
BENCHMARK(BM_TerrainHeightFresh);


// kCallers callers (fewer than the hint entries, as the crafts and cameras
// of a mission are), each moving a little between its queries and keeping
// its own hint.
void BM_TerrainHeightHinted(benchmark::State& state)
{
    SWorld& world = World();
    std::vector<uint32_t> hints(kCallers, 0);
    CVector3 normal;
    for (int i = 0; i < kCallers; ++i) {
        CVector3 p = world.probes[i];
        world.task->GetTerrainHeight(p, normal, &hints[i]);
    }
    size_t i = 0, round = 0;
    for (auto _ : state) {
        const size_t caller = i++ % kCallers;
        if (caller == 0) ++round;
        CVector3 p = world.probes[caller] + CVector3(0.5f * (round % 8), 0.25f * (round % 8), 0.0f);
        benchmark::DoNotOptimize(world.task->GetTerrainHeight(p, normal, &hints[caller]));
    }
}
BENCHMARK(BM_TerrainHeightHinted);

// The same callers roaming 40 units between their queries: each query
// mostly leaves the triangle its hint keeps, so the hint's shape is
// searched and its entry refilled.
void BM_TerrainHeightHintedRoaming(benchmark::State& state)
{
    SWorld& world = World();
    std::vector<uint32_t> hints(kCallers, 0);
    size_t i = 0, round = 0;
    CVector3 normal;
    for (auto _ : state) {
        const size_t caller = i++ % kCallers;
        if (caller == 0) ++round;
        CVector3 p = world.probes[caller] + CVector3(40.0f * (round % 8), 30.0f * (round % 8), 0.0f);
        benchmark::DoNotOptimize(world.task->GetTerrainHeight(p, normal, &hints[caller]));
    }
}
BENCHMARK(BM_TerrainHeightHintedRoaming);

// Segments from 200 above the hills down through them; arg 1 also tests the
// records.
void BM_SegmentBlocked(benchmark::State& state)
{
    SWorld& world = World();
    const bool objects = state.range(0) != 0;
    size_t i = 0;
    for (auto _ : state) {
        const size_t q = i++ % kQueries;
        benchmark::DoNotOptimize(world.task->IsSegmentBlocked(world.from[q], world.to[q], objects));
    }
}
BENCHMARK(BM_SegmentBlocked)->Arg(0)->Arg(1);

// One frame of the tree: every record moves by its velocity over 1/60 s
// (turning back at the edges), then the tree follows them.
void BM_TreeUpdate500(benchmark::State& state)
{
    SWorld& world = World();
    const float extent = kTiles * kTileSize;
    for (auto _ : state) {
        for (int i = 0; i < kMovers; ++i) {
            CVector3 p;
            world.movers[i]->GetPosition(p);
            p += world.velocities[i] * (1.0f / 60.0f) * 10.0f;
            if (p.x < 0 || p.x > extent) world.velocities[i].x = -world.velocities[i].x;
            if (p.y < 0 || p.y > extent) world.velocities[i].y = -world.velocities[i].y;
            world.movers[i]->SetPosition(p);
        }
        benchmark::DoNotOptimize(world.task->GetRoot()->Update(false));
    }
    state.counters["leaves"] = static_cast<double>(CCollisionSector::GetActiveLeaves().size());
}
BENCHMARK(BM_TreeUpdate500);

// One collision pass over the 500 records (every fifth a fast collider,
// the rest collidees) after each small move: the tree update, the broad
// phase of every sector, the pair tests and the report.
void BM_CollisionPass500(benchmark::State& state)
{
    SWorld& world = World();
    const float extent = kTiles * kTileSize;
    world.task->SetCollisionSkip(0);
    uint64_t hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMovers; ++i) {
            CVector3 p;
            world.movers[i]->GetPosition(p);
            p += world.velocities[i] * (1.0f / 60.0f) * (i % 5 == 0 ? 40.0f : 10.0f);
            if (p.x < 0 || p.x > extent) world.velocities[i].x = -world.velocities[i].x;
            if (p.y < 0 || p.y > extent) world.velocities[i].y = -world.velocities[i].y;
            world.movers[i]->SetPosition(p);
        }
        world.task->Execute(16.0f, 16.0f);
        hits += world.task->GetCounters().actorsChecked;
        world.task->GetCounters().Clear();
    }
    state.counters["actors checked"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
    world.task->SetCollisionSkip(CCollisionTask::kDefaultFrameSkip - 1);
}
BENCHMARK(BM_CollisionPass500)->Unit(benchmark::kMicrosecond);

}  // namespace
