// The game flow's start-up readers. A generated Game ARC of 200 steps of 12
// keys each (comments between the steps, every third value quoted) read
// through the generator from a memory store, beside the same text split
// into lines and "key = value" pairs with the standard library into one
// std::unordered_map per step. And the campaign statistics' save block of
// 100 records written and read back, beside the same records in a std::map
// keyed by name written and read back (goal: within 1.5x of it). Run with --benchmark_repetitions=3 and read the
// minima.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <string_view>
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

// The baseline: the same 100 records (name and completion) in a std::map
// keyed by name, written into a buffer and read back, each found by its
// name, the records the buffer does not name cleared. One record's
// completion changes every iteration, so nothing folds away; the read-back
// map must equal the written one.
void SaveBlockBaseline(benchmark::State& state)
{
    std::map<std::string, uint8_t, std::less<>> records;
    for (int i = 0; i < kRecords; ++i)
        records["m" + std::to_string(i) + "_mission"] = static_cast<uint8_t>(i % 4);
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record.first);
    std::map<std::string, uint8_t, std::less<>> read = records;
    std::vector<uint8_t> buffer;
    uint64_t turn = 0;
    for (auto _ : state) {
        records[names[turn++ % names.size()]] ^= 1;
        buffer.clear();
        for (const auto& [name, complete] : records) {
            buffer.push_back(static_cast<uint8_t>(name.size()));
            buffer.insert(buffer.end(), name.begin(), name.end());
            buffer.push_back(complete);
        }
        for (auto& record : read) record.second = 0;
        for (size_t at = 0; at < buffer.size();) {
            const size_t length = buffer[at++];
            const std::string_view name(reinterpret_cast<const char*>(buffer.data() + at), length);
            at += length;
            const auto found = read.find(name);
            if (found != read.end()) found->second = buffer[at];
            ++at;
        }
        benchmark::DoNotOptimize(read);
    }
    if (read != records) state.SkipWithError("the records read back differ from those written");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}

}  // namespace

BENCHMARK(GameArcRead)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
BENCHMARK(GameArcBaseline)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
BENCHMARK(SaveBlockWriteRead)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);
BENCHMARK(SaveBlockBaseline)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);
