// Graph files come from packs on the disc: any bytes must read through the
// resource manager as a graph without a crash, a leak or undefined
// behaviour. Each input is the one item "input.graph" of a pack built in
// memory; the load must answer 0 or 1, and once released nothing may stay
// loaded (the manager keeps no cache here). A loaded curve's points whose
// x is a number must be, bit for bit, the data lines' points in file order
// sorted stably by x (equal x keep their file order), with the y of those
// read before a first "yscale" scaled by it: the target reads the lines
// itself for that reference. Points whose x is no number only have to be
// there, as many as the file has.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actorctrl/DataGraph2D.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "packtool/PackWriter.h"
#include "storage/ResourceManager.h"
#include "support/MemoryFileSystem.h"

namespace datagraphreaderfuzz {

namespace {

struct SGraphWorld {
    CResourceManager* resources = nullptr;

    SGraphWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        resources = new CResourceManager(0);
        resources->mucCaching = 0;
        if (resources->LoadGenerator(CDataGraph2DGenerator::kClassID, nullptr) != 0) __builtin_trap();
    }
};

using SPoint = CDataGraph2D::SPoint;

bool SameBits(const SPoint& a, const SPoint& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The points of a text that loaded, as the data lines give them in file
// order: lines end at a line feed (a last line without one is not read),
// are trimmed and lower-cased, and the first is the version line; blank
// and comment lines outside a block are skipped; "begindata" opens a block
// of "x, y" lines up to "enddata"; a "yscale" other than 1 after a scale
// of 1 divides the y of the points read so far by it (0 counts as 1).
std::vector<SPoint> ReferencePoints(const std::string& text)
{
    std::vector<SPoint> points;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
        NormalizeKey(lines.back());
    }
    float yScale = 1.0f;
    CValueList fields;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        fields.Split(line, '=', 0, 1);
        const std::string key = fields.GetAt(0).ToString();
        if (key == "begindata") {
            while (++i < lines.size() && lines[i] != "enddata") {
                fields.Split(lines[i], ',', 1, 1);
                points.push_back({fields.GetAt(0).AsFloat(), fields.GetAt(1).AsFloat()});
            }
        } else if (key == "yscale") {
            const float scale = fields.GetAt(1).AsFloat() == 0.0f ? 1.0f : fields.GetAt(1).AsFloat();
            if (yScale == 1.0f && scale != 1.0f)
                for (SPoint& point : points) point.y *= 1.0f / scale;
            yScale = scale;
        }
    }
    return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SGraphWorld* world = new SGraphWorld();
    if (size > (1u << 16)) return 0;

    PackWriterItem item;
    item.name = "input.graph";
    item.data.assign(data, data + size);
    std::vector<uint8_t> pack;
    if (!BuildPackFile({item}, PackWriterOptions(), pack)) __builtin_trap();
    CMemoryFileSystem fs;
    fs.Put("p.pak", pack);
    CMemoryBinPackage package(fs, "p.pak", true, false);
    if (package.Open() != kStorageOK) __builtin_trap();

    CResource* resource = nullptr;
    const int32_t result = world->resources->GetResource("input.graph", resource, nullptr, &package);
    // An empty item is skipped by the lookup (no such resource); anything
    // read must load or be refused as a graph.
    if (result != 0 && result != 1 && !(size == 0 && resource == nullptr)) __builtin_trap();
    if (result == 0) {
        auto* graph = dynamic_cast<CDataGraph2D*>(resource);
        if (!graph) __builtin_trap();
        const std::vector<SPoint>& loaded = graph->GetPoints();
        std::vector<SPoint> expected = ReferencePoints(std::string(reinterpret_cast<const char*>(data), size));
        if (loaded.size() != expected.size()) __builtin_trap();
        auto noNumber = [](const SPoint& point) { return std::isnan(point.x); };
        expected.erase(std::remove_if(expected.begin(), expected.end(), noNumber), expected.end());
        std::stable_sort(expected.begin(), expected.end(), [](const SPoint& a, const SPoint& b) { return a.x < b.x; });
        size_t next = 0;
        for (const SPoint& point : loaded) {
            if (noNumber(point)) continue;
            if (next == expected.size() || !SameBits(point, expected[next++])) __builtin_trap();
        }
        if (next != expected.size()) __builtin_trap();
        world->resources->ReleaseResource(resource);
    }
    if (world->resources->GetLiveCount() != 0 || world->resources->GetCacheCount() != 0) __builtin_trap();
    return 0;
}

}  // namespace datagraphreaderfuzz
