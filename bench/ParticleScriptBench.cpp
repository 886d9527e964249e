// Scripted particles at 10,000 live particles a frame: 20 standard models of
// 500 particles each (rings full), a model script of one "updateonce:" and
// eight "update:" operations (two time operations, adds, a min and a set
// from a single, as a smoke script has), updated and built for one view, as
// quads and as sprites. Beside each, the baseline: the same arithmetic and
// vertex writes (the mesh's own layout) coded by hand over plain arrays, one
// per variable component, four particles at a time with the polynomials
// inlined; it starts from the models' own particles and must write the
// models' very vertices, colours and sizes before it is timed. Frames are
// timed on the thread's CPU clock, a batch of frames per pair of clock
// reads; "allocations" is the heap allocations per frame once the rings are
// full (0 expected).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "ParticleBenchScript.h"
#include "core/ClassManager.h"
#include "core/FastMathInline.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "engine3d/CameraView.h"
#include "geometry/SubMesh.h"
#include "packtool/PackWriter.h"
#include "particles/script/ParticleModelSTD.h"
#include "particles/script/ParticleSystemScript.h"
#include "platform/host/HostFileIo.h"
#include "platform/vu0/Vu0Random.h"
#include "storage/ResourceManager.h"

namespace {

constexpr int kModels = 20;
constexpr int kPerModel = 500;
constexpr float kFrame = 1.0f / 60.0f;


struct SWorld {
    std::filesystem::path root;
    CRandom random{9};
    CResourceManager* manager = nullptr;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        root = std::filesystem::temp_directory_path() / ("zov-particle-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        std::vector<PackWriterItem> items(3);
        const auto put = [&](size_t i, const char* name, const std::string& text) {
            items[i].name = name;
            items[i].data.assign(text.begin(), text.end());
        };
        const std::string system = "model smoke.pm\ncount " + std::to_string(kPerModel) + "\nlife 0\ntimeout 1e30\n";
        put(0, "smoke.pm", bench::kModelScript);
        put(1, "quads.ps", system + "prim quads\n");
        put(2, "sprites.ps", system + "prim sprites\n");
        std::string error;
        WritePackFile(root / "bench.pak", items, PackWriterOptions(), &error);
        GetClassManager()->RegisterObject("Random", &random);
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        for (uint32_t id : {15010u, 15014u, 16162u, 16163u, 16175u}) manager->LoadGenerator(id, nullptr);
        std::string name;
        manager->LoadPackage("bench.pak", name, 0);
        std::filesystem::remove_all(root);
        Vu0InitRandom(0.5f);
    }
};

SWorld& World()
{
    static SWorld* world = new SWorld();
    return *world;
}

bool MakeModels(SWorld& world, const char* systemName, std::vector<CParticleModel*>& models, CResource*& resource)
{
    if (world.manager->GetResource(systemName, resource, nullptr, nullptr) != 0) return false;
    auto* system = static_cast<CParticleSystemScript*>(resource);
    const float emitter[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
    for (int i = 0; i < kModels; ++i) {
        CParticleModel* model = CreateParticleModel(CParticleModelSTD::kClassID);
        model->SetSystem(system);
        model->SetEmitter(emitter, normal);
        model->Play();
        model->Update(kFrame);
        model->CreateParticles(kPerModel);  // the ring full
        models.push_back(model);
    }
    return true;
}

void FreeModels(SWorld& world, std::vector<CParticleModel*>& models, CResource* resource)
{
    for (CParticleModel* model : models) DestroyParticleModel(model);
    models.clear();
    world.manager->ReleaseResource(resource);
}

void ModelFrame(const std::vector<CParticleModel*>& models, const CCameraView& view)
{
    for (CParticleModel* model : models) {
        model->Update(kFrame);
        model->BuildViewGeometry(&view, 0);
    }
}

void RunModels(benchmark::State& state, const char* systemName)
{
    SWorld& world = World();
    std::vector<CParticleModel*> models;
    CResource* resource = nullptr;
    if (!MakeModels(world, systemName, models, resource)) {
        state.SkipWithError("the system script did not load");
        return;
    }
    CCameraView view;
    for (CParticleModel* model : models) model->BuildViewGeometry(&view, 0);
    TimeFrameBatches(state, kFramesPerBatch, gAllocations, [&] { ModelFrame(models, view); }, kNoMove);
    state.counters["particles"] = double(kModels * kPerModel);
    FreeModels(world, models, resource);
}

void BM_ScriptedQuads(benchmark::State& state) { RunModels(state, "quads.ps"); }
void BM_ScriptedSprites(benchmark::State& state) { RunModels(state, "sprites.ps"); }

// --- The baseline: the same script by hand over plain arrays, four lanes at a time ---

using fastmath::LaneMask;
using fastmath::Lanes;

// One model's particle variables, one array per component, its singles and
// its mesh's arrays.
struct SLaneModel {
    enum { kPos, kVel, kStep, kGrow, kScale, kSpin, kColour, kVars };
    std::vector<float> var[kVars][4];
    float tint[4];
    std::vector<float> positions;
    std::vector<uint32_t> colours;
    std::vector<float> sizes;
};
const char* const kVarNames[SLaneModel::kVars] = {"pos", "vel", "step", "grow", "scale", "spin", "color"};
const float kRise[4] = {0, 0, 0.01f, 0}, kMaxSize[4] = {2, 2, 0, 0}, kGrowRate[4] = {0.1f, 0.1f, 0, 0};

Lanes LoadAt(const std::vector<float>& v, int at)
{
    Lanes x;
    std::memcpy(&x, v.data() + at, sizeof x);
    return x;
}

void StoreAt(std::vector<float>& v, int at, Lanes x) { std::memcpy(v.data() + at, &x, sizeof x); }

// The rows the quads span: side and up across the view's direction, as the
// models make them for a node that is not turned.
void Facing(const CCameraView& view, float side[3], float up[3])
{
    const float f[3] = {-view.rotation.m[1][0], -view.rotation.m[1][1], -view.rotation.m[1][2]};
    const float n[3] = {f[0] + 0.001f, f[1], f[2]};
    float s[3] = {n[1] * 1.0f - n[2] * 0.0f, n[2] * 0.0f - n[0] * 1.0f, n[0] * 0.0f - n[1] * 0.0f};
    const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (length != 0.0f)
        for (float& x : s) x /= length;
    for (int j = 0; j < 3; ++j) side[j] = s[j];
    up[0] = s[1] * f[2] - s[2] * f[1];
    up[1] = s[2] * f[0] - s[0] * f[2];
    up[2] = s[0] * f[1] - s[1] * f[0];
}

void LaneFrame(std::vector<SLaneModel>& models, const CCameraView& view, bool quads)
{
    float side[3], up[3];
    for (SLaneModel& m : models) {
        Facing(view, side, up);
        m.tint[0] += 0.0001f;
        auto& v = m.var;
        for (int at = 0; at < kPerModel; at += 4) {
            // The update of the particles whose alpha is not below 0.01.
            const LaneMask live = !(LoadAt(v[SLaneModel::kColour][3], at) < 0.01f);
            for (int c = 0; c < 4; ++c) {
                const Lanes vel = LoadAt(v[SLaneModel::kVel][c], at);
                const Lanes step = vel * kFrame;
                StoreAt(v[SLaneModel::kStep][c], at, live ? step : LoadAt(v[SLaneModel::kStep][c], at));
                const Lanes pos = LoadAt(v[SLaneModel::kPos][c], at);
                StoreAt(v[SLaneModel::kPos][c], at, live ? pos + step : pos);
                const Lanes grow = fastmath::Splat(kGrowRate[c] * kFrame);
                StoreAt(v[SLaneModel::kGrow][c], at, live ? grow : LoadAt(v[SLaneModel::kGrow][c], at));
                const Lanes scale = LoadAt(v[SLaneModel::kScale][c], at);
                const Lanes grown = scale + grow;
                StoreAt(v[SLaneModel::kScale][c], at, live ? (grown < kMaxSize[c] ? grown : kMaxSize[c]) : scale);
                StoreAt(v[SLaneModel::kVel][c], at, live ? vel + kRise[c] : vel);
            }
            const Lanes spin = LoadAt(v[SLaneModel::kSpin][0], at);
            StoreAt(v[SLaneModel::kSpin][0], at, live ? spin + 0.01f : spin);
            StoreAt(v[SLaneModel::kColour][0], at, live ? fastmath::Splat(m.tint[0]) : LoadAt(v[SLaneModel::kColour][0], at));

            // The vertices of the particles whose alpha is not 0, colours
            // clamped in place.
            const LaneMask drawn = LoadAt(v[SLaneModel::kColour][3], at) != 0.0f;
            Lanes colour[4];
            for (int c = 0; c < 4; ++c) {
                const Lanes x = LoadAt(v[SLaneModel::kColour][c], at);
                const Lanes low = x > 0.0f ? x : fastmath::Splat(0.0f);
                colour[c] = low < 1.0f ? low : fastmath::Splat(1.0f);
                StoreAt(v[SLaneModel::kColour][c], at, drawn ? colour[c] : x);
            }
            LaneMask word = __builtin_convertvector(colour[0] * 255.0f, LaneMask);
            for (int c = 1; c < 4; ++c) word |= __builtin_convertvector(colour[c] * 255.0f, LaneMask) << (8 * c);
            const Lanes px = LoadAt(v[SLaneModel::kPos][0], at), py = LoadAt(v[SLaneModel::kPos][1], at),
                        pz = LoadAt(v[SLaneModel::kPos][2], at);
            const Lanes sx = LoadAt(v[SLaneModel::kScale][0], at), sy = LoadAt(v[SLaneModel::kScale][1], at);
            if (quads) {
                const Lanes turn = LoadAt(v[SLaneModel::kSpin][0], at);
                const Lanes c = fastmath::CosLanes(turn), s = fastmath::SinLanes(turn);
                const Lanes ax = -sx / 2.0f, ay = -sy / 2.0f, by = sy / 2.0f;
                const Lanes ax2 = ax * c - ay * s, ay2 = ax * s + ay * c, bx2 = ax * c - by * s, by2 = ax * s + by * c;
                const Lanes p[3] = {px, py, pz};
                Lanes corner[12];
                for (int j = 0; j < 3; ++j) {
                    const Lanes a3 = ax2 * side[j] + ay2 * up[j], b3 = bx2 * side[j] + by2 * up[j];
                    corner[j] = p[j] + a3;
                    corner[3 + j] = p[j] + b3;
                    corner[6 + j] = p[j] - a3;
                    corner[9 + j] = p[j] - b3;
                }
                for (int lane = 0; lane < 4; ++lane) {
                    if (!drawn[lane]) continue;
                    float* out = &m.positions[size_t(at + lane) * 12];
                    for (int j = 0; j < 12; ++j) out[j] = corner[j][lane];
                    std::fill_n(&m.colours[size_t(at + lane) * 4], 4, uint32_t(word[lane]));
                }
            } else {
                for (int lane = 0; lane < 4; ++lane) {
                    if (!drawn[lane]) continue;
                    float* out = &m.positions[size_t(at + lane) * 3];
                    out[0] = px[lane];
                    out[1] = py[lane];
                    out[2] = pz[lane];
                    m.colours[size_t(at + lane)] = uint32_t(word[lane]);
                    m.sizes[size_t(at + lane) * 2] = sx[lane];
                    m.sizes[size_t(at + lane) * 2 + 1] = sy[lane];
                }
            }
        }
    }
}

void RunLanes(benchmark::State& state, const char* systemName, bool quads)
{
    // The models' own particles once their rings are full, and one frame on
    // each side: the baseline must write what the models write.
    SWorld& world = World();
    std::vector<CParticleModel*> models;
    CResource* resource = nullptr;
    if (!MakeModels(world, systemName, models, resource)) {
        state.SkipWithError("the system script did not load");
        return;
    }
    const CParticleModelScript* script = models[0]->GetScript();
    std::vector<SLaneModel> lanes(kModels);
    const int perParticle = quads ? 4 : 1;
    for (int i = 0; i < kModels; ++i) {
        CParticleModel* model = models[size_t(i)];
        SLaneModel& m = lanes[size_t(i)];
        const uint32_t vars = model->GetStorageVars();
        for (int var = 0; var < SLaneModel::kVars; ++var) {
            const int32_t index = script->FindParticleVariable(kVarNames[var]);
            for (int c = 0; c < 4; ++c) {
                m.var[var][c].resize(kPerModel);
                for (int k = 0; k < kPerModel; ++k)
                    m.var[var][c][size_t(k)] = model->GetParticleData()[size_t(k) * vars + uint32_t(index)].v[c];
            }
        }
        std::memcpy(m.tint, model->GetSingles()[size_t(script->FindSingle("tint"))].v, sizeof m.tint);
        m.positions.assign(size_t(kPerModel) * perParticle * 3, 0.0f);
        m.colours.assign(size_t(kPerModel) * perParticle, 0u);
        m.sizes.assign(quads ? 0 : size_t(kPerModel) * 2, 0.0f);
    }
    CCameraView view;
    ModelFrame(models, view);
    LaneFrame(lanes, view, quads);
    size_t differ = 0;
    for (int i = 0; i < kModels; ++i) {
        CAbsSubMesh* mesh = models[size_t(i)]->GetSubMesh();
        const SLaneModel& m = lanes[size_t(i)];
        const float* positions = mesh->GetPositions(0);
        const uint32_t* colours = mesh->GetColors(0);
        for (size_t k = 0; k < m.positions.size(); ++k) differ += positions[k] != m.positions[k];
        for (size_t k = 0; k < m.colours.size(); ++k) differ += colours[k] != m.colours[k];
        const float* sizes = mesh->GetTexCoords(0);
        for (size_t k = 0; k < m.sizes.size(); ++k) differ += sizes[k] != m.sizes[k];
    }
    FreeModels(world, models, resource);
    if (differ != 0) {
        state.SkipWithError(("the baseline's vertices differ from the models' in " + std::to_string(differ) + " values").c_str());
        return;
    }
    TimeFrameBatches(state, kFramesPerBatch, gAllocations, [&] {
        LaneFrame(lanes, view, quads);
        benchmark::DoNotOptimize(lanes.data());
        benchmark::ClobberMemory();
    }, kNoMove);
    state.counters["particles"] = double(kModels * kPerModel);
}

void BM_LaneQuads(benchmark::State& state) { RunLanes(state, "quads.ps", true); }
void BM_LaneSprites(benchmark::State& state) { RunLanes(state, "sprites.ps", false); }

}  // namespace

BENCHMARK(BM_ScriptedQuads)->Apply(BatchedFrames);
BENCHMARK(BM_LaneQuads)->Apply(BatchedFrames);
BENCHMARK(BM_ScriptedSprites)->Apply(BatchedFrames);
BENCHMARK(BM_LaneSprites)->Apply(BatchedFrames);
