// Game ARC files come from the disc: any bytes must load into a whole ARC
// or be refused, leaving nothing behind. The input is read through the
// generator twice, as a fresh resource and as a reload of an ARC that held
// steps before; every step is then fetched by position and by name, and one
// is replaced. A refused read must leave the reloaded ARC empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "gameflow/GameARC.h"
#include "storage/MemoryStore.h"

namespace gamearcfuzz {

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

// Every step found both ways, then one set under the first step's name.
void Walk(CGameARC& arc)
{
    const uint32_t count = arc.GetStepCount();
    for (uint32_t i = 0; i < count; ++i) {
        CPropertySet* step = arc.GetStep(i);
        Check(step != nullptr);
        const std::string name = step->GetProperty("name").AsString();
        uint32_t index = count;
        // A "name" key may have renamed the property; the table keeps the
        // step line's name, so a miss is allowed, a wrong hit is not.
        if (CPropertySet* found = arc.FindStep(name, index)) Check(arc.GetStep(index) == found);
    }
    Check(arc.GetStep(count) == nullptr);
    if (count > 0) {
        // Replaced when the first step's name is a table key, else added.
        const std::string name = arc.GetStep(0)->GetProperty("name").AsString();
        uint32_t index = 0;
        const bool known = arc.FindStep(name, index) != nullptr;
        Check(arc.SetStep(name, new CPropertySet()) == 0);
        Check(arc.GetStepCount() == (known ? count : count + 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetLogEcho(0), true);
    (void)quiet;
    CGameARCGenerator generator;

    // A fresh resource.
    {
        CMemoryStore item(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), true);
        CResource* resource = nullptr;
        const int32_t result = generator.LoadResource(nullptr, resource, "fuzz.game", item, nullptr, nullptr, 0);
        Check((result == 0) == (resource != nullptr));
        if (auto* arc = dynamic_cast<CGameARC*>(resource)) {
            Check(arc->GetStepCount() > 0);
            Walk(*arc);
            arc->Unload();
            Check(arc->GetStepCount() == 0);
        }
        if (resource) generator.DestroyResource(nullptr, resource);
    }

    // A reload over an ARC that held steps.
    {
        const char kBefore[] = "step intro\nType = video\nendstep\nstep m01\nType = mission\nendstep\n";
        CMemoryStore first(reinterpret_cast<uint8_t*>(const_cast<char*>(kBefore)), sizeof kBefore - 1, true);
        CResource* resource = nullptr;
        Check(generator.LoadResource(nullptr, resource, "fuzz.game", first, nullptr, nullptr, 0) == 0);
        CMemoryStore item(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), true);
        const int32_t result = generator.ReloadResource(nullptr, resource, "fuzz.game", item, nullptr, nullptr, 0);
        auto* arc = dynamic_cast<CGameARC*>(resource);
        Check(arc != nullptr);
        if (result != 0) Check(arc->GetStepCount() == 0);
        Walk(*arc);
        generator.DestroyResource(nullptr, resource);
    }
    return 0;
}

}  // namespace gamearcfuzz
