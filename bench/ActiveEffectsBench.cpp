// A busy frame of the effects that scripts and the special powers run: 100
// little lerpers of 8 looping keys each writing a built-in property
// ("velocitymag") of 100 actors, 50 objects glued to actors (half following
// the rotation too), 10 lead-in moves (half turning by quaternions, half by
// angles, all far from their end) and one letterbox sliding in and out,
// each through its controller. Beside it, the baseline does the same key
// interpolations and position and rotation copies over plain arrays. A
// counting global operator new reports the allocations per frame.
//
// Also the graph reader: a 1,000-point graph in ascending and in
// descending x read through the generator, against the same lines parsed
// with std::from_chars into a plain array and sorted once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "actorctrl/ActiveObjectCtrl.h"
#include "actorctrl/DataGraph2D.h"
#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/LeadinCtrl.h"
#include "actorctrl/LittleLerperCtrl.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"
#include "god/GameObjectDB.h"
#include "storage/MemoryStore.h"
#include "weapons/ActiveObject.h"
#include "weapons/Letterbox.h"
#include "weapons/LittleLerper.h"


namespace {

constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr int kLerpers = 100;
constexpr int kKeys = 8;
constexpr int kGlued = 50;
constexpr int kLeadins = 10;

template <class T>
T* CreateNamed(const char* className, const std::string& name)
{
    CGOBCreateArgs args(name);
    return dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
}

class CEffectsWorld {
public:
    CEffectsWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        mEngine = new C3DEngine;
        mEngine->LayoutPanels(640, 448);
        GetClassManager()->RegisterObject("3DEngine", mEngine);
        mActive = CreateNamed<CActiveObjectCtrl>("CActiveObjectCtrl", "_ActiveObjectCtrl");
        mLerpers = CreateNamed<CLittleLerperCtrl>("CLittleLerperCtrl", "_LittleLerperCtrl");
        mGlue = CreateNamed<CGlobalGlueCtrl>("CGlobalGlueCtrl", "_GlobalGlueCtrl");
        db->AddLifecycleSink(CActiveObject::kClassID, mActive);
        db->AddLifecycleSink(CLittleLerper::kClassID, mLerpers);

        std::vector<CActor*> actors;
        for (int i = 0; i < kLerpers + kGlued + 2 * kLeadins; ++i) {
            CActor* actor = CreateNamed<CActor>("CActor", "a" + std::to_string(i));
            auto* node = new CWorldNode;
            actor->SetNode(node);
            mEngine->GetDynamicRootNode()->AddChild(node);
            actor->SetPosition(CVector3(float(i), float(i % 7), float(i % 3)));
            actor->Yaw(0.01f * float(i));
            actors.push_back(actor);
        }
        for (int i = 0; i < kLerpers; ++i) {
            auto* lerper = CreateNamed<CLittleLerper>("CLittleLerper", "l" + std::to_string(i));
            lerper->SetProperty("target", CValue("a" + std::to_string(i)));
            lerper->SetProperty("property", CValue("velocitymag"));
            lerper->SetProperty("loop", CValue(true));
            for (int k = 0; k < kKeys; ++k) {
                lerper->SetProperty("time", CValue(0.25f * float(k)));
                lerper->SetProperty("value", CValue(float((k * 37 + i) % 50)));
            }
            lerper->Play();
        }
        for (int i = 0; i < kGlued; ++i)
            mGlue->GlueObject(actors[kLerpers + i], actors[i], i % 2 ? 3 : 1);
        for (int i = 0; i < kLeadins; ++i) {
            auto* leadin = CreateNamed<CLeadinCtrl>("CLeadinCtrl", "leadin" + std::to_string(i));
            CActor* mover = actors[kLerpers + kGlued + 2 * i];
            CActor* goal = actors[kLerpers + kGlued + 2 * i + 1];
            goal->SetPosition(CVector3(1e6f, 1e6f, 0.0f));
            goal->Yaw(2.0f);
            goal->Roll(0.5f);
            mover->SetVelocity(CVector3(0.0f, 1.0f, 0.0f));
            leadin->RaiseActivation();
            leadin->SetActor(mover);
            leadin->SetUseQuaternions(i % 2 == 0);
            leadin->SetTarget(goal);
            mLeadins.push_back(leadin);
        }
        mLetterbox = CreateNamed<CLetterbox>("CLetterbox", "_letterbox");
        mLetterbox->BeginShow();
        for (int i = 0; i < 120; ++i) Frame();
    }

    void Frame()
    {
        // The bars slide in and out for ever.
        if (mLetterbox->GetState() == CLetterbox::kIdle) {
            if (mLetterbox->GetCurrentSize() > 0.0f) mLetterbox->BeginHide();
            else mLetterbox->BeginShow();
        }
        mActive->Update(kFrameMs, kFrameMs);
        mLerpers->Update(kFrameMs, kFrameMs);
        mGlue->Update(kFrameMs, kFrameMs);
        for (CLeadinCtrl* leadin : mLeadins) leadin->Update(kFrameMs, kFrameMs);
    }

private:
    C3DEngine* mEngine = nullptr;
    CActiveObjectCtrl* mActive = nullptr;
    CLittleLerperCtrl* mLerpers = nullptr;
    CGlobalGlueCtrl* mGlue = nullptr;
    std::vector<CLeadinCtrl*> mLeadins;
    CLetterbox* mLetterbox = nullptr;
};

void BM_ActiveEffectsFrame(benchmark::State& state)
{
    // One world for every run: the class registrations reach only the
    // first database of a process.
    static CEffectsWorld& world = *new CEffectsWorld();
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        world.Frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_ActiveEffectsFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same key interpolations into a plain array, and the
// same position and rotation copies between plain records.
void BM_PlainEffectsBaseline(benchmark::State& state)
{
    struct SKey {
        float time, value;
    };
    struct SPlacement {
        float position[3];
        float rotation[9];
    };
    std::vector<SKey> keys(kLerpers * kKeys);
    for (int i = 0; i < kLerpers; ++i)
        for (int k = 0; k < kKeys; ++k) keys[i * kKeys + k] = {0.25f * float(k), float((k * 37 + i) % 50)};
    std::vector<float> times(kLerpers, 0.0f), values(kLerpers, 0.0f);
    std::vector<uint32_t> index(kLerpers, 0);
    std::vector<SPlacement> targets(kGlued), glued(kGlued);
    for (int i = 0; i < kGlued; ++i) targets[i] = {{float(i), 1, 2}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        for (int l = 0; l < kLerpers; ++l) {
            const SKey* k = &keys[l * kKeys];
            float& t = times[l];
            uint32_t& i = index[l];
            t += 0.001f * kFrameMs;
            while (i + 1 < kKeys - 1 && k[i + 1].time < t) ++i;
            const float span = k[i + 1].time - k[i].time;
            const float f = (t - k[i].time) / span;
            if (f <= 1.0f) {
                values[l] = (1.0f - f) * k[i].value + f * k[i + 1].value;
            } else {
                values[l] = k[i + 1].value;
                t -= k[i + 1].time;
                i = 0;
            }
        }
        for (int g = 0; g < kGlued; ++g) {
            std::copy(targets[g].position, targets[g].position + 3, glued[g].position);
            if (g % 2) std::copy(targets[g].rotation, targets[g].rotation + 9, glued[g].rotation);
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(glued.data());
        benchmark::ClobberMemory();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_PlainEffectsBaseline)->Unit(benchmark::kMicrosecond);

// A graph of 1,000 points, x rising (ascending) or falling.
std::string GraphText(bool ascending)
{
    std::string text = "version=1.0\nbegindata\n";
    for (int i = 0; i < 1000; ++i) {
        const int x = ascending ? i : 999 - i;
        text += std::to_string(x) + ".5, " + std::to_string((x * 7) % 100) + ".25\n";
    }
    return text + "enddata\n";
}

void BM_GraphReader(benchmark::State& state)
{
    static const bool once = [] {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        return true;
    }();
    (void)once;
    const std::string text = GraphText(state.range(0) != 0);
    CMemoryStore item;
    item.Open();
    item.Write(text.data(), static_cast<uint32_t>(text.size()));
    CDataGraph2DGenerator generator;
    size_t points = 0;
    for (auto _ : state) {
        item.SeekToStart();
        CResource* resource = nullptr;
        if (generator.LoadResource(nullptr, resource, "bench.graph", item, nullptr, nullptr, 0) != 0)
            state.SkipWithError("the graph did not load");
        points = static_cast<CDataGraph2D*>(resource)->GetPoints().size();
        generator.DestroyResource(nullptr, resource);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_GraphReader)->Arg(1)->Arg(0)->ArgName("ascending")->Unit(benchmark::kMicrosecond);

void BM_GraphFromCharsBaseline(benchmark::State& state)
{
    const std::string text = GraphText(state.range(0) != 0);
    struct SPoint {
        float x, y;
    };
    std::vector<SPoint> points;
    for (auto _ : state) {
        points.clear();
        const char* at = text.data();
        const char* end = at + text.size();
        while (at < end) {
            const char* eol = std::find(at, end, '\n');
            SPoint p;
            const auto [comma, xError] = std::from_chars(at, eol, p.x);
            if (xError == std::errc() && comma < eol && *comma == ',') {
                const char* y = comma + 1;
                while (y < eol && *y == ' ') ++y;
                if (std::from_chars(y, eol, p.y).ec == std::errc()) points.push_back(p);
            }
            at = eol + 1;
        }
        std::stable_sort(points.begin(), points.end(), [](const SPoint& a, const SPoint& b) { return a.x < b.x; });
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_GraphFromCharsBaseline)->Arg(1)->Arg(0)->ArgName("ascending")->Unit(benchmark::kMicrosecond);

}  // namespace
