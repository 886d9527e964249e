// A busy mission's special powers: the power host manager's frame over 50
// crafts' hosts, 20 with a bundle firing, 10 charging, 10 meditating and 10
// idle. Beside it, the baseline runs the same timer steps and power
// updates over a plain array of 50 records. A counting global operator new
// reports the allocations per frame (none in a steady frame).
//
// Also a frame of strikes: 50 crafts in the craft manager, 10 of them
// running lightning strikes of eight targets with the radius growing, and
// one reflex in its ramps; beside it the same radius tests, damage calls
// and console lines over plain arrays.
//
// Also the power data reader: a 100-line "zpdata" text read through the
// generator, against the same text split with the standard library into a
// sorted plain table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "AllocationCounter.h"
#include "PowerBenchWorld.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "collision/LaserDeflection.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/TargetManager.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "packtool/PackWriter.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthHostMgr.h"
#include "powers/ZenthLightning.h"
#include "powers/ZenthPower.h"
#include "powers/ZenthPowerDataRes.h"
#include "powers/ZenthReflex.h"
#include "powers/ZenthShield.h"
#include "powers/ZenthShockwave.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/MemoryFileSystem.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Laser.h"
#include "weapons/ProjectileCtrl.h"

namespace {

using namespace powerbench;

constexpr int kFiring = 20;
constexpr int kCharging = 10;
constexpr int kMeditating = 10;

// A power that runs for ever, counting its time.
class CBenchPower : public CZenthPower {
public:
    static constexpr uint32_t kClassID = 99400;
    uint32_t GetClassID() const override { return kClassID; }
    int32_t Activate(CZenthHost*, ZenthPowerEntry*) override
    {
        mfRunTime = 0.0f;
        return 0;
    }
    bool Update(CZenthHost*, ZenthPowerEntry*, float, float gameSeconds) override
    {
        mfRunTime += gameSeconds;
        return mfRunTime >= 0.0f;
    }

private:
    float mfRunTime = 0.0f;
};

const char* const kPowerData =
    "scale, 2.0\n"
    "0.0, failed, 1.0\n"
    "0.5, standard, 5.0\n"
    "0.9, perfect, 8.0\n";

class CPowersWorld {
public:
    CPowersWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        mResources = new CResourceManager(0);
        mResources->LoadGenerator(CZenthPowerDataResGenerator::kClassID, nullptr);
        GetClassManager()->RegisterObject("ResMgr", mResources);
        PackWriterItem item;
        item.name = "bench.zpdata";
        item.data.assign(kPowerData, kPowerData + std::char_traits<char>::length(kPowerData));
        std::vector<uint8_t> pack;
        BuildPackFile({item}, PackWriterOptions(), pack);
        mFiles.Put("p.pak", pack);
        mPackage = new CMemoryBinPackage(mFiles, "p.pak", true, false);
        mPackage->Open();
        // Held here, so the bundles find it live by its name.
        mResources->GetResource("bench.zpdata", mData, nullptr, mPackage);

        // One database for the process: the class registrations reach only
        // the first (the strike world may have made it).
        if (!CAbsGameObjectDB::GetGOD()) CVoskarGOD::CreateGOD();
        RegisterAs("ZenthHostMgr", &mHosts);
        for (int i = 0; i < kHosts; ++i) {
            auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
            craft->SetNode(new CWorldNode());
            craft->SetName("craft" + std::to_string(i));
            CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr);
            auto* bundle = new CZenthBundle();
            for (const char* key : {"failed", "standard", "perfect"}) bundle->SetPower(key, new CBenchPower());
            bundle->SetProperty("zenthdata", CValue("bench.zpdata"));
            bundle->SetProperty("coalesceclass", CValue("CActor"));
            craft->AddZenthBundle(bundle);
            CZenthHost* host = craft->GetZenthHost();
            if (i < kFiring)
                host->ActivatePower(1.0f);
            else if (i < kFiring + kCharging)
                host->StartCoalesceEffect();
            else if (i < kFiring + kCharging + kMeditating)
                host->SetMeditationTime(1e9f);
        }
        // Past the firing hosts' meditation, as a steady mission is.
        for (int i = 0; i < 600; ++i) Frame();
    }

    void Frame() { mHosts.Execute(kFrameMs, kFrameMs); }

private:
    CResourceManager* mResources = nullptr;
    CMemoryFileSystem mFiles;
    CMemoryBinPackage* mPackage = nullptr;
    CResource* mData = nullptr;
    CZenthHostMgr mHosts;
};

void BM_ZenthHostFrame(benchmark::State& state)
{
    static CStdObjectFactory<CBenchPower, CBenchPower::kClassID> factory("CBenchPower", "CZenthPower");
    // One world for every run: the class registrations reach only the
    // first database of a process.
    static CPowersWorld& world = *new CPowersWorld();
    TimeFrames(state, [] { world.Frame(); });
}
BENCHMARK(BM_ZenthHostFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same timers and power updates over plain records.
void BM_PlainHostBaseline(benchmark::State& state)
{
    struct SRecord {
        bool firing = false;
        float powerTime[3] = {0.0f, 0.0f, 0.0f};
        bool charging = false;
        float chargeTime = 0.0f;
        bool error = false;
        float errorTime = 0.0f;
        float meditation = 0.0f;
        float timeFactor = 1.0f;
    };
    std::vector<SRecord> records(kHosts);
    for (int i = 0; i < kHosts; ++i) {
        records[i].firing = i < kFiring;
        records[i].charging = i >= kFiring && i < kFiring + kCharging;
        if (i >= kFiring + kCharging && i < kFiring + kCharging + kMeditating) records[i].meditation = 1e9f;
    }
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        const float game = kFrameMs * 0.001f;
        for (SRecord& r : records) {
            if (r.firing) {
                bool running = false;
                for (float& t : r.powerTime) {
                    t += game;
                    running |= t >= 0.0f;
                }
                r.firing = running;
            }
            const float step = game * r.timeFactor;
            if (r.charging) r.chargeTime += step;
            if (r.error) r.errorTime += step;
            if (r.meditation > 0.0f) {
                r.meditation -= step;
                if (r.meditation < 0.0f) r.meditation = 0.0f;
            }
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_PlainHostBaseline)->Unit(benchmark::kMicrosecond);

// --- A frame of strikes and a reflex ---

constexpr int kStrikers = 10;
constexpr int kCluster = 8;  // crafts beside the struck one
constexpr float kStrikeRadius = 1e5f;
constexpr float kTimeToFullRadius = 1e5f;  // the radius grows 1 unit a second
constexpr float kStrikeDamage = 50.0f;

// Counts the lines it is given; the commands go nowhere.
class CCountingScript : public CScriptEngine {
public:
    int32_t ExecuteLine(const std::string& line, std::string&, int32_t&, const CValueList*) override
    {
        mCharacters += line.size();
        return 0;
    }
    size_t mCharacters = 0;
};

// Craft 0 is struck by the ten strikers (1 to 10); 8 hostile crafts stand
// within 4 units of it, the other 29 hundreds of units away; craft 11
// runs a reflex whose ramp-up outlasts the run, so every frame ramps.
class CStrikeWorld {
public:
    CStrikeWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        if (!CAbsGameObjectDB::GetGOD()) CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        RegisterAs("ZenthHostMgr", &mHosts);
        RegisterAs("TargetMgr", &mTargets);
        RegisterAs("CraftMgr", &mCrafts);
        RegisterAs("ScriptEngine", &mScript);
        db->AddLifecycleSink(CDestructible::kClassID, &mTargets);
        db->AddLifecycleSink(CCraft::kClassID, &mCrafts);
        AddStandardPowerData("strike.zpdata");
        for (int i = 0; i < kHosts; ++i) {
            const bool friendly = i >= 1 && i <= kStrikers + 1;
            CVector3 at(-1000.0f - static_cast<float>(i), 0.0f, 0.0f);
            if (i == 0) at = CVector3();
            else if (i > kStrikers + 1 && i <= kStrikers + 1 + kCluster)
                at = CVector3(static_cast<float>(i % 4), static_cast<float>(i % 3), 1.0f);
            else if (!friendly)
                at = CVector3(500.0f + static_cast<float>(i) * 10.0f, 0.0f, 0.0f);
            mAll.push_back(MakeHardCraft("striker" + std::to_string(i),
                                         friendly ? kAffiliationFriendly : kAffiliationHostile, at, !friendly));
        }
        for (int i = 1; i <= kStrikers + 1; ++i) {
            CZenthPower* power = nullptr;
            if (i <= kStrikers) {
                auto* lightning = new CZenthLightning();
                lightning->ReadParameters("radius", CValue(kStrikeRadius));
                lightning->ReadParameters("timetofullradius", CValue(kTimeToFullRadius));
                lightning->ReadParameters("duration", CValue(1e7f));
                lightning->ReadParameters("damage", CValue(kStrikeDamage));
                lightning->ReadParameters("secondarydamagefactor", CValue(1.0f));
                lightning->ReadParameters("numtargets", CValue(static_cast<uint32_t>(kCluster + 1)));
                power = lightning;
                mAll[i]->SetTarget(mAll[0]);
            } else {
                auto* reflex = new CZenthReflex();
                reflex->ReadParameters("rampuptime", CValue(1e6f));
                reflex->ReadParameters("duration", CValue(1e7f));
                power = reflex;
            }
            auto* bundle = new CZenthBundle();
            bundle->SetPower("standard", power);
            bundle->SetProperty("zenthdata", CValue("strike.zpdata"));
            mAll[i]->AddZenthBundle(bundle);
            mAll[i]->GetZenthHost()->ActivatePower(0.5f);
        }
        // The list stays these 50 crafts, whatever other worlds make.
        db->RemoveLifecycleSink(&mCrafts);
        // Ten seconds in: the radius has reached the eight.
        for (int i = 0; i < 600; ++i) Frame();
    }

    void Frame() { mHosts.Execute(kFrameMs, kFrameMs); }
    const std::vector<CCraft*>& Crafts() const { return mAll; }
    CCountingScript& Script() { return mScript; }

private:
    CZenthHostMgr mHosts;
    CTargetManager mTargets;
    CCraftManager mCrafts;
    CCountingScript mScript;
    std::vector<CCraft*> mAll;
};

CStrikeWorld& StrikeWorld()
{
    // Built once (after the host world when both run), never destroyed.
    static CStrikeWorld& world = *new CStrikeWorld();
    return world;
}

void BM_StrikeFrame(benchmark::State& state)
{
    CStrikeWorld& world = StrikeWorld();
    TimeFrames(state, [&] { world.Frame(); });
}
BENCHMARK(BM_StrikeFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same strikes' radius tests over the crafts' node
// positions, the same damage calls on the same crafts and the reflex's
// same console lines and factor steps, kept in plain arrays.
void BM_PlainStrikeBaseline(benchmark::State& state)
{
    CStrikeWorld& world = StrikeWorld();
    const std::vector<CCraft*>& all = world.Crafts();
    CScriptEngine* script = &world.Script();
    struct SStrike {
        CCraft* source = nullptr;
        float elapsed = 10.0f;
        std::vector<CCraft*> held;
    };
    std::vector<SStrike> strikes(kStrikers);
    for (int i = 0; i < kStrikers; ++i) {
        strikes[i].source = all[i + 1];
        strikes[i].held.reserve(kCluster + 1);
    }
    CCraft* struck = all[0];
    CCraft* reflexCraft = all[kStrikers + 1];
    float reflexElapsed = 10.0f;
    float applied = 1.0f;
    auto position = [](CCraft* craft) { return CVector3::FromArray(GetNodeWorldPosition(craft->GetNode())); };
    auto damage = [](CCraft* target, CCraft* source, float amount, const CVector3& at) {
        if (amount > target->GetShieldHitPoints()) amount = target->GetShieldHitPoints();
        if (!(amount > 0.0f)) return;
        if (!(target->GetDamageFactor(3, amount) < target->GetHitPoints())) return;
        target->TakeDamage(at, 3, source, nullptr, CVector3(0.0f, 0.0f, 1.0f), amount);
    };
    std::string text;
    auto line = [&](const char* head, float value) {
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", static_cast<double>(value));
        text.assign(head);
        text += number;
        std::string error;
        int32_t argument = 0;
        script->ExecuteLine(text, error, argument, nullptr);
    };
    static const std::string shieldRate = "shieldrechargerate";
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    const float game = kFrameMs * 0.001f;
    for (auto _ : state) {
        for (SStrike& strike : strikes) {
            const CVector3 centre = position(struck);
            damage(struck, strike.source, game * kStrikeDamage, centre);
            const float radius = strike.elapsed < kTimeToFullRadius
                                     ? strike.elapsed / kTimeToFullRadius * kStrikeRadius
                                     : kStrikeRadius;
            auto outside = [&](CCraft* craft) {
                const CVector3 p = position(craft);
                const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
                return !(dx * dx + dy * dy + dz * dz <= radius * radius);
            };
            std::erase_if(strike.held, outside);
            for (CCraft* craft : all) {
                if (strike.held.size() >= kCluster + 1) break;
                if (craft == struck || std::find(strike.held.begin(), strike.held.end(), craft) != strike.held.end())
                    continue;
                if (craft->GetAffiliation() == strike.source->GetAffiliation() ||
                    !(craft->GetDamageFactor(3, 1.0f) > 0.0f) || outside(craft))
                    continue;
                strike.held.push_back(craft);
            }
            for (CCraft* craft : strike.held) damage(craft, strike.source, game * kStrikeDamage, position(craft));
            strike.elapsed += game;
        }
        // The reflex's ramp step: k, its three lines, the factors restored
        // and applied again on its craft.
        const float k = reflexElapsed / 1e6f;
        const float m = 1.0f - 0.5f * k;
        line("ZRMult ", m);
        CZenthHost* host = reflexCraft->GetZenthHost();
        const float meditation = 1.0f - 0.5f * k;
        host->SetTimeFactor(host->GetTimeFactor() / applied * meditation);
        applied = meditation;
        CValue rate;
        for (int pass = 0; pass < 2; ++pass) {
            reflexCraft->GetBuiltinProperty(shieldRate, rate);
            reflexCraft->SetBuiltinProperty(shieldRate, CValue(rate.AsFloat()));
        }
        line("ropt reflexblur, ", 0.5f * k);
        line("ropt reflexzoom, ", 10.0f * k);
        reflexElapsed += game;
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_PlainStrikeBaseline)->Unit(benchmark::kMicrosecond);

// 100 lines: a comment, the scale, 98 entries in falling thresholds.
std::string PowerDataText()
{
    std::string text = "// bench data\nscale, 2.0\n";
    for (int i = 0; i < 98; ++i)
        text += std::to_string(97 - i) + ".25, variant" + std::to_string(i) + ", " + std::to_string(i % 9) + ".5\n";
    return text;
}

void BM_PowerDataReader(benchmark::State& state)
{
    static const bool once = [] {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        return true;
    }();
    (void)once;
    const std::string text = PowerDataText();
    CMemoryStore item;
    item.Open();
    item.Write(text.data(), static_cast<uint32_t>(text.size()));
    CZenthPowerDataResGenerator generator;
    size_t entries = 0;
    for (auto _ : state) {
        item.SeekToStart();
        CResource* resource = nullptr;
        if (generator.LoadResource(nullptr, resource, "bench.zpdata", item, nullptr, nullptr, 0) != 0)
            state.SkipWithError("the power data did not load");
        entries = static_cast<CZenthPowerDataRes*>(resource)->GetEntries().size();
        generator.DestroyResource(nullptr, resource);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_PowerDataReader)->Unit(benchmark::kMicrosecond);

// The same lines split with the standard library: trimmed, comments and
// the scale line told apart, three fields with two numbers, and the
// entries inserted in threshold order.
void BM_PowerDataSplitBaseline(benchmark::State& state)
{
    const std::string text = PowerDataText();
    struct SEntry {
        float threshold;
        std::string name;
        float meditation;
    };
    std::vector<SEntry> entries;
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    };
    auto number = [](std::string_view s) {
        float value = 0.0f;
        std::from_chars(s.data(), s.data() + s.size(), value);
        return value;
    };
    for (auto _ : state) {
        entries.clear();
        float scale = 1.0f;
        std::string_view rest(text);
        for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            const std::string_view line = trim(rest.substr(0, end));
            if (line.empty() || line.rfind("//", 0) == 0) continue;
            std::string_view fields[3];
            size_t count = 0;
            std::string_view left = line;
            while (count < 3) {
                const size_t comma = left.find(',');
                fields[count++] = trim(left.substr(0, comma));
                if (comma == std::string_view::npos) break;
                left.remove_prefix(comma + 1);
            }
            if (count == 2 && fields[0] == "scale") {
                scale = number(fields[1]);
            } else if (count == 3) {
                SEntry entry{number(fields[0]), std::string(fields[1]), number(fields[2])};
                auto at = std::upper_bound(entries.begin(), entries.end(), entry.threshold,
                                           [](float t, const SEntry& e) { return t < e.threshold; });
                entries.insert(at, std::move(entry));
            }
        }
        benchmark::DoNotOptimize(entries.data());
        benchmark::DoNotOptimize(scale);
    }
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_PowerDataSplitBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
