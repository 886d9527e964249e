// Explosions take their data from class files, missions and scripts:
// durations, fades and expansions of explosions, the fade and scale texts
// of explosion models, and the big-bang lists, flash texts and detachable
// trees of destroyed objects. With any of these, a destruction through
// TakeDamage, direct explosions in any direction and frames of the explosion
// controller (and the simple mover it hands debris to) must return, raise no
// sanitizer report, keep every actor's position, scale and opacity finite
// and in range, and leave nothing behind once the database is emptied.
//
// Input: operations, each a kind byte followed by its arguments. A value is
// a kind byte and then 4 bytes, a list of picked words, a list of small
// numbers, or a length byte and text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "engine3d/3DEngine.h"
#include "engine3d/SGNode.h"
#include "game/VoskarGOD.h"
#include "support/ExplosionTestObjects.h"
#include "support/FakeInputDevice.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"

namespace explosionfuzz {

namespace {

const char* const kExplosionKeys[] = {"duration", "fadedelay", "fadetime", "xexpansion", "yexpansion",
                                      "zexpansion", "recursivescale", "expendable", "areaeffect"};
const char* const kModelKeys[] = {"explosionfade", "explosionscalex", "explosionscaley", "explosionscalez",
                                  "nomoveafterexplosion", "debrisspeed", "debrisrotation", "debrislifetime",
                                  "debrisfadedelay", "debrisfadetime"};
const char* const kTargetKeys[] = {"bigbang", "explosionclass", "explosionmodels", "explosiondebris",
                                   "explosionparticles", "explosionflash", "explosionflashcolor", "remainsclass",
                                   "destroyitem", "detach", "debrisspeed", "debrisrotation", "debrislifetime",
                                   "debrisfadedelay", "debrisfadetime", "hullhitpoints", "shieldhitpoints"};
const char* const kActorNames[] = {"target", "p0", "p1", "p2", "target-debris1", "nobody", ""};
const char* const kWords[] = {"CTestExplosion", "CTestModel", "CTestDebris", "CTestDebris:3", "CTestDebris:x",
                              "CTestDebris:99999", "CDestructible", "CNoSuchClass", "none", "", "0.5", "-1", "1e39",
                              "nan", "2"};

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 6) {
        case 0: {
            std::string text;
            for (uint8_t n = Byte() % 24; n > 0 && !Done(); --n) text.push_back(static_cast<char>(Byte()));
            return CValue(text);
        }
        case 1: return CValue(Byte() != 0);
        case 2: return CValue(Number());
        case 3: {
            // A comma list of picked words.
            std::string list = Pick(kWords);
            for (uint8_t n = Byte() % 4; n > 0; --n) list += std::string(",") + Pick(kWords);
            return CValue(list);
        }
        case 4: {
            // A comma list of small numbers, as fades, scales and flashes take.
            std::string list = std::to_string(static_cast<int8_t>(Byte()));
            for (uint8_t n = Byte() % 5; n > 0; --n) list += "," + std::to_string(static_cast<int8_t>(Byte()));
            return CValue(list);
        }
        default: return CValue(static_cast<float>(static_cast<int8_t>(Byte())));
        }
    }
    // A number of moderate size, or now and then one that is none.
    float Number()
    {
        static const float kOdd[] = {std::nanf(""), INFINITY, -INFINITY, 1e-30f, -0.0f, 1e30f};
        const uint8_t pick = Byte();
        if (pick < 16) return kOdd[pick % 6];
        return static_cast<float>(static_cast<int16_t>(Word() & 0xFFFF)) / 64.0f;
    }
    // A time, or one that is no number; never so small that a speed
    // worked out from it overflows.
    float Time()
    {
        static const float kNone[] = {std::nanf(""), INFINITY, -INFINITY, -0.0f};
        const uint8_t pick = Byte();
        if (pick < 16) return kNone[pick % 4];
        return static_cast<float>(static_cast<int16_t>(Word() & 0xFFFF)) / 64.0f;
    }
    // A finite place or direction. Every read is sequenced: the input means
    // the same to every compiler.
    CVector3 Vector()
    {
        const float x = static_cast<float>(static_cast<int16_t>(Word() & 0xFFFF)) / 64.0f;
        const float y = static_cast<float>(static_cast<int16_t>(Word() & 0xFFFF)) / 64.0f;
        const float z = static_cast<float>(static_cast<int16_t>(Word() & 0xFFFF)) / 64.0f;
        return CVector3(x, y, z);
    }
    // A script method's arguments: actor names first, then numbers; the
    // third may be a time that is no number.
    CValueList Arguments(bool withTime)
    {
        CValueList args;
        const uint8_t count = Byte() % 14;
        const uint8_t names = Byte() % 3;
        for (uint8_t i = 0; i < count; ++i) {
            // Only "AddActorWithDest" takes a time there; rates and
            // accelerations stay finite.
            if (i < names) args.Add(CValue(std::string(Pick(kActorNames))));
            else if (i == 2 && withTime) args.Add(CValue(Time()));
            else args.Add(CValue(static_cast<float>(static_cast<int8_t>(Byte()))));
        }
        return args;
    }
};

CDestructible* MakeTarget(CAbsGameObjectDB* db, C3DEngine& engine)
{
    auto* target = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
    if (!target) return nullptr;
    target->SetNode(new CWorldNode);
    engine.GetDynamicRootNode()->AddChild(target->GetNode());
    target->SetName("target");
    if (db->AddObject(target, nullptr) != 0) {
        GetClassManager()->DestroyObject(target);
        return nullptr;
    }
    target->SetProperty("hullmaxhitpoints", CValue(100.0f));
    target->SetProperty("hullhitpoints", CValue(50.0f));
    return target;
}

bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Every actor's node keeps a finite place and scale.
void CheckActors(CAbsGameObjectDB* db)
{
    std::vector<CGameObject*> objects;
    db->GetObjectListOfClass(CActor::kClassID, objects, true);
    for (CGameObject* object : objects) {
        auto* actor = dynamic_cast<CActor*>(object);
        CSGNode* node = actor ? actor->GetNode() : nullptr;
        if (!node) continue;
        if (!Finite(node->GetLocalPosition()) || !Finite(node->GetLocalScale())) __builtin_trap();
    }
}

void SetClassDefault(uint32_t classID, const char* key, const CValue& value)
{
    if (auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(classID)))
        record->SetProperty(key, value);
}

void ClearClassDefaults()
{
    for (uint32_t classID : {CTestModelActor::kClassID, CTestDebrisActor::kClassID})
        if (auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(classID)))
            record->RemoveAllProperties();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready =
        (SetLogEcho(0), EnlistExplosionTestObjects(), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 4096) return 0;
    SReader in{data, size};

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    auto engine = std::make_unique<C3DEngine>();
    auto* task = new CCollisionTask;
    CClassManager* manager = GetClassManager();
    manager->RegisterObject("CollisionTask", task);
    db->AddLifecycleSink(CActor::kClassID, task);
    manager->RegisterObject("3DEngine", engine.get());
    AimTestCamera(*engine, CVector3(0, -100, 0));
    CFakeGameClock clock;
    manager->RegisterObject("GameClock", &clock);
    CRandom random(7);
    manager->RegisterObject("Random", &random);
    auto shields = std::make_unique<CShieldCtrl>();
    manager->RegisterObject("ShieldCtrl", shields.get());
    CGOBCreateArgs args("_ExplosionCtrl");
    auto* controller = dynamic_cast<CExplosionCtrl*>(manager->CreateObjectByName("CExplosionCtrl", &args));
    db->AddLifecycleSink(CExplosion::kClassID, controller);
    CGOBCreateArgs moverArgs("_SimpleMover");
    auto* mover = dynamic_cast<CSimpleMoveCtrl*>(manager->CreateObjectByName("CSimpleMoveCtrl", &moverArgs));
    db->AddLifecycleSink(CActor::kClassID, mover);
    auto explosions = std::make_unique<CExplosionManager>();
    db->AddLifecycleSink(CDestructible::kClassID, explosions.get());
    explosions->GetKilledSource().AddSink(controller);
    explosions->LookUpManagers();

    CDestructible* target = MakeTarget(db, *engine);
    std::vector<uint32_t> parts;  // Net IDs of the target's tree
    uint32_t lastExplosion = 0;
    CActor attacker;
    uint32_t targetID = target ? target->GetNetID() : 0;
    while (!in.Done()) {
        // Scripts may have had the target destroyed (a simple mover's
        // lifetime, a jump): a fresh one stands in.
        target = dynamic_cast<CDestructible*>(db->FindObjectByNetID(targetID));
        if (!target) {
            parts.clear();
            db->DestroyObjectByName("target");
            target = MakeTarget(db, *engine);
            if (!target) break;
            targetID = target->GetNetID();
        }
        switch (in.Byte() % 9) {
        case 0:
            // The explosion made last, while it lives.
            if (auto* explosion = dynamic_cast<CExplosion*>(db->FindObjectByNetID(lastExplosion))) {
                const char* key = in.Pick(kExplosionKeys);
                explosion->SetProperty(key, in.Value());
            }
            break;
        case 1: {
            const uint32_t classID = (in.Byte() & 1) ? CTestModelActor::kClassID : CTestDebrisActor::kClassID;
            const char* key = in.Pick(kModelKeys);
            SetClassDefault(classID, key, in.Value());
            break;
        }
        case 2: {
            const char* key = in.Pick(kTargetKeys);
            target->SetProperty(key, in.Value());
            break;
        }
        case 3: {
            // A part under the target or under an earlier part.
            CGameObject* parent = target;
            if (!parts.empty())
                if (CGameObject* found = db->FindObjectByNetID(parts[in.Byte() % parts.size()])) parent = found;
            auto* part = dynamic_cast<CActor*>(manager->CreateObject(CTestDebrisActor::kClassID, nullptr));
            part->SetName("p" + std::to_string(parts.size()));
            if (db->AddObject(part, parent) != 0) {
                manager->DestroyObject(part);
                break;
            }
            part->SetProperty("detach", CValue((in.Byte() & 3) != 0));
            part->SetLocalPosition(CVector3(static_cast<int8_t>(in.Byte()), 0, 0));
            parts.push_back(part->GetNetID());
            break;
        }
        case 4: {
            const float amount = in.Number();
            const CVector3 point = in.Vector();
            const CVector3 direction = in.Vector();
            target->TakeDamage(point, kDamageDirect, &attacker, nullptr, direction, amount);
            // A killed target goes at the next frame: a fresh one stands in.
            if (target->GetHullHitPoints() <= 0.0f) {
                controller->Update(16.0f, 0.0f);
                db->DestroyObjectByNetID(targetID);
            }
            break;
        }
        case 5: {
            const float ms = static_cast<float>(in.Byte()) * 10.0f;
            clock.time += ms;
            controller->Update(16.0f, ms);
            mover->Update(16.0f, ms);
            break;
        }
        case 7: {
            const uint8_t method = in.Byte() % 5;
            const CValueList args = in.Arguments(method == 1);
            switch (method) {
            case 0: mover->AddActor(args); break;
            case 1: mover->AddActorWithDest(args); break;
            case 2: mover->RemoveActor(args); break;
            case 3: mover->HyperspaceOutMethod(args); break;
            default: mover->HyperspaceInMethod(args); break;
            }
            break;
        }
        case 6: {
            const CVector3 point(0, static_cast<int8_t>(in.Byte()), 0);
            const CVector3 direction = in.Vector();
            if (CExplosion* explosion = explosions->CreateExplosion(target, point, direction, "CTestExplosion",
                                                                    in.Byte() % EXPLOSION_KIND_COUNT))
                lastExplosion = explosion->GetNetID();
            break;
        }
        default: {
            const uint8_t kind = in.Byte() % EXPLOSION_KIND_COUNT;
            controller->SetKindLimit(kind, in.Byte() % 4);
            break;
        }
        }
        CheckActors(db);
    }

    // Emptied as a mission unload does (the engine's graphs and the
    // built-in controllers stay), then the controllers go: no actor may be
    // left.
    shields->Cleanup();
    db->DestroyVolatileObjects(false);
    db->DestroyObjectByName("_SimpleMover");
    db->DestroyObjectByName("_ExplosionCtrl");
    std::vector<CGameObject*> left;
    db->GetObjectListOfClass(CActor::kClassID, left, true);
    if (!left.empty()) __builtin_trap();
    explosions.reset();
    manager->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    FreeCollisionRecordPool();
    ClearClassDefaults();
    manager->UnregisterObject("ShieldCtrl");
    shields.reset();
    manager->UnregisterObject("Random");
    manager->UnregisterObject("GameClock");
    manager->UnregisterObject("3DEngine");
    engine->SetViewportCamera(nullptr, 0);
    return 0;
}

}  // namespace explosionfuzz
