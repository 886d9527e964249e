// Destructibles, their components and the shield effects take their data
// from class files, missions and scripts: property writes of any key with
// any value (numbers, texts, difficulty lists, "nan"), damage of any amount,
// kind and attacker mode, component descriptions naming anything, and
// shield-effect and star-field settings followed by frames must return,
// raise no sanitizer report, send no damage event for a hit that does
// nothing, never make the hit points NaN, and leave nothing behind once the
// database is emptied.
//
// Input: a set-up byte (bit 0: a "LevelOfDifficulty" object, bits 1-2 its
// level), then operations, each a kind byte followed by its arguments. A
// value is a kind byte and 4 bytes, a number list, or a length byte and
// text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "actorctrl/LevelOfDifficultyInfo.h"
#include "actorctrl/ShieldCtrl.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "game/VoskarGOD.h"
#include "powers/XGClassDetails.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Destructible.h"
#include "weapons/Shield.h"
#include "weapons/StarSphere.h"

namespace destructiblefuzz {

namespace {

const char* const kDestructibleKeys[] = {
    "hitpoints", "maxhitpoints", "minhitpoints", "invincible", "hullhitpoints", "hullmaxhitpoints",
    "shieldhitpoints", "shieldmaxhitpoints", "shieldrechargerate", "shielddepletedrechargerate", "aionlytarget",
    "autotarget", "manualtarget", "groundcraft", "smallcraft", "componentcycletargetdistance",
    "componentboresighttargetdistance", "easy_projectiledamagefactor", "medium_craftdamagefactor",
    "hard_terraindamagefactor", "easy_zenthlightningfactor", "hard_zenthshockwavefactor", "medium_projectiledamagefactor"};
const char* const kShieldKeys[] = {"visiblesegments", "animatespeed", "segments", "radius", "color", "transparency"};
const char* const kStarKeys[] = {"numstars", "radius", "thickness", "width", "height", "color"};
const char* const kClassNames[] = {"CComponent", "CTestComponent", "CDestructible", "CActor", "CShield",
                                   "CStarSphere", "CNoSuchClass", ""};
const char* const kNames[] = {"a", "b", "c", "target", "ucl_x", ""};
const char* const kDifficulties[] = {"easy", "medium", "hard", "insane"};

// An attacker whose hits carry the fuzzed mode.
class CModeActor : public CActor {
public:
    explicit CModeActor(uint8_t m) : mode(m) {}
    uint8_t GetDamageKind() override { return mode; }
    uint8_t mode;
};

struct SDamageCount : CDamageEventSink {
    bool HandleEvent(CDamageEvent&, CDamageEventSink::SourceType*) override
    {
        ++events;
        return true;
    }
    uint32_t events = 0;
};

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 7) {
        case 0: return CValue(Text());
        case 1: return CValue(Byte() != 0);
        case 2: return CValue(Word());
        case 3: return CValue(Float());
        case 4: return CValue(std::string("nan"));
        case 5: {
            // A per-difficulty list of small numbers.
            std::string list;
            for (uint8_t n = Byte() % 4; n > 0; --n) list += std::to_string(static_cast<int8_t>(Byte())) + ",";
            return CValue(list + std::to_string(Byte()));
        }
        default: return CValue(static_cast<int32_t>(Word()));
        }
    }
};

CDestructible* MakeTarget(SDamageCount& count)
{
    CGOBCreateArgs args("target");
    auto* target = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", &args));
    if (target) target->AddSink(static_cast<CDamageEventSink*>(&count));
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready =
        (SetLogEcho(0), EnlistWeaponTestObjects(), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 4096) return 0;
    SReader in{data, size};

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    auto* task = new CCollisionTask();
    GetClassManager()->RegisterObject("CollisionTask", task);
    db->AddLifecycleSink(CActor::kClassID, task);
    CRandom random(7);
    GetClassManager()->RegisterObject("Random", &random);
    const uint8_t setup = in.Byte();
    CTestDifficulty difficulty;
    if (setup & 1) {
        difficulty.SetLevelOfDifficulty(kDifficulties[(setup >> 1) % 4]);
        GetClassManager()->RegisterObject("LevelOfDifficulty", &difficulty);
    }
    CGOBCreateArgs ctrlArgs("_ShieldCtrl");
    auto* shields = dynamic_cast<CShieldCtrl*>(GetClassManager()->CreateObjectByName("CShieldCtrl", &ctrlArgs));
    if (shields) db->AddLifecycleSink(CDestructible::kClassID, shields);
    CGOBCreateArgs starArgs("stars");
    auto* stars = dynamic_cast<CStarSphere*>(GetClassManager()->CreateObjectByName("CStarSphere", &starArgs));

    SDamageCount count;
    CDestructible* target = MakeTarget(count);
    CShield* effect = nullptr;  // the last one made, while it lives
    uint32_t effects = 0;
    for (int steps = 0; steps < 128 && !in.Done() && target && shields; ++steps) {
        // The effect may have finished, or gone with its craft.
        if (effect && db->FindObjectByName("fx" + std::to_string(effects)) != effect) effect = nullptr;
        switch (in.Byte() % 8) {
        case 0: {
            const char* key = in.Pick(kDestructibleKeys);
            target->SetProperty(key, in.Value());
            break;
        }
        case 1: {
            CModeActor attacker(in.Byte());
            const uint8_t kind = in.Byte();
            const float amount = in.Float();
            // The difficulty's factor applies first: a negative factor may
            // turn a negative amount into a hit.
            const float scaled = target->GetDamageFactor(kind, amount);
            const bool idle = !(scaled > 0.0f) || !std::isfinite(scaled) || target->IsInvincible() ||
                              !(target->GetHitPoints() > 0.0f);
            const uint32_t before = count.events;
            target->TakeDamage(CVector3(1, 2, 3), kind, &attacker, nullptr, CVector3(0, 0, 1), amount);
            if (idle && count.events != before) __builtin_trap();
            break;
        }
        case 2: {
            XGTransformRecord record;
            record.name = (in.Byte() & 1) ? in.Text() : in.Pick(kNames);
            record.className = (in.Byte() & 1) ? in.Text() : in.Pick(kClassNames);
            record.parentName = in.Pick(kNames);
            for (float& p : record.position) p = static_cast<float>(static_cast<int8_t>(in.Byte()));
            for (int i = 0; i < 3; ++i) record.rotation[i][i] = 1.0f;
            target->CreateComponent(record);
            break;
        }
        case 3: {
            if (shields->IsAtShieldLimit(target)) break;
            CGOBCreateArgs args("fx" + std::to_string(++effects));
            effect = dynamic_cast<CShield*>(GetClassManager()->CreateObjectByName("CShield", &args));
            if (!effect) break;
            const float low = in.Float(), high = in.Float();
            const CAbsBox box(CVector3(-low, -4, -6), CVector3(2, high, 6));
            const bool ray = in.Byte() & 1;
            const float a = in.Float(), b = in.Float();
            CVector3 hit;
            if (ray) effect->AimAlongRay(CVector3(a, 0, 30), CVector3(0, b, -1), CMatrix3(), box, hit);
            else effect->AimAt(CVector3(a, b, 1), CMatrix3(), box);
            shields->AttachShield(effect, target);
            break;
        }
        case 4:
            if (effect) {
                const char* key = in.Pick(kShieldKeys);
                effect->SetProperty(key, in.Value());
            }
            break;
        case 5: {
            const float ms = static_cast<float>(in.Byte());
            shields->Update(16.0f, (in.Byte() & 1) ? ms : -ms);
            break;
        }
        case 6:
            if (stars && !(in.Byte() & 3)) {
                const char* key = in.Pick(kStarKeys);
                stars->SetProperty(key, in.Value());
            }
            break;
        default:
            // The craft goes, and its effects with it; a fresh one follows.
            db->DestroyObjectByName("target");
            if (shields->GetNumShields() != 0) __builtin_trap();
            effect = nullptr;
            target = MakeTarget(count);
            break;
        }
        if (target && (std::isnan(target->GetHullHitPoints()) || std::isnan(target->GetShieldHitPoints())))
            __builtin_trap();
    }

    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty()) __builtin_trap();
    GetClassManager()->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    FreeCollisionRecordPool();
    if (setup & 1) GetClassManager()->UnregisterObject("LevelOfDifficulty");
    GetClassManager()->UnregisterObject("Random");
    return 0;
}

}  // namespace destructiblefuzz
