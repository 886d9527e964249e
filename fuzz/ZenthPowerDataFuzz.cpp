// Power data files come from the disc and the power methods' arguments from
// scripts. Each input is read as a "zpdata" resource through its generator,
// new and reloaded, then looked up at levels and charge times; then a craft
// with two bundles of test powers over that data is driven by the six power
// methods with argument lists from the input (counts, numbers, "nan", huge
// values), selections with any index, the power-host properties, effect
// objects destroyed under the host, and host-manager frames at times from
// the input with time factors from 0 to 4. Every lookup must answer an entry
// of the table (a table sorted by finite thresholds, with finite meditation
// times and a scale above 0), the host's timers must stay finite and not
// negative, nothing may be left once the database is emptied and the data
// released, and no sanitizer may report.
//
// Input: the text up to the first 0xFF byte (all of it when there is none),
// then operations, each a kind byte followed by its arguments.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "packtool/PackWriter.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthHostMgr.h"
#include "powers/ZenthPowerDataRes.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/MemoryFileSystem.h"
#include "support/ZenthTestObjects.h"

namespace zenthpowerdatafuzz {

namespace {

const char* const kMethods[] = {"SetActiveZenthPower", "ActivateZenthPower", "StartCoalesceEffect",
                                "EndCoalesceEffect",   "StartSecondary",     "EndSecondary"};
const char* const kHostProperties[] = {"defaultzenthdata", "coalesceclass",  "coalesceerrorclass",
                                       "coalesceerrorduration", "coalescesounds", "meditationcompletesound"};
const char* const kTexts[] = {"input.zpdata", "CTestEffectActor", "CTestOtherEffectActor", "CTestZenthPower",
                              "nan", "inf", "-1", "1e38", "a|b|c", "", "missing.zpdata", "0.5"};
const char* const kKeys[] = {"standard", "perfect", "failed", "other"};

struct SWorld {
    CResourceManager* resources = nullptr;

    SWorld()
    {
        SetLogEcho(0);
        EnlistZenthTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        resources = new CResourceManager(0);
        resources->mucCaching = 0;
        if (resources->LoadGenerator(CZenthPowerDataResGenerator::kClassID, nullptr) != 0) __builtin_trap();
        GetClassManager()->RegisterObject("ResMgr", resources);
    }
};

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 6) {
        case 0: return CValue(Float());
        case 1: return CValue(std::string("nan"));
        case 2: return CValue(1e38f * static_cast<float>(static_cast<int8_t>(Byte())));
        case 3: return CValue(static_cast<uint32_t>(Byte()));
        case 4: return CValue(Text());
        default: return CValue(std::string(Pick(kTexts)));
        }
    }
    // Frame lengths up to 10 s, as the task manager could give after a stall.
    float Milliseconds() { return static_cast<float>(Word() % 100001u) / 10.0f; }
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckTable(const CZenthPowerDataRes& data)
{
    const float scale = data.GetScale();
    if (!(scale > 0.0f) || !std::isfinite(scale)) __builtin_trap();
    const auto& entries = data.GetEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!std::isfinite(entries[i].fThreshold) || !std::isfinite(entries[i].fMeditationTime)) __builtin_trap();
        if (i > 0 && entries[i - 1].fThreshold > entries[i].fThreshold) __builtin_trap();
    }
}

// The entry the level picks, as the table's rule says: the last whose
// threshold is at most the level, the first below them all.
void CheckLookup(const CZenthPowerDataRes& data, float value, bool scaled)
{
    std::string name;
    float meditation = 0.0f;
    const int32_t result = scaled ? data.LookupScaled(value, name, meditation) : data.Lookup(value, name, meditation);
    const auto& entries = data.GetEntries();
    if (entries.empty()) {
        if (result != 1) __builtin_trap();
        return;
    }
    if (result != 0) __builtin_trap();
    const float level = scaled ? value / data.GetScale() : value;
    size_t expected = 0;
    for (size_t i = 1; i < entries.size(); ++i)
        if (!(level < entries[i].fThreshold)) expected = i;
    if (name != entries[expected].name || !SameBits(meditation, entries[expected].fMeditationTime)) __builtin_trap();
}

void CheckTimers(const CZenthHost& host)
{
    for (float t : {host.GetCoalesceTime(), host.GetCoalesceErrorTime(), host.GetMeditationTime()})
        if (!std::isfinite(t) || t < 0.0f) __builtin_trap();
}

CZenthBundle* MakeBundle(SReader& in)
{
    auto* bundle = new CZenthBundle();
    for (uint8_t n = in.Byte() % 4 + 1; n > 0; --n) bundle->SetPower(in.Pick(kKeys), new CTestZenthPower());
    if (in.Byte() & 1) bundle->SetProperty("zenthdata", CValue("input.zpdata"));
    if (in.Byte() & 1) bundle->SetProperty("coalesceclass", CValue(in.Pick(kTexts)));
    if (in.Byte() & 1) bundle->SetProperty("coalesceerrorclass", CValue(in.Pick(kTexts)));
    bundle->SetProperty("coalescetype", CValue(in.Byte() & 1 ? "owner" : "target"));
    return bundle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size > 8192) return 0;
    size_t textLength = 0;
    while (textLength < size && data[textLength] != 0xFF) ++textLength;
    const std::string text(reinterpret_cast<const char*>(data), textLength);
    SReader in{data + textLength, size - textLength};
    if (!in.Done()) in.Byte();  // the separator

    // The generator on its own: a new resource, and one reloaded from the
    // same text after another reading, must hold the same table.
    CZenthPowerDataResGenerator generator;
    CMemoryStore item;
    if (item.Open() != 0) __builtin_trap();
    if (!text.empty() && item.Write(text.data(), static_cast<uint32_t>(text.size())) != 0) __builtin_trap();
    CResource* loaded = nullptr;
    const int32_t loadResult = generator.LoadResource(nullptr, loaded, "direct.zpdata", item, nullptr, nullptr, 0);
    if (loadResult != 0 && loadResult != 1) __builtin_trap();
    if (loadResult == 0) {
        auto* direct = dynamic_cast<CZenthPowerDataRes*>(loaded);
        if (!direct) __builtin_trap();
        CheckTable(*direct);
        CZenthPowerDataRes reloaded;
        reloaded.AddEntry(1.0f, "stale", 1.0f);
        reloaded.SetScale(3.0f);
        if (generator.ReloadResource(nullptr, &reloaded, "direct.zpdata", item, nullptr, nullptr, 0) != 0)
            __builtin_trap();
        if (reloaded.GetEntries().size() != direct->GetEntries().size() ||
            !SameBits(reloaded.GetScale(), direct->GetScale()))
            __builtin_trap();
        generator.DestroyResource(nullptr, loaded);
    }

    // The same text through the resource manager, held while the host uses it.
    PackWriterItem packItem;
    packItem.name = "input.zpdata";
    packItem.data.assign(text.begin(), text.end());
    std::vector<uint8_t> pack;
    if (!BuildPackFile({packItem}, PackWriterOptions(), pack)) __builtin_trap();
    CMemoryFileSystem fs;
    fs.Put("p.pak", pack);
    CMemoryBinPackage package(fs, "p.pak", true, false);
    if (package.Open() != kStorageOK) __builtin_trap();
    CResource* held = nullptr;
    world->resources->GetResource("input.zpdata", held, nullptr, &package);
    auto* powerData = dynamic_cast<CZenthPowerDataRes*>(held);
    if (held && !powerData) __builtin_trap();
    if (powerData) {
        CheckTable(*powerData);
        for (float level : {0.0f, -1.0f, 0.5f, 1.0f, 1e30f, NAN, INFINITY}) {
            CheckLookup(*powerData, level, false);
            CheckLookup(*powerData, level, true);
        }
    }

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CZenthHostMgr hosts;
    GetClassManager()->RegisterObject("ZenthHostMgr", &hosts);
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) __builtin_trap();
    craft->SetNode(new CWorldNode());
    craft->SetName("craft");
    if (db->AddObject(craft, nullptr) != 0) __builtin_trap();
    if (in.Byte() & 1) db->SetPlayer(craft, in.Byte() & 1);
    craft->AddZenthBundle(MakeBundle(in));
    craft->AddZenthBundle(MakeBundle(in));
    CZenthHost* host = craft->GetZenthHost();
    if (!host || !hosts.HasHost(host)) __builtin_trap();

    for (int steps = 0; steps < 128 && !in.Done(); ++steps) {
        switch (in.Byte() % 9) {
        case 0: {
            CValueList args;
            for (uint8_t n = in.Byte() % 4; n > 0; --n) args.Add(in.Value());
            craft->InvokeMethod(in.Pick(kMethods), args);
            break;
        }
        case 1:
            host->SetActivePower(in.Byte());
            break;
        case 2:
            host->SetTimeFactor(static_cast<float>(in.Byte()) / 64.0f);
            hosts.Execute(in.Milliseconds(), in.Milliseconds());
            break;
        case 3:
            if (in.Byte() & 1)
                craft->SelectWeaponGroup(in.Byte());
            else
                craft->ClearWeaponSelection();
            break;
        case 4:
            craft->SetProperty(in.Pick(kHostProperties), in.Value());
            break;
        case 5: {
            const auto& bundles = host->GetBundles();
            CZenthBundle* bundle = bundles[in.Byte() % bundles.size()];
            auto found = bundle->GetTable().find(in.Pick(kKeys));
            auto* power = found == bundle->GetTable().end() ? nullptr
                                                            : dynamic_cast<CTestZenthPower*>(found->second.mpPower);
            if (!power) break;
            const uint8_t knobs = in.Byte();
            power->canActivate = knobs & 1;
            power->activateAnswer = knobs & 2 ? 1 : 0;
            power->framesToRun = knobs >> 2;
            break;
        }
        case 6:
            host->DeactivateAllPowers();
            break;
        case 7:
            // A mission unload takes the effect objects down.
            for (CActor* effect : {host->GetCoalesceEffect(), host->GetCoalesceErrorEffect()})
                if (effect && (in.Byte() & 1)) db->DestroyObjectByNetID(effect->GetNetID());
            break;
        default:
            if (powerData) {
                CheckLookup(*powerData, in.Float(), false);
                CheckLookup(*powerData, in.Float(), true);
            }
            break;
        }
        CheckTimers(*host);
    }

    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty() || hosts.GetHostCount() != 0) __builtin_trap();
    CVoskarGOD::DeleteGOD();
    GetClassManager()->UnregisterObject("ZenthHostMgr");
    if (held) world->resources->ReleaseResource(held);
    if (world->resources->GetLiveCount() != 0 || world->resources->GetCacheCount() != 0) __builtin_trap();
    return 0;
}

}  // namespace zenthpowerdatafuzz
