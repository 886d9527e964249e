// The text the HUD draws: building, re-texting and fading text items, and
// reading fonts.
//  - Retext40: a 40-character item given a new text of 40 characters on
//    every call; baseline Plain40: the same 160 positions, colours and
//    texture coordinates and 80 triangles written into plain arrays. Goal:
//    within 3x, so that a busy HUD frame (20 such re-texts) stays under
//    0.2% of a 16.7 ms frame.
//  - CreateRelease100/PoolFilled and /PoolEmpty: 100 one-word items created
//    and released, with the spare pool filled before, or emptied before (so
//    every record is allocated); the pooled run must not be slower.
//  - FadeStep6Lines: one fade step of a six-line text list, every line
//    re-coloured. Goal: under 2 us.
//  - ReadFont95: the font reader on the sample font (95 glyphs); baseline
//    ReadKeyValueLines95: the key=value reader alone on the same bytes.
//    Goal: within 2x.
// "allocs" counts the global operator new calls per iteration.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/TickCounter.h"
#include "engine3d/3DEngine.h"
#include "god/GameObjectDB.h"
#include "hud/FontManager.h"
#include "hud/FontResource.h"
#include "hud/TextList.h"
#include "platform/kernel/Timer.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/SampleFont.h"
#include "storage/Storage.h"

namespace {

constexpr uint32_t kPanel = 2;
uint64_t gNow = 1000000;

const std::string kTexts[2] = {"Incoming transmission from wing leader 1",
                               "Target destroyed: return to the carrier!"};

struct STextWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    CFontManager* fonts = nullptr;
    SSampleFont font;
    std::string key;

    STextWorld() {
        SetLogEcho(0);
        SetKernelClockSource([] { return gNow; });
        SSampleTextWorld made;
        MakeSampleTextWorld(made);
        engine = made.engine;
        resources = made.resources;
        font = made.font;
        fonts = font.fonts;
        key = font.key;
    }
    void Fill(CMemoryStore& item) const { font.Fill(item); }
};

STextWorld& World() {
    static STextWorld* world = new STextWorld();
    return *world;
}

void Retext40(benchmark::State& state) {
    STextWorld& world = World();
    uint32_t handle = 0;
    world.fonts->CreateTextItem(kTexts[0], world.key, CVector3(10, 10, 0), 0xFFFFFFFFu, handle, kPanel);
    int i = 0;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        i ^= 1;
        world.fonts->SetTextItemText(kTexts[i], handle, 0xFFFFFFFFu);
    }
    state.counters["allocs"] = double(gAllocations.load() - before) / double(state.iterations());
    world.fonts->ReleaseTextItem(handle);
}
BENCHMARK(Retext40);

void Plain40(benchmark::State& state) {
    std::vector<float> positions(160 * 3), texCoords(160 * 2);
    std::vector<uint32_t> colours(160);
    std::vector<uint16_t> indices(80 * 3);
    int i = 0;
    for (auto _ : state) {
        i ^= 1;
        const std::string& text = kTexts[i];
        float x = 0.0f;
        for (size_t c = 0; c < 40; ++c) {
            const float u = float((text[c] - 32) % 16) / 16.0f, v = float((text[c] - 32) / 16) / 8.0f;
            const float corners[4][4] = {{x, 0, u, v}, {x, 11, u, v + 0.0625f}, {x + 11, 0, u + 0.0625f, v},
                                         {x + 11, 11, u + 0.0625f, v + 0.0625f}};
            for (int k = 0; k < 4; ++k) {
                const size_t n = c * 4 + size_t(k);
                positions[3 * n] = corners[k][0];
                positions[3 * n + 1] = corners[k][1];
                positions[3 * n + 2] = 0.0f;
                texCoords[2 * n] = corners[k][2];
                texCoords[2 * n + 1] = corners[k][3];
                colours[n] = 0xFFFFFFFFu;
            }
            const uint16_t n = uint16_t(c * 4);
            const uint16_t tri[6] = {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 1), uint16_t(n + 3),
                                     uint16_t(n + 2)};
            for (int k = 0; k < 6; ++k) indices[c * 6 + size_t(k)] = tri[k];
            x += 11.0f;
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(texCoords.data());
        benchmark::DoNotOptimize(colours.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Plain40);

void CreateRelease100(benchmark::State& state, bool pooled) {
    STextWorld& world = World();
    std::vector<uint32_t> handles(100);
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        state.PauseTiming();
        if (pooled) world.fonts->FillItemPool();
        else world.fonts->FreeItemPool();
        state.ResumeTiming();
        for (uint32_t& handle : handles)
            world.fonts->CreateTextItem("Ok", world.key, CVector3(1, 1, 0), 0xFFFFFFFFu, handle, kPanel);
        for (uint32_t handle : handles) world.fonts->ReleaseTextItem(handle);
    }
    state.counters["allocs"] = double(gAllocations.load() - before) / double(state.iterations());
}
BENCHMARK_CAPTURE(CreateRelease100, PoolFilled, true);
BENCHMARK_CAPTURE(CreateRelease100, PoolEmpty, false);

void FadeStep6Lines(benchmark::State& state) {
    STextWorld& world = World();
    auto* list = dynamic_cast<CTextList*>(GetClassManager()->CreateObject(CTextList::kClassID, nullptr));
    list->SetName("messages");
    CAbsGameObjectDB::GetGOD()->AddObject(list, nullptr);
    list->Show(kPanel);
    list->SetProperty("numlines", CValue(6u));
    list->SetProperty("clearonfade", CValue(false));
    list->SetProperty("persisttime", CValue(0u));
    list->SetProperty("autofade", CValue(true));
    for (int i = 0; i < 6; ++i) list->AddTextBottom(kTexts[i % 2]);
    // Into the fade, then held there: every step re-colours the six lines.
    gNow += 586;
    GetTimerTicks();
    list->Update(16, 16);
    gNow += 586 * 1000;
    GetTimerTicks();
    const uint64_t before = gAllocations.load();
    for (auto _ : state) list->Update(16, 16);
    state.counters["allocs"] = double(gAllocations.load() - before) / double(state.iterations());
    if (list->GetFadeState() != CTextList::kFading) state.SkipWithError("the list left its fade");
    CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(list->GetNetID());
    (void)world;
}
BENCHMARK(FadeStep6Lines);

void ReadFont95(benchmark::State& state) {
    STextWorld& world = World();
    CFontGenerator generator;
    for (auto _ : state) {
        CMemoryStore item;
        world.Fill(item);
        CResource* font = nullptr;
        generator.LoadResource(nullptr, font, "arial-11.font", item, nullptr, nullptr, 0);
        generator.DestroyResource(nullptr, font);
    }
}
BENCHMARK(ReadFont95);

void ReadKeyValueLines95(benchmark::State& state) {
    STextWorld& world = World();
    for (auto _ : state) {
        CMemoryStore item;
        world.Fill(item);
        CKeyValueMap lines;
        ReadKeyValueLines(item, lines);
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(ReadKeyValueLines95);

} // namespace
