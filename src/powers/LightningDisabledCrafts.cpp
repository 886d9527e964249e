#include "powers/LightningDisabledCrafts.h"

#include <string>

#include "core/NamedObjectCache.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/Component.h"
#include "god/GameObjectClass.h"
#include "powers/PowerConsole.h"
#include "script/scene/Scene.h"
#include "weapons/Destructible.h"
#include "weapons/WeaponsHost.h"

namespace {

// Room for a stun's line: a craft's name and the longest tail.
constexpr size_t kStunLineRoom = 127;

// Hears destructibles go while the list holds entries.
class CDisabledCraftWatch : public CGOBLifecycleSink {
public:
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override
    {
        if (event.ucKind == CGOBLifecycleEvent::kDestroyed) RemoveDisabledCraft(dynamic_cast<CCraft*>(event.pObject));
        return true;
    }
    // Registers with the present database (on) or leaves it (off).
    void Follow(bool on)
    {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        if (on ? (db && mpDatabase == db) : !mpDatabase) return;
        // A database that is gone has dropped its sinks with itself.
        if (mpDatabase && mpDatabase == db) db->RemoveLifecycleSink(this);
        mpDatabase = nullptr;
        if (on && db && db->AddLifecycleSink(CDestructible::kClassID, this) == 0) mpDatabase = db;
    }

private:
    CAbsGameObjectDB* mpDatabase = nullptr;
};

namespace {
// Made with the program rather than at its first use in play.
std::vector<ZenthDisabledCraft> gDisabledCrafts;
}  // namespace
std::vector<ZenthDisabledCraft>& List()
{
    return gDisabledCrafts;
}

// A stun's lines are built in a text kept per thread, so that a stun in
// play takes nothing from the heap; a line run while it is in use (a
// console line that stuns) is built in a text of its own.
thread_local std::string tStunLine;
thread_local bool tStunLineInUse = false;

void RunStunLine(const std::string& name, const char* tail, const std::string& value = std::string())
{
    std::string own;
    std::string& line = tStunLineInUse ? own : tStunLine;
    const bool kept = !tStunLineInUse;
    tStunLineInUse = true;
    line.assign(name);
    line += tail;
    line += value;
    RunPowerLine(line);
    if (kept) tStunLineInUse = false;
}

namespace {
// Made with the program rather than at its first use in play.
CDisabledCraftWatch gDisabledCraftWatch;
}  // namespace
CDisabledCraftWatch& Watch()
{
    return gDisabledCraftWatch;
}

void SwitchAI(const std::string& name, bool on)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CGameObject* ai = db ? db->FindObjectByName(name + "ai") : nullptr;
    if (!ai) return;
    if (on)
        ai->Enable();
    else
        ai->Disable();
}

// The weapon groups of the object, its components and its children, down
// the whole tree.
void SwitchWeapons(CGameObject* object, bool on, int depth = 0)
{
    if (!object || depth > 64) return;
    if (auto* weapons = dynamic_cast<CWeaponsHost*>(object)) {
        if (on)
            weapons->EnableAllWeaponGroups(false);
        else
            weapons->DisableAllWeaponGroups();
    }
    if (auto* actor = dynamic_cast<CActor*>(object)) {
        if (CComponentList* components = actor->GetComponents())
            for (CComponent* component : *components)
                if (static_cast<CGameObject*>(component) != object)
                    SwitchWeapons(component, on, depth + 1);
    }
    if (const CGameObject::ChildSet* children = object->GetChildren())
        for (CGameObject* child : *children) SwitchWeapons(child, on, depth + 1);
}

bool IsGroundCraft(CCraft* craft) { return (craft->GetTargetFlags() & CDestructible::kTargetGroundCraft) != 0; }

ZenthDisabledCraft* Find(CCraft* craft)
{
    for (ZenthDisabledCraft& entry : List())
        if (entry.pCraft == craft) return &entry;
    return nullptr;
}

}  // namespace

namespace {
// Made with the program rather than at its first use in play.
CNamedObjectCache<CScene> gLightningScene("Scene");
}  // namespace
float LightningSceneGravity()
{
    CNamedObjectCache<CScene>& sceneCache = gLightningScene;
    CScene* scene = sceneCache.Get();
    if (!scene) return 0.0f;
    const CValue& gravity = scene->GetProperty("gravity");
    return gravity.IsEmpty() ? 0.0f : gravity.AsFloat();
}

void DisableCraft(CCraft* craft, uint8_t type, const float (&tumble)[3], const float (&friction)[3],
                  float gravityFactor, float duration)
{
    if (type == kLightningDisableNone || !craft) return;
    if (ZenthDisabledCraft* entry = Find(craft)) {
        ++entry->count;
        return;
    }
    List().push_back({craft, 1});
    Watch().Follow(true);
    const std::string name = craft->GetName();
    if (type == kLightningDisableFull) {
        RunPowerLine("ctrl- " + name + "fm");
        SwitchAI(name, false);
    } else if (type == kLightningDisableStun) {
        RunStunLine(name, "fm.LimitRangeX 0.0f, 0.0f");
        RunStunLine(name, "fm.LimitRangeY 0.0f, 0.0f");
        RunStunLine(name, "fm.LimitRangeZ 0.0f, 0.0f");
        RunStunLine(name, "fm.LimitRangeTime ", PowerTwoDecimals(duration));
    }
    SwitchWeapons(craft, false);
    if (type == kLightningDisableFull && !IsGroundCraft(craft)) {
        const float gravity = LightningSceneGravity();
        std::string line = "_simplemover.addactor " + name;
        for (float value : {tumble[0], tumble[1], tumble[2], 0.0f, 0.0f, gravityFactor * gravity})
            line += ", " + PowerTwoDecimals(value);
        line += ", -1.0, ";
        line += gravity == 0.0f ? PowerTwoDecimals(friction[0]) + ", " + PowerTwoDecimals(friction[1]) + ", " +
                                      PowerTwoDecimals(friction[2])
                                : "0.00, 0.00, 0.00";
        line += ", false";
        RunPowerLine(line);
    }
}

void EnableCraft(CCraft* craft, uint8_t type)
{
    if (type == kLightningDisableNone) return;
    ZenthDisabledCraft* entry = Find(craft);
    if (!entry) return;
    if (--entry->count > 0) return;
    RemoveDisabledCraft(craft);
    const std::string name = craft->GetName();
    if (type == kLightningDisableFull) {
        RunPowerLine("ctrl+ " + name + "fm, " + name);
        SwitchAI(name, true);
    }
    SwitchWeapons(craft, true);
    if (type == kLightningDisableFull && !IsGroundCraft(craft)) RunPowerLine("_simplemover.removeactor " + name);
}

void RemoveDisabledCraft(CCraft* craft)
{
    std::vector<ZenthDisabledCraft>& list = List();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->pCraft != craft) continue;
        list.erase(it);
        break;
    }
    if (list.empty()) Watch().Follow(false);
}

void PrepareLightningDisabledCrafts(size_t count)
{
    List().reserve(count);
    tStunLine.reserve(kStunLineRoom);
}

void ClearLightningDisabledCrafts()
{
    List().clear();
    Watch().Follow(false);
}

const std::vector<ZenthDisabledCraft>& GetLightningDisabledCrafts() { return List(); }
