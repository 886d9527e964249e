// Reading a generated 20 MB node file (mission-like nodes: names, vectors,
// flags, bracketed lists, nested node lists and comments) from memory into a
// parse tree, as the "wrl" generator does after copying the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

void BM_ReadNodeFile(benchmark::State& state)
{
    const std::string& text = NodeFile();
    SetLogEcho(0);
    uint32_t nodes = 0;
    for (auto _ : state) {
        CMemoryStore store(reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())),
                           static_cast<uint32_t>(text.size()), true);
        CVrmlParseTree tree;
        CVrmlReader reader(&store, &tree);
        if (reader.ReadNodeStatements() != 0) state.SkipWithError("the generated file did not read");
        nodes = tree.GetNodeCount();
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_ReadNodeFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace
