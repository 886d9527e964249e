// Homing weapons take their fields from class files, weapon overrides and
// scripts: writes of every key of the trackers, the mine and the drone with
// values from the input (numbers, "nan", "inf", negative and huge values,
// texts, class names), launches through a test weapon, and frames over the
// collision task with targets (crafts and other destructibles) that move,
// turn, lose their scene node and are destroyed, an owner destroyed
// mid-flight, mines armed, triggered and disarmed, must return, keep every
// projectile's position, velocity and rotation finite, never count a
// weapon's drones below 0, leave nothing behind once the database and the
// pools are emptied, and raise no sanitizer report.
//
// Input: a set-up byte (bit 0: the scene has terrain; the rest picks the
// weapon's class), a count byte and that many weapon overrides (key byte,
// value), then operations, each a kind byte followed by its arguments. A
// value is a kind byte, then 4 bytes, a picked word or a length byte and
// text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/3DEngine.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/SGNode.h"
#include "game/VoskarGOD.h"
#include "script/scene/Scene.h"
#include "support/FakeInputDevice.h"
#include "support/ProjectileModelStore.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Destructible.h"
#include "weapons/DroneFighter.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/ProximityMine.h"
#include "weapons/Tracker.h"
#include "weapons/Weapon.h"

namespace homingfuzz {

namespace {

const char* const kKeys[] = {
    "maxvelocity", "acceleration", "muzzlevelocity", "turnrate", "leaddistance", "dumbfiretime",
    "dumbfireaftermissnum", "frontconeangle", "tracksafterownerdeath", "damage", "damageatepicenter",
    "expansionrate", "maxradius", "initialradius", "conehalfangle", "explodeatdistance", "explodemindistance",
    "muzzlevelx", "muzzlevely", "muzzlevelz", "muzzlevarx", "muzzlevary", "muzzlevarz", "friendlytrigger",
    "prearmeddamage", "armeddamage", "friendlydamagefactor", "radius", "expirationtime",
    "expirationexplosionsoundname", "expirationexplosionclassname", "armingtime", "traveltime",
    "explosionsoundname", "explosionclassname", "armedmodel", "explosionclass", "explodeitem", "speed",
    "duration", "fireinterval", "fireintervalvariance", "swarmrange", "swarmrotationmin", "swarmrotationmax",
    "swarmdirchangeinterval", "swarmdirchangeintervalvariance", "returnitem", "droneweaponprojectileclass",
    "droneweaponprojectilegeometry", "droneweaponprojectiledamage", "droneweaponprojectilefireitem",
    "lifespan", "damagetoally", "shouldaddtogod", "maxlockcount", "lockcount", "nosuchkey", ""};
const char* const kWords[] = {"nan",  "inf", "-inf",          "-1",           "0",
                              "1e30", "-1e30", "0.5",         "abc",          "",
                              "true", "2",   "CTestProjectile", "CTrackerMissile", "CDroneFighter",
                              "CLaser", "CNoSuchClass", "\\part", "90", "1e-30"};
const uint32_t kClasses[] = {CTracker::kClassID, CTrackerMissile::kClassID, CTrackerFlak::kClassID,
                             CProximityMine::kClassID, CDroneFighter::kClassID};
constexpr size_t kMostTargets = 6;

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 5) {
        case 0: return CValue(Text());
        case 1: return CValue(std::string(Pick(kWords)));
        case 2: return CValue(Byte() != 0);
        case 3: return CValue(static_cast<int32_t>(Word()));
        default: return CValue(Float());
        }
    }
    float Coordinate() { return static_cast<float>(static_cast<int8_t>(Byte())) * 8.0f; }
    // Game milliseconds: mostly a frame's length, sometimes any float.
    float Step()
    {
        const uint8_t kind = Byte();
        return (kind & 0x80) ? Float() : static_cast<float>(kind) * 2.0f;
    }
};

bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Every projectile in play keeps a finite place, velocity and rotation.
void CheckProjectiles(const CProjectileCtrl& controller)
{
    for (CProjectile* projectile : controller.GetProjectiles()) {
        if (!projectile->GetVelocity().IsFinite()) __builtin_trap();
        CSGNode* node = projectile->GetNode();
        if (!node) continue;
        if (!Finite(node->GetLocalPosition())) __builtin_trap();
        const CMatrix3& rotation = node->GetLocalRotation();
        for (int row = 0; row < 3; ++row)
            if (!rotation.GetRow(row).IsFinite()) __builtin_trap();
    }
}

// A target: a craft or another destructible, with a bare node.
CDestructible* AddTarget(CAbsGameObjectDB& db, const std::string& name, SReader& in)
{
    const uint8_t shape = in.Byte();
    const uint32_t classID = (shape & 1) ? CCraft::kClassID : CDestructible::kClassID;
    auto* target = dynamic_cast<CDestructible*>(GetClassManager()->CreateObject(classID, nullptr));
    if (!target) return nullptr;
    target->SetNode(new CWorldNode());
    target->SetName(name);
    target->SetAffiliation((shape & 2) ? kAffiliationFriendly : kAffiliationHostile);
    target->SetPosition(CVector3(in.Coordinate(), in.Coordinate(), in.Coordinate()));
    if (shape & 4) target->SetProperty("maxlockcount", CValue(static_cast<uint32_t>(shape >> 4)));
    if (db.AddObject(target, nullptr) != 0) {
        GetClassManager()->DestroyObject(target);
        return nullptr;
    }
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
    const uint8_t setup = in.Byte();

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CClassManager* manager = GetClassManager();
    auto engine = std::make_unique<C3DEngine>();
    auto models = std::make_unique<CProjectileModelStore>();
    auto* task = new CCollisionTask();
    task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
    task->SetCollisionSkip(0);
    manager->RegisterObject("CollisionTask", task);
    db->AddLifecycleSink(CActor::kClassID, task);
    CFakeGameClock clock;
    manager->RegisterObject("GameClock", &clock);
    CRandom random(7);
    manager->RegisterObject("Random", &random);
    auto scene = std::make_unique<CScene>();
    scene->SetTerrainFlag((setup & 1) != 0);
    manager->RegisterObject("Scene", scene.get());
    auto* controller = new CProjectileCtrl();
    manager->RegisterObject("ProjectileCtrl", controller);
    SetMaxProjectiles(48);

    CGOBCreateArgs hostArgs("host");
    auto* host = dynamic_cast<CTestWeaponsHost*>(manager->CreateObject(CTestWeaponsHost::kClassID, &hostArgs));
    CEmitter* emitter = host ? host->AddEmitter("muzzle") : nullptr;
    WeaponDetailsBuilder details;
    details.Set("maxammo", CValue(12u));
    CWeapon* weapon = AllocatePooledWeapon();
    if (weapon && emitter) {
        weapon->SetHost(host);
        weapon->SetEmitter(emitter);
        weapon->SetProjectileClassID(kClasses[(setup >> 1) % (sizeof kClasses / sizeof kClasses[0])]);
        weapon->SetProjectileModel("");
        weapon->ReadProperties(details.Details());
        for (uint8_t n = in.Byte() % 8; n > 0; --n) {
            const char* key = in.Pick(kKeys);
            weapon->SetProperty(key, in.Value());
        }
    }
    bool hostAlive = host != nullptr && weapon != nullptr && emitter != nullptr;
    std::vector<std::string> targets;  // by name: a destruction may end one
    int named = 0;
    float now = 1000.0f;

    while (!in.Done()) {
        const uint8_t kind = in.Byte();
        CDestructible* picked =
            targets.empty() ? nullptr : dynamic_cast<CDestructible*>(db->FindObjectByName(targets[kind % targets.size()]));
        switch ((kind >> 4) % 10) {
        case 0:
            if (targets.size() < kMostTargets) {
                const std::string name = "t" + std::to_string(named++);
                if (AddTarget(*db, name, in)) targets.push_back(name);
            }
            break;
        case 1:
            if (picked) picked->SetPosition(CVector3(in.Coordinate(), in.Coordinate(), in.Coordinate()));
            break;
        case 2:
            if (picked) picked->Yaw(static_cast<float>(static_cast<int8_t>(in.Byte())) * 0.05f);
            break;
        case 3:
            if (picked) picked->SetNode(nullptr);
            break;
        case 4:
            if (picked) {
                std::erase(targets, picked->GetName());
                db->DestroyObjectByNetID(picked->GetNetID());
            }
            break;
        case 5:
            if (hostAlive) {
                weapon->SetTarget(picked);
                weapon->FireOnce(now += 1000.0f);
            }
            break;
        case 6: {
            const std::vector<CProjectile*>& inPlay = controller->GetProjectiles();
            if (inPlay.empty()) break;
            CProjectile* projectile = inPlay[in.Byte() % inPlay.size()];
            const char* key = in.Pick(kKeys);
            projectile->SetProperty(key, in.Value());
            break;
        }
        case 7:
            if (hostAlive && (in.Byte() & 1)) {
                // The owner goes mid-flight; its weapon fires no more.
                hostAlive = false;
                db->DestroyObjectByNetID(host->GetNetID());
            }
            break;
        case 8: {
            const std::vector<CProjectile*>& inPlay = controller->GetProjectiles();
            if (inPlay.empty()) break;
            CProjectile* projectile = inPlay[in.Byte() % inPlay.size()];
            if (in.Byte() & 1) {
                // As a chaff missile neutralises a mine.
                projectile->Disarm();
                projectile->SetLifespan(0.0f);
            } else {
                projectile->OnCollision(nullptr);
            }
            break;
        }
        default: {
            const float ms = in.Step();
            now += std::isfinite(ms) ? ms : 0.0f;
            clock.time = now;
            controller->Update(16.0f, ms);
            task->Execute(16.0f, ms);
            break;
        }
        }
        CheckProjectiles(*controller);
        if (weapon && weapon->GetDronesInFlight() < 0) __builtin_trap();
    }

    controller->RemoveAllProjectiles();
    if (controller->GetProjectileCount() != 0) __builtin_trap();
    manager->UnregisterObject("ProjectileCtrl");
    delete controller;
    FreeProjectilePool();
    if (GetPooledProjectileCount() != 0) __builtin_trap();
    if (weapon && weapon->GetDronesInFlight() < 0) __builtin_trap();
    SetMaxProjectiles(0);
    if (weapon) ReturnPooledWeapon(weapon);
    manager->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    manager->UnregisterObject("Scene");
    scene.reset();
    models.reset();
    engine.reset();
    FreeWeaponPool();
    FreeCollisionRecordPool();
    manager->UnregisterObject("Random");
    manager->UnregisterObject("GameClock");
    return 0;
}

}  // namespace homingfuzz
