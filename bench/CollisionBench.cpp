// The collision world over a terrain of 20,000 triangles in 100 tiles (one
// mesh shape each) with 500 moving records: terrain-height queries fresh
// and with each caller's hint side by side (callers moving a little, and
// roaming), blocked-segment queries with and without the records, and the
// tree update that follows the 500 records after each small move, and the
// whole collision pass over them. First, a dogfight: crafts and
// projectiles crowded in a 1 km box (one leaf of the tree), its pass with
// the leaf swept for candidates and testing every pair, against a plain
// sort and sweep of the same spheres that only counts overlapping pairs;
// both passes must take the same hits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "BenchTerrain.h"
#include "FrameBatches.h"
#include "collision/CollisionCounters.h"
#include "collision/CollisionRecord.h"

#include "collision/CollisionSector.h"
#include "collision/CollisionTask.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/WorldNode.h"

namespace {

using benchterrain::kTiles;
using benchterrain::kTileSize;
using benchterrain::MakeBox;
using benchterrain::MakeTile;
constexpr int kMovers = 500;
constexpr int kQueries = 1024;
constexpr int kCallers = 64;

// One craft for every four projectiles, in a box of 1 km: the crafts (5
// units of half extent) collide and are collided with, turn and fly at 150
// units a second; the projectiles (half a unit) are colliders flying
// straight at 600. Both turn back at the walls, never leaving the box.
// Unregistered, it is a twin of the world that only flies, whose moves are
// timed and taken off in place of the world's own.
class CDogfight {
public:
    explicit CDogfight(int records, bool registered = true)
    {
        if (registered) {
            mTask = std::make_unique<CCollisionTask>();
            mTask->SetWorldBounds(0, 0, 0, kSide, kSide, kSide);
            mTask->SetCollisionSkip(0);
        }
        std::mt19937 random(23);
        std::uniform_real_distribution<float> across(10.0f, kSide - 10.0f);
        std::uniform_real_distribution<float> direction(-1.0f, 1.0f);
        for (int i = 0; i < records; ++i) {
            const bool craft = i % 5 == 0;
            auto* actor = new CActor;
            actor->SetCollision(craft ? kActorCollider | kActorCollidee : kActorCollider);
            actor->SetNode(MakeBox(craft ? 5.0f : 0.5f));
            actor->SetPosition(CVector3(across(random), across(random), across(random)));
            if (mTask) mTask->RegisterObject(actor);
            mActors.push_back(actor);
            CVector3 v(direction(random), direction(random), direction(random));
            v = v * ((craft ? 150.0f : 600.0f) / std::max(v.Length(), 1e-3f));
            mVelocities.push_back(v);
        }
        for (CActor* actor : mActors)
            if (mTask) mRecords.push_back(mTask->GetRecord(actor));
    }
    ~CDogfight()
    {
        for (CActor* actor : mActors) {
            if (mTask) mTask->ReleaseObject(actor);
            delete actor;
        }
    }

    // A 60th of a second of flight.
    void Move()
    {
        for (size_t i = 0; i < mActors.size(); ++i) {
            CVector3 p;
            mActors[i]->GetPosition(p);
            p += mVelocities[i] * (1.0f / 60.0f);
            for (int axis = 0; axis < 3; ++axis) {
                float& at = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
                float& speed = axis == 0 ? mVelocities[i].x : axis == 1 ? mVelocities[i].y : mVelocities[i].z;
                if (at < 1.0f || at > kSide - 1.0f) speed = -speed;
                at = std::clamp(at, 1.0f, kSide - 1.0f);
            }
            mActors[i]->SetPosition(p);
        }
    }
    CCollisionTask& Task() { return *mTask; }
    const std::vector<CCollisionRecord*>& Records() const { return mRecords; }

    // The hits of one pass over the leaves as they stand, records tested
    // with the leaves swept or every pair tested: what each record took,
    // then the hit set in the order a report walks it.
    std::vector<float> Hits(uint32_t sweepThreshold)
    {
        for (CCollisionRecord* record : mRecords) record->ResetHit();
        const uint32_t kept = CCollisionSector::GetSweepThreshold();
        CCollisionSector::SetSweepThreshold(sweepThreshold);
        std::unordered_set<CCollisionRecord*> hits;
        CCollisionCounters counters;
        SCollisionPass pass;
        pass.hits = &hits;
        pass.counters = &counters;
        for (CCollisionSector* leaf : CCollisionSector::GetActiveLeaves()) leaf->CollideRecords(pass);
        CCollisionSector::SetSweepThreshold(kept);
        std::vector<float> taken;
        for (CCollisionRecord* record : mRecords) {
            const CCollisionRecord* other = record->GetCollidee();
            taken.push_back(other ? float(std::find(mRecords.begin(), mRecords.end(), other) - mRecords.begin()) : -1.0f);
            taken.push_back(record->GetHitDistance());
        }
        for (CCollisionRecord* record : hits)
            taken.push_back(float(std::find(mRecords.begin(), mRecords.end(), record) - mRecords.begin()));
        return taken;
    }

    static constexpr float kSide = 1000.0f;

private:
    std::unique_ptr<CCollisionTask> mTask;
    std::vector<CActor*> mActors;
    std::vector<CVector3> mVelocities;
    std::vector<CCollisionRecord*> mRecords;
};

// The collision pass of a dogfight of arg records: each frame the flight,
// then the task's whole pass (tree update, pair tests, report); arg 1 says
// whether crowded leaves are swept (else every pair is tested, as before
// the sweep). Before timing, 30 frames in which the two ways must take the
// same hits; then the allocations per pass are counted.
void BM_DogfightPass(benchmark::State& state)
{
    const bool sweep = state.range(1) != 0;
    CDogfight fight(static_cast<int>(state.range(0)));
    uint64_t hits = 0;
    for (int frame = 0; frame < 30; ++frame) {
        fight.Move();
        fight.Task().GetRoot()->Update(false);
        const std::vector<float> swept = fight.Hits(0);
        if (swept != fight.Hits(UINT32_MAX)) {
            state.SkipWithError("the swept pass took other hits than testing every pair");
            return;
        }
        fight.Task().Execute(16.0f, 16.0f);
    }
    const uint32_t kept = CCollisionSector::GetSweepThreshold();
    if (!sweep) CCollisionSector::SetSweepThreshold(UINT32_MAX);
    // Only the passes are timed, by hand, a batch between two reads of the
    // thread's processor time, so that the machine's other work does not
    // count; the moves between them are taken off, timed on a twin so that
    // every pass follows one frame of flight.
    CDogfight twin(static_cast<int>(state.range(0)), false);
    uint64_t passes = 0;
    TimeFrameBatchesOnTwin(
        state, kFramesPerBatch, gAllocations,
        [&] {
            fight.Task().GetCounters().Clear();
            fight.Task().Execute(16.0f, 16.0f);
            hits += fight.Task().GetCounters().actorVsActorChecks;
            ++passes;
        },
        [&] { fight.Move(); }, [&] { twin.Move(); });
    CCollisionSector::SetSweepThreshold(kept);
    state.counters["sphere tests"] = double(hits) / double(passes ? passes : 1);
    state.counters["leaves"] = double(CCollisionSector::GetActiveLeaves().size());
}
BENCHMARK(BM_DogfightPass)
    ->Args({250, 1})
    ->Args({500, 1})
    ->Args({250, 0})
    ->Args({500, 0})
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The fair baseline of a dogfight pass, written the plainest way over the
// same actors' nodes: each frame every record's world transform composed
// from its nodes' local ones (the model and its one mesh child), its world
// bound and the sphere swept from last frame's centre; the records sorted
// on the low x of their swept spheres and swept, each pair of a collider
// and a collidee whose x ranges meet tested sphere against sphere, and per
// collidee the nearest collider whose sphere meets its own kept. Its
// storage is kept from frame to frame.
class CPlainDogfightPass {
public:
    explicit CPlainDogfightPass(const std::vector<CCollisionRecord*>& records)
    {
        for (CCollisionRecord* record : records) {
            CActor* actor = record->GetObject();
            SBody body;
            body.model = actor->GetNode();
            body.mesh = body.model->GetNumChildren() ? (*body.model->GetChildren())[0] : nullptr;
            body.collider = actor->IsCollider();
            body.collidee = actor->IsCollidee();
            mBodies.push_back(body);
        }
        mSpheres.resize(mBodies.size());
        mHits.resize(mBodies.size());
        mOrder.reserve(mBodies.size());
    }

    void Pass()
    {
        const size_t n = mBodies.size();
        mOrder.clear();
        for (size_t i = 0; i < n; ++i) {
            SBody& body = mBodies[i];
            const CSGNode& model = *body.model;
            // The model is a root: its world transform is its local one.
            const CVector3 modelPos = CVector3::FromArray(model.GetLocalPosition());
            const CMatrix3& modelRot = model.GetLocalRotation();
            const float* modelScale = model.GetLocalScale();
            CBoundingSphere bound = WorldBound(model.GetOwnBound(), modelPos, modelRot, modelScale);
            if (body.mesh) {
                const CSGNode& mesh = *body.mesh;
                const float* local = mesh.GetLocalPosition();
                const float* meshLocalScale = mesh.GetLocalScale();
                const CVector3 meshPos =
                    modelPos + modelRot.Transform(CVector3(local[0] * modelScale[0], local[1] * modelScale[1],
                                                           local[2] * modelScale[2]));
                CMatrix3 meshRot;
                CMatrix3::Multiply(meshRot, mesh.GetLocalRotation(), modelRot);
                const float meshScale[3] = {modelScale[0] * meshLocalScale[0], modelScale[1] * meshLocalScale[1],
                                            modelScale[2] * meshLocalScale[2]};
                CBoundingSphere::Merge(bound, WorldBound(mesh.GetOwnBound(), meshPos, meshRot, meshScale));
            }
            CBoundingSphere swept = bound;
            if (body.seen && bound.GetCentre() != body.previous)
                CBoundingSphere::Merge(swept, CBoundingSphere(body.previous.x, body.previous.y, body.previous.z,
                                                              bound.radius));
            body.previous = bound.GetCentre();
            body.seen = true;
            mSpheres[i] = swept;
            mHits[i] = -1;
            if (body.collider || body.collidee) mOrder.push_back({swept.centre[0] - swept.radius, uint32_t(i)});
        }
        std::sort(mOrder.begin(), mOrder.end(), [](const SEnd& a, const SEnd& b) { return a.lo < b.lo; });
        mTests = 0;
        for (size_t p = 0; p < mOrder.size(); ++p) {
            const uint32_t i = mOrder[p].index;
            const float hi = mSpheres[i].centre[0] + mSpheres[i].radius;
            for (size_t q = p + 1; q < mOrder.size() && mOrder[q].lo <= hi; ++q) {
                const uint32_t j = mOrder[q].index;
                if (mBodies[i].collidee && mBodies[j].collider) Test(i, j);
                if (mBodies[j].collidee && mBodies[i].collider) Test(j, i);
            }
        }
    }

    // Whether the swept spheres of two records meet, as the pass tests them.
    bool Meet(size_t a, size_t b) const
    {
        const float reach = mSpheres[a].radius + mSpheres[b].radius;
        return (mSpheres[a].GetCentre() - mSpheres[b].GetCentre()).LengthSquared() < reach * reach;
    }
    const CBoundingSphere& Swept(size_t i) const { return mSpheres[i]; }
    int32_t Hit(size_t i) const { return mHits[i]; }
    uint64_t Tests() const { return mTests; }

private:
    struct SBody {
        CSGNode* model = nullptr;
        CSGNode* mesh = nullptr;
        bool collider = false;
        bool collidee = false;
        bool seen = false;
        CVector3 previous;
        float nearest = 0.0f;
    };
    struct SEnd {
        float lo;
        uint32_t index;
    };

    static CBoundingSphere WorldBound(const CBoundingSphere& own, const CVector3& pos, const CMatrix3& rot,
                                      const float* scale)
    {
        const CVector3 c = own.GetCentre();
        const CVector3 centre = pos + rot.Transform(CVector3(c.x * scale[0], c.y * scale[1], c.z * scale[2]));
        const float s = std::max({std::fabs(scale[0]), std::fabs(scale[1]), std::fabs(scale[2])});
        return CBoundingSphere(centre.x, centre.y, centre.z, own.radius * s);
    }

    // Collidee a against collider b: the nearest meeting sphere is a's hit.
    void Test(uint32_t a, uint32_t b)
    {
        ++mTests;
        const CVector3 d = mSpheres[a].GetCentre() - mSpheres[b].GetCentre();
        const float reach = mSpheres[a].radius + mSpheres[b].radius;
        const float d2 = d.LengthSquared();
        if (!(d2 < reach * reach)) return;
        if (mHits[a] >= 0 && !(d2 < mBodies[a].nearest)) return;
        mHits[a] = int32_t(b);
        mBodies[a].nearest = d2;
    }

    std::vector<SBody> mBodies;
    std::vector<CBoundingSphere> mSpheres;
    std::vector<int32_t> mHits;
    std::vector<SEnd> mOrder;
    uint64_t mTests = 0;
};

// Before timing, the baseline is run over 30 frames of the program's own
// dogfight: every swept sphere must agree with the record's (to a
// thousandth of a unit), and every hit the program's pass takes must be
// a pair whose spheres meet in the baseline; empty when all agree.
std::string PlainPassDisagrees(CDogfight& fight, CPlainDogfightPass& plain)
{
    const std::vector<CCollisionRecord*>& records = fight.Records();
    for (int frame = 0; frame < 30; ++frame) {
        fight.Move();
        fight.Task().GetRoot()->Update(false);
        const std::vector<float> hits = fight.Hits(0);
        plain.Pass();
        for (size_t i = 0; frame > 0 && i < records.size(); ++i) {
            const CBoundingSphere& a = records[i]->GetSweptSphere();
            const CBoundingSphere& b = plain.Swept(i);
            const float off = std::max({std::fabs(a.centre[0] - b.centre[0]), std::fabs(a.centre[1] - b.centre[1]),
                                        std::fabs(a.centre[2] - b.centre[2]), std::fabs(a.radius - b.radius)});
            if (!(off <= 1e-3f))
                return "record " + std::to_string(i) + "'s swept sphere is " + std::to_string(off) + " off";
            const int other = int(hits[2 * i]);
            if (other >= 0 && !plain.Meet(i, size_t(other)))
                return "the program's hit of record " + std::to_string(i) + " is not a meeting in the baseline";
        }
        fight.Task().Execute(16.0f, 16.0f);
    }
    return {};
}

// The baseline beside the pass: the same dogfight, the same flight between
// frames (taken off, timed on a twin), the fair plain pass above timed in
// the same batches.
void BM_DogfightPlainPass(benchmark::State& state)
{
    CDogfight fight(static_cast<int>(state.range(0)));
    CPlainDogfightPass plain(fight.Records());
    const std::string disagreement = PlainPassDisagrees(fight, plain);
    if (!disagreement.empty()) {
        state.SkipWithError(disagreement.c_str());
        return;
    }
    CDogfight twin(static_cast<int>(state.range(0)), false);
    uint64_t tests = 0, passes = 0;
    TimeFrameBatchesOnTwin(
        state, kFramesPerBatch, gAllocations,
        [&] {
            plain.Pass();
            tests += plain.Tests();
            ++passes;
        },
        [&] { fight.Move(); }, [&] { twin.Move(); });
    state.counters["sphere tests"] = double(tests) / double(passes ? passes : 1);
}
BENCHMARK(BM_DogfightPlainPass)->Arg(250)->Arg(500)->UseManualTime()->MinTime(kBatchMinSeconds)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

// The baseline: a plain sort and sweep over the same swept spheres that
// only counts the overlapping pairs.
void BM_DogfightSortAndSweep(benchmark::State& state)
{
    CDogfight fight(static_cast<int>(state.range(0)));
    for (int frame = 0; frame < 30; ++frame) {
        fight.Move();
        fight.Task().Execute(16.0f, 16.0f);
    }
    fight.Move();
    fight.Task().GetRoot()->Update(false);
    struct SSphere {
        float lo, hi, y, z, r;
    };
    std::vector<SSphere> spheres;
    for (CCollisionRecord* record : fight.Records()) {
        const CBoundingSphere& s = record->GetSweptSphere();
        spheres.push_back({s.centre[0] - s.radius, s.centre[0] + s.radius, s.centre[1], s.centre[2], s.radius});
    }
    std::vector<SSphere> sorted(spheres.size());
    uint64_t overlaps = 0;
    const auto pass = [&] {
        sorted.assign(spheres.begin(), spheres.end());
        std::sort(sorted.begin(), sorted.end(), [](const SSphere& a, const SSphere& b) { return a.lo < b.lo; });
        uint64_t count = 0;
        for (size_t p = 0; p < sorted.size(); ++p)
            for (size_t q = p + 1; q < sorted.size() && sorted[q].lo < sorted[p].hi; ++q) {
                const float dx = (sorted[q].lo + sorted[q].r) - (sorted[p].lo + sorted[p].r);
                const float dy = sorted[q].y - sorted[p].y, dz = sorted[q].z - sorted[p].z;
                const float reach = sorted[p].r + sorted[q].r;
                count += dx * dx + dy * dy + dz * dz < reach * reach;
            }
        overlaps = count;
        benchmark::DoNotOptimize(count);
    };
    TimeFrameBatches(state, kFramesPerBatch, nullptr, pass, kNoMove);
    state.counters["overlapping pairs"] = double(overlaps);
}
BENCHMARK(BM_DogfightSortAndSweep)->Arg(250)->Arg(500)->UseManualTime()->MinTime(kBatchMinSeconds)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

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

// kCallers callers in turn, each moving between its queries by stride
// along x and half that along y (eight rounds over, then back), ask for the
// terrain height under them, each with its own hint when hints are given.
void QueryTerrain(benchmark::State& state, float stride, std::vector<uint32_t>* hints)
{
    SWorld& world = World();
    size_t i = 0, round = 0;
    CVector3 normal;
    for (auto _ : state) {
        const size_t caller = i++ % kCallers;
        if (caller == 0) ++round;
        CVector3 p = world.probes[caller] + CVector3(stride * (round % 8), 0.5f * stride * (round % 8), 0.0f);
        benchmark::DoNotOptimize(world.task->GetTerrainHeight(p, normal, hints ? &(*hints)[caller] : nullptr));
    }
}

// Callers moving half a unit between queries, without hints.
void BM_TerrainHeightFresh(benchmark::State& state) { QueryTerrain(state, 0.5f, nullptr); }
BENCHMARK(BM_TerrainHeightFresh);

// The callers (fewer than the hint entries, as the crafts and cameras of a
// mission are) with their hints, moving arg / 2 units between queries:
// arg 1 as the fresh ones; arg 80 roams 40 units, so a query mostly leaves
// the triangle its hint keeps and the hint's shape is searched.
void BM_TerrainHeightHinted(benchmark::State& state)
{
    SWorld& world = World();
    std::vector<uint32_t> hints(kCallers, 0);
    CVector3 normal;
    for (int i = 0; i < kCallers; ++i) {
        CVector3 p = world.probes[i];
        world.task->GetTerrainHeight(p, normal, &hints[i]);
    }
    QueryTerrain(state, 0.5f * static_cast<float>(state.range(0)), &hints);
}
BENCHMARK(BM_TerrainHeightHinted)->Arg(1)->Arg(80);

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
