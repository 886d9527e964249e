// The gauges' work when their values change and their frames run.
//  - LinearValue: a linear gauge (200 x 12) given a new value on every
//    call; baseline LinearPlainArray: the same four positions and texture
//    coordinates computed into a plain float array.
//  - RadialValue: a radial gauge with a full 360-degree sweep given a new
//    value on every call; baseline RadialPlainArray: the same ten positions
//    and texture coordinates (octant walk, fixed points, moving edge,
//    orientation, collapsed vertices) computed into a plain float array.
//  - FadeDigitalFrame: a 10-segment fade-digital gauge updated every frame
//    (16 ms of game time) during a power-up run, started again every 600
//    frames; baseline FadeSegmentsPlainArray: the same timers and fade
//    alphas in a plain array of segment records.
//  - BusyHudFrame: twelve value changes (six linear, six radial gauges) and
//    two fade-digital frames; the goal is under 17 us (0.1% of a 16.7 ms
//    frame).
// "allocs" counts the global operator new calls per iteration.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchStatistics.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Utilities.h"
#include "engine3d/3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Texture.h"
#include "engine3d/WorldNode.h"
#include "geometry/Material.h"
#include "geometry/Model.h"
#include "geometry/SubMesh.h"
#include "god/GameObjectDB.h"
#include "hud/FadeDigitalGauge.h"
#include "hud/LinearGauge.h"
#include "hud/RadialGauge.h"
#include "storage/ResourceManager.h"
#include "support/TriangleModel.h"

namespace {

constexpr int kSegments = 10;
constexpr int kRunFrames = 600;
constexpr float kFrameMs = 16.0f;

// Values cycled through so that every call is a change.
float NextValue(int& i) {
    i = (i + 1) % 97;
    return float(i) * 100.0f / 96.0f;
}

// The classes, a database, the engine and a resource manager with
// materials, the default texture and the segment models.
struct SWorld {
    std::unique_ptr<C3DEngine> engine;
    std::unique_ptr<CResourceManager> resources;
    int made = 0;

    SWorld() {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(0);
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = std::make_unique<C3DEngine>();
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        resources = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr);
        auto* texture = new CTexture;
        texture->Allocate(2, 2, 32);
        texture->SetName(CAbsGauge::kDefaultTexture);
        resources->AddResource(texture);
        for (const char* name : {"seg.pmdl", "fade.pmdl", "bright.pmdl", "up.pmdl"})
            resources->AddResource(MakeTriangleModel(name, 8));
    }
    ~SWorld() {
        CAbsGameObjectDB::DeleteGOD();
        GetClassManager()->UnregisterObject("ResMgr");
        GetClassManager()->UnregisterObject("3DEngine");
        resources.reset();
        engine.reset();
    }

    template <class T>
    T* Make() {
        auto* gauge = static_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
        gauge->SetName("gauge" + std::to_string(++made));
        CAbsGameObjectDB::GetGOD()->AddObject(gauge, nullptr);
        return gauge;
    }
    CLinearGauge* Linear() {
        CLinearGauge* gauge = Make<CLinearGauge>();
        gauge->SetSize(12.0f, 200.0f);
        return gauge;
    }
    CRadialGauge* Radial() {
        CRadialGauge* gauge = Make<CRadialGauge>();
        gauge->SetProperty("angle", CValue(360.0f));
        return gauge;
    }
    CFadeDigitalGauge* FadeDigital() {
        CFadeDigitalGauge* gauge = Make<CFadeDigitalGauge>();
        for (int i = 1; i <= kSegments; ++i)
            gauge->SetProperty("model" + std::to_string(i),
                               CValue("seg.pmdl, " + std::to_string(10 * i) + ", 0, fade.pmdl, bright.pmdl, up.pmdl"));
        gauge->ApplyProperties();
        gauge->SetProperty("fadeoutnumber", CValue(uint32_t(kSegments)));
        gauge->SetCurrentValue(99.0f);
        return gauge;
    }
};

// One more frame of a power-up run that starts again every kRunFrames.
void FadeFrame(CFadeDigitalGauge& gauge, int& frame) {
    if (frame++ % kRunFrames == 0) {
        gauge.SetProperty("poweringup", CValue(false));
        gauge.SetProperty("poweringup", CValue(true));
    }
    gauge.Update(kFrameMs, kFrameMs);
}

void Report(benchmark::State& state, uint64_t before) {
    state.counters["allocs"] = double(gAllocations.load() - before) / double(state.iterations());
}

void LinearValue(benchmark::State& state) {
    SWorld world;
    CLinearGauge* gauge = world.Linear();
    int i = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) gauge->SetCurrentValue(NextValue(i));
    Report(state, before);
}

void LinearPlainArray(benchmark::State& state) {
    float positions[4][3] = {}, tex[4][2] = {};
    const float width = 200.0f, height = 12.0f, minimum = 0.0f, maximum = 100.0f;
    int i = 0;
    for (auto _ : state) {
        const float value = std::max(std::min(NextValue(i), maximum), minimum);
        const float f = (value - minimum) / (maximum - minimum);
        const float corners[4][2] = {{0, 0}, {0, height}, {f * width, 0}, {f * width, height}};
        for (int v = 0; v < 4; ++v) {
            positions[v][0] = corners[v][0], positions[v][1] = corners[v][1], positions[v][2] = 0.0f;
            tex[v][0] = v < 2 ? 0.0f : f, tex[v][1] = float(v & 1);
        }
        benchmark::DoNotOptimize(positions);
        benchmark::DoNotOptimize(tex);
        benchmark::ClobberMemory();
    }
}

void RadialValue(benchmark::State& state) {
    SWorld world;
    CRadialGauge* gauge = world.Radial();
    int i = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) gauge->SetCurrentValue(NextValue(i));
    Report(state, before);
}

// The radial layout of a clockwise full gauge, 100 x 100, without rotation.
void RadialLayout(float value, float xy[10][3], float uv[10][2]) {
    constexpr float w = 100.0f, h = 100.0f, halfPi = 1.5707964f, sweep = 6.2831855f;
    static const float c = FastAtan2(w, h);
    const float cu = 0.5f, cv = 0.5f;
    const float a = value / 100.0f * sweep;
    uint32_t s = 2u * uint32_t(a / halfPi);
    if (s >= 8) s = 6;
    float r = a - float(s / 2) * halfPi;
    if ((s == 0 || s == 4) && r > c) r -= c, ++s;
    else if ((s == 2 || s == 6) && r > halfPi - c) r -= halfPi - c, ++s;
    static const float fixed[7][4] = {{w / 2, -h / 2, 1, 0}, {w / 2, 0, 1, 0.5f}, {w / 2, h / 2, 1, 1},
                                      {0, h / 2, 0.5f, 1},   {-w / 2, h / 2, 0, 1}, {-w / 2, 0, 0, 0.5f},
                                      {-w / 2, -h / 2, 0, 0}};
    xy[0][0] = 0, xy[0][1] = 0, xy[1][0] = 0, xy[1][1] = -h / 2;
    uv[0][0] = 1 - cu, uv[0][1] = cv, uv[1][0] = 1 - cu, uv[1][1] = 0;
    for (uint32_t k = s; k >= 1; --k)
        xy[k + 1][0] = fixed[k - 1][0], xy[k + 1][1] = fixed[k - 1][1], uv[k + 1][0] = fixed[k - 1][2],
                  uv[k + 1][1] = fixed[k - 1][3];
    const float t = std::tan(r);
    float &x = xy[s + 2][0], &y = xy[s + 2][1], &u = uv[s + 2][0], &v = uv[s + 2][1];
    switch (s) {
    case 0: x = t * h / 2, y = -h / 2, u = (1 - cu) + 2 * cu * x / w, v = 0; break;
    case 1: x = w / 2, y = -h / 2 + t * w / 2, u = 1, v = cv * (1 + 2 * y / h); break;
    case 2: x = w / 2, y = t * w / 2, u = 1, v = 0.5f + y / h; break;
    case 3: x = w / 2 - t * h / 2, y = h / 2, u = (1 - cu) + 2 * cu * x / w, v = 1; break;
    case 4: x = -t * h / 2, y = h / 2, u = 0.5f + x / w, v = 1; break;
    case 5: x = -w / 2, y = h / 2 - t * w / 2, u = 0, v = 0.5f + y / h; break;
    case 6: x = -w / 2, y = -t * w / 2, u = 0, v = 0.5f + y / h; break;
    default: x = -w / 2 + t * h / 2, y = -h / 2, u = 0.5f + x / w, v = 0; break;
    }
    // The orientation (identity here) applied as the gauge applies it.
    static const float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (uint32_t k = 0; k <= s + 2; ++k) {
        const float px = xy[k][0], py = xy[k][1];
        xy[k][0] = m[0][0] * px + m[1][0] * py;
        xy[k][1] = m[0][1] * px + m[1][1] * py;
        xy[k][2] = m[0][2] * px + m[1][2] * py;
    }
    for (uint32_t k = s + 3; k < 10; ++k) {
        xy[k][0] = xy[s + 2][0], xy[k][1] = xy[s + 2][1], xy[k][2] = 0.0f;
        uv[k][0] = uv[s + 2][0], uv[k][1] = uv[s + 2][1];
    }
}

void RadialPlainArray(benchmark::State& state) {
    float xy[10][3] = {}, uv[10][2] = {};
    int i = 0;
    for (auto _ : state) {
        RadialLayout(NextValue(i), xy, uv);
        benchmark::DoNotOptimize(xy);
        benchmark::DoNotOptimize(uv);
        benchmark::ClobberMemory();
    }
}

void FadeDigitalFrame(benchmark::State& state) {
    SWorld world;
    CFadeDigitalGauge* gauge = world.FadeDigital();
    int frame = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) FadeFrame(*gauge, frame);
    Report(state, before);
}

// The same run on plain records: the delay, then fading out from the top,
// one segment per second, each fade's alpha computed.
void FadeSegmentsPlainArray(benchmark::State& state) {
    struct SSegment {
        float timer;
        uint8_t state; // 0 lit, 1 off, 4 fading out, 5 upgraded
        uint8_t alpha;
    };
    SSegment segments[kSegments] = {};
    float delay = 0.0f;
    uint32_t faded = 0;
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % kRunFrames == 0) {
            for (SSegment& s : segments) s = {0.0f, 0, 255};
            delay = 0.0f, faded = 0;
        }
        const float dt = 0.001f * kFrameMs;
        if (delay >= 0.0f && (delay += dt) > 0.3f) {
            delay = -1.0f;
            segments[kSegments - 1].state = 4;
        }
        for (int i = 0; i < kSegments; ++i) {
            SSegment& s = segments[i];
            if (s.state != 4) continue;
            s.timer += dt;
            if (s.timer <= 1.0f) {
                s.alpha = uint8_t(255.0f * (1.0f - s.timer));
            } else {
                s.state = 1;
                if (++faded >= kSegments) s.state = 5;
                else if (i > 0) segments[i - 1] = {0.0f, 4, 255};
            }
        }
        benchmark::DoNotOptimize(segments);
        benchmark::ClobberMemory();
    }
}

void BusyHudFrame(benchmark::State& state) {
    SWorld world;
    std::vector<CAbsGauge*> gauges;
    for (int g = 0; g < 6; ++g) {
        gauges.push_back(world.Linear());
        gauges.push_back(world.Radial());
    }
    CFadeDigitalGauge* ammunition[2] = {world.FadeDigital(), world.FadeDigital()};
    int i = 0, frame = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        for (CAbsGauge* gauge : gauges) gauge->SetCurrentValue(NextValue(i));
        for (CFadeDigitalGauge* gauge : ammunition) FadeFrame(*gauge, frame);
    }
    Report(state, before);
}

} // namespace

BENCHMARK(LinearPlainArray)->ComputeStatistics("min", MinOf);
BENCHMARK(LinearValue)->ComputeStatistics("min", MinOf);
BENCHMARK(RadialPlainArray)->ComputeStatistics("min", MinOf);
BENCHMARK(RadialValue)->ComputeStatistics("min", MinOf);
BENCHMARK(FadeSegmentsPlainArray)->ComputeStatistics("min", MinOf);
BENCHMARK(FadeDigitalFrame)->ComputeStatistics("min", MinOf);
BENCHMARK(BusyHudFrame)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
