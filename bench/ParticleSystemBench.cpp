// 10,000 live particles a frame through the particle controller: 40
// fast-particle emitters of 250 particles over a quad template (four
// vertices, vertex colours), in world space, spinning, under gravity, growing
// and fading, each frame one controller update and one panel notice. Beside
// it the baseline: the same rules (ageing, motion, gravity, scale, spin,
// fade, vertex and colour writes) over a plain array of particle structs. Then
// the same emitters together with the 20 scripted particles (500 each) of the
// particle-script benchmark's script; and the controller's own cost per
// system, over emitters that are hidden (their update returns at once). The
// "allocs" counter is the heap allocations per frame once the pools are full
// (0 expected).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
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
#include "god/GameObjectDB.h"
#include "packtool/PackWriter.h"
#include "particles/FastParticles.h"
#include "particles/ParticleCtrl.h"
#include "particles/ScriptedParticle.h"
#include "platform/host/HostFileIo.h"
#include "platform/vu0/Vu0Random.h"
#include "storage/ResourceManager.h"
#include "support/ParticleTemplates.h"

namespace {

constexpr int kEmitters = 40;
constexpr int kPerEmitter = 250;
constexpr int kScripted = 20;
constexpr float kFrameMs = 16.7f;


struct SWorld {
    std::filesystem::path root;
    CRandom random{9};
    CResourceManager* manager = nullptr;
    CParticleCtrl ctrl;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        root = std::filesystem::temp_directory_path() / ("zov-particle-system-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        std::vector<PackWriterItem> items(2);
        items[0].name = "smoke.pm";
        items[0].data.assign(bench::kModelScript, bench::kModelScript + std::string(bench::kModelScript).size());
        const std::string system = "model smoke.pm\ncount 500\nmin 500\nmax 500\nfreq 1000\nlife 1e30\ntimeout 1e30\nprim quads\n";
        items[1].name = "smoke.ps";
        items[1].data.assign(system.begin(), system.end());
        std::string error;
        WritePackFile(root / "bench.pak", items, PackWriterOptions(), &error);
        GetClassManager()->RegisterObject("Random", &random);
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        for (uint32_t id : {15010u, 15014u, 16162u, 16163u, 16175u}) manager->LoadGenerator(id, nullptr);
        std::string name;
        manager->LoadPackage("bench.pak", name, 0);
        std::filesystem::remove_all(root);
        manager->AddResource(MakeQuadTemplate("quad.pmdl"));
        Vu0InitRandom(0.5f);
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        CAbsGameObjectDB::GetGOD()->AddLifecycleSink(CParticleSystem::kClassID, &ctrl);
    }
};

SWorld& World()
{
    static SWorld* world = new SWorld();
    return *world;
}

CFastParticles* MakeEmitter(int i)
{
    CGOBCreateArgs args("_fast" + std::to_string(i));
    auto* emitter = dynamic_cast<CFastParticles*>(GetClassManager()->CreateObjectByName("CFastParticles", &args));
    const std::pair<const char*, CValue> properties[] = {
        {"model", CValue("quad.pmdl")},         {"numparticles", CValue(uint32_t(kPerEmitter))},
        {"generatetime", CValue(0.0f)},         {"particlelifetime", CValue(1e9f)},
        {"spinrate", CValue(45.0f)},            {"gravity", CValue(-9.8f)},
        {"scalefactor", CValue(1.01f)},         {"fadedelay", CValue(0.5f)},
        {"fadetime", CValue(1e6f)},             {"initialspeed", CValue(10.0f)},
    };
    for (const auto& [name, value] : properties) emitter->SetProperty(name, value);
    return emitter;
}

void Empty() { CAbsGameObjectDB::GetGOD()->DestroyVolatileObjects(true); }

// One frame as the game runs it: the update, then the panel notice.
void Frame(SWorld& world, CPanelDrawEvent& notice)
{
    world.ctrl.Update(kFrameMs, kFrameMs);
    world.ctrl.HandleEvent(notice, nullptr);
}

void RunFrames(benchmark::State& state, SWorld& world, uint64_t live)
{
    CCameraView view;
    CPanelDrawEvent notice{0, &view, kPanelDrawBefore};
    Frame(world, notice);  // the pools fill
    uint64_t frames = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        Frame(world, notice);
        ++frames;
    }
    state.counters["allocs"] = double(gAllocations.load() - before) / double(frames ? frames : 1);
    state.counters["particles"] = double(live);
    state.counters["systems"] = double(world.ctrl.GetSystems().size());
    double scripted = 0;
    for (CParticleSystem* system : world.ctrl.GetSystems()) scripted += system->IsKindOf(CScriptedParticle::kClassID);
    state.counters["scripted"] = scripted;
}

void BM_FastParticles(benchmark::State& state)
{
    SWorld& world = World();
    for (int i = 0; i < kEmitters; ++i) MakeEmitter(i);
    RunFrames(state, world, uint64_t(kEmitters) * kPerEmitter);
    Empty();
}

void BM_FastAndScriptedParticles(benchmark::State& state)
{
    SWorld& world = World();
    for (int i = 0; i < kEmitters; ++i) MakeEmitter(i);
    for (int i = 0; i < kScripted; ++i) {
        CGOBCreateArgs args("_scripted" + std::to_string(i));
        CGameObject* effect = dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName("CScriptedParticle", &args));
        if (effect->SetProperty("script", CValue("smoke.ps")) != 0) {
            state.SkipWithError("the system script did not load");
            return;
        }
    }
    RunFrames(state, world, uint64_t(kEmitters) * kPerEmitter + uint64_t(kScripted) * 500);
    Empty();
}

void BM_ControllerPerSystem(benchmark::State& state)
{
    SWorld& world = World();
    const int systems = 1000;
    for (int i = 0; i < systems; ++i) MakeEmitter(i)->SetHidden(true);
    CCameraView view;
    CPanelDrawEvent notice{0, &view, kPanelDrawBefore};
    for (auto _ : state) Frame(world, notice);
    state.counters["per_system"] =
        benchmark::Counter(double(systems), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Empty();
}

// --- The baseline: the same rules over plain structs ---

struct SPlain {
    float position[3], velocity[3], scale, age;
};

void BM_PlainArrayBaseline(benchmark::State& state)
{
    const int n = kEmitters * kPerEmitter;
    std::vector<SPlain> particles(n);
    CRandom random(9);
    for (SPlain& p : particles) {
        p = SPlain{{0, 0, 0}, {float(random.Next() % 100) * 0.1f, 1.0f, 10.0f}, 1.0f, 0.0f};
    }
    const float quad[4][3] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    std::vector<float> vertices(size_t(n) * 12);
    std::vector<uint32_t> colours(size_t(n) * 4);
    const float t = kFrameMs / 1000.0f, g = -9.8f * t, spin = 45.0f * 0.017453292f;
    const float logScale = std::log(1.01f);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            SPlain& p = particles[size_t(i)];
            p.age += t;
            for (int a = 0; a < 3; ++a) p.position[a] += p.velocity[a] * t;
            p.velocity[2] += g;
            p.scale = FastExp(logScale * p.age);
            float alpha = 255.0f;
            if (p.age > 0.5f) alpha *= 1.0f - (p.age - 0.5f) / 1e6f;
            const uint32_t a8 = alpha > 0.0f ? (alpha < 255.0f ? uint32_t(alpha) : 255u) : 0u;
            const float c = FastCos(spin * p.age), s = FastSin(spin * p.age);
            float* out = &vertices[size_t(i) * 12];
            for (int k = 0; k < 4; ++k) {
                const float x = p.scale * quad[k][0], y = p.scale * quad[k][1], z = p.scale * quad[k][2];
                out[3 * k] = c * x + s * z + p.position[0];
                out[3 * k + 1] = y + p.position[1];
                out[3 * k + 2] = -s * x + c * z + p.position[2];
                colours[size_t(i) * 4 + size_t(k)] = (a8 << 24) | 0x00FFFFFFu;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(colours.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(n);
}

BENCHMARK(BM_PlainArrayBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastParticles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastAndScriptedParticles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControllerPerSystem)->Unit(benchmark::kMicrosecond);

}  // namespace
