// 10,000 live particles a frame through the particle controller: 40
// fast-particle emitters of 250 particles over a quad template (four
// vertices, vertex colours), in world space, spinning, under gravity, growing
// and fading, each frame one controller update and one panel notice. Beside
// it the baseline: the same rules (ageing, the lifetime test, motion,
// gravity, scale, spin, fade, vertex and colour writes in the mesh's own
// layout) over plain arrays, one per quantity, four particles at a time
// with the polynomials inlined; it starts from the emitters' own particles
// and must write the very vertices and colours they write before it is
// timed. Then the same emitters together with the 20 scripted particles
// (500 each) of the particle-script benchmark's script; and the
// controller's own cost per system, over emitters that are hidden (their
// update returns at once). Frames are timed on the thread's CPU clock, a
// batch of frames per pair of clock reads; "allocations" is the heap
// allocations per frame once the pools are full (0 expected).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <filesystem>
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
    TimeFrameBatches(state, kFramesPerBatch, gAllocations, [&] { Frame(world, notice); }, kNoMove);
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

// --- The baseline: the same rules over plain arrays, four lanes at a time ---

using fastmath::LaneMask;
using fastmath::Lanes;
using ColourLanes = uint32_t __attribute__((vector_size(16)));

constexpr int kPadded = (kPerEmitter + 3) / 4 * 4;

// One emitter's particles, one array per quantity (a live particle's lane of
// alive has every bit set), and its mesh's positions and colours.
struct SLaneEmitter {
    float x[kPadded], y[kPadded], z[kPadded], vx[kPadded], vy[kPadded], vz[kPadded], scale[kPadded], age[kPadded];
    int32_t alive[kPadded];
    std::vector<float> vertices = std::vector<float>(size_t(kPerEmitter) * 12);
    std::vector<uint32_t> colours = std::vector<uint32_t>(size_t(kPerEmitter) * 4);
};

// The emitters' settings as MakeEmitter gives them.
constexpr float kStep = kFrameMs / 1000.0f;
const float kGravity[3] = {0.0f * kStep, 0.0f * kStep, -9.8f * kStep};
constexpr float kLifetime = 1e9f, kSpin = 45.0f * 0.017453292f, kFadeDelay = 0.5f, kFadeTime = 1e6f;
const float kLogScale = std::log(1.01f);
constexpr float kQuad[4][3] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};

template <class T>
T Load(const void* from)
{
    T x;
    std::memcpy(&x, from, sizeof x);
    return x;
}

template <class T>
void Store(void* to, T x)
{
    std::memcpy(to, &x, sizeof x);
}

void LaneFrame(std::vector<SLaneEmitter>& emitters)
{
    for (SLaneEmitter& e : emitters) {
        for (int at = 0; at < kPadded; at += 4) {
            LaneMask alive = Load<LaneMask>(e.alive + at);
            if (!fastmath::AnyLane(alive)) continue;
            Lanes age = Load<Lanes>(e.age + at);
            age = alive ? age + kStep : age;
            Store(e.age + at, age);
            const LaneMask dies = alive & (age >= kLifetime);
            if (fastmath::AnyLane(dies)) {
                for (int lane = 0; lane < 4; ++lane)
                    if (dies[lane]) {
                        e.alive[at + lane] = 0;
                        std::fill_n(&e.vertices[size_t(at + lane) * 12], 12, 0.0f);
                    }
                alive &= ~dies;
            }
            const Lanes vx = Load<Lanes>(e.vx + at), vy = Load<Lanes>(e.vy + at), vz = Load<Lanes>(e.vz + at);
            const Lanes x = Load<Lanes>(e.x + at), y = Load<Lanes>(e.y + at), z = Load<Lanes>(e.z + at);
            const Lanes px = alive ? x + vx * kStep : x, py = alive ? y + vy * kStep : y, pz = alive ? z + vz * kStep : z;
            Store(e.x + at, px);
            Store(e.y + at, py);
            Store(e.z + at, pz);
            Store(e.vx + at, alive ? vx + kGravity[0] : vx);
            Store(e.vy + at, alive ? vy + kGravity[1] : vy);
            Store(e.vz + at, alive ? vz + kGravity[2] : vz);
            const LaneMask grows = alive & (age > 0.0f);
            const Lanes scale = grows ? 1.0f * fastmath::ExpLanes(kLogScale * (age - 0.0f)) : Load<Lanes>(e.scale + at);
            Store(e.scale + at, scale);
            Lanes a = fastmath::Splat(255.0f);
            a = age > kFadeDelay ? a * (1.0f - (age - kFadeDelay) / kFadeTime) : a;
            const LaneMask alpha = a > 0.0f ? (a < 255.0f ? __builtin_convertvector(a, LaneMask) : LaneMask{} + 255) : LaneMask{};
            const ColourLanes colour = (reinterpret_cast<ColourLanes>(alpha) << 24) | 0x00FFFFFFu;
            const Lanes angle = kSpin * age;
            const Lanes c = angle != 0.0f ? fastmath::CosLanes(angle) : fastmath::Splat(1.0f);
            const Lanes s = angle != 0.0f ? fastmath::SinLanes(angle) : fastmath::Splat(0.0f);
            float* const out = &e.vertices[size_t(at) * 12];
            for (int k = 0; k < 4; ++k) {
                const Lanes qx = scale * kQuad[k][0], qy = scale * kQuad[k][1], qz = scale * kQuad[k][2];
                const Lanes outX = c * qx + s * qz + px, outY = qy + py, outZ = c * qz - s * qx + pz;
                for (int lane = 0; lane < 4; ++lane) {
                    if (!alive[lane]) continue;
                    float* vertex = out + 12 * lane + 3 * k;
                    vertex[0] = outX[lane];
                    vertex[1] = outY[lane];
                    vertex[2] = outZ[lane];
                }
            }
            for (int lane = 0; lane < 4; ++lane)
                if (alive[lane]) std::fill_n(&e.colours[size_t(at + lane) * 4], 4, colour[lane]);
        }
    }
}

void BM_LaneArraysBaseline(benchmark::State& state)
{
    // The emitters' own particles once their pools are full, and one frame
    // on each side: the baseline must write what the emitters write.
    SWorld& world = World();
    std::vector<CFastParticles*> made;
    for (int i = 0; i < kEmitters; ++i) made.push_back(MakeEmitter(i));
    CCameraView view;
    CPanelDrawEvent notice{0, &view, kPanelDrawBefore};
    Frame(world, notice);
    std::vector<SLaneEmitter> emitters(kEmitters);
    for (int i = 0; i < kEmitters; ++i) {
        SLaneEmitter& e = emitters[size_t(i)];
        for (int k = 0; k < kPadded; ++k) {
            const bool real = k < kPerEmitter;
            const CFastParticles::SParticle p = real ? made[size_t(i)]->GetParticle(uint32_t(k)) : CFastParticles::SParticle{};
            e.x[k] = p.position[0];
            e.y[k] = p.position[1];
            e.z[k] = p.position[2];
            e.vx[k] = p.velocity[0];
            e.vy[k] = p.velocity[1];
            e.vz[k] = p.velocity[2];
            e.scale[k] = p.scale;
            e.age[k] = p.age;
            e.alive[k] = real && p.alive ? -1 : 0;
        }
    }
    Frame(world, notice);
    LaneFrame(emitters);
    size_t differ = 0;
    for (int i = 0; i < kEmitters; ++i) {
        CAbsSubMesh* mesh = made[size_t(i)]->GetSubMesh();
        const SLaneEmitter& e = emitters[size_t(i)];
        differ += std::memcmp(mesh->GetPositions(0), e.vertices.data(), e.vertices.size() * sizeof(float)) != 0;
        differ += std::memcmp(mesh->GetColors(0), e.colours.data(), e.colours.size() * sizeof(uint32_t)) != 0;
    }
    Empty();
    if (differ != 0) {
        state.SkipWithError("the baseline's vertices or colours differ from the emitters'");
        return;
    }
    TimeFrameBatches(state, kFramesPerBatch, gAllocations, [&emitters] {
        LaneFrame(emitters);
        benchmark::DoNotOptimize(emitters.data());
        benchmark::ClobberMemory();
    }, kNoMove);
    state.counters["particles"] = double(kEmitters * kPerEmitter);
}

BENCHMARK(BM_FastParticles)->Apply(BatchedFrames);
BENCHMARK(BM_LaneArraysBaseline)->Apply(BatchedFrames);
BENCHMARK(BM_FastAndScriptedParticles)->Apply(BatchedFrames);
BENCHMARK(BM_ControllerPerSystem)->Unit(benchmark::kMicrosecond);

}  // namespace
