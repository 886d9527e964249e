// Scripts and controller maps call the script methods of crafts and turrets
// by name with whatever arguments they were written with. A craft with two
// weapon groups and their emitters, a stacked pair of armed turrets, a few
// targets, a target set and the weapons manager take calls of every name of
// the craft's table and the targeting table, and of unknown names, with
// argument lists of any length: texts, numbers, "nan", huge and infinite
// values, object and group names, while game time passes in frames of the
// weapons manager. The turrets also take property writes and are updated by
// the simple-AI manager at frame times from the input, and may be reset.
// Every answer must be 0, 1, 101 or a refusal that its method answers (a
// wrong argument count, a damage that is no number), every actor's
// position, rotation, velocity and angular velocity stay finite numbers,
// nothing is left once the database is emptied, and no sanitizer reports.
//
// Input: the craft's affiliation byte; a count byte of targets, each an
// affiliation byte and three position bytes; then operations, each a kind
// byte followed by its arguments (kind bytes from 200 up: a turret call, a
// turret property write, a simple-AI frame of a time read as a float, a
// turret reset or enabling). A call is a name pick (a byte; 240 and
// above: a text from the input), an argument count byte and the arguments,
// each a kind byte and its bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "FuzzReader.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/ClassRegistration.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "craft/TargetingMethods.h"
#include "craft/Turret.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "powers/XGClassDetails.h"
#include "script/classes/Metabase.h"
#include "support/FakeInputDevice.h"
#include "support/TargetingTestObjects.h"
#include "support/TestSimpleAIManager.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Emitter.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsManager.h"

namespace scriptmethodfuzz {

namespace {

// The craft's own names (the boost and brake ones too), the collision
// method and names no class registers; the targeting names follow them.
const char* const kCraftNames[] = {
    "BeginSecondaryFire", "EndSecondaryFire", "SelectWeapon", "SelectNextWeapon", "SelectPrevWeapon", "FireWeapon",
    "BeginFireWeapon", "EndFireWeapon", "BeginBoost", "EndBoost", "BeginBrake", "EndBrake", "SetAngularVelocity",
    "DealDamageToCraft", "RestoreMaximumHP", "RestoreShieldMaximumHP", "RestoreHullMaximumHP", "RechargeWeapons",
    "DisableWeaponGroup", "EnableWeaponGroup", "SetActiveZenthPower", "ActivateZenthPower", "StartCoalesceEffect",
    "EndCoalesceEffect", "StartSecondary", "EndSecondary", "UpdateCollisionStrategyProperty", "AddProp",
    "UpdateProp", "NoSuchMethod", ""};
constexpr size_t kNameCount = std::size(kCraftNames) + kTargetingMethodCount;

// The turret's properties, a name of the actor and one of nobody's.
const char* const kTurretProperties[] = {"rotationaxis", "rotationrate", "minangle", "maxangle",
                                         "firetotargettransitiontime", "firetotargettransitionvariation",
                                         "donothingtotargettransitiontime", "donothingtotargettransitionvariation",
                                         "firingradius", "maxfiringdistance", "minfiringdistance",
                                         "returntoneutralposition", "randomfirepercentage", "maxtargetdistance",
                                         "velocitymag", "nosuchproperty"};

const char* const kWords[] = {"craft", "t0", "t1", "t2", "set", "none", "guns", "pods", " 3 ", "1", "2", "4",
                              "0", "-1", "90", "nan", "inf", "-inf", "1e39", "-1e39", "3.4e38", ""};

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    std::string Name()
    {
        const uint8_t b = Byte();
        if (b >= 240) return Text();
        const size_t pick = b % kNameCount;
        return pick < std::size(kCraftNames) ? kCraftNames[pick]
                                             : kTargetingMethods[pick - std::size(kCraftNames)].name;
    }
    CValue Value()
    {
        switch (Byte() % 5) {
        case 0: return CValue(Text());
        case 1: return CValue(Float());
        case 2: return CValue(Word());
        case 3: return CValue(Byte() != 0);
        default: return CValue(kWords[Byte() % std::size(kWords)]);
        }
    }
    CValueList Arguments()
    {
        CValueList args;
        for (uint8_t n = Byte() % 6; n > 0; --n) args.Add(Value());
        return args;
    }
};

bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFiniteActor(CActor& actor)
{
    CSGNode* node = actor.GetNode();
    if (!node || !IsFinite(actor.GetVelocity()) || !IsFinite(actor.GetAngularVelocity())) return false;
    if (!IsFinite(CVector3::FromArray(GetNodeWorldPosition(node)))) return false;
    const CMatrix3& rows = *GetNodeWorldOrientation(node);
    for (int r = 0; r < 3; ++r)
        if (!IsFinite(rows.GetRow(r))) return false;
    return true;
}

// The refusals a method answers besides 0, 1 and 101: the game object's
// own methods refuse a wrong argument count, and the damage method a damage
// that is no number. Any other answer from any method stops the run.
struct SRefusal {
    const char* method;  // as matched: trimmed, lower case
    int32_t answer;
};
constexpr SRefusal kRefusals[] = {{"addprop", kCommandWrongArgumentCount},
                                  {"updateprop", kCommandWrongArgumentCount},
                                  {"dealdamagetocraft", kCommandSyntaxError}};

void Call(CImplementsDispatchMethods& object, SReader& in)
{
    const std::string name = in.Name();
    const int32_t answer = object.InvokeMethod(name, in.Arguments());
    if (answer == 0 || answer == 1 || answer == kResultMethodNotFound) return;
    // Method names are matched trimmed, in any case and up to a zero byte.
    std::string key = name.c_str();
    NormalizeKey(key, 0);
    for (const SRefusal& refusal : kRefusals)
        if (key == refusal.method && answer == refusal.answer) return;
    __builtin_trap();
}

CEmitter* AddEmitter(CSGGameObject* parent, const char* name)
{
    auto* emitter = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
    if (!emitter) return nullptr;
    emitter->SetNode(new CWorldNode());
    emitter->SetName(name);
    parent->AddChild(emitter);
    parent->GetNode()->AddChild(emitter->GetNode());
    return emitter;
}

template <class T>
T* Place(CAbsGameObjectDB* db, uint32_t classID, const std::string& name, uint8_t affiliation,
         const CVector3& position, CGameObject* parent = nullptr)
{
    auto* object = dynamic_cast<T*>(GetClassManager()->CreateObject(classID, nullptr));
    if (!object) return nullptr;
    if (!object->GetNode()) object->SetNode(new CWorldNode());
    object->SetName(name);
    object->SetAffiliation(affiliation);
    object->SetPosition(position);
    if constexpr (std::is_same_v<T, CCraft>) {
        AddEmitter(object, "nose");
        if (CEmitter* wing = AddEmitter(object, "wing")) AddEmitter(wing, "tip");
    }
    if constexpr (std::is_same_v<T, CTurret>) AddEmitter(object, "muzzle");
    if (auto* holder = dynamic_cast<CSGGameObject*>(parent)) holder->GetNode()->AddChild(object->GetNode());
    if (db->AddObject(object, parent) != 0) {
        GetClassManager()->DestroyObject(object);
        return nullptr;
    }
    return object;
}

XGWeaponGroupSpec Group(const char* name, const char* emitter)
{
    return XGWeaponGroupSpec{name, {WeaponEntry("CFuzzGun", emitter)}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistTargetingTestObjects(), EnlistWeaponTestObjects(),
                               EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 4096) return 0;
    SReader in{data, size};

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    auto* task = new CCollisionTask();
    GetClassManager()->RegisterObject("CollisionTask", task);
    db->AddLifecycleSink(CActor::kClassID, task);
    CFakeGameClock clock;
    GetClassManager()->RegisterObject("GameClock", &clock);
    CRandom random(55);
    GetClassManager()->RegisterObject("Random", &random);
    auto* sets = new CAbsTargetSetMgr();
    GetClassManager()->RegisterObject("TargetSetMgr", sets);
    auto* manager = new CTargetManager();
    GetClassManager()->RegisterObject("TargetMgr", manager);
    db->AddLifecycleSink(CDestructible::kClassID, manager);
    auto metabase = std::make_unique<CMetabase>();
    GetClassManager()->RegisterObject("Metabase", metabase.get());
    CTestSimpleAIManager simpleAI;
    GetClassManager()->RegisterObject("SimpleAIMgr", &simpleAI);
    auto* weapons = new CWeaponsManager();
    GetClassManager()->RegisterObject("WeaponsMgr", weapons);
    db->AddLifecycleSink(CDestructible::kClassID, weapons);

    // One gun class with a few shots, in two groups of the craft's class.
    auto* gun = new CClassInfo();
    gun->SetName("CFuzzGun");
    for (auto [key, value] : {std::pair{"projectileclass", CValue("CTestProjectile")}, {"maxammo", CValue(3u)}}) {
        auto variable = std::make_unique<CVariableInfo>();
        variable->SetName(key);
        variable->SetDefaultValue(value);
        gun->AddVariable(std::move(variable));
    }
    gun->SetDetails(new CXGWeaponDetails());
    if (metabase->BindClass(gun, true) != 0) delete gun;
    CClassInfo craftInfo;
    craftInfo.SetName("CFuzzCraft");
    auto* craftDetails = new CXGClassDetails();
    craftInfo.SetDetails(craftDetails);
    craftDetails->GetWeaponGroups().push_back(Group("guns", "nose"));
    craftDetails->GetWeaponGroups().push_back(Group("pods", "\\wing\\tip"));
    auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CCraft::kClassID));
    CClassInfo* savedInfo = record->GetClassInfo();
    record->SetClassInfo(&craftInfo);
    CClassInfo turretInfo;
    turretInfo.SetName("CFuzzTurret");
    auto* turretDetails = new CXGClassDetails();
    turretInfo.SetDetails(turretDetails);
    turretDetails->GetWeaponGroups().push_back(Group("guns", "muzzle"));
    turretDetails->GetWeaponGroups().push_back(Group("spare", "muzzle"));
    auto* turretRecord = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CTurret::kClassID));
    CClassInfo* savedTurretInfo = turretRecord->GetClassInfo();
    turretRecord->SetClassInfo(&turretInfo);

    CCraft* craft = Place<CCraft>(db, CCraft::kClassID, "craft", in.Byte() % 5, CVector3());
    std::vector<CTestTarget*> targets;
    for (uint8_t n = in.Byte() % 4, i = 0; i < n; ++i) {
        const uint8_t affiliation = in.Byte() % 5;
        const CVector3 position(in.Byte() * 40.0f - 5120.0f, in.Byte() * 40.0f - 5120.0f, in.Byte() - 128.0f);
        if (auto* target = Place<CTestTarget>(db, CTestTarget::kClassID, "t" + std::to_string(i), affiliation,
                                              position))
            targets.push_back(target);
    }
    std::vector<CTurret*> turrets;
    if (auto* tower = Place<CTurret>(db, CTurret::kClassID, "tower", kAffiliationHostile, CVector3(0, 50, 0))) {
        turrets.push_back(tower);
        if (auto* barrel = Place<CTurret>(db, CTurret::kClassID, "barrel", 0, CVector3(0, 0, 2), tower)) {
            barrel->SetAffiliation(tower->GetAffiliation());
            turrets.push_back(barrel);
        }
    }
    auto* set = dynamic_cast<CTestTargetSet*>(GetClassManager()->CreateObject(CTestTargetSet::kClassID, nullptr));
    if (set) {
        set->SetName("set");
        if (db->AddObject(set, nullptr) == 0)
            for (CTestTarget* target : targets) set->AddMember(target);
        else
            GetClassManager()->DestroyObject(set);
    }

    for (int steps = 0; steps < 128 && !in.Done() && craft; ++steps) {
        // Kind bytes from 200 up are the turrets'.
        const uint8_t kind = in.Byte();
        switch (kind >= 200 ? 8 + kind % 4 : kind % 8) {
        case 5:
            // A strategy of the craft's own making, or none.
            craft->SetProperty("collisionstrategy", CValue(in.Byte() & 1 ? "CScriptCollisionStrategy" : ""));
            break;
        case 6: {
            const float ms = 100.0f * in.Byte();
            clock.time += ms;
            weapons->Execute(ms, ms);
            break;
        }
        case 7:
            db->SetPlayer(in.Byte() & 1 ? static_cast<CGameObject*>(craft)
                                        : (targets.empty() ? nullptr : targets[0]),
                          in.Byte() % 2);
            break;
        case 8:
            if (!turrets.empty()) Call(*turrets[in.Byte() % turrets.size()], in);
            break;
        case 9:
            if (!turrets.empty()) {
                CTurret* turret = turrets[in.Byte() % turrets.size()];
                turret->SetProperty(kTurretProperties[in.Byte() % std::size(kTurretProperties)], in.Value());
            }
            break;
        case 10:
            simpleAI.Step(in.Float());
            break;
        case 11:
            if (!turrets.empty()) {
                CTurret* turret = turrets[in.Byte() % turrets.size()];
                if (in.Byte() & 1)
                    turret->ResetState();
                else
                    turret->EnableAI();
            }
            break;
        default:
            Call(*craft, in);
            break;
        }
        if (!IsFiniteActor(*craft)) __builtin_trap();
        for (CTurret* turret : turrets)
            if (!IsFiniteActor(*turret)) __builtin_trap();
    }

    db->SetPlayer(nullptr, 0);
    db->SetPlayer(nullptr, 1);
    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty()) __builtin_trap();
    record->SetClassInfo(savedInfo);
    turretRecord->SetClassInfo(savedTurretInfo);
    // The managers go after the objects, as in the game.
    GetClassManager()->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    GetClassManager()->UnregisterObject("WeaponsMgr");
    delete weapons;
    GetClassManager()->UnregisterObject("SimpleAIMgr");
    GetClassManager()->UnregisterObject("TargetMgr");
    delete manager;
    GetClassManager()->UnregisterObject("TargetSetMgr");
    delete sets;
    FreeCollisionRecordPool();
    FreeProjectilePool();
    FreeWeaponsGroupPool();
    FreeWeaponPool();
    GetClassManager()->UnregisterObject("Metabase");
    metabase.reset();
    GetClassManager()->UnregisterObject("Random");
    GetClassManager()->UnregisterObject("GameClock");
    return 0;
}

}  // namespace scriptmethodfuzz
