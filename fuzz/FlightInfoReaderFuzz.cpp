// Flight-model files come from outside: any bytes must read into a whole
// resource without a crash, a leak, undefined behaviour or a reading that
// never ends, and every number read must be finite (the flight models fly
// actors with them). The input is read as "fuzz.flt" by a resource manager
// ("ResMgr") whose pack holds files that extend each other in a circle and
// name each other as boost and brake models, so the input's "extends",
// "boostmodel" and "brakemodel" lines reach real files, the default
// included, and itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "motion/FlightModelInfo.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"

namespace flightinforeaderfuzz {

namespace {

CResourceManager* Setup()
{
    SetLogEcho(0);
    EnlistProgramClasses();
    RegisterStaticClasses();
    const std::filesystem::path root = MakeFuzzScratch("zov-flt-fuzz");
    SetHostRoot(root);
    SetStorageMedium(kMediumHost);
    const std::pair<const char*, const char*> files[] = {
        {"a.flt", "maxvelocity = 10\r\nextends = b.flt\r\nboostmodel = boost.flt\r\n"},
        {"b.flt", "extends = a.flt\nbrakemodel = a.flt\nturnratemaxvelocity = 1, 2, 3, 4\n"},
        {"boost.flt", "extends = a.flt\rboostmodel = b.flt\rpushmult = 2\r"},
        {"default.flt", "extends = nothing.flt\r\nbrakemodel = boost.flt\r\nboostmodel = default.flt\r\n"},
    };
    std::vector<PackWriterItem> items;
    for (const auto& [name, text] : files) {
        PackWriterItem item;
        item.name = name;
        item.data.assign(text, text + std::char_traits<char>::length(text));
        items.push_back(std::move(item));
    }
    if (!WritePackFile(root / "fuzz.pak", items, PackWriterOptions())) std::abort();
    auto* manager = new CResourceManager(0);
    GetClassManager()->RegisterObject("ResMgr", manager);
    std::string name;
    if (manager->LoadGenerator(CFlightInfoGenerator::kClassID, nullptr) != 0 ||
        manager->LoadPackage("fuzz.pak", name, 0) != 0)
        std::abort();
    return manager;
}

void CheckFinite(const CFlightModelInfo& info)
{
    const float numbers[] = {
        info.maxVelocity, info.minVelocity, info.turnRateMaxVelocitySpeed, info.turnRateMinVelocitySpeed,
        info.pushMult, info.inducedRoll, info.bankAngle, info.bankRate, info.bankForce, info.bankCounterForce,
        info.allowedAoaNormalized, info.angularFriction, info.angularFrictionDown, info.friction,
        info.throttleDownFriction, info.boostMultiplier, info.brakeMultiplier, info.autoLevelRollRate,
        info.autoLevelPitchRate, info.counterRollMultiplier, info.counterRollSpeed, info.maximumTerrainRoll,
        info.yawRate, info.raiseRate, info.maxInducedRoll, info.maxInducedPitch, info.inducedRollRate,
        info.inducedPitchRate, info.heightTolerance, info.offsetHeight, info.offsetVariance, info.offsetVelocity,
        info.allowedUpAngle, info.allowedDownAngle, info.twoJoystickWeight, info.boatMinPitch, info.boatMaxPitch,
        info.boatPitchRate, info.processionRate, info.rotationRate};
    for (float f : numbers)
        if (!std::isfinite(f)) std::abort();
    for (const CVector3& v : {info.turnRateMaxVelocity, info.turnRateMinVelocity, info.turnRateCornerVelocity,
                              info.turnRateZeroVelocity, info.cornerSpeedFractions, info.turretData,
                              info.processionAxis})
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
    if (info.allowedAoaNormalized < 0.0f || info.allowedAoaNormalized > 1.0f) std::abort();
    if (info.autoLevelRollRate < 0.0f || info.autoLevelPitchRate < 0.0f) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CResourceManager* manager = Setup();
    if (size > (1u << 16)) return 0;
    CResourceGenerator* generator = manager->FindGeneratorByType(CFlightModelInfo::kResTypeID)->pGenerator;
    CMemoryStore item;
    item.Open();
    item.Write(data, static_cast<uint32_t>(size));
    item.SeekToStart();
    CResource* resource = nullptr;
    // Text with no flight-model key is refused; a refusal holds nothing.
    if (generator->LoadResource(manager, resource, "fuzz.flt", item, nullptr, nullptr, 1) != 0) {
        if (resource || manager->GetLiveCount() != 0) std::abort();
        return 0;
    }
    auto* info = dynamic_cast<CFlightModelInfo*>(resource);
    if (!info) std::abort();
    CheckFinite(*info);
    for (const CFlightModelInfo* model : {info->pBoostModel, info->pBrakeModel})
        if (model) {
            CheckFinite(*model);
            if (model->pBoostModel || model->pBrakeModel) std::abort();  // models name no models
        }
    // Giving the resource back leaves nothing live.
    generator->DestroyResource(manager, resource);
    if (manager->GetLiveCount() != 0) std::abort();
    return 0;
}

}  // namespace flightinforeaderfuzz
