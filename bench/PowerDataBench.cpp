// Reading power data ("zpdata"): the reader's cost must grow with the
// number of lines, not with its square (a file of 200,000 lines once held
// the boot for 18 seconds). Each line of the files read here has a lower
// threshold than the one before, the order in which a reader that placed
// every entry as it came would move all the entries before it.
// - Read/N: N lines read into a fresh table, from 2,000 to 200,000, with the
//   time a line (goal: the same at every N, about 1.5 us here) and the
//   fitted order of growth (goal: "N" or "NlgN", never "N^2"; a reader that
//   places each entry as it comes takes 100 times as long a line at 200,000
//   as at 2,000). A pass/fail ratio of two timings was tried and dropped: on
//   a loaded machine one read of ten times the lines took 58 times as long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "powers/ZenthPowerDataRes.h"
#include "storage/MemoryStore.h"

namespace {

std::string PowerDataText(int lines)
{
    std::string text = "// descending thresholds\nscale, 2\n";
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "%d.5, variant_%d, %d\n", lines - i, i % 7, i % 5);
        text += line;
    }
    return text;
}

// Reads the text once; false when the reader refused it or left lines out.
bool ReadOnce(std::string& text, int lines)
{
    CMemoryStore item(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), true);
    CZenthPowerDataResGenerator generator;
    CZenthPowerDataRes data;
    const int32_t result = generator.ReadResource(nullptr, &data, item, nullptr, 0);
    benchmark::DoNotOptimize(data.GetEntries().data());
    return result == 0 && data.GetEntries().size() == static_cast<size_t>(lines);
}

void BM_Read(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    std::string text = PowerDataText(lines);
    for (auto _ : state) {
        if (!ReadOnce(text, lines)) {
            state.SkipWithError("the reader refused the file or lost lines");
            break;
        }
    }
    state.SetComplexityN(lines);
    state.counters["line"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_Read)->Name("PowerData/Read")->RangeMultiplier(10)->Range(2000, 200000)->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
