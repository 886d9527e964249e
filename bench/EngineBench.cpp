// Collision queries on terrain meshes of 2,000 and 20,000 triangles (the
// argument): vertical and slanted segments, falling arcs and height probes,
// each through the mesh's box trees and, side by side, against every
// triangle without them. Then the draw lists of one two-panel frame over
// 2,000 mesh nodes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Renderer.h"
#include "engine3d/Voskar3DEngine.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/math/BallisticArc.h"
#include "geometry/math/Triangle.h"
#include "god/GameObjectDB.h"

namespace {

constexpr float kCell = 10.0f;

// A square grid of cells, two triangles each, over gentle hills.
std::unique_ptr<CAnimatedMesh> MakeTerrain(int triangles) {
    const int cells = static_cast<int>(std::lround(std::sqrt(triangles / 2.0)));
    auto mesh = std::make_unique<CAnimatedMesh>();
    CAbsSubMesh* s = mesh->AddSubMesh();
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            s->AddVertex(x * kCell, y * kCell, 20.0f * std::sin(x * 0.3f) * std::cos(y * 0.2f));
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
            const auto a = static_cast<uint16_t>(y * (cells + 1) + x);
            const auto b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + cells + 1);
            const auto d = static_cast<uint16_t>(c + 1);
            s->AddTriangle(a, b, d);
            s->AddTriangle(a, d, c);
        }
    mesh->Prepare();
    return mesh;
}

struct SQueries {
    std::vector<CVector3> from, to;
    std::vector<CBallisticArc> arcs;
    std::vector<CVector3> probes;
};

SQueries MakeQueries(const CAbsMesh& mesh, int count) {
    const float size = const_cast<CAbsMesh&>(mesh).GetBoundingBox().max[0];
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0.0f, size);
    SQueries q;
    for (int i = 0; i < count; ++i) {
        const float x = across(random), y = across(random);
        if (i % 2 == 0) {
            q.from.emplace_back(x, y, 100.0f);
            q.to.emplace_back(x, y, -100.0f);
        } else { // slanted, 60 units across
            q.from.emplace_back(x, y, 60.0f);
            q.to.emplace_back(x + 40.0f, y + 40.0f, -30.0f);
        }
        CBallisticArc arc;
        CBallisticArc::Init(arc, CVector3(x, y, 80.0f), CVector3(30.0f, 10.0f, 20.0f), 4.0f, -40.0f);
        q.arcs.push_back(arc);
        q.probes.emplace_back(across(random), across(random), 0.0f);
    }
    return q;
}

// The same questions answered by testing every collision triangle.
bool BruteSegment(const CAbsSubMesh& s, const CVector3& from, const CVector3& to, float& distance) {
    bool found = false;
    for (uint32_t i = 0; i < s.GetNumCollisionTriangles(); ++i) {
        CTriangle tri;
        CVector3 hit;
        if (s.GetCollisionTriangle(i, tri) && tri.IntersectSegment(from, to, hit)) {
            const float d = (hit - from).Length();
            if (d < distance) {
                distance = d;
                found = true;
            }
        }
    }
    return found;
}

bool BruteArc(const CAbsSubMesh& s, const CBallisticArc& arc, float& time) {
    bool found = false;
    for (uint32_t i = 0; i < s.GetNumCollisionTriangles(); ++i) {
        CTriangle tri;
        CVector3 point;
        if (s.GetCollisionTriangle(i, tri) && tri.IntersectRay(arc, time, point)) found = true;
    }
    return found;
}

bool BruteHeight(const CAbsSubMesh& s, float x, float y, float& height) {
    bool found = false;
    for (uint32_t i = 0; i < s.GetNumCollisionTriangles(); ++i) {
        CTriangle tri;
        float h;
        CVector3 n;
        if (s.GetCollisionTriangle(i, tri) && GetTriangleHeightAt(tri, x, y, h, n) && (!found || h > height)) {
            height = h;
            found = true;
        }
    }
    return found;
}

constexpr int kQueries = 256;

// Times kQueries calls of query(mesh, queries, i) on the terrain of the
// benchmark's argument.
template <class Query>
void RunQueries(benchmark::State& state, const Query& query) {
    auto mesh = MakeTerrain(static_cast<int>(state.range(0)));
    const SQueries q = MakeQueries(*mesh, kQueries);
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i) hits += query(*mesh, q, i);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_SegmentTree(benchmark::State& state) {
    RunQueries(state, [](CAbsMesh& mesh, const SQueries& q, int i) {
        float d = 1e9f;
        CVector3 n;
        return mesh.IntersectSegment(q.from[i], q.to[i], d, n, true);
    });
}

void BM_SegmentEveryTriangle(benchmark::State& state) {
    RunQueries(state, [](CAbsMesh& mesh, const SQueries& q, int i) {
        float d = 1e9f;
        return BruteSegment(*mesh.GetSubMesh(0), q.from[i], q.to[i], d);
    });
}

void BM_ArcTree(benchmark::State& state) {
    RunQueries(state, [](CAbsMesh& mesh, const SQueries& q, int i) {
        float t = 1e9f;
        CVector3 n;
        return mesh.IntersectSphere(q.arcs[i], t, n);
    });
}

void BM_ArcEveryTriangle(benchmark::State& state) {
    RunQueries(state, [](CAbsMesh& mesh, const SQueries& q, int i) {
        float t = 1e9f;
        return BruteArc(*mesh.GetSubMesh(0), q.arcs[i], t);
    });
}

void BM_HeightTree(benchmark::State& state) {
    RunQueries(state, [](CAbsMesh& mesh, const SQueries& q, int i) {
        float h;
        CVector3 n;
        uint32_t sub;
        return mesh.GetHeightAt(q.probes[i].x, q.probes[i].y, h, n, sub);
    });
}

void BM_HeightEveryTriangle(benchmark::State& state) {
    RunQueries(state, [](CAbsMesh& mesh, const SQueries& q, int i) {
        float h;
        return BruteHeight(*mesh.GetSubMesh(0), q.probes[i].x, q.probes[i].y, h);
    });
}

// A fifth of a second a case: thousands of queries through the tree, one
// pass or a few over every triangle.
BENCHMARK(BM_SegmentTree)->Arg(2000)->Arg(20000)->MinTime(0.2);
BENCHMARK(BM_SegmentEveryTriangle)->Arg(2000)->Arg(20000)->MinTime(0.2);
BENCHMARK(BM_ArcTree)->Arg(2000)->Arg(20000)->MinTime(0.2);
BENCHMARK(BM_ArcEveryTriangle)->Arg(2000)->Arg(20000)->MinTime(0.2);
BENCHMARK(BM_HeightTree)->Arg(2000)->Arg(20000)->MinTime(0.2);
BENCHMARK(BM_HeightEveryTriangle)->Arg(2000)->Arg(20000)->MinTime(0.2);

// Takes the lists and draws nothing.
class CNullRenderer : public CRenderer {
public:
    uint32_t GetClassID() const override { return 99998; }
    int32_t Initialize() override { return 0; }
    int32_t Shutdown() override { return 0; }
    int32_t SetDisplayMode(const CDisplayMode& mode) override {
        mMode = mode;
        return 0;
    }
    void ReleaseDisplay() override {}
    const CDisplayMode& GetDisplayMode() const override { return mMode; }
    void WriteScreenShot() override {}
    void ListFrameTextures() override {}
    SRenderStatistics GetStatistics() const override { return {}; }
    int32_t CreateDeviceTexture(CTexture*, uint32_t& bytes) override {
        bytes = 0;
        return 1;
    }
    void ReleaseDeviceTexture(CTexture*) override {}
    void BeginFrame() override {}
    void DrawPanel(const CPanelDrawList& list) override { items += list.items.size(); }
    void EndFrame() override {}
    size_t items = 0;

private:
    CDisplayMode mMode;
};

// 2,000 mesh nodes of two sub-meshes on a 50 x 40 grid, a tenth of them
// translucent, seen by two panels from opposite corners; half the nodes
// move each frame so their transforms and bounds are recomputed.
void BM_TwoPanelFrame(benchmark::State& state) {
    // The program's classes, once for every run of the benchmark.
    static const bool ready = (EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    SetLogEcho(0);
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    {
        CVoskar3DEngine engine;
        CNullRenderer renderer;
        engine.SetRenderer(&renderer);
        engine.SetNumPanels(2);
        std::vector<CWorldNode*> places;
        for (int i = 0; i < 2000; ++i) {
            auto* place = new CWorldNode;
            place->SetLocalPosition(static_cast<float>(i % 50) * 20.0f, static_cast<float>(i / 50) * 20.0f, 0.0f);
            auto* mesh = new CMeshNode;
            for (int k = 0; k < 2; ++k) {
                CAbsSubMesh* s = mesh->GetMesh()->AddSubMesh();
                s->AddVertex(-1, 0, 0);
                s->AddVertex(1, 0, 0);
                s->AddVertex(0, 0, 2);
                s->AddTriangle(0, 1, 2);
                if (i % 10 == 0) s->SetVertexAlpha(true);
            }
            mesh->UpdateRadiusFromMesh();
            place->AddChild(mesh);
            engine.GetDynamicRootNode()->AddChild(place);
            places.push_back(place);
        }
        CCameraNode* cameras[2] = {new CCameraNode, new CCameraNode};
        cameras[0]->SetLocalPosition(-50, -50, 30);
        cameras[0]->LookAt(CVector3(500, 400, 0));
        cameras[1]->SetLocalPosition(1050, 850, 30);
        cameras[1]->LookAt(CVector3(500, 400, 0));
        for (int p = 0; p < 2; ++p) {
            engine.GetWorldRootNode()->AddChild(cameras[p]);
            engine.SetViewportCamera(cameras[p], static_cast<uint32_t>(p));
        }
        float z = 0.0f;
        for (auto _ : state) {
            z = z > 5.0f ? 0.0f : z + 0.5f;
            for (size_t i = 0; i < places.size(); i += 2)
                places[i]->SetLocalPosition(static_cast<float>(i % 50) * 20.0f, static_cast<float>(i / 50) * 20.0f, z);
            engine.Execute(16, 16);
        }
        state.counters["items/frame"] =
            static_cast<double>(renderer.items) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    }
    CAbsGameObjectDB::DeleteGOD();
}
BENCHMARK(BM_TwoPanelFrame)->Unit(benchmark::kMicrosecond);

} // namespace
