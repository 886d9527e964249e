// The weapons of an armed object from its class details, the craft's
// special powers from the same details, and its secondary selection.
#include "craft/CraftWeapons.h"

#include <memory>
#include <new>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "powers/XGZenthPowerDetails.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthHostMgr.h"
#include "script/classes/Metabase.h"
#include "weapons/Emitter.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsHost.h"
#include "weapons/WeaponsManager.h"

namespace {

// A chain of base classes longer than this can only be a loop.
constexpr int kMaxClassDepth = 64;

// The variable's text, trimmed and lower-cased; empty when it is missing.
std::string VariableText(const CClassInfo& weaponClass, const char* name)
{
    const CVariableInfo* variable = weaponClass.FindVariable(name);
    if (!variable) return std::string();
    std::string text = variable->GetDefaultValue().ToString();
    NormalizeKey(text);
    return text;
}

// The weapon object of the entry: one of the "weaponclass" class, or a
// pooled weapon. Null, with nothing left behind, when the class makes no
// weapon; `poolEmpty` tells a pool that gave none.
CWeapon* MakeWeapon(const CClassInfo& weaponClass, bool& poolEmpty)
{
    poolEmpty = false;
    if (!weaponClass.FindVariable("weaponclass")) {
        CWeapon* weapon = AllocatePooledWeapon();
        poolEmpty = weapon == nullptr;
        return weapon;
    }
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager->CreateObjectByName(VariableText(weaponClass, "weaponclass"), nullptr);
    CWeapon* weapon = dynamic_cast<CWeapon*>(object);
    if (!weapon && object) manager->DestroyObject(object);
    return weapon;
}

// Every property of the weapon details of the class and its bases, the
// base-most first, so that a derived class's values win.
void ApplyWeaponDetailProperties(CWeapon& weapon, const CClassInfo& weaponClass)
{
    std::vector<const CClassInfo*> chain;
    for (const CClassInfo* info = &weaponClass; info && chain.size() < kMaxClassDepth; info = info->GetBaseClass())
        chain.push_back(info);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto* details = dynamic_cast<const CXGWeaponDetails*>((*it)->GetDetails());
        if (!details) continue;
        for (const auto& [name, variable] : details->GetProperties())
            if (variable) weapon.SetProperty(name, variable->GetDefaultValue());
    }
}

// The power class and its bases, base-most first: each class's own
// variables to ReadParameters, its power record's values to SetParameter,
// so that a derived class's values come last and win.
void ApplyPowerParameters(CZenthPower& power, const CClassInfo& powerClass)
{
    std::vector<const CClassInfo*> chain;
    for (const CClassInfo* info = &powerClass; info && chain.size() < kMaxClassDepth; info = info->GetBaseClass())
        chain.push_back(info);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const auto& [name, variable] : (*it)->GetVariables())
            if (variable) power.ReadParameters(name, variable->GetDefaultValue());
        const auto* details = dynamic_cast<const CXGZenthPowerDetails*>((*it)->GetDetails());
        if (!details) continue;
        for (const auto& [name, variable] : details->GetProperties())
            if (variable) power.SetParameter(name, variable->GetDefaultValue());
    }
}

// One weapon of a group entry, or null when the entry is skipped.
CWeapon* BuildWeapon(CGameObject& object, CWeaponsHost& host, const XGWeaponEntry& entry, CMetabase* metabase,
                     CAbsGameObjectDB& db, bool& poolEmpty)
{
    poolEmpty = false;
    CClassInfo* weaponClass = metabase ? metabase->FindClass(entry.weaponClassName) : nullptr;
    if (!weaponClass) return nullptr;
    const std::string projectileClass = VariableText(*weaponClass, "projectileclass");
    const uint32_t projectileClassID = projectileClass.empty() ? 0 : db.GetClassIDByName(projectileClass);
    if (projectileClassID == 0) return nullptr;
    std::string emitterName = entry.partName;
    NormalizeKey(emitterName);
    CEmitter* emitter = FindEmitter(&object, emitterName);
    if (!emitter) return nullptr;
    CWeapon* weapon = MakeWeapon(*weaponClass, poolEmpty);
    if (!weapon) return nullptr;
    weapon->SetHost(&host);
    weapon->SetEmitter(emitter);
    weapon->SetProjectileClassID(projectileClassID);
    weapon->ReadProperties(weaponClass->GetDetails());
    const std::string model = VariableText(*weaponClass, "projectilemodel");
    if (!model.empty()) weapon->SetProjectileModel(model);
    ApplyWeaponDetailProperties(*weapon, *weaponClass);
    return weapon;
}

}  // namespace

int32_t BuildClassWeaponGroups(CGameObject& object, CWeaponsHost& host, CTargeter* targeter,
                               const WeaponBuiltHook& weaponBuilt)
{
    CGameObjectClass* objectClass = object.GetClass();
    const auto* details = CXGClassDetails::OfClass(objectClass ? objectClass->GetClassInfo() : nullptr);
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (!details || !db) return 0;
    static const std::string metabaseName = "Metabase";
    CMetabase* metabase = FindNamedObject<CMetabase>(metabaseName);
    for (const XGWeaponGroupSpec& groupSpec : details->GetWeaponList()) {
        CWeaponsGroup* group = AllocatePooledWeaponsGroup();
        if (!group) return 100;
        group->SetName(groupSpec.name);
        for (const XGWeaponEntry& entry : groupSpec.entries) {
            bool poolEmpty = false;
            CWeapon* weapon = BuildWeapon(object, host, entry, metabase, *db, poolEmpty);
            if (poolEmpty) break;
            if (!weapon) continue;
            group->AddWeapon(weapon);
            if (targeter && weapon->UsesLock()) targeter->SetHasLockWeapon(true);
            if (weaponBuilt) weaponBuilt(*weapon);
        }
        if (CWeaponsManager* weapons = targeter ? CTargeter::GetWeaponsManager() : nullptr)
            weapons->RegisterWeaponGroup(group, targeter);
        host.AddWeaponGroup(group);
    }
    return 0;
}

CEmitter* FindEmitter(CGameObject* object, const std::string& name)
{
    if (!object) return nullptr;
    if (!name.empty() && name[0] == '\\') {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        if (CGameObject* found = db ? db->FindObjectByName(object->GetFullName() + name) : nullptr)
            return dynamic_cast<CEmitter*>(found);
    }
    if (const CGameObject::ChildSet* children = object->GetChildren())
        for (CGameObject* child : *children)
            if (CEmitter* emitter = FindEmitter(child, name)) return emitter;
    auto* emitter = dynamic_cast<CEmitter*>(object);
    return emitter && emitter->GetName() == name ? emitter : nullptr;
}

// --- The craft's weapons and selection ---

int32_t CCraft::BuildWeaponGroups() { return BuildClassWeaponGroups(*this, *this, this); }

// --- The craft's special powers ---

int32_t CCraft::BuildZenthPowers()
{
    CGameObjectClass* objectClass = GetClass();
    const auto* details = CXGClassDetails::OfClass(objectClass ? objectClass->GetClassInfo() : nullptr);
    if (!details) return 0;
    static const std::string metabaseName = "Metabase";
    CMetabase* metabase = FindNamedObject<CMetabase>(metabaseName);
    CClassManager* manager = GetClassManager();
    for (const XGZenthBundleSpec& record : details->GetZenthPowerList()) {
        // Deleted with its powers when the build stops half-way.
        std::unique_ptr<CZenthBundle> bundle(new (std::nothrow) CZenthBundle());
        if (!bundle) return 100;
        bundle->SetName(record.name);
        for (const XGZenthPowerPair& pair : record.powers) {
            CClassInfo* powerClass = metabase ? metabase->FindClass(pair.className) : nullptr;
            auto* powerDetails = powerClass ? dynamic_cast<CXGZenthPowerDetails*>(powerClass->GetDetails()) : nullptr;
            const uint32_t classID = powerDetails ? powerDetails->GetPowerClass() : 0;
            if (classID == 0) continue;
            CZOVObject* object = manager->CreateObject(classID, nullptr);
            auto* power = dynamic_cast<CZenthPower*>(object);
            if (!power) {
                if (object) manager->DestroyObject(object);
                return 100;
            }
            std::string key = pair.key;
            NormalizeKey(key);
            bundle->SetPower(key, power);
            ApplyPowerParameters(*power, *powerClass);
        }
        for (const auto& [name, value] : record.properties) bundle->SetProperty(name, value);
        AddZenthBundle(bundle.release());
    }
    return 0;
}

int32_t CCraft::AddZenthBundle(CZenthBundle* bundle)
{
    const int32_t made = CreateZenthPowerHost();
    if (made != 0 || !mpZenthHost) {
        // No host took it: it would be lost.
        delete bundle;
        return made != 0 ? made : 100;
    }
    // A refusal means the host lists the bundle already.
    return mpZenthHost->AddSelectablePower(bundle);
}

int32_t CCraft::CreateZenthPowerHost()
{
    if (mpZenthHost) return 0;
    mpZenthHost = new (std::nothrow) CZenthHost();
    if (!mpZenthHost) return 100;
    mpZenthHost->SetCraft(this);
    if (CZenthHostMgr* manager = mZenthHostMgr.Get()) return manager->AddHost(mpZenthHost);
    return 0;
}

void CCraft::SelectGroupWeapons(uint8_t index, bool selected)
{
    if (CWeaponsGroup* group = GetWeaponGroup(index))
        for (CWeapon* weapon : group->GetWeapons()) weapon->SetSelected(selected);
}

void CCraft::DeselectCurrentGroup()
{
    if (CWeaponsGroup* group = GetWeaponGroup(mSelectedSecondary)) group->EndFire(CWeaponsGroup::kFireAll);
    SelectGroupWeapons(mSelectedSecondary, false);
}

int32_t CCraft::SelectWeaponGroup(uint8_t index)
{
    const uint8_t selection = static_cast<uint8_t>(index + 1);
    if (mpZenthHost) {
        // With powers the selection is announced and made every time.
        CZenthPowerSelectEvent event;
        event.ucNewSelection = selection;
        event.ucPreviousSelection = mSelectedSecondary;
        CZenthPowerSelectSource::SendEvent(event);
        mSelectedSecondary = selection;
        return mpZenthHost->SetActivePower(index);
    }
    if (selection == mSelectedSecondary) return 0;
    DeselectCurrentGroup();
    CSecondaryWeaponEvent event;
    event.ucNewSelection = selection;
    event.ucPreviousSelection = mSelectedSecondary;
    CSecondaryWeaponSource::SendEvent(event);
    SelectGroupWeapons(selection, true);
    mSelectedSecondary = selection;
    return 0;
}

void CCraft::ClearWeaponSelection()
{
    if (mpZenthHost) {
        CZenthPowerSelectEvent event;
        event.ucNewSelection = kNoSelection;
        event.ucPreviousSelection = mSelectedSecondary;
        CZenthPowerSelectSource::SendEvent(event);
        mpZenthHost->ClearActivePower();
        mSelectedSecondary = kNoSelection;
        return;
    }
    DeselectCurrentGroup();
    CSecondaryWeaponEvent event;
    event.ucNewSelection = kNoSelection;
    event.ucPreviousSelection = mSelectedSecondary;
    CSecondaryWeaponSource::SendEvent(event);
    mSelectedSecondary = kNoSelection;
}
