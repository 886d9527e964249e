// A busy mission's share of the sprite emitters, vapor trails, starfields
// and general particles, each frame as the game runs it (one particle
// controller update; the thrust master's update for the trails):
// - sprites: 40 emitters of 250 live sprites (10,000) in world space under
//   gravity, growing and fading;
// - trails: 50 crafts with two vapor trails each (100 trails of 14
//   segments) in long mode, fading and drifting, their emitters moving, the
//   thrust master scaling each by its craft's throttle;
// - the thrust master alone over those 100 trails;
// - starfields: one of 40 stars per player at the default radius, stretched
//   along the motion of the two players' cameras, which fly each frame;
// - general particles: 10 emitters of 20 nodes, moving, growing, turning
//   and fading.
// Beside each its baseline doing the same work over plain arrays: for
// sprites and trails four-lane vectors (GCC's portable vector types) in
// structure-of-arrays form writing the same vertex, size and colour layout;
// for the thrust master a plain array of (flight model, trail, base); for
// the starfield the sphere test and template writes over plain arrays; for
// general particles the same node moves, scales, turns and alpha writes on
// the same nodes from a plain loop. "allocs" is the heap allocations per
// steady frame (0 expected).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/FastMathInline.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/CameraNode.h"
#include "engine3d/Voskar3DEngine.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Matrix3.h"
#include "god/GameObjectDB.h"
#include "motion/CameraMan.h"
#include "motion/FlightModel.h"
#include "motion/ThrustMaster.h"
#include "particles/GeneralParticles.h"
#include "particles/ParticleCtrl.h"
#include "particles/SpriteParticles.h"
#include "particles/Starfield.h"
#include "particles/VaporTrail.h"
#include "platform/vu0/Vu0Random.h"
#include "storage/ResourceManager.h"
#include "support/EngineName.h"
#include "support/ParticleTemplates.h"

namespace {

constexpr int kSpriteEmitters = 40;
constexpr int kSpritesEach = 250;
constexpr int kCrafts = 50;
constexpr int kTrailsEach = 2;
constexpr int kTrailSegments = 14;
constexpr int kStarsEach = 40;
constexpr int kGeneralEmitters = 10;
constexpr int kGeneralEach = 20;
constexpr float kFrameMs = 16.7f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;

// A flight model whose throttle stays where the bench puts it.
class CBenchThrottle : public CFlightModel {
public:
    float GetSpeed() override { return speed; }
    uint32_t GetCaps() override { return 0; }
    float speed = 0.75f;
};

struct SWorld {
    CRandom random{9};
    CResourceManager* manager = nullptr;
    CVoskar3DEngine* engine = nullptr;
    CCameraMan cameras;
    CCameraNode* camera[2] = {};
    CParticleCtrl ctrl;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        GetClassManager()->RegisterObject("Random", &random);
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        for (uint32_t id : {15010u, 15014u, 16162u, 16163u, 16175u}) manager->LoadGenerator(id, nullptr);
        manager->AddResource(MakeQuadTemplate("quad.pmdl"));
        manager->AddResource(MakeQuadTemplate("debris.pmdl", SQuadTemplate{false, false, false}));
        Vu0InitRandom(0.5f);
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new CVoskar3DEngine;
        RegisterEngineName(engine);
        engine->SetNumPanels(2);
        GetClassManager()->RegisterObject("CameraMan", &cameras);
        for (uint32_t player = 0; player < 2; ++player) {
            camera[player] = new CCameraNode;
            engine->GetWorldRootNode()->AddChild(camera[player]);
            engine->SetViewportCamera(camera[player], player);
        }
        CAbsGameObjectDB::GetGOD()->AddLifecycleSink(CParticleSystem::kClassID, &ctrl);
    }
};

SWorld& World()
{
    static SWorld* world = new SWorld();
    return *world;
}

template <class T>
T* Make(const char* className, const std::string& name,
        std::initializer_list<std::pair<const char*, CValue>> properties)
{
    CGOBCreateArgs args(name);
    T* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
    for (const auto& [key, value] : properties) object->SetProperty(key, value);
    return object;
}

void Empty() { CAbsGameObjectDB::GetGOD()->DestroyVolatileObjects(true); }

// Runs the frame once to fill the pools, then times it; "allocs" counts the
// heap allocations of the timed frames.
template <class F>
void Timed(benchmark::State& state, F&& frame)
{
    frame();
    uint64_t frames = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocs"] = double(gAllocations.load() - before) / double(frames ? frames : 1);
}

// --- Sprites ---

void MakeSprites()
{
    for (int i = 0; i < kSpriteEmitters; ++i)
        Make<CSpriteParticles>("CSpriteParticles", "_sprites" + std::to_string(i),
                               {{"numparticles", CValue(uint32_t(kSpritesEach))},
                                {"generatetime", CValue(0.0f)},
                                {"particlelifetime", CValue(1e9f)},
                                {"gravity", CValue(-9.8f)},
                                {"scalefactor", CValue(1.01f)},
                                {"fadedelay", CValue(0.5f)},
                                {"fadetime", CValue(1e6f)},
                                {"initialspeed", CValue(10.0f)},
                                {"particlesize", CValue(0.5f)}});
}

void BM_Sprites(benchmark::State& state)
{
    SWorld& world = World();
    MakeSprites();
    Timed(state, [&] { world.ctrl.Update(kFrameMs, kFrameMs); });
    uint64_t live = 0;
    for (CParticleSystem* system : world.ctrl.GetSystems())
        if (auto* sprites = dynamic_cast<CSpriteParticles*>(system)) live += sprites->GetLiveCount();
    state.counters["live"] = double(live);
    Empty();
}

using F4 = float __attribute__((vector_size(16)));
using U4 = uint32_t __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

// The same rules four lanes at a time: ageing (nobody dies: the lifetime is
// 1e9 s), motion, gravity, growth, fade, and the vertex, size and colour
// writes in the sub-mesh's layout (3 floats, 2 floats, 1 colour a sprite).
void BM_SpritesBaseline(benchmark::State& state)
{
    const int n = kSpriteEmitters * kSpritesEach;
    std::vector<F4> px(n / 4), py(n / 4), pz(n / 4), vx(n / 4), vy(n / 4), vz(n / 4), age(n / 4);
    CRandom random(9);
    for (int i = 0; i < n / 4; ++i) {
        for (int l = 0; l < 4; ++l) {
            vx[i][l] = float(random.Next() % 100) * 0.1f;
            vy[i][l] = 1.0f;
            vz[i][l] = 10.0f;
        }
        px[i] = py[i] = pz[i] = age[i] = F4{};
    }
    std::vector<float> positions(size_t(n) * 3), sizes(size_t(n) * 2);
    std::vector<uint32_t> colours(n);
    const float t = kFrameSeconds, g = -9.8f * t, logScale = std::log(1.01f), size = 0.5f;
    const F4 emitter = {};
    Timed(state, [&] {
        for (int i = 0; i < n / 4; ++i) {
            age[i] += t;
            px[i] += vx[i] * t;
            py[i] += vy[i] * t;
            pz[i] += vz[i] * t;
            vz[i] += g;
        }
        for (int i = 0; i < n / 4; ++i) {
            F4 scale, alpha;
            for (int l = 0; l < 4; ++l) scale[l] = fastmath::Exp(logScale * age[i][l]) * size;
            alpha = F4{255.0f, 255.0f, 255.0f, 255.0f} * (1.0f - (age[i] - 0.5f) / 1e6f);
            const I4 faded = age[i] > 0.5f;
            alpha = faded ? alpha : F4{255.0f, 255.0f, 255.0f, 255.0f};
            alpha = alpha > 0.0f ? alpha : F4{};
            const U4 a = __builtin_convertvector(alpha, U4);
            const U4 colour = (a << 24) | 0x00FFFFFFu;
            std::memcpy(&colours[size_t(i) * 4], &colour, sizeof colour);
            for (int l = 0; l < 4; ++l) {
                const size_t k = size_t(i) * 4 + size_t(l);
                sizes[2 * k] = sizes[2 * k + 1] = scale[l];
                positions[3 * k] = px[i][l] - emitter[0];
                positions[3 * k + 1] = py[i][l] - emitter[1];
                positions[3 * k + 2] = pz[i][l] - emitter[2];
            }
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(colours.data());
    });
}

// --- Vapor trails and the thrust master ---

struct STrailScene {
    std::vector<CCraft*> crafts;
    std::vector<CVaporTrail*> trails;
    CThrustMaster* master = nullptr;
    CBenchThrottle throttle;
};

void MakeTrailScene(STrailScene& scene)
{
    SWorld& world = World();
    scene.master = Make<CThrustMaster>("CThrustMaster", "_thrustmaster", {});
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    for (int c = 0; c < kCrafts; ++c) {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        auto* node = new CWorldNode;
        craft->SetNode(node);
        world.engine->GetDynamicRootNode()->AddChild(node);
        craft->SetName("craft" + std::to_string(c));
        for (int t = 0; t < kTrailsEach; ++t) {
            auto* trail = dynamic_cast<CVaporTrail*>(GetClassManager()->CreateObject(CVaporTrail::kClassID, nullptr));
            trail->SetName("trail" + std::to_string(t));
            for (const auto& [key, value] : std::initializer_list<std::pair<const char*, CValue>>{
                     {"fadedelay", CValue(0.5f)}, {"fadetime", CValue(0.5f)}, {"generatetime", CValue(0.1f)},
                     {"velocity", CValue(2.0f)}, {"longtrail", CValue(true)}, {"width", CValue(0.5f)}})
                trail->SetProperty(key, value);
            craft->AddChild(trail);
            scene.trails.push_back(trail);
        }
        db->AddObject(craft, nullptr);
        craft->SetFlightModelLink(&scene.throttle);
        scene.crafts.push_back(craft);
    }
}

void BM_TrailsAndThrustMaster(benchmark::State& state)
{
    SWorld& world = World();
    STrailScene scene;
    MakeTrailScene(scene);
    float x = 0.0f;
    Timed(state, [&] {
        x += 1.0f;
        for (size_t i = 0; i < scene.trails.size(); ++i) scene.trails[i]->SetPosition(CVector3(x, float(i), 0.0f));
        scene.master->Update(kFrameMs, kFrameMs);
        world.ctrl.Update(kFrameMs, kFrameMs);
    });
    state.counters["trails"] = double(scene.master->GetTrailTable().size());
    state.counters["segments"] = double(scene.trails.front()->GetNumSegments());
    Empty();
}

// The ring's state and writes over four-lane arrays: ageing, drift slowing
// to rest over the thrust time, laying a new head segment every
// generation interval, the fade of the colour and the four vertices of
// each segment's cross.
void BM_TrailsBaseline(benchmark::State& state)
{
    const int trails = kCrafts * kTrailsEach;
    // 14 segments a trail as four vectors of four lanes, the last half used.
    const int vectors = (kTrailSegments + 3) / 4;
    std::vector<F4> age(size_t(trails) * vectors), px(age.size()), py(age.size()), pz(age.size()),
        dx(age.size()), dy(age.size()), dz(age.size());
    for (size_t i = 0; i < age.size(); ++i) age[i] = px[i] = py[i] = pz[i] = dx[i] = dy[i] = dz[i] = F4{};
    std::vector<float> vertices(size_t(trails) * kTrailSegments * 4 * 3);
    std::vector<uint32_t> colours(size_t(trails) * kTrailSegments * 4);
    std::vector<float> accum(trails, 0.0f), intensity(trails, 0.5f);
    std::vector<int> head(trails, 0);
    const float t = kFrameSeconds, slow = 1.0f - t / 2.0f;
    float x = 0.0f;
    Timed(state, [&] {
        x += 1.0f;
        for (int r = 0; r < trails; ++r) {
            accum[r] += t;
            while (accum[r] >= 0.1f) {  // a new head segment
                accum[r] -= 0.1f;
                head[r] = (head[r] + 1) % kTrailSegments;
                const size_t v = size_t(r) * vectors + size_t(head[r] / 4);
                const int l = head[r] % 4;
                age[v][l] = accum[r];
                px[v][l] = x;
                py[v][l] = float(r);
                pz[v][l] = 0.0f;
                dx[v][l] = 0.0f;
                dy[v][l] = 0.0f;
                dz[v][l] = 2.0f;
            }
            for (int k = 0; k < vectors; ++k) {
                const size_t v = size_t(r) * vectors + size_t(k);
                age[v] += t;
                px[v] += dx[v] * t;
                py[v] += dy[v] * t;
                pz[v] += dz[v] * t;
                dx[v] *= slow;
                dy[v] *= slow;
                dz[v] *= slow;
                F4 fade = 1.0f - (age[v] - 0.5f) / 0.5f;
                fade = age[v] > 0.5f ? fade : F4{1.0f, 1.0f, 1.0f, 1.0f};
                fade = fade > 0.0f ? fade : F4{};
                const U4 a = __builtin_convertvector(fade * 255.0f, U4);
                const U4 colour = (a << 24) | 0x00FFFFFFu;
                const float w = intensity[r] * 0.5f;
                for (int l = 0; l < 4; ++l) {
                    const int s = k * 4 + l;
                    if (s >= kTrailSegments) break;
                    const size_t base = (size_t(r) * kTrailSegments + size_t(s)) * 4;
                    const float corner[4][3] = {{-w, 0, 0}, {w, 0, 0}, {0, 0, -w}, {0, 0, w}};
                    for (int c = 0; c < 4; ++c) {
                        vertices[(base + c) * 3] = px[v][l] + corner[c][0];
                        vertices[(base + c) * 3 + 1] = py[v][l] + corner[c][1];
                        vertices[(base + c) * 3 + 2] = pz[v][l] + corner[c][2];
                        colours[base + c] = colour[l];
                    }
                }
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(colours.data());
    });
}

void BM_ThrustMaster(benchmark::State& state)
{
    STrailScene scene;
    MakeTrailScene(scene);
    Timed(state, [&] { scene.master->Update(kFrameMs, kFrameMs); });
    state.counters["trails"] = double(scene.master->GetTrailTable().size());
    Empty();
}

void BM_ThrustMasterBaseline(benchmark::State& state)
{
    STrailScene scene;
    MakeTrailScene(scene);
    struct SEntry {
        CFlightModel* model;
        CVaporTrail* trail;
        float base;
    };
    std::vector<SEntry> entries;
    for (size_t i = 0; i < scene.trails.size(); ++i)
        entries.push_back({scene.crafts[i / kTrailsEach]->GetFlightModel(), scene.trails[i],
                           scene.trails[i]->GetIntensity()});
    Timed(state, [&] {
        for (SEntry& entry : entries) entry.trail->SetIntensity(entry.model->GetSpeed() * entry.base);
    });
    Empty();
}

// --- Starfields ---

void BM_Starfields(benchmark::State& state)
{
    SWorld& world = World();
    for (int player = 1; player <= 2; ++player)
        Make<CFastStarfield>("CFastStarfield", "_stars" + std::to_string(player),
                             {{"player", CValue(uint32_t(player))},
                              {"numparticles", CValue(uint32_t(kStarsEach))},
                              {"trackvelocity", CValue(true)},
                              {"velocityscale", CValue(50.0f)}});
    float x = 0.0f;
    Timed(state, [&] {
        x += 2.5f;  // 150 units/s
        world.camera[0]->SetLocalPosition(x, 0.0f, 0.0f);
        world.camera[1]->SetLocalPosition(1000.0f + x, 0.0f, 0.0f);
        world.ctrl.Update(kFrameMs, kFrameMs);
    });
    Empty();
}

// The sphere test of every star (beyond the radius: placed again on it)
// and the template's four vertices per star, stretched along the motion.
void BM_StarfieldsBaseline(benchmark::State& state)
{
    const int n = 2 * kStarsEach;
    std::vector<float> sx(n), sy(n), sz(n), scale(n, 1.0f);
    CRandom random(9);
    for (int i = 0; i < n; ++i) {
        sx[i] = float(random.Next() % 60) - 30.0f;
        sy[i] = float(random.Next() % 60) - 30.0f;
        sz[i] = 0.0f;
    }
    const float quad[4][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    std::vector<float> vertices(size_t(n) * 4 * 3);
    float x = 0.0f;
    Timed(state, [&] {
        x += 2.5f;
        const float stretch = std::fmin(150.0f / 50.0f, 20.0f);
        for (int i = 0; i < n; ++i) {
            const float cx = i < kStarsEach ? x : 1000.0f + x;
            float dx = sx[i] - cx, dy = sy[i], dz = sz[i];
            if (dx * dx + dy * dy + dz * dz > 900.0f) {
                const float d = random.Next() * 2.3283064e-10f * 6.2831853f;
                dx = 30.0f * fastmath::Cos(d);
                dy = 30.0f * fastmath::Sin(d);
                dz = 0.0f;
                sx[i] = cx + dx;
                sy[i] = dy;
                sz[i] = dz;
            }
            for (int c = 0; c < 4; ++c) {
                const size_t k = (size_t(i) * 4 + size_t(c)) * 3;
                vertices[k] = dx + quad[c][0] * scale[i] * stretch;
                vertices[k + 1] = dy + quad[c][1] * scale[i];
                vertices[k + 2] = dz + quad[c][2] * scale[i];
            }
        }
        benchmark::DoNotOptimize(vertices.data());
    });
}

// --- General particles ---

std::vector<CGeneralParticles*> MakeGeneral()
{
    std::vector<CGeneralParticles*> emitters;
    for (int i = 0; i < kGeneralEmitters; ++i)
        emitters.push_back(Make<CGeneralParticles>("CGeneralParticles", "_general" + std::to_string(i),
                                                   {{"model", CValue("quad.pmdl")},
                                                    {"numparticles", CValue(uint32_t(kGeneralEach))},
                                                    {"generatetime", CValue(0.0f)},
                                                    {"particlelifetime", CValue(1e9f)},
                                                    {"spinrate", CValue(45.0f)},
                                                    {"gravity", CValue(-9.8f)},
                                                    {"scalefactor", CValue(1.01f)},
                                                    {"fadedelay", CValue(0.5f)},
                                                    {"fadetime", CValue(1e6f)},
                                                    {"initialspeed", CValue(10.0f)}}));
    return emitters;
}

void BM_GeneralParticles(benchmark::State& state)
{
    SWorld& world = World();
    const std::vector<CGeneralParticles*> emitters = MakeGeneral();
    Timed(state, [&] { world.ctrl.Update(kFrameMs, kFrameMs); });
    uint64_t live = 0;
    for (CGeneralParticles* emitter : emitters) live += emitter->GetLive().size();
    state.counters["live"] = double(live);
    Empty();
}

// The same node writes on the same nodes from a plain loop.
void BM_GeneralParticlesBaseline(benchmark::State& state)
{
    SWorld& world = World();
    const std::vector<CGeneralParticles*> emitters = MakeGeneral();
    world.ctrl.Update(kFrameMs, kFrameMs);  // the nodes come to life
    struct SNode {
        CWorldNode* node;
        float velocity[3], age;
    };
    std::vector<SNode> nodes;
    for (CGeneralParticles* emitter : emitters)
        for (const auto* record : emitter->GetLive()) nodes.push_back({record->node, {1.0f, 1.0f, 10.0f}, 0.0f});
    const float t = kFrameSeconds, g = -9.8f * t, logScale = std::log(1.01f);
    const float spin = 45.0f * 0.017453292f * t, c = fastmath::Cos(spin), s = fastmath::Sin(spin);
    Timed(state, [&] {
        for (SNode& n : nodes) {
            n.age += t;
            const float* at = n.node->GetLocalPosition();
            n.node->SetLocalPosition(at[0] + n.velocity[0] * t, at[1] + n.velocity[1] * t, at[2] + n.velocity[2] * t);
            n.velocity[2] += g;
            const float scale = fastmath::Exp(logScale * n.age);
            n.node->SetScale(CVector3(scale, scale, scale), false);
            CMatrix3 rotation = n.node->GetLocalRotation();
            const CVector3 row0 = rotation.GetRow(0), row2 = rotation.GetRow(2);
            rotation.SetRow(2, CVector3(c * row2.x + s * row0.x, c * row2.y + s * row0.y, c * row2.z + s * row0.z));
            rotation.SetRow(0, CVector3(c * row0.x - s * row2.x, c * row0.y - s * row2.y, c * row0.z - s * row2.z));
            n.node->SetLocalRotation(rotation);
            const float a = n.age > 0.5f ? 255.0f * (1.0f - (n.age - 0.5f) / 1e6f) : 255.0f;
            CGeneralParticles::SetNodeAlpha(n.node, a > 0.0f ? uint32_t(a) : 0u);
        }
    });
    state.counters["live"] = double(nodes.size());
    Empty();
}

// --- The whole load, one frame of all of it ---

void BM_WholeLoad(benchmark::State& state)
{
    SWorld& world = World();
    MakeSprites();
    STrailScene scene;
    MakeTrailScene(scene);
    for (int player = 1; player <= 2; ++player)
        Make<CFastStarfield>("CFastStarfield", "_stars" + std::to_string(player),
                             {{"player", CValue(uint32_t(player))},
                              {"trackvelocity", CValue(true)},
                              {"velocityscale", CValue(50.0f)}});
    MakeGeneral();
    float x = 0.0f;
    Timed(state, [&] {
        x += 2.5f;
        world.camera[0]->SetLocalPosition(x, 0.0f, 0.0f);
        world.camera[1]->SetLocalPosition(1000.0f + x, 0.0f, 0.0f);
        for (size_t i = 0; i < scene.trails.size(); ++i) scene.trails[i]->SetPosition(CVector3(x, float(i), 0.0f));
        scene.master->Update(kFrameMs, kFrameMs);
        world.ctrl.Update(kFrameMs, kFrameMs);
    });
    Empty();
}

}  // namespace

// A fifth of a second a case: thousands of frames of each.
BENCHMARK(BM_Sprites)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_SpritesBaseline)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_TrailsAndThrustMaster)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_TrailsBaseline)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_ThrustMaster)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_ThrustMasterBaseline)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_Starfields)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_StarfieldsBaseline)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_GeneralParticles)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_GeneralParticlesBaseline)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_WholeLoad)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
