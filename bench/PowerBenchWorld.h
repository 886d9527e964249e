#pragma once
// What the special-power benchmarks share: the frame timer that counts
// allocations, power data where every charge fires "standard", and crafts
// no damage of a run can end. Include it after AllocationCounter.h, in one
// file of each benchmark program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "powers/ZenthPowerDataRes.h"
#include "storage/ResourceManager.h"

namespace powerbench {

constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr int kHosts = 50;

// One frame an iteration, with the allocations per frame.
template <class TFrame>
void TimeFrames(benchmark::State& state, TFrame frame)
{
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}

// The object under the name, in place of any other the process's worlds
// registered before (the class manager keeps the first of a name).
inline void RegisterAs(const char* name, CZOVObject* object)
{
    GetClassManager()->UnregisterObject(name);
    GetClassManager()->RegisterObject(name, object);
}

// Power data where every charge fires "standard", in the resource
// manager (made when there is none yet).
inline void AddStandardPowerData(const std::string& name)
{
    auto* resources = FindNamedObject<CResourceManager>("ResMgr");
    if (!resources) {
        resources = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", resources);
    }
    auto* data = new CZenthPowerDataRes();
    data->SetName(name);
    data->AddEntry(0.0f, "standard", 0.0f);
    resources->AddResource(data);
}

// A craft in the database that no damage of a benchmark run can end.
inline CCraft* MakeHardCraft(const std::string& name, uint8_t affiliation, const CVector3& at, bool autoTarget)
{
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    craft->SetNode(new CWorldNode());
    craft->SetName(name);
    craft->SetAffiliation(affiliation);
    craft->SetPosition(at);
    craft->SetShieldMaxHitPoints(1e30f);
    craft->SetShieldHitPoints(1e30f);
    craft->SetHullMaxHitPoints(1e30f);
    craft->SetHullHitPoints(1e30f);
    craft->SetAutoTarget(autoTarget);
    CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr);
    return craft;
}

}  // namespace powerbench
