// Scripted particles at 10,000 live particles a frame: 20 standard models of
// 500 particles each (rings full), a model script of one "updateonce:" and
// eight "update:" operations (two time operations, adds, a min and a set
// from a single, as a smoke script has), updated and built for one view, as
// quads and as sprites. Beside each, the same arithmetic and vertex writes
// coded by hand over a plain array of structs. The "allocs" counter is the
// heap allocations per frame once the rings are full (0 expected).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "ParticleBenchScript.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "engine3d/CameraView.h"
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

void RunModels(benchmark::State& state, const char* systemName)
{
    SWorld& world = World();
    CResource* resource = nullptr;
    if (world.manager->GetResource(systemName, resource, nullptr, nullptr) != 0) {
        state.SkipWithError("the system script did not load");
        return;
    }
    auto* system = static_cast<CParticleSystemScript*>(resource);
    std::vector<CParticleModel*> models;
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
    CCameraView view;
    for (CParticleModel* model : models) model->BuildViewGeometry(&view, 0);
    uint64_t frames = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        for (CParticleModel* model : models) {
            model->Update(kFrame);
            model->BuildViewGeometry(&view, 0);
        }
        ++frames;
    }
    state.counters["allocs"] = double(gAllocations.load() - before) / double(frames ? frames : 1);
    state.counters["particles"] = double(kModels * kPerModel);
    for (CParticleModel* model : models) DestroyParticleModel(model);
    world.manager->ReleaseResource(resource);
}

void BM_ScriptedQuads(benchmark::State& state) { RunModels(state, "quads.ps"); }
void BM_ScriptedSprites(benchmark::State& state) { RunModels(state, "sprites.ps"); }

// The same particles by hand.
struct SHandParticle {
    float pos[4], vel[4], step[4], grow[4], scale[4], spin[4], color[4];
};

uint32_t Pack(const float c[4])
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const float v = c[i] > 0.0f ? (c[i] < 1.0f ? c[i] : 1.0f) : 0.0f;
        word |= uint32_t(v * 255.0f) << (8 * i);
    }
    return word;
}

void RunByHand(benchmark::State& state, bool quads)
{
    const int n = kModels * kPerModel;
    std::vector<SHandParticle> particles(n);
    for (SHandParticle& p : particles) {
        p = SHandParticle{{0, 0, 0, 1}, {0.1f, 0.1f, 1, 0}, {}, {}, {0.5f, 0.5f, 1, 1}, {}, {0.5f, 0.5f, 0.5f, 1}};
    }
    const int perParticle = quads ? 4 : 1;
    std::vector<float> positions(size_t(n) * perParticle * 3);
    std::vector<uint32_t> colours(size_t(n) * perParticle);
    std::vector<float> sizes(quads ? 0 : size_t(n) * 2);
    float tint[4] = {0.5f, 0.5f, 0.5f, 1};
    const float rise[4] = {0, 0, 0.01f, 0}, maxsize[4] = {2, 2, 0, 0}, growRate[4] = {0.1f, 0.1f, 0, 0};
    const float side[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    for (auto _ : state) {
        tint[0] += 0.0001f;
        for (int i = 0; i < n; ++i) {
            SHandParticle& p = particles[size_t(i)];
            for (int c = 0; c < 4; ++c) {
                p.step[c] = p.vel[c] * kFrame;
                p.pos[c] += p.step[c];
                p.grow[c] = growRate[c] * kFrame;
                p.scale[c] += p.grow[c];
                p.scale[c] = p.scale[c] < maxsize[c] ? p.scale[c] : maxsize[c];
                p.vel[c] += rise[c];
                p.spin[c] += 0.01f;
            }
            p.color[0] = tint[0];
            if (quads) {
                float ax = -p.scale[0] / 2, ay = -p.scale[1] / 2, bx = ax, by = -ay;
                const float cs = FastCos(p.spin[0]), sn = FastSin(p.spin[0]);
                const float ax2 = ax * cs - ay * sn, ay2 = ax * sn + ay * cs;
                const float bx2 = bx * cs - by * sn, by2 = bx * sn + by * cs;
                float* out = &positions[size_t(i) * 12];
                for (int a = 0; a < 3; ++a) {
                    const float a3 = ax2 * side[a] + ay2 * up[a], b3 = bx2 * side[a] + by2 * up[a];
                    out[a] = p.pos[a] + a3;
                    out[3 + a] = p.pos[a] + b3;
                    out[6 + a] = p.pos[a] - a3;
                    out[9 + a] = p.pos[a] - b3;
                }
                const uint32_t word = Pack(p.color);
                for (int j = 0; j < 4; ++j) colours[size_t(i) * 4 + size_t(j)] = word;
            } else {
                float* out = &positions[size_t(i) * 3];
                out[0] = p.pos[0];
                out[1] = p.pos[1];
                out[2] = p.pos[2];
                colours[size_t(i)] = Pack(p.color);
                sizes[size_t(i) * 2] = p.scale[0];
                sizes[size_t(i) * 2 + 1] = p.scale[1];
            }
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(colours.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(n);
}

void BM_HandQuads(benchmark::State& state) { RunByHand(state, true); }
void BM_HandSprites(benchmark::State& state) { RunByHand(state, false); }

}  // namespace

BENCHMARK(BM_ScriptedQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptedSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandSprites)->Unit(benchmark::kMicrosecond);
