// Lasers take their fields from class files, weapon overrides and scripts:
// property writes of any key and value to each laser class, launches
// through weapons whose overrides come from the input, frames at any game
// times with bolts hitting destructibles, the terrain and their owner, and
// beams whose group is disabled and enabled, whose emitter is destroyed or
// whose weapon goes back to the pool, the weapons manager's operations on
// crafts (registration, secondary fire, automatic and boresight targeting,
// target changes, destruction and kills of crafts and targets, frames) and
// its three console commands with arguments from the input, must return,
// keep every bolt's position, velocity and scale finite, leave no destroyed
// craft in the manager's lists, leave nothing behind once the pools are
// emptied, and raise no sanitizer report.
//
// Input: a set-up byte (bit 0: terrain ahead of the host; the rest picks the
// test models' length), a count byte and that many overrides (weapon byte,
// key byte, value) for the four weapons (beam, laser, flak laser,
// procedural laser), then operations, each a kind byte followed by its
// arguments; kinds from 0xF0 are the weapons manager's. A value is a kind byte, then 4 bytes, a picked word or a
// length byte and text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "engine3d/3DEngine.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/SGNode.h"
#include "game/VoskarGOD.h"
#include "game/commands/WeaponsCommands.h"
#include "support/FakeInputDevice.h"
#include "support/LaserTestObjects.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Destructible.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsManager.h"

namespace laserfuzz {

namespace {

const char* const kKeys[] = {"velocitymag",
                             "damage",
                             "mindamage",
                             "maxdamage",
                             "lifespanmindamage",
                             "lifespanmaxdamage",
                             "shielddamageonly",
                             "hulldamageonly",
                             "scalex",
                             "scaley",
                             "scalez",
                             "proximityradius",
                             "proximitydamage",
                             "proximityexplosionclass",
                             "proximityexplosionsound",
                             "maxlength",
                             "damageinterval",
                             "terraincollisioninterval",
                             "lifespan",
                             "damagetoally",
                             "haswidth",
                             "widthmultiplier",
                             "MaxLength",
                             "Velocitymag",
                             "nosuchkey",
                             ""};
const char* const kWords[] = {"nan", "inf", "-inf", "-1", "0", "1e30", "-1e30", "0.5", "abc", "", "true", "2"};
const uint32_t kClasses[] = {CTestBeamLaser::kClassID, CTestLaser::kClassID, CTestFlakLaser::kClassID,
                             CTestProceduralLaser::kClassID};
constexpr size_t kWeapons = sizeof kClasses / sizeof kClasses[0];
constexpr size_t kMostTargets = 6;
constexpr size_t kMostCrafts = 4;

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 5) {
        case 0:
            return CValue(Text());
        case 1:
            return CValue(std::string(Pick(kWords)));
        case 2:
            return CValue(Byte() != 0);
        case 3:
            return CValue(static_cast<int32_t>(Word()));
        default:
            return CValue(Float());
        }
    }
    // A small signed coordinate.
    float Coordinate() { return static_cast<float>(static_cast<int8_t>(Byte())) * 8.0f; }
    // Game milliseconds: mostly a frame's length, sometimes any float.
    float Step()
    {
        const uint8_t kind = Byte();
        return (kind & 0x80) ? Float() : static_cast<float>(kind) * 0.5f;
    }
};

bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
bool Finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every bolt in play keeps a finite place, velocity and scale.
void CheckBolts(const CProjectileCtrl& controller)
{
    for (CProjectile* bolt : controller.GetProjectiles()) {
        CSGNode* node = bolt->GetNode();
        if (!Finite(bolt->GetVelocity())) __builtin_trap();
        if (node && (!Finite(node->GetLocalPosition()) || !Finite(node->GetLocalScale()))) __builtin_trap();
    }
}

struct SGun {
    CEmitter* emitter = nullptr;
    CWeapon* weapon = nullptr;
    CWeaponsGroup* group = nullptr;
};

// The weapons of the crafts' groups: single shots, held fire, a lock, and
// a recharging charged secondary weapon.
CClassInfoDetails* CraftWeaponDetails(uint8_t pick)
{
    static std::vector<std::unique_ptr<WeaponDetailsBuilder>> kinds;
    if (kinds.empty()) {
        for (int i = 0; i < 4; ++i) kinds.push_back(std::make_unique<WeaponDetailsBuilder>());
        kinds[1]->Set("continuousfirerate", CValue(20.0f));
        kinds[2]->Set("useslock", CValue(true));
        kinds[3]->Set("maxammo", CValue(10.0f)).Set("recharges", CValue(true)).Set("rechargetime", CValue(0.1f));
        kinds[3]->Set("poweruptime", CValue(100.0f)).Set("powerupammo", CValue(2.0f));
    }
    return kinds[pick % kinds.size()]->Details();
}

// A craft in the database with 1 to 6 groups of one laser weapon each, every
// group registered with the manager as the craft's builder does.
CCraft* AddCraft(CWeaponsManager& weapons, const std::string& name, SReader& in)
{
    CClassManager* manager = GetClassManager();
    auto* craft = dynamic_cast<CCraft*>(manager->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) return nullptr;
    craft->SetNode(new CWorldNode());
    craft->SetName(name);
    craft->SetAffiliation((in.Byte() & 1) ? kAffiliationFriendly : kAffiliationHostile);
    craft->SetPosition(CVector3(in.Coordinate(), in.Coordinate(), in.Coordinate()));
    auto* emitter = dynamic_cast<CEmitter*>(manager->CreateObject(CEmitter::kClassID, nullptr));
    if (emitter) {
        emitter->SetNode(new CWorldNode());
        emitter->SetName("gun");
        craft->AddChild(emitter);
        craft->GetNode()->AddChild(emitter->GetNode());
    }
    if (CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr) != 0) {
        manager->DestroyObject(craft);
        return nullptr;
    }
    const uint8_t shape = in.Byte();
    for (uint8_t g = 0; g < 1 + shape % 6 && emitter; ++g) {
        CWeaponsGroup* group = AllocatePooledWeaponsGroup();
        CWeapon* weapon = AllocatePooledWeapon();
        if (!group || !weapon) break;
        weapon->SetHost(craft);
        weapon->SetEmitter(emitter);
        weapon->SetProjectileClassID(CTestLaser::kClassID);
        weapon->SetProjectileModel("laser.pmdl");
        weapon->ReadProperties(CraftWeaponDetails(static_cast<uint8_t>(shape >> 3) + g));
        group->AddWeapon(weapon);
        weapons.RegisterWeaponGroup(group, craft);
        craft->AddWeaponGroup(group);
    }
    return craft;
}

// Up to two arguments from the input: a craft's name, a picked word or a
// value.
CValueList Arguments(SReader& in, const std::vector<std::string>& crafts)
{
    CValueList args;
    const uint8_t shape = in.Byte();
    for (uint8_t n = shape % 3; n > 0; --n) {
        if ((shape & 0x80) && !crafts.empty())
            args.Add(CValue(crafts[in.Byte() % crafts.size()]));
        else
            args.Add(in.Value());
    }
    return args;
}

}  // namespace

namespace {

CCraft* FindCraft(const std::string& name)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    return dynamic_cast<CCraft*>(db ? db->FindObjectByName(name) : nullptr);
}

// One operation of the weapons manager on the crafts and targets.
void ManagerStep(uint8_t op, SReader& in, CWeaponsManager& weapons, std::vector<std::string>& crafts,
                 std::vector<std::string>& targets, CFakeGameClock& clock, float& now)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CCraft* craft = crafts.empty() ? nullptr : FindCraft(crafts[in.Byte() % crafts.size()]);
    switch (op) {
    case 0:
        if (crafts.size() < kMostCrafts) {
            const std::string name = "craft" + std::to_string(crafts.size()) + "_" + std::to_string(in.Byte());
            if (!FindCraft(name) && AddCraft(weapons, name, in)) crafts.push_back(name);
        }
        break;
    case 1:
        weapons.BeginSecondaryFire(craft);
        break;
    case 2:
        weapons.EndSecondaryFire(craft);
        break;
    case 3:
        if (craft) craft->BeginAutoTarget();
        break;
    case 4:
        if (craft) craft->EndAutoTarget();
        break;
    case 5:
        if (in.Byte() & 1)
            weapons.BeginBoresightTarget(craft);
        else
            weapons.EndBoresightTarget(craft);
        break;
    case 6:
        if (craft && !targets.empty()) craft->SetTarget(db->FindObjectByName(targets[in.Byte() % targets.size()]));
        break;
    case 7:
        if (craft) {
            const CTargeter* targeter = craft;
            const CGameObject* object = craft;
            const std::string name = craft->GetName();
            db->DestroyObjectByNetID(craft->GetNetID());
            std::erase(crafts, name);
            if (weapons.Mentions(targeter, object)) __builtin_trap();
        }
        break;
    case 8: {
        // A kill of a craft or of a target.
        CObjectKilledEvent event;
        if ((in.Byte() & 1) || targets.empty())
            event.mpKilled = craft;
        else
            event.mpKilled = dynamic_cast<CDestructible*>(db->FindObjectByName(targets[in.Byte() % targets.size()]));
        weapons.HandleEvent(event, nullptr);
        break;
    }
    case 9: {
        const float ms = in.Step();
        now += std::isfinite(ms) ? ms : 0.0f;
        clock.time = now;
        weapons.Execute(16.0f, ms);
        break;
    }
    case 10: {
        int32_t errorArgument = 0;
        SetBoresightLagCommand(&weapons, Arguments(in, crafts), errorArgument);
        break;
    }
    case 11:
        BoresightTargetCommand(&weapons, Arguments(in, crafts), (in.Byte() & 1) != 0);
        break;
    case 12:
        if (craft) craft->SelectWeaponGroup(in.Byte() % 7);
        break;
    default:
        if (craft) db->SetPlayer(craft, 0);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistWeaponTestObjects(), EnlistLaserTestObjects(),
                               EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 4096) return 0;
    SReader in{data, size};
    const uint8_t setup = in.Byte();
    const float modelLength = static_cast<float>(setup >> 1) * 2.0f;  // 0 now and then: no meshes
    CTestBeamLaser::sModelLength = modelLength;
    CTestLaser::sModelLength = modelLength;
    CTestFlakLaser::sModelLength = modelLength;
    CTestProceduralLaser::sModelLength = modelLength;

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CClassManager* manager = GetClassManager();
    auto engine = std::make_unique<C3DEngine>();
    auto* task = new CCollisionTask();
    task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
    task->SetCollisionSkip(0);
    manager->RegisterObject("CollisionTask", task);
    db->AddLifecycleSink(CActor::kClassID, task);
    CFakeGameClock clock;
    manager->RegisterObject("GameClock", &clock);
    CRandom random(5);
    manager->RegisterObject("Random", &random);
    auto* controller = new CProjectileCtrl();
    manager->RegisterObject("ProjectileCtrl", controller);
    SetMaxProjectiles(48);
    auto targetMgr = std::make_unique<CTargetManager>();
    manager->RegisterObject("TargetMgr", targetMgr.get());
    db->AddLifecycleSink(CDestructible::kClassID, targetMgr.get());
    auto weapons = std::make_unique<CWeaponsManager>();
    manager->RegisterObject("WeaponsMgr", static_cast<CTask*>(weapons.get()));
    db->AddLifecycleSink(CDestructible::kClassID, weapons.get());
    std::vector<std::string> crafts;  // by name: a destruction may end one

    if (setup & 1) {
        auto* place = new CWorldNode;
        place->SetLocalPosition(0.0f, 400.0f, 0.0f);
        place->AddChild(collisionfixture::MakeCuboidMeshNode(CVector3(-200, -20, -200), CVector3(200, 20, 200),
                                                             kMeshNodeHeightProbes | kMeshNodeCollidable));
        auto* root = new CWorldNode;
        root->AddChild(place);
        auto* land = dynamic_cast<CScenegraph*>(manager->CreateObject(CScenegraph::kClassID, nullptr));
        if (land) {
            land->SetRootNode(root);
            land->SetName("land");
            if (db->AddObject(land, nullptr) == 0)
                land->SetProperty("terrain", CValue(true));
            else
                manager->DestroyObject(land);
        } else {
            delete root;
        }
    }

    // The host is in the world with a box round its emitters: every bolt
    // starts inside its owner.
    CGOBCreateArgs args("host");
    auto* host = dynamic_cast<CTestWeaponsHost*>(manager->CreateObject(CTestWeaponsHost::kClassID, &args));
    std::vector<std::string> targets;  // by name: a hit may end one
    if (host && host->GetNode()) {
        host->GetNode()->AddChild(
            collisionfixture::MakeCuboidMeshNode(CVector3(-20, -20, -20), CVector3(20, 20, 20), 0));
        host->SetAffiliation(kAffiliationFriendly);
        SGun guns[kWeapons];
        for (size_t i = 0; i < kWeapons; ++i) {
            SGun& gun = guns[i];
            gun.emitter = host->AddEmitter("muzzle" + std::to_string(i), CVector3(4.0f * i, 0.0f, 0.0f));
            if (!gun.emitter) continue;
            gun.weapon = AllocatePooledWeapon();
            gun.weapon->SetHost(host);
            gun.weapon->SetEmitter(gun.emitter);
            gun.weapon->SetProjectileClassID(kClasses[i]);
            gun.weapon->SetProjectileModel("laser.pmdl");
            gun.group = AllocatePooledWeaponsGroup();
            gun.group->AddWeapon(gun.weapon);
            host->AddWeaponGroup(gun.group);
        }
        for (uint8_t n = in.Byte() % 12; n > 0; --n) {
            SGun& gun = guns[in.Byte() % kWeapons];
            const char* key = in.Pick(kKeys);
            const CValue value = in.Value();
            if (gun.weapon) gun.weapon->SetProperty(key, value);
        }

        float now = 0.0f;
        for (int steps = 0; steps < 256 && !in.Done(); ++steps) {
            const uint8_t kind = in.Byte();
            if (kind >= 0xF0) {
                ManagerStep(kind & 0x0F, in, *weapons, crafts, targets, clock, now);
                CheckBolts(*controller);
                continue;
            }
            SGun& gun = guns[(kind >> 4) % kWeapons];
            switch (kind % 10) {
            case 0:
                if (gun.weapon) gun.weapon->LaunchProjectile(false, 0.0f);
                break;
            case 1: {
                const std::vector<CProjectile*>& bolts = controller->GetProjectiles();
                const uint8_t pick = in.Byte();
                const char* key = in.Pick(kKeys);
                const CValue value = in.Value();
                if (!bolts.empty()) bolts[pick % bolts.size()]->SetProperty(key, value);
                break;
            }
            case 2: {
                const float ms = in.Step();
                now += std::isfinite(ms) ? ms : 0.0f;
                clock.time = now;
                controller->Update(16.0f, ms);
                task->Execute(16.0f, 16.0f);
                break;
            }
            case 3:
                if (gun.group) gun.group->SetDisabled((kind & 0x80) != 0, (in.Byte() & 1) != 0);
                break;
            case 4:
                if (gun.emitter) db->DestroyObjectByNetID(gun.emitter->GetNetID());
                gun.emitter = nullptr;
                break;
            case 5:
                if (gun.group) gun.group->ReleaseWeapons();
                gun.weapon = nullptr;
                break;
            case 6: {
                const CVector3 position(in.Coordinate(), in.Coordinate(), in.Coordinate());
                host->SetPosition(position);
                host->Yaw(static_cast<float>(static_cast<int8_t>(in.Byte())) * 0.05f);
                break;
            }
            case 7: {
                const CVector3 position(in.Coordinate(), in.Coordinate() + 200.0f, in.Coordinate());
                if (targets.size() >= kMostTargets) break;
                auto* target = dynamic_cast<CDestructible*>(manager->CreateObjectByName("CDestructible", nullptr));
                if (!target) break;
                auto* node = new CWorldNode;
                node->AddChild(collisionfixture::MakeCuboidMeshNode(CVector3(-10, -10, -10), CVector3(10, 10, 10), 0));
                target->SetNode(node);
                engine->GetDynamicRootNode()->AddChild(node);
                target->SetPosition(position);
                const std::string name = "target" + std::to_string(steps);
                target->SetName(name);
                target->SetAffiliation((kind & 0x80) ? kAffiliationFriendly : kAffiliationHostile);
                if (db->AddObject(target, nullptr) != 0) {
                    manager->DestroyObject(target);
                    break;
                }
                target->SetProperty("hullmaxhitpoints", CValue(100.0f));
                target->SetProperty("hullhitpoints", CValue(100.0f));
                targets.push_back(name);
                break;
            }
            case 8:
                if (!targets.empty()) {
                    const size_t pick = in.Byte() % targets.size();
                    db->DestroyObjectByName(targets[pick]);
                    targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(pick));
                }
                break;
            default:
                // A frame of the bolts alone, the collision task resting.
                controller->Update(16.0f, in.Step());
                break;
            }
            CheckBolts(*controller);
        }
    }

    weapons->Shutdown();
    controller->RemoveAllProjectiles();
    if (controller->GetProjectileCount() != 0) __builtin_trap();
    manager->UnregisterObject("ProjectileCtrl");
    delete controller;
    FreeProjectilePool();
    if (GetPooledProjectileCount() != 0) __builtin_trap();
    SetMaxProjectiles(0);
    manager->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    manager->UnregisterObject("WeaponsMgr");
    weapons.reset();
    manager->UnregisterObject("TargetMgr");
    targetMgr.reset();
    engine.reset();
    FreeWeaponsGroupPool();
    FreeWeaponPool();
    FreeCollisionRecordPool();
    manager->UnregisterObject("Random");
    manager->UnregisterObject("GameClock");
    return 0;
}

}  // namespace laserfuzz
