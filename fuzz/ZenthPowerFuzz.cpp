// The special powers take their parameters from class files: a craft with
// lightning, reflex, shield and shockwave bundles whose parameters (the
// keywords of the four tables or free names; texts, numbers, "nan", huge
// and negative values) come from the input, targets with a component each,
// of any affiliation, lightning and shockwave factor, then firings,
// deactivations, deflections told to the shields, target moves, damage,
// kills, destructions of crafts and effect objects, and host-manager frames
// of any length. Every strike ends, the clock's multiplier is 1 again once
// no reflex runs, the crafts' turn and fire values are back where they
// were, a shield's hit points stay numbers while it is up, no effect object
// or strategy is left once its power has finished or been deactivated, the
// disabled-craft list is empty once the database is emptied, and no
// sanitizer reports.
//
// Input: operations, each a kind byte followed by its arguments (a value is
// a kind byte and its bytes).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/TaskManager.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/TargetManager.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "motion/BannerManager.h"
#include "motion/PlayerFlightModel.h"
#include "motion/ViewManager.h"
#include "powers/LightningDisabledCrafts.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthHostMgr.h"
#include "powers/ZenthLightning.h"
#include "powers/ZenthPowerDataRes.h"
#include "powers/ZenthReflex.h"
#include "powers/ZenthShield.h"
#include "powers/ZenthShockwave.h"
#include "script/ScriptEngine.h"
#include "storage/ResourceManager.h"
#include "support/WeaponTestObjects.h"
#include "weapons/ExplosionManager.h"

namespace zenthpowerfuzz {

namespace {

const char* const kLightningKeys[] = {
    "range", "radius", "timetofullradius", "duration", "disabletype", "disableduration", "damage",
    "terminationdamage", "doeshulldamage", "secondarydamagefactor", "disablesecondary", "numtargets",
    "disabletumblex", "disablegravityfactor", "disablespacefrictiony", "selectnewtarget", "vis_numjumparcs",
    "vis_numshiparcs", "vis_resolution", "vis_frequency", "sounds", "hitexplosionclass", "destroyedexplosionclass"};
const char* const kReflexKeys[] = {"duration", "factor", "rampuptime", "rampdowntime", "playerspeedfactor",
                                   "playerturnratefactor", "playerfireratefactor", "playermeditationtimefactor",
                                   "playershieldrechargeratefactor", "vis_blur", "vis_zoom", "sounds", "soundradius",
                                   "adjustotherplayer"};
const char* const kShieldKeys[] = {"hitpoints", "hpdrainpersecond", "damagefactor", "friendlydamagefactor",
                                   "redirect", "track", "sounds", "soundradius", "shieldhitsound",
                                   "vis_shieldgeometry", "vis_shieldgeometryscale", "vis_fadeeffect",
                                   "vis_minshieldopacity", "vis_maxshieldopacity", "vis_shieldhitgeometry",
                                   "vis_fadehiteffect", "vis_shieldhitduration"};
const char* const kShockwaveKeys[] = {"duration", "radius", "damage", "friendlydamagefactor", "affectplayer",
                                      "affectallies", "attachtosource", "playerissource", "shockwavehitsound",
                                      "vis_shockwavegeometry", "vis_shockwavegeometryscale", "vis_scaleeffect",
                                      "vis_fadeeffect", "vis_minshockwaveopacity", "vis_hitexplosionclass"};
const char* const kTexts[] = {"nan", "inf", "-inf", "-1", "0", "1e38", "0.5", "2", "stun", "full", "true", "a|b|c"};
const char* const kFactorKeys[] = {"easy_zenthlightningfactor", "medium_zenthlightningfactor",
                                   "hard_zenthlightningfactor", "easy_zenthshockwavefactor",
                                   "medium_zenthshockwavefactor", "hard_zenthshockwavefactor"};
constexpr int kCrafts = 4;

// Runs "ZRMult m" on the clock as the game's command does (the clock
// refuses what it cannot take); other lines go nowhere.
class CClockScript : public CScriptEngine {
public:
    int32_t ExecuteLine(const std::string& line, std::string&, int32_t&, const CValueList*) override
    {
        if (line.rfind("ZRMult ", 0) == 0 && clock) clock->SetTimeScale(std::strtof(line.c_str() + 7, nullptr));
        return 0;
    }
    CTaskManager* clock = nullptr;
};

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 5) {
        case 0: return CValue(Float());
        case 1: return CValue(static_cast<float>(static_cast<int8_t>(Byte())) / 4.0f);
        case 2: return CValue(static_cast<uint32_t>(Byte()));
        case 3: return CValue(Text());
        default: return CValue(std::string(Pick(kTexts)));
        }
    }
    // Frame lengths of up to 10 s, 0, negative, huge or not a number.
    float Milliseconds()
    {
        switch (Byte() % 6) {
        case 0: return 0.0f;
        case 1: return -16.0f;
        case 2: return 1e30f;
        case 3: return NAN;
        default: return static_cast<float>(Word() % 100001u) / 10.0f;
        }
    }
};

// The values the reflex changes: turn and speed multipliers, the gun's
// timings, the host's timer rate and the shield recharge.
std::vector<float> CraftValues(CCraft* craft)
{
    std::vector<float> values;
    CValue value;
    for (const char* key : {"speedtimemult", "turntimemult"}) {
        craft->GetFlightModel()->GetBuiltinProperty(key, value);
        values.push_back(value.AsFloat());
    }
    values.push_back(craft->GetZenthHost() ? craft->GetZenthHost()->GetTimeFactor() : 1.0f);
    craft->GetBuiltinProperty("shieldrechargerate", value);
    values.push_back(value.AsFloat());
    return values;
}

bool Close(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= 1e-3f * std::fmax(1.0f, std::fabs(b[i])))) return false;
    return true;
}

struct SWorld {
    CResourceManager* resources = nullptr;

    SWorld()
    {
        SetLogEcho(0);
        EnlistWeaponTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        resources = new CResourceManager(0);
        resources->mucCaching = 0;
        GetClassManager()->RegisterObject("ResMgr", resources);
        // "standard" at any level from 0, "perfect" from 0.5: each bundle
        // holds its power under both.
        auto* data = new CZenthPowerDataRes();
        data->SetName("fuzz.zpdata");
        data->AddEntry(0.0f, "standard", 0.0f);
        data->AddEntry(0.5f, "perfect", 0.0f);
        resources->AddResource(data);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld world;
    if (size > 4096) return 0;
    SReader in{data, size};

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CClassManager* manager = GetClassManager();
    CTaskManager clock;
    CClockScript script;
    script.clock = &clock;
    CViewManager views;
    views.GetViewItem(0, true);
    CBannerManager banners;
    CExplosionManager explosions;
    CCraftManager crafts;
    CZenthHostMgr hosts;
    CTargetManager targets;
    manager->RegisterObject("TargetMgr", &targets);
    db->AddLifecycleSink(CDestructible::kClassID, &targets);
    manager->RegisterObject("TaskMgr", &clock);
    manager->RegisterObject("ScriptEngine", &script);
    manager->RegisterObject("ViewMgr", &views);
    manager->RegisterObject("BannerMgr", &banners);
    manager->RegisterObject("ExplosionMgr", &explosions);
    manager->RegisterObject("CraftMgr", &crafts);
    manager->RegisterObject("ZenthHostMgr", &hosts);
    db->AddLifecycleSink(CCraft::kClassID, &crafts);

    // The crafts: 0 the hero with the powers, the others targets; each
    // with a flight model of its own.
    std::vector<CPlayerFlightModel> models(kCrafts);
    std::vector<uint32_t> ids(kCrafts, 0);
    std::vector<std::vector<float>> original(kCrafts);
    auto make = [&](int i) {
        auto* craft = dynamic_cast<CCraft*>(manager->CreateObject(CCraft::kClassID, nullptr));
        if (!craft) __builtin_trap();
        craft->SetNode(new CWorldNode());
        craft->SetName("c" + std::to_string(i));
        craft->SetAffiliation(static_cast<uint8_t>(i == 0 ? kAffiliationFriendly : in.Byte() % 5));
        craft->SetPosition(CVector3(static_cast<float>(i) * 20.0f, 0.0f, 0.0f));
        craft->SetFlightModelLink(&models[i]);
        craft->SetShieldMaxHitPoints(100.0f);
        craft->SetShieldHitPoints(100.0f);
        craft->SetHullMaxHitPoints(100.0f);
        craft->SetHullHitPoints(100.0f);
        craft->SetBuiltinProperty("shieldrechargerate", CValue(5.0f));
        for (const char* key : kFactorKeys) craft->SetProperty(key, CValue(1.0f));
        craft->SetAutoTarget(true);
        if (db->AddObject(craft, nullptr) != 0) __builtin_trap();
        if (i != 0) {
            auto* part = dynamic_cast<CTestComponent*>(manager->CreateObject(CTestComponent::kClassID, nullptr));
            if (!part) __builtin_trap();
            part->SetName("part" + std::to_string(i));
            part->SetAffiliation(static_cast<uint8_t>(in.Byte() % 5));
            part->SetHullMaxHitPoints(50.0f);
            part->SetHullHitPoints(50.0f);
            if (db->AddObject(part, craft) != 0) __builtin_trap();
        }
        ids[i] = craft->GetNetID();
        original[i] = CraftValues(craft);
        return craft;
    };
    auto find = [&](int i) { return dynamic_cast<CCraft*>(db->FindObjectByNetID(ids[i])); };
    for (int i = 0; i < kCrafts; ++i) make(i);
    db->SetPlayer(find(0), 0);
    if (in.Byte() & 1) db->SetPlayer(find(1), 1);

    auto* lightning = new CZenthLightning();
    auto* reflex = new CZenthReflex();
    auto bundleOf = [&](CZenthPower* power, CZenthPower* second) {
        auto* bundle = new CZenthBundle();
        bundle->SetPower("standard", power);
        bundle->SetPower("perfect", second);
        bundle->SetProperty("zenthdata", CValue("fuzz.zpdata"));
        return bundle;
    };
    auto* secondLightning = new CZenthLightning();
    auto* secondReflex = new CZenthReflex();
    find(0)->AddZenthBundle(bundleOf(lightning, secondLightning));
    find(0)->AddZenthBundle(bundleOf(reflex, secondReflex));
    auto* shield = new CZenthShield();
    auto* secondShield = new CZenthShield();
    auto* wave = new CZenthShockwave();
    auto* secondWave = new CZenthShockwave();
    find(0)->AddZenthBundle(bundleOf(shield, secondShield));
    find(0)->AddZenthBundle(bundleOf(wave, secondWave));

    for (int steps = 0; steps < 256 && !in.Done(); ++steps) {
        CCraft* hero = find(0);
        const int pick = in.Byte() % kCrafts;
        switch (in.Byte() % 14) {
        case 0: {
            const std::string key = in.PickOrText(kLightningKeys);
            const CValue value = in.Value();
            if (hero) (in.Byte() & 1 ? lightning : secondLightning)->ReadParameters(key, value);
            break;
        }
        case 1: {
            const std::string key = in.PickOrText(kReflexKeys);
            const CValue value = in.Value();
            if (hero) (in.Byte() & 1 ? reflex : secondReflex)->ReadParameters(key, value);
            break;
        }
        case 2: {
            const uint8_t bundle = in.Byte() % 5;
            const float level = static_cast<float>(in.Byte()) / 255.0f;
            if (!hero || !hero->GetZenthHost()) break;
            hero->GetZenthHost()->SetActivePower(bundle % 4);
            hero->GetZenthHost()->ActivatePower(level);
            break;
        }
        case 3:
            if (hero && hero->GetZenthHost()) hero->GetZenthHost()->DeactivateAllPowers();
            break;
        case 4: {
            const float real = in.Milliseconds();
            hosts.Execute(real, real * clock.GetTimeScale());
            break;
        }
        case 5: {
            const CVector3 to(static_cast<float>(static_cast<int8_t>(in.Byte())) * 4.0f,
                              static_cast<float>(static_cast<int8_t>(in.Byte())) * 4.0f, 0.0f);
            if (CCraft* craft = find(pick)) craft->SetPosition(to);
            break;
        }
        case 6: {
            const float amount = static_cast<float>(in.Byte());
            if (CCraft* craft = find(pick))
                craft->TakeDamage(CVector3(), in.Byte() % 6, hero, nullptr, CVector3(0.0f, 0.0f, 1.0f), amount);
            break;
        }
        case 7: {
            if (CCraft* craft = find(pick)) {
                db->DestroyObjectByNetID(craft->GetNetID());
            } else if (pick != 0) {
                make(pick);
            }
            break;
        }
        case 8:
            if (hero) hero->SetTarget(find(pick));
            break;
        case 9: {
            const std::string key = in.PickOrText(kShieldKeys);
            const CValue value = in.Value();
            if (hero) (in.Byte() & 1 ? shield : secondShield)->ReadParameters(key, value);
            break;
        }
        case 10: {
            const std::string key = in.PickOrText(kShockwaveKeys);
            const CValue value = in.Value();
            if (hero) (in.Byte() & 1 ? wave : secondWave)->ReadParameters(key, value);
            break;
        }
        case 11: {
            // A deflection the strategy tells the shield of, of any damage.
            const uint8_t friendly = in.Byte() & 1;
            const float damage = in.Byte() & 1 ? in.Float() : static_cast<float>(static_cast<int8_t>(in.Byte()));
            if (hero) (pick & 1 ? shield : secondShield)->PlayShieldHitSound(friendly, damage);
            break;
        }
        case 12: {
            // An effect object taken away mid-run (a rollback, a mission).
            CActor* effect = nullptr;
            if (hero) effect = pick == 0 ? shield->GetShieldEffect() : pick == 1 ? shield->GetShieldHitEffect()
                                                                                  : wave->GetEffect();
            if (effect) db->DestroyObjectByNetID(effect->GetNetID());
            break;
        }
        default: {
            const std::string key = in.Pick(kFactorKeys);
            const CValue value = in.Value();
            if (CCraft* craft = find(pick)) craft->SetProperty(key, value);
            break;
        }
        }
        // No reflex running: the world runs at full speed and every craft
        // has its own values again.
        uint8_t running = 0, secondRunning = 0;
        if (find(0)) {
            reflex->QueryActive(&running);
            secondReflex->QueryActive(&secondRunning);
        }
        if (!running && !secondRunning) {
            if (clock.GetTimeScale() != 1.0f) __builtin_trap();
            for (int i = 0; i < kCrafts; ++i)
                if (CCraft* craft = find(i); craft && !Close(CraftValues(craft), original[i])) __builtin_trap();
        }
        if (!std::isfinite(clock.GetTimeScale())) __builtin_trap();
        // Shields and shockwaves leave nothing behind once they are down;
        // a strategy on the hero belongs to a shield that is up.
        if (CCraft* craft = find(0)) {
            bool up = false;
            for (CZenthShield* each : {shield, secondShield}) {
                uint8_t active = 0;
                each->QueryActive(&active);
                up = up || active;
                if (active && !std::isfinite(each->GetHitPoints())) __builtin_trap();
                if (!active && (each->GetShieldEffect() || each->GetShieldHitEffect())) __builtin_trap();
            }
            if (craft->GetCollisionStrategy() && !up) __builtin_trap();
            for (CZenthShockwave* each : {wave, secondWave}) {
                uint8_t active = 0;
                each->QueryActive(&active);
                if (!active && each->GetEffect()) __builtin_trap();
            }
        }
    }

    // Strikes and reflexes run out while the frames go on (a disable may
    // outlast them; the crafts' destruction below ends it).
    for (int frames = 0; frames < 50 && find(0); ++frames) hosts.Execute(10000.0f, 10000.0f * clock.GetTimeScale());

    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty()) __builtin_trap();
    if (!GetLightningDisabledCrafts().empty()) __builtin_trap();
    hosts.Execute(16.0f, 16.0f);
    if (clock.GetTimeScale() != 1.0f) __builtin_trap();
    for (const char* name : {"TargetMgr", "TaskMgr", "ScriptEngine", "ViewMgr", "BannerMgr", "ExplosionMgr", "CraftMgr",
                             "ZenthHostMgr"})
        manager->UnregisterObject(name);
    CVoskarGOD::DeleteGOD();
    ClearLightningDisabledCrafts();
    return 0;
}

}  // namespace zenthpowerfuzz
