// Reading generated node files from memory into a parse tree, as the "wrl"
// generator does after copying the file: 20 MB of mission-like nodes (names,
// vectors, flags, bracketed lists, nested node lists and comments), and a
// model's IndexedFaceSet with large coordinate and index lists, whose
// numbers are also read with std::from_chars as the baseline. The trees are
// destroyed outside the timed part.
#include <benchmark/benchmark.h>


#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "storage/MemoryStore.h"
#include "storage/VrmlParseTree.h"
#include "storage/VrmlReader.h"

namespace {
constexpr size_t kFileBytes = 20u << 20;

const std::string& NodeFile()
{
    static const std::string text = [] {
        std::string t = "#VRML V2.0 utf8\n";
        t.reserve(kFileBytes + 1024);
        char buffer[640];
        for (unsigned i = 0; t.size() < kFileBytes; ++i) {
            std::snprintf(buffer, sizeof buffer,
                          "# wing %u\n"
                          "Craft {\n"
                          "  name \"craft_%06u\"\n"
                          "  classname \"AIFighter\"\n"
                          "  position %u.25 -%u.5 300\n"
                          "  rotation [ 0, 0, 1, 1.5708 ]\n"
                          "  enabled TRUE\n"
                          "  health 100\n"
                          "  waypoints [\n"
                          "    Waypoint { position 1 2.5 3 speed 0.75 }\n"
                          "    Waypoint { position 4 5 -6e2 speed 1 }\n"
                          "  ]\n"
                          "  onDestroyed ChainEvent { event \"wing_%u_down\" delay 2.5 }\n"
                          "}\n",
                          i % 97, i, i % 5000, i % 300, i % 97);
            t += buffer;
        }
        t.push_back('\0');
        return t;
    }();
    return text;
}

// About 8 MB: 200,000 vertices and 400,000 triangles with -1 ends.
constexpr unsigned kVertices = 200000;

const std::string& FaceSetFile()
{
    static const std::string text = [] {
        std::string t = "#VRML V2.0 utf8\nShape {\n geometry IndexedFaceSet {\n  coord Coordinate { point [\n";
        char buffer[96];
        for (unsigned i = 0; i < kVertices; ++i) {
            std::snprintf(buffer, sizeof buffer, "   %u.%03u %d.%02u %u.5,\n", i % 1000, i % 997, -int(i % 300),
                          i % 89, i % 4096);
            t += buffer;
        }
        t += "  ] }\n  coordIndex [\n";
        for (unsigned i = 0; i + 2 < 2 * kVertices; ++i) {
            std::snprintf(buffer, sizeof buffer, "   %u, %u, %u, -1,\n", i % kVertices, (i + 1) % kVertices,
                          (i * 7 + 2) % kVertices);
            t += buffer;
        }
        t += "  ]\n }\n}\n";
        t.push_back('\0');
        return t;
    }();
    return text;
}

void ReadFile(benchmark::State& state, const std::string& text)
{
    SetLogEcho(0);
    uint32_t nodes = 0;
    // One read untimed: the first one faults in the tree's memory.
    {
        CMemoryStore store(reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())),
                           static_cast<uint32_t>(text.size()), true);
        CVrmlParseTree tree;
        CVrmlReader reader(&store, &tree);
        if (reader.ReadNodeStatements() != 0) state.SkipWithError("the generated file did not read");
    }
    for (auto _ : state) {
        CMemoryStore store(reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())),
                           static_cast<uint32_t>(text.size()), true);
        auto tree = std::make_unique<CVrmlParseTree>();
        CVrmlReader reader(&store, tree.get());
        if (reader.ReadNodeStatements() != 0) state.SkipWithError("the generated file did not read");
        nodes = tree->GetNodeCount();
        benchmark::DoNotOptimize(nodes);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["nodes"] = nodes;
}

// Each case a fixed count of reads, about a second of them after one
// untimed read: a least running time would read the files again in calls
// of its own to find the count, each call's first read faulting its memory
// in.
void BM_ReadNodeFile(benchmark::State& state) { ReadFile(state, NodeFile()); }
BENCHMARK(BM_ReadNodeFile)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ReadFaceSet(benchmark::State& state) { ReadFile(state, FaceSetFile()); }
BENCHMARK(BM_ReadFaceSet)->Unit(benchmark::kMillisecond)->Iterations(80);

// The baseline: the face set's numbers alone, read with std::from_chars
// into a float (coordinates) or an integer (indices), appended to vectors
// kept from run to run (so they never grow or fault in the timed part),
// with the skipping a reader of the text must do between numbers: blanks,
// commas and "#" comments to the end of the line, up to the list's "]".
const char* SkipToNumber(const char* p, const char* end)
{
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
            ++p;
        } else if (c == '#') {
            while (p < end && *p != '\n') ++p;
        } else {
            break;
        }
    }
    return p;
}

template <typename T>
void ReadList(const char* p, const char* end, std::vector<T>& out)
{
    for (p = SkipToNumber(p, end); p < end && *p != ']'; p = SkipToNumber(p, end)) {
        T value{};
        const char* next = std::from_chars(p, end, value).ptr;
        if (next == p) break;
        out.push_back(value);
        p = next;
    }
}

void BM_FromCharsFaceSetNumbers(benchmark::State& state)
{
    const std::string& text = FaceSetFile();
    const char* const coordStart = text.data() + text.find("point [") + 7;
    const char* const indexStart = text.data() + text.find("coordIndex [") + 12;
    const char* const end = text.data() + text.size() - 1;
    std::vector<float> points;
    std::vector<int32_t> indices;
    // The vectors grown to their size untimed.
    ReadList(coordStart, indexStart, points);
    ReadList(indexStart, end, indices);
    for (auto _ : state) {
        points.clear();
        indices.clear();
        ReadList(coordStart, indexStart, points);
        ReadList(indexStart, end, indices);
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(indices.data());
    }
    if (points.size() != 3 * kVertices || indices.size() != 4 * (2 * kVertices - 2))
        state.SkipWithError("the baseline did not read every number");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FromCharsFaceSetNumbers)->Unit(benchmark::kMillisecond)->Iterations(60);
}  // namespace
