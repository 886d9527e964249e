// Graph files come from packs on the disc: any bytes must read through the
// resource manager as a graph without a crash, a leak or undefined
// behaviour. Each input is the one item "input.graph" of a pack built in
// memory; the load must answer 0 or 1, a loaded curve must hold its
// numbered points in non-decreasing x (equal x in file order, which the
// y values of the input cannot tell apart, so only the order of x is
// checked), and once released nothing may stay loaded (the manager keeps
// no cache here).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actorctrl/DataGraph2D.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "packtool/PackWriter.h"
#include "storage/ResourceManager.h"
#include "support/MemoryFileSystem.h"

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
        float last = -INFINITY;
        for (const CDataGraph2D::SPoint& point : graph->GetPoints()) {
            if (std::isnan(point.x)) continue;
            if (point.x < last) __builtin_trap();
            last = point.x;
        }
        world->resources->ReleaseResource(resource);
    }
    if (world->resources->GetLiveCount() != 0 || world->resources->GetCacheCount() != 0) __builtin_trap();
    return 0;
}
