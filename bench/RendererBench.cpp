// One frame through the engine, the platform renderer and the GL library, on
// one core, unpaced, 640 x 448: the sample scene as the sample disc's
// start-up leaves it (the game booted headless from a copy of the sample
// package whose "AutoExec.con" neither dumps the frame nor quits: the
// staged sample scene, the sample model in front of the external camera),
// and the same frame with a 20,000-triangle textured, lit surface filling
// the view in front of the model.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "SampleGame.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "engine3d/LightNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Renderer.h"
#include "engine3d/Texture.h"
#include "engine3d/Voskar3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGame.h"
#include "geometry/Material.h"
#include "platform/host/HostFileIo.h"

namespace {

namespace fs = std::filesystem;

// The sample game booted for one benchmark run, shut down and destroyed
// with it.
class CSampleGame {
public:
    CSampleGame() : mRoot(fs::temp_directory_path() / ("zov-bench-renderer-" + std::to_string(getpid()))) {}
    ~CSampleGame() {
        if (mGame) mGame->Terminate();
        mGame.reset();
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    // The game after its start-up, or none with the reason in error.
    CVoskarGame* Get(std::string& error) {
        if (mGame || !mError.empty()) {
            error = mError;
            return mGame.get();
        }
        fs::create_directories(mRoot);
        if (!UseSampleHostRoot(mRoot, SampleAutoExecWithout({"DumpFrame", "Quit"}), mError)) {
            error = mError;
            return nullptr;
        }
        mGame = std::make_unique<CVoskarGame>();
        if (mGame->Initialize(0, 0) != 0) mError = "initialisation failed";
        if (mError.empty()) {
            RunThroughStartup(*mGame);
            if (!mGame->GetRenderer()) mError = "no renderer after the start-up";
        }
        if (!mError.empty()) mGame.reset();
        error = mError;
        return mGame.get();
    }

private:
    fs::path mRoot;
    std::unique_ptr<CVoskarGame> mGame;
    std::string mError;
};

// A 64 x 64 checker.
CTexture* Checker() {
    auto* texture = new CTexture;
    texture->Allocate(64, 64, 32);
    texture->SetName("benchchecker.tex");
    auto* pixels = static_cast<uint32_t*>(texture->pixels);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) pixels[y * 64 + x] = ((x / 8 + y / 8) % 2) ? 0xFF404040u : 0xFFFFFFFFu;
    return texture;
}

// A bumpy 100 x 100-cell wall (20,000 triangles) 12 units in front of the
// view, wider than it sees, with normals and texture coordinates, under
// the world root, and a light on it. Answers the node to take away.
CWorldNode* AddWall(CVoskar3DEngine& engine, const CCameraView& view, CLightNode*& light) {
    constexpr int kCells = 100;
    auto* place = new CWorldNode;
    place->SetLocalPosition(view.GetEye() + view.rotation.GetRow(1) * 12.0f);
    place->SetLocalRotation(view.rotation);
    auto* material = new CMaterial;
    CTextureLayer layer;
    layer.texture = Checker();
    layer.name = layer.texture->GetNameText();
    layer.wrapS = layer.wrapT = 0;
    material->AddLayer(layer);
    material->UpdateRenderSetup();
    auto* node = new CMeshNode;
    CAbsSubMesh* s = node->GetMesh()->AddSubMesh(material);
    s->SetVertexCapacity((kCells + 1) * (kCells + 1));
    s->SetHasNormals(true);
    s->AddTexCoordSet();
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            const float x = (float(i) / kCells - 0.5f) * 24.0f, z = (float(j) / kCells - 0.5f) * 18.0f;
            const float bump = 0.3f * std::sin(float(i) * 0.4f) * std::cos(float(j) * 0.3f);
            const auto v = uint32_t(s->AddVertex(x, bump, z));
            s->SetNormal(v, CVector3(0, -1, 0));
            s->SetTexCoord(v, 0, float(i) / 10.0f, float(j) / 10.0f);
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const auto a = uint16_t(j * (kCells + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kCells + 1),
                       d = uint16_t(c + 1);
            s->AddTriangle(a, b, d);
            s->AddTriangle(a, d, c);
        }
    node->UpdateRadiusFromMesh();
    place->AddChild(node);
    light = new CLightNode; // along the view, onto the wall
    light->SetLocalRotation(view.rotation);
    place->AddChild(light);
    engine.GetWorldRootNode()->AddChild(place);
    engine.EnableLight(light, true);
    return place;
}

void RunFrames(benchmark::State& state, CVoskar3DEngine& engine) {
    for (auto _ : state) engine.Execute(0, 0);
    const SRenderStatistics statistics = engine.GetRenderer()->GetStatistics();
    state.counters["triangles"] = statistics.triangles;
    state.counters["meshes"] = statistics.meshes;
}

void BM_SampleSceneFrame(benchmark::State& state) {
    CSampleGame sample;
    std::string error;
    CVoskarGame* game = sample.Get(error);
    if (!game) return state.SkipWithError(error.c_str());
    RunFrames(state, *game->Get3DEngine());
}
BENCHMARK(BM_SampleSceneFrame)->Unit(benchmark::kMillisecond);

void BM_TwentyThousandTriangleFrame(benchmark::State& state) {
    CSampleGame sample;
    std::string error;
    CVoskarGame* game = sample.Get(error);
    if (!game) return state.SkipWithError(error.c_str());
    CVoskar3DEngine& engine = *game->Get3DEngine();
    CLightNode* light = nullptr;
    CWorldNode* wall = AddWall(engine, engine.GetViewport(0)->view, light);
    RunFrames(state, engine);
    engine.EnableLight(light, false); // its last reference: it goes
    engine.GetWorldRootNode()->RemoveChild(wall);
    wall->Release();
}
BENCHMARK(BM_TwentyThousandTriangleFrame)->Unit(benchmark::kMillisecond);

} // namespace
