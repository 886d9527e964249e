// Crafts take their data from class files, missions and scripts: class
// details whose weapon groups, weapon class names, emitter names (with and
// without backslashes) and weapon variables come from anywhere; property
// writes of the craft's names and of "collisionstrategy" with numbers,
// texts, comma lists, "nan" and class names; then terrain and craft
// contacts at any velocity and normal through OnCollision, selections,
// explosions and terrain queries. Every call must return, the craft's
// position, velocity and rotation stay finite numbers, nothing is left once
// the database is emptied, and no sanitizer reports.
//
// Input: a set-up byte (bit 0: a "LevelOfDifficulty" object, bits 1-2 its
// level); three weapon classes, each a projectile-class pick, a weapon-class
// pick, a model text and a lock byte; a group count byte, per group an
// entry count byte and per entry a weapon-class pick and an emitter pick;
// then operations, each a kind byte followed by its arguments. A value is a
// kind byte and 4 bytes, a number list, or a length byte and text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "actorctrl/LevelOfDifficultyInfo.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "collision/MeshCollisionShape.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/MeshNode.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/AbsMesh.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "script/classes/Metabase.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Emitter.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace craftfuzz {

namespace {

const char* const kCraftKeys[] = {
    "explosion", "minterraindamage", "maxterraindamage", "terraindeathangle", "velocitymag",
    "terraindoubledamagevelocity", "terrainhalfdamagevelocity", "terrainreflectionfactor", "craftcollisionkillangle",
    "craftcollisionkilldamage", "smallcraftcollisionkilldamage", "minlargecraftdamage", "maxlargecraftdamage",
    "minsmallcraftdamage", "maxsmallcraftdamage", "crafthalfdamagevelocity", "craftdoubledamagevelocity",
    "craftreflectionfactor", "flightmodel", "craftcollisionvelmult", "terraincollisionvelmult", "defaultzenthdata",
    "collisionstrategy", "coalesceclass", "coalesceerrorclass", "coalesceerrorduration", "coalescesounds",
    "meditationcompletesound", "wateravoider", "airavoider", "avoidlookaheadtime", "lightningexplosion",
    "useworldpositionforcenter", "hullhitpoints", "shieldhitpoints", "smallcraft", "target"};
const char* const kClassNames[] = {"CScriptCollisionStrategy", "CCollisionStrategy", "CTestProjectile",
                                   "CExplosion", "CCraft", "CNoSuchClass", ""};
const char* const kProjectileClasses[] = {"CTestProjectile", "CProjectile", "CCraft", "CNoSuchProjectile", ""};
const char* const kWeaponClasses[] = {"", "CTestComponent", "CCraft", "CNoSuchWeapon"};
const char* const kWeaponNames[] = {"CFuzzGun0", "CFuzzGun1", "CFuzzGun2", "CNoSuchGun", ""};
const char* const kEmitterNames[] = {"nose", "\\nose", "tip", "\\wing\\tip", "wing\\tip", "\\tip", " TIP ", "", "\\"};
const char* const kDifficulties[] = {"easy", "medium", "hard", "insane"};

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
            std::string list;
            for (uint8_t n = Byte() % 4; n > 0; --n) list += std::to_string(static_cast<int8_t>(Byte())) + ",";
            return CValue(list + std::to_string(Byte()));
        }
        default: return CValue(PickOrText(kClassNames));
        }
    }
};

void AddVariable(CClassInfo& info, const char* name, const CValue& value)
{
    auto variable = std::make_unique<CVariableInfo>();
    variable->SetName(name);
    variable->SetDefaultValue(value);
    info.AddVariable(std::move(variable));
}

// A flat two-triangle mesh node standing for the ground.
CMeshNode* MakeGroundNode()
{
    auto* node = new CMeshNode;
    CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
    sub->AddVertex(-100, -100, 0);
    sub->AddVertex(100, -100, 0);
    sub->AddVertex(100, 100, 0);
    sub->AddVertex(-100, 100, 0);
    sub->AddTriangle(0, 1, 3);
    sub->AddTriangle(1, 2, 3);
    node->UpdateRadiusFromMesh();
    return node;
}

CEmitter* AddEmitter(CSGGameObject* parent, const char* name)
{
    auto* emitter = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
    if (!emitter) return nullptr;
    auto* node = new CWorldNode();
    emitter->SetNode(node);
    emitter->SetName(name);
    parent->AddChild(emitter);
    parent->GetNode()->AddChild(node);
    return emitter;
}

CCraft* MakeCraft(const char* name, const CVector3& position)
{
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) return nullptr;
    craft->SetNode(new CWorldNode());
    craft->SetName(name);
    craft->SetPosition(position);
    AddEmitter(craft, "nose");
    if (CEmitter* wing = AddEmitter(craft, "wing")) AddEmitter(wing, "tip");
    if (CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr) != 0) {
        GetClassManager()->DestroyObject(craft);
        return nullptr;
    }
    return craft;
}

bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFiniteCraft(CCraft& craft)
{
    CSGNode* node = craft.GetNode();
    if (!node || !IsFinite(craft.GetVelocity())) return false;
    if (!IsFinite(CVector3::FromArray(GetNodeWorldPosition(node)))) return false;
    const CMatrix3& rows = *GetNodeWorldOrientation(node);
    for (int r = 0; r < 3; ++r)
        if (!IsFinite(rows.GetRow(r))) return false;
    return true;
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
    auto metabase = std::make_unique<CMetabase>();
    GetClassManager()->RegisterObject("Metabase", metabase.get());
    const uint8_t setup = in.Byte();
    CTestDifficulty difficulty;
    if (setup & 1) {
        difficulty.SetLevelOfDifficulty(kDifficulties[(setup >> 1) % 4]);
        GetClassManager()->RegisterObject("LevelOfDifficulty", &difficulty);
    }

    // The weapon classes and the craft class's details.
    for (int i = 0; i < 3; ++i) {
        auto* info = new CClassInfo();
        info->SetName("CFuzzGun" + std::to_string(i));
        const std::string projectile = in.PickOrText(kProjectileClasses);
        if (!projectile.empty()) AddVariable(*info, "projectileclass", CValue(projectile));
        const std::string weapon = in.PickOrText(kWeaponClasses);
        if (!weapon.empty()) AddVariable(*info, "weaponclass", CValue(weapon));
        AddVariable(*info, "projectilemodel", CValue(in.Text()));
        if (in.Byte() & 1) AddVariable(*info, "requireslock", CValue(true));
        auto* details = new CXGWeaponDetails();
        auto property = std::make_unique<CVariableInfo>();
        property->SetName("damage");
        property->SetDefaultValue(in.Value());
        details->AddProperty(std::move(property));
        info->SetDetails(details);
        if (metabase->BindClass(info, true) != 0) delete info;
    }
    CClassInfo craftInfo;
    craftInfo.SetName("CFuzzCraft");
    auto* craftDetails = new CXGClassDetails();
    craftInfo.SetDetails(craftDetails);
    for (uint8_t groups = in.Byte() % 5; groups > 0; --groups) {
        XGWeaponGroupSpec group;
        group.name = in.Text();
        for (uint8_t entries = in.Byte() % 5; entries > 0; --entries) {
            XGWeaponEntry entry;
            entry.weaponClassName = in.PickOrText(kWeaponNames);
            entry.partName = in.PickOrText(kEmitterNames);
            group.entries.push_back(entry);
        }
        craftDetails->GetWeaponGroups().push_back(group);
    }
    auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CCraft::kClassID));
    CClassInfo* savedInfo = record->GetClassInfo();
    record->SetClassInfo(&craftInfo);

    auto* groundRoot = new CWorldNode();
    groundRoot->AddRef();
    CMeshNode* groundNode = MakeGroundNode();
    groundRoot->AddChild(groundNode);
    CMeshCollisionShape ground;
    ground.Attach(groundNode, nullptr);

    CCraft* craft = MakeCraft("craft", CVector3(0, 0, 10));
    CCraft* other = MakeCraft("other", CVector3(3, 0, 10));
    if (craft) craft->SetProperty("terraincollide", CValue(true));
    for (int steps = 0; steps < 128 && !in.Done() && craft && other; ++steps) {
        // A velocity the input gave that is no finite number is its own; the
        // contact must not have turned it into a bounce.
        bool givenVelocity = false;
        switch (in.Byte() % 8) {
        case 0: {
            const std::string key = in.PickOrText(kCraftKeys);
            craft->SetProperty(key, in.Value());
            break;
        }
        case 1:
            craft->SetProperty("collisionstrategy", CValue(in.PickOrText(kClassNames)));
            break;
        case 2: {
            // A terrain contact.
            craft->SetVelocity(in.Vector());
            givenVelocity = true;
            CCollisionRecord* own = task->GetRecord(craft);
            if (!own) break;
            own->SetHitPointAndNormal(in.Vector(), in.Vector());
            CCollisionEvent event;
            event.pRecord = own;
            event.pWorldObject = &ground;
            craft->OnCollision(&event);
            break;
        }
        case 3: {
            // A contact between the two crafts, either striking.
            const bool strikes = in.Byte() & 1;
            CCraft* striker = strikes ? craft : other;
            (strikes ? craft : other)->SetVelocity(in.Vector());
            givenVelocity = true;
            other->SetSmallCraft(in.Byte() & 1);
            if (in.Byte() & 1) db->SetPlayer(craft, 0);
            CCollisionRecord* a = task->GetRecord(striker);
            CCollisionRecord* b = task->GetRecord(strikes ? other : craft);
            if (!a || !b) break;
            a->SetCollidee(b);
            a->SetHitPointAndNormal(in.Vector(), CVector3());
            CCollisionEvent event;
            event.pRecord = a;
            event.ownContactNormal = in.Vector();
            event.otherContactNormal = in.Vector();
            craft->OnCollision(&event);
            a->SetCollidee(nullptr);
            db->SetPlayer(nullptr, 0);
            break;
        }
        case 4:
            if (in.Byte() & 1)
                craft->SelectWeaponGroup(in.Byte());
            else
                craft->ClearWeaponSelection();
            break;
        case 5: {
            craft->SetProperty("explosion", CValue(in.Byte() & 1 ? "CExplosion" : "CNoSuchExplosion"));
            const CVector3 point = in.Vector();
            const CVector3 direction = in.Vector();
            craft->Explode(&point, &direction);
            break;
        }
        case 6: {
            const CVector3 to(static_cast<float>(static_cast<int8_t>(in.Byte())),
                              static_cast<float>(static_cast<int8_t>(in.Byte())), 10.0f);
            craft->SetPosition(to);
            float height = 0.0f;
            CVector3 normal;
            craft->GetTerrainBelow(height, normal);
            break;
        }
        default:
            task->Execute(16.0f, 16.0f);
            break;
        }
        if (givenVelocity) {
            for (CCraft* each : {craft, other}) {
                if (IsFinite(each->GetVelocity())) continue;
                CSGNode* node = each->GetNode();
                if (!IsFinite(CVector3::FromArray(GetNodeWorldPosition(node)))) __builtin_trap();
                each->SetVelocity(CVector3());
            }
        }
        if (!IsFiniteCraft(*craft) || !IsFiniteCraft(*other)) __builtin_trap();
    }

    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty()) __builtin_trap();
    ground.Release();
    groundRoot->Release();
    record->SetClassInfo(savedInfo);
    GetClassManager()->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    FreeCollisionRecordPool();
    FreeProjectilePool();
    FreeWeaponsGroupPool();
    FreeWeaponPool();
    GetClassManager()->UnregisterObject("Metabase");
    metabase.reset();
    if (setup & 1) GetClassManager()->UnregisterObject("LevelOfDifficulty");
    GetClassManager()->UnregisterObject("Random");
    return 0;
}

}  // namespace craftfuzz
