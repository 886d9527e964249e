// Bomblets, powerwaves, chaff, cluster missiles and anti-bomblet turrets
// take their fields from class files, weapon overrides and scripts:
// property writes of every key of these classes with values from the input
// (numbers, "nan", "inf", 0, negative and huge values, texts, a key of
// another key's hash), turrets whose weapon groups, weapon classes and
// emitter names come from the input, then flights, impacts on a terrain
// slab, powerwaves, chaff clouds and turret frames with times from the
// input must return, keep every position, velocity, rotation, shockwave
// radius and sphere scale finite and every turret's angles and aim point
// finite, leave no bomblet listed and no simple AI behind once the
// database and the pools are emptied, and raise no sanitizer report.
//
// Input: a set-up byte (bit 0: a water scene; bit 1: a radial gravity
// centre; bit 2: no terrain slab), the turret class's weapon groups (a
// count byte, then per group a count byte and per entry a weapon class and
// an emitter name, each a picked word or text), a "velocitymag" value for
// the flak gun, then operations, each a kind byte followed by its
// arguments. A value is a kind byte, then 4 bytes, a picked word or a
// length byte and text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/GameObjectClass.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "script/classes/Metabase.h"
#include "script/scene/Scene.h"
#include "support/CuboidMesh.h"
#include "support/ExplosionTestObjects.h"
#include "support/FakeInputDevice.h"
#include "support/ProjectileModelStore.h"
#include "support/TestSimpleAIManager.h"
#include "support/WeaponTestObjects.h"
#include "weapons/AntiBombletTurret.h"
#include "weapons/Bomblet.h"
#include "weapons/BombletManager.h"
#include "weapons/BombletPowerwave.h"
#include "weapons/ChaffMissile.h"
#include "weapons/ClusterMissile.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace bombletfuzz {

namespace {

// Every key of the five classes, the cluster missile's laser keys, two of
// the projectile's, a key with the hash of "maxradius" and keys of none.
const char* const kProjectileKeys[] = {
    "muzzlevelx", "muzzlevely", "muzzlevelz", "muzzlevarx", "muzzlevary", "muzzlevarz", "damageatepicenter",
    "damageatextents", "damageondirecthit", "expansionrate", "maxradius", "initialradius", "maxradivn",
    "numberoflines", "lineangle", "creationperiod", "numberofcreations", "friendlydamagemultiplier",
    "explosionclass", "powerwavehititem", "velocitymag", "timetodetonate", "chafflifetime", "damagedealt",
    "damageradius", "bombletkillradius", "chaffexplosion", "chaffitem", "explosion", "explosionitem",
    "minreaimoffset", "maxreaimoffset", "reaiminterval", "reaimintervalvariance", "objecthititem",
    "terrainhititem", "planehititem", "lifespan", "velocity", "nosuchkey", ""};
const char* const kTurretKeys[] = {"rotationaxis", "rotationrate", "minangle",   "maxangle",
                                   "maxfiringdistance", "notargettime", "timebetweentargets", "timefiring",
                                   "affiliation", "position", "hidden", "enabled"};
const char* const kWords[] = {"nan", "inf", "-inf", "-1",  "0",  "1e30", "-1e30", "0.5", "abc", "",
                              "x",   "Y",   " z ",  "q",   "2",  "360",  "361",   "1e-30", "90", "-90"};
const char* const kWeaponNames[] = {"CFlakGun", "CBombGun", "CChaffGun", "CBadGun", "CEmitterGun", "CNoSuchGun"};
const char* const kEmitterNames[] = {"muzzle", "\\muzzle", "barrel", "\\barrel\\tip", "tip", "MUZZLE", ""};
const uint32_t kProjectileClasses[] = {CBomblet::kClassID, CBombletPowerwave::kClassID, CBombletSuperClass::kClassID,
                                       CChaffMissile::kClassID, CClusterMissile::kClassID};
constexpr size_t kMostTurrets = 8;
constexpr size_t kMostProjectiles = 40;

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
    // Three coordinates in input order, 400 units up.
    CVector3 Place()
    {
        const float x = Coordinate(), y = Coordinate(), z = Coordinate();
        return CVector3(x, y, z + 400.0f);
    }
    // Game milliseconds: mostly a frame's length, sometimes any float.
    float Step()
    {
        const uint8_t kind = Byte();
        return (kind & 0x80) ? Float() : static_cast<float>(kind) * 2.0f;
    }
};

void Trap(bool fault)
{
    if (fault) __builtin_trap();
}

bool FiniteNode(CSGNode* node)
{
    if (!node) return true;
    if (!CVector3::FromArray(node->GetLocalPosition()).IsFinite()) return false;
    const CMatrix3& rotation = node->GetLocalRotation();
    for (int row = 0; row < 3; ++row)
        if (!rotation.GetRow(row).IsFinite()) return false;
    return CVector3::FromArray(node->GetLocalScale()).IsFinite();
}

void CheckProjectiles(const CProjectileCtrl& controller)
{
    for (CProjectile* projectile : controller.GetProjectiles()) {
        // The turrets' shots are the tests' stand-in, which moves by whatever
        // frame it is given: not under test here.
        if (projectile->GetClassID() == CTestProjectile::kClassID) continue;
        Trap(!projectile->GetVelocity().IsFinite() || !FiniteNode(projectile->GetNode()));
        auto* bomblet = dynamic_cast<CBombletSuperClass*>(projectile);
        if (!bomblet) continue;
        Trap(!std::isfinite(bomblet->GetShockwaveRadius()));
        if (auto* plain = dynamic_cast<CBomblet*>(bomblet)) {
            for (CBombletShockwave* sphere : {plain->GetMainShockwave(), plain->GetFlashShockwave()})
                Trap(sphere && !FiniteNode(sphere->GetNode()));
            Trap(!std::isfinite(plain->GetFlashRadius()));
        }
    }
}

void CheckTurret(CAntiBombletTurret& turret)
{
    Trap(!std::isfinite(turret.GetCurrentAngle()) || !std::isfinite(turret.GetAngleError()) ||
         !turret.GetAimPoint().IsFinite() || !FiniteNode(turret.GetNode()));
}

void AddVariable(CClassInfo& info, const char* name, const CValue& value)
{
    auto variable = std::make_unique<CVariableInfo>();
    variable->SetName(name);
    variable->SetDefaultValue(value);
    info.AddVariable(std::move(variable));
}

// A weapon class of the metabase with its variables and, when given, a
// "velocitymag" weapon-detail property.
void AddWeaponClass(CMetabase& metabase, const char* name, const char* projectile, const char* weaponClass,
                    const CValue* speed)
{
    auto* info = new CClassInfo();
    info->SetName(name);
    if (projectile) AddVariable(*info, "projectileclass", CValue(projectile));
    if (weaponClass) AddVariable(*info, "weaponclass", CValue(weaponClass));
    auto* details = new CXGWeaponDetails();
    if (speed) {
        auto property = std::make_unique<CVariableInfo>();
        property->SetName("velocitymag");
        property->SetDefaultValue(*speed);
        details->AddProperty(std::move(property));
    }
    info->SetDetails(details);
    if (metabase.BindClass(info, true) != 0) delete info;
}

CCraft* AddOwner(CAbsGameObjectDB& db, const char* name, uint8_t affiliation)
{
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) return nullptr;
    craft->SetNode(new CWorldNode());
    craft->SetName(name);
    craft->SetAffiliation(affiliation);
    craft->SetPosition(CVector3(0.0f, 0.0f, 600.0f));
    if (db.AddObject(craft, nullptr) != 0) {
        GetClassManager()->DestroyObject(craft);
        return nullptr;
    }
    return craft;
}

// A turret at the place, under the parent when one is given, with a muzzle
// and a barrel holding a tip (all emitters).
CAntiBombletTurret* AddTurret(CAbsGameObjectDB& db, C3DEngine& engine, const std::string& name,
                              CAntiBombletTurret* parent, SReader& in)
{
    auto* turret =
        dynamic_cast<CAntiBombletTurret*>(GetClassManager()->CreateObject(CAntiBombletTurret::kClassID, nullptr));
    if (!turret) return nullptr;
    turret->SetNode(new CWorldNode());
    (parent ? parent->GetNode() : engine.GetDynamicRootNode())->AddChild(turret->GetNode());
    turret->SetName(name);
    auto addEmitter = [](CSGGameObject* under, const char* emitterName) -> CSGGameObject* {
        auto* emitter = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
        if (!emitter) return nullptr;
        emitter->SetNode(new CWorldNode());
        emitter->SetName(emitterName);
        under->AddChild(emitter);
        under->GetNode()->AddChild(emitter->GetNode());
        return emitter;
    };
    addEmitter(turret, "muzzle");
    if (CSGGameObject* barrel = addEmitter(turret, "barrel")) addEmitter(barrel, "tip");
    if (db.AddObject(turret, parent) != 0) {
        if (parent) parent->RemoveChild(turret);
        GetClassManager()->DestroyObject(turret);
        return nullptr;
    }
    turret->SetAffiliation(in.Byte() % 5);
    CVector3 at = in.Place();
    if (parent) at.z = 0.0f;
    turret->SetLocalPosition(at);
    return turret;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistWeaponTestObjects(), EnlistExplosionTestObjects(),
                               EnlistProgramClasses(), RegisterStaticClasses(), true);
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
    CRandom random(11);
    manager->RegisterObject("Random", &random);
    auto scene = std::make_unique<CScene>();
    scene->SetTerrainFlag((setup & 1) != 0);
    if (setup & 2) {
        scene->SetRadialGravityCenter(CVector3(0.0f, 0.0f, -2000.0f));
        scene->SetRadialGravityValues(500.0f, 10.0f, 5000.0f, 1.0f);
    }
    manager->RegisterObject("Scene", scene.get());
    CImpactRecordingManager explosions;
    manager->RegisterObject("ExplosionMgr", &explosions);
    CBombletManager bomblets;
    manager->RegisterObject("BombletMgr", &bomblets);
    CTestSimpleAIManager aiManager;
    manager->RegisterObject("SimpleAIMgr", &aiManager);
    auto* controller = new CProjectileCtrl();
    manager->RegisterObject("ProjectileCtrl", controller);
    SetMaxProjectiles(kMostProjectiles);
    auto metabase = std::make_unique<CMetabase>();
    manager->RegisterObject("Metabase", metabase.get());

    // The terrain: a slab of 2 km whose top is at height 0, probed for heights.
    if (!(setup & 4)) {
        auto* root = new CWorldNode;
        root->AddChild(collisionfixture::MakeCuboidMeshNode(CVector3(-1000.0f, -1000.0f, -20.0f),
                                                            CVector3(1000.0f, 1000.0f, 0.0f),
                                                            kMeshNodeHeightProbes | kMeshNodeCollidable));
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

    // The turret class's weapons.
    const CValue speed = in.Value();
    AddWeaponClass(*metabase, "CFlakGun", "CTestProjectile", nullptr, &speed);
    AddWeaponClass(*metabase, "CBombGun", "CBomblet", nullptr, nullptr);
    AddWeaponClass(*metabase, "CChaffGun", "CChaffMissile", nullptr, nullptr);
    AddWeaponClass(*metabase, "CBadGun", "CNoSuchClass", nullptr, nullptr);
    AddWeaponClass(*metabase, "CEmitterGun", "CTestProjectile", "CEmitter", nullptr);
    CClassInfo turretInfo;
    turretInfo.SetName("CFuzzFlak");
    auto* turretDetails = new CXGClassDetails();
    turretInfo.SetDetails(turretDetails);
    for (uint8_t groups = in.Byte() % 4; groups > 0; --groups) {
        XGWeaponGroupSpec group;
        group.name = in.Text();
        for (uint8_t entries = in.Byte() % 4; entries > 0; --entries) {
            XGWeaponEntry entry;
            entry.weaponClassName = in.PickOrText(kWeaponNames);
            entry.partName = in.PickOrText(kEmitterNames);
            group.entries.push_back(entry);
        }
        turretDetails->GetWeaponGroups().push_back(group);
    }
    auto* record = dynamic_cast<CGameObjectClass*>(manager->FindFactory(CAntiBombletTurret::kClassID));
    CClassInfo* savedInfo = record ? record->GetClassInfo() : nullptr;
    if (record) record->SetClassInfo(&turretInfo);

    CCraft* owners[] = {nullptr, AddOwner(*db, "friend", kAffiliationFriendly), AddOwner(*db, "foe", kAffiliationHostile)};
    std::vector<std::string> turrets;  // by name: a destruction may end one
    int named = 0;
    float now = 1000.0f;

    while (!in.Done()) {
        const uint8_t kind = in.Byte();
        CAntiBombletTurret* picked =
            turrets.empty() ? nullptr
                            : dynamic_cast<CAntiBombletTurret*>(db->FindObjectByName(turrets[kind % turrets.size()]));
        const std::vector<CProjectile*>& inPlay = controller->GetProjectiles();
        CProjectile* projectile = inPlay.empty() ? nullptr : inPlay[kind % inPlay.size()];
        switch ((kind >> 4) % 10) {
        case 0: {
            // A projectile of these classes fired by an owner (or none).
            const uint32_t classID = kProjectileClasses[in.Byte() % std::size(kProjectileClasses)];
            CActor* owner = owners[in.Byte() % std::size(owners)];
            const CVector3 at = in.Place();
            if (controller->GetProjectileCount() >= kMostProjectiles) break;
            CProjectile* made = AcquireProjectile(classID, "");
            if (!made) break;
            made->SetLocalPosition(at);
            made->SetOwner(owner);
            for (uint8_t n = in.Byte() % 4; n > 0; --n) {
                const char* key = in.Pick(kProjectileKeys);
                made->SetProperty(key, in.Value());
            }
            controller->AddProjectile(made);
            break;
        }
        case 1:
            if (projectile) {
                const char* key = in.Pick(kProjectileKeys);
                projectile->SetProperty(key, in.Value());
            }
            break;
        case 2:
            if (turrets.size() < kMostTurrets) {
                const std::string name = "flak" + std::to_string(named++);
                CAntiBombletTurret* parent = (in.Byte() & 1) ? picked : nullptr;
                if (CAntiBombletTurret* turret = AddTurret(*db, *engine, name, parent, in))
                    turrets.push_back(turret->GetFullName());
            }
            break;
        case 3:
            if (picked) {
                const char* key = in.Pick(kTurretKeys);
                picked->SetProperty(key, in.Value());
            }
            break;
        case 4:
            // An impact: the world struck at a point and facing from the input.
            if (auto* bomblet = dynamic_cast<CBombletSuperClass*>(projectile)) {
                CCollisionEvent ground;
                ground.pTerrain = reinterpret_cast<CPlanarCollisionShape*>(bomblet);  // only tested for being set
                bomblet->OnCollision(&ground);
                const CVector3 point = (in.Byte() & 1) ? in.Vector() : in.Place();
                const CVector3 normal = in.Vector();
                bomblet->Explode(&point, &normal, (in.Byte() & 1) != 0);
            }
            break;
        case 5:
            if (projectile) {
                if (in.Byte() & 1) {
                    projectile->Disarm();
                    projectile->SetLifespan(0.0f);
                } else {
                    projectile->OnCollision(nullptr);
                }
            }
            break;
        case 6:
            if (picked) {
                const uint8_t how = in.Byte() % 3;
                if (how == 0) {
                    db->DestroyObjectByNetID(picked->GetNetID());
                } else if (how == 1) {
                    picked->ResetState();
                } else {
                    picked->Update(in.Step() * 0.001f);
                }
            }
            break;
        case 7: {
            // A huge velocity, as a launch may give; one that is no number
            // would be the input's own.
            const CVector3 velocity = in.Vector();
            if (projectile && velocity.IsFinite()) projectile->SetVelocity(velocity);
            break;
        }
        default: {
            const float ms = in.Step();
            now += std::isfinite(ms) ? ms : 0.0f;
            clock.time = now;
            controller->Update(16.0f, ms);
            task->Execute(16.0f, ms);
            aiManager.Step(ms);
            break;
        }
        }
        // Turrets destroyed with their parents leave the list here.
        std::erase_if(turrets, [db](const std::string& name) { return db->FindObjectByName(name) == nullptr; });
        for (const std::string& name : turrets)
            if (auto* turret = dynamic_cast<CAntiBombletTurret*>(db->FindObjectByName(name))) CheckTurret(*turret);
        CheckProjectiles(*controller);
    }

    controller->RemoveAllProjectiles();
    Trap(controller->GetProjectileCount() != 0);
    manager->UnregisterObject("ProjectileCtrl");
    delete controller;
    FreeProjectilePool();
    Trap(GetPooledProjectileCount() != 0);
    Trap(!bomblets.GetBomblets().empty());
    SetMaxProjectiles(0);
    if (record) record->SetClassInfo(savedInfo);
    manager->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    Trap(!aiManager.GetActors().empty());
    manager->UnregisterObject("Metabase");
    metabase.reset();
    manager->UnregisterObject("SimpleAIMgr");
    manager->UnregisterObject("BombletMgr");
    manager->UnregisterObject("ExplosionMgr");
    manager->UnregisterObject("Scene");
    scene.reset();
    models.reset();
    engine.reset();
    FreeWeaponsGroupPool();
    FreeWeaponPool();
    FreeCollisionRecordPool();
    manager->UnregisterObject("Random");
    manager->UnregisterObject("GameClock");
    return 0;
}

}  // namespace bombletfuzz
