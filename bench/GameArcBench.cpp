// The game flow's start-up readers. A generated Game ARC of 200 steps of 12
// keys each (comments between the steps, every third value quoted) read
// through the generator from a memory store, beside the same text split
// into lines and "key = value" pairs with the standard library into one
// std::unordered_map per step. And the campaign statistics' save block of
// 100 records written and read back, beside copying the same bytes into a
// buffer and out again. Run with --benchmark_repetitions=3 and read the
// minima.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchStatistics.h"
#include "core/Log.h"
#include "gameflow/GameARC.h"
#include "gameflow/MissionStats.h"
#include "storage/MemoryStore.h"

namespace {

constexpr int kSteps = 200;
constexpr int kKeys = 12;
constexpr int kRecords = 100;

std::string GeneratedArc()
{
    std::string text = "// generated game flow\n";
    for (int s = 0; s < kSteps; ++s) {
        text += "// step " + std::to_string(s) + "\nstep Step" + std::to_string(s) + "\n";
        for (int k = 0; k < kKeys; ++k) {
            const std::string value = "Value_" + std::to_string(s) + "_" + std::to_string(k);
            text += "  Key" + std::to_string(k) + " = " + (k % 3 == 0 ? "\"" + value + " x\"" : value) + "\n";
        }
        text += "endstep\n\n";
    }
    return text;
}

const std::string& Arc()
{
    static const std::string text = GeneratedArc();
    return text;
}

void GameArcRead(benchmark::State& state)
{
    SetLogEcho(0);
    CGameARCGenerator generator;
    const std::string& text = Arc();
    for (auto _ : state) {
        CMemoryStore item(reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())),
                          static_cast<uint32_t>(text.size()), true);
        CResource* resource = nullptr;
        if (generator.LoadResource(nullptr, resource, "bench.game", item, nullptr, nullptr, 0) != 0)
            state.SkipWithError("the generated ARC was refused");
        benchmark::DoNotOptimize(resource);
        generator.DestroyResource(nullptr, resource);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

std::string_view Trim(std::string_view s)
{
    const size_t start = s.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    return s.substr(start, s.find_last_not_of(" \t\r\n") - start + 1);
}

// The baseline: lines, comments skipped, "step"/"endstep" blocks, pairs at
// the first '=' with quotes dropped, one map per step.
void GameArcBaseline(benchmark::State& state)
{
    const std::string& text = Arc();
    for (auto _ : state) {
        std::vector<std::unordered_map<std::string, std::string>> steps;
        std::unordered_map<std::string, std::string>* open = nullptr;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string_view line = Trim(std::string_view(text).substr(at, end - at));
            at = end + 1;
            if (line.empty() || line.substr(0, 2) == "//") continue;
            if (line.substr(0, 4) == "step") {
                open = &steps.emplace_back();
                (*open)["name"] = std::string(Trim(line.substr(4)));
            } else if (line.substr(0, 7) == "endstep") {
                open = nullptr;
            } else if (open) {
                const size_t equals = line.find('=');
                std::string value(Trim(line.substr(equals + 1)));
                if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
                (*open)[std::string(Trim(line.substr(0, equals)))] = std::move(value);
            }
        }
        benchmark::DoNotOptimize(steps.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

CMissionStats& Statistics()
{
    static CMissionStats* stats = [] {
        auto* made = new CMissionStats();
        for (int i = 0; i < kRecords; ++i) {
            const std::string name = "m" + std::to_string(i) + "_mission";
            made->AddStoryMissionSequential(name);
            made->SetMissionComplete(name, static_cast<uint8_t>(i % 4));
        }
        return made;
    }();
    return *stats;
}

void SaveBlockWriteRead(benchmark::State& state)
{
    CMissionStats& stats = Statistics();
    CMemoryStore store;
    store.Open();
    for (auto _ : state) {
        store.SetSize(0);
        store.SeekToStart();
        stats.WriteSaveData(store);
        store.SeekToStart();
        stats.ReadSaveData(store);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * store.GetSize()));
}

// The baseline: the same bytes copied into a buffer and out of it.
void SaveBlockBaseline(benchmark::State& state)
{
    CMemoryStore block;
    block.Open();
    Statistics().WriteSaveData(block);
    block.SeekToStart();
    const std::vector<uint8_t> bytes(block.GetDirectPointer(), block.GetDirectPointer() + block.GetSize());
    std::vector<uint8_t> buffer, out(bytes.size());
    for (auto _ : state) {
        buffer.assign(bytes.begin(), bytes.end());
        std::memcpy(out.data(), buffer.data(), buffer.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(GameArcRead)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
BENCHMARK(GameArcBaseline)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
BENCHMARK(SaveBlockWriteRead)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
BENCHMARK(SaveBlockBaseline)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
