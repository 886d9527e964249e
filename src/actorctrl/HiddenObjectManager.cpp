#include "actorctrl/HiddenObjectManager.h"

#include <iterator>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/ModelNode.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "particles/VaporTrail.h"

namespace {

// Entries of these names belong to the players' crafts, which die and come
// back under the same name.
bool IsPlayerEntryName(const std::string& normalisedName) { return normalisedName.find("_player") != std::string::npos; }

// An object's scene node; for a trail the model node that draws it.
CSGNode* EntryNode(const CHiddenObjectManager::SHideEntry& entry)
{
    if (!entry.mpObject) return nullptr;
    if (auto* trail = dynamic_cast<CVaporTrail*>(entry.mpObject)) return trail->GetModelNode();
    return entry.mpObject->GetNode();
}

// The database object of the name as the list holds it: a trail for the
// trail lists, any scene-graph object for the others.
CSGGameObject* FindListObject(const std::string& name, bool trail)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    if (trail) return dynamic_cast<CVaporTrail*>(object);
    return dynamic_cast<CSGGameObject*>(object);
}

template <int32_t (*Operation)(CHiddenObjectManager&, const std::string&)>
int32_t NameMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    auto* manager = dynamic_cast<CHiddenObjectManager*>(object);
    if (!manager) return 0;
    if (args.GetCount() != 1) {
        LogString("Game object name not specified.", kLogError);
        return 1;
    }
    Operation(*manager, args.GetAt(0).ToString());
    return 0;
}

int32_t HideObject1(CHiddenObjectManager& m, const std::string& name) { return m.HideNameFromPlayer1(name, false); }
int32_t HideTrail1(CHiddenObjectManager& m, const std::string& name) { return m.HideNameFromPlayer1(name, true); }
int32_t HideObject2(CHiddenObjectManager& m, const std::string& name) { return m.HideNameFromPlayer2(name, false); }
int32_t HideTrail2(CHiddenObjectManager& m, const std::string& name) { return m.HideNameFromPlayer2(name, true); }
int32_t Unhide1(CHiddenObjectManager& m, const std::string& name) { return m.UnhideNameFromPlayer1(name); }
int32_t Unhide2(CHiddenObjectManager& m, const std::string& name) { return m.UnhideNameFromPlayer2(name); }

struct SHideMethod {
    const char* name;
    PFNDispatchMethod handler;
};
const SHideMethod kHideMethods[] = {
    {"HideFromPlayer1", &NameMethod<&HideObject1>},
    {"HideVaporTrailFromPlayer1", &NameMethod<&HideTrail1>},
    {"HideFromPlayer2", &NameMethod<&HideObject2>},
    {"HideVaporTrailFromPlayer2", &NameMethod<&HideTrail2>},
    {"UnhideFromPlayer1", &NameMethod<&Unhide1>},
    {"UnhideFromPlayer2", &NameMethod<&Unhide2>},
};

}  // namespace

void CHiddenObjectManager::Cleanup()
{
    ClearMissionState();
    CGameObject::Cleanup();
}

void CHiddenObjectManager::ClearMissionState()
{
    for (EntryList& list : mObjects) list.clear();
    for (EntryList& list : mTrails) list.clear();
    mSpare.clear();
}

void CHiddenObjectManager::ReserveEntries(size_t count)
{
    ReserveSpare(mSpare, count);
}

void CHiddenObjectManager::Append(EntryList& list, const std::string& name, CSGGameObject* object)
{
    // Field by field: a spare place's name keeps its storage.
    SHideEntry& entry = NewPlace(list, mSpare);
    entry.mName = name;
    entry.mpObject = object;
    entry.mbWasHidden = false;
}

void CHiddenObjectManager::RemoveEntry(EntryList& list, EntryList::iterator entry)
{
    if (!entry->mbWasHidden)
        if (CSGNode* node = EntryNode(*entry)) node->SetHiddenFlag(false);
    Drop(list, entry);
}

int32_t CHiddenObjectManager::RegisterDispatchMethods()
{
    for (const SHideMethod& method : kHideMethods) RegisterMethod(method.name, method.handler);
    return CGameObject::RegisterDispatchMethods();
}

int32_t CHiddenObjectManager::UnregisterDispatchMethods()
{
    for (const SHideMethod& method : kHideMethods) UnregisterMethod(method.name);
    return CGameObject::UnregisterDispatchMethods();
}

int32_t CHiddenObjectManager::HideObject(uint32_t player, CSGGameObject* object)
{
    if (!object) return 0;
    EntryList& list = List(player, dynamic_cast<CVaporTrail*>(object) != nullptr);
    for (const SHideEntry& entry : list)
        if (entry.mpObject == object) return 0;
    Append(list, object->GetFullName(), object);
    return 0;
}

int32_t CHiddenObjectManager::HideName(uint32_t player, const std::string& name, bool trail)
{
    const std::string key = NormalizedKey(name);
    EntryList& list = List(player, trail);
    for (const SHideEntry& entry : list)
        if (entry.mName == key) return 0;
    Append(list, key, FindListObject(key, trail));
    return 0;
}

int32_t CHiddenObjectManager::UnhideObject(uint32_t player, CSGGameObject* object)
{
    if (!object) return 1;
    EntryList& list = List(player, dynamic_cast<CVaporTrail*>(object) != nullptr);
    int32_t result = 1;
    for (auto it = list.begin(); it != list.end();) {
        auto next = std::next(it);
        if (it->mpObject == object) {
            RemoveEntry(list, it);
            result = 0;
        }
        it = next;
    }
    return result;
}

int32_t CHiddenObjectManager::UnhideName(uint32_t player, const std::string& name)
{
    const std::string key = NormalizedKey(name);
    for (EntryList* list : {&mObjects[player], &mTrails[player]}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->mName == key) {
                RemoveEntry(*list, it);
                return 0;
            }
        }
    }
    return 1;
}

bool CHiddenObjectManager::HandleEvent(CPanelDrawEvent& event, CPanelDrawSource*)
{
    if (event.panel >= kNumPlayers) return true;
    for (EntryList* list : {&mObjects[event.panel], &mTrails[event.panel]}) {
        for (SHideEntry& entry : *list) {
            CSGNode* node = EntryNode(entry);
            if (!node) continue;
            if (event.phase == kPanelDrawBefore) {
                entry.mbWasHidden = node->IsHidden();
                if (!entry.mbWasHidden) node->SetHiddenFlag(true);
            } else if (event.phase == kPanelDrawAfter && !entry.mbWasHidden) {
                node->SetHiddenFlag(false);
            }
        }
    }
    return true;
}

bool CHiddenObjectManager::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* object = dynamic_cast<CSGGameObject*>(event.pObject);
    if (!object) return true;
    const bool isTrail = dynamic_cast<CVaporTrail*>(object) != nullptr;
    const std::string& name = object->GetFullName();
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        for (EntryList& list : isTrail ? mTrails : mObjects) {
            for (SHideEntry& entry : list) {
                if (entry.mName == name) {
                    entry.mpObject = object;
                    break;
                }
            }
        }
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        for (uint32_t player = 0; player < kNumPlayers; ++player) {
            for (EntryList* list : {&mObjects[player], isTrail ? &mTrails[player] : nullptr}) {
                if (!list) continue;
                for (auto it = list->begin(); it != list->end();) {
                    if (it->mpObject != object && it->mName != name) {
                        ++it;
                    } else if (IsPlayerEntryName(it->mName)) {
                        it->mpObject = nullptr;
                        ++it;
                    } else {
                        // The node goes with its object: nothing to show again.
                        const auto next = std::next(it);
                        Drop(*list, it);
                        it = next;
                    }
                }
            }
        }
    }
    return true;
}

bool CHiddenObjectManager::HandleEvent(CPlayerChangeEvent&, CPlayerChangeSource*)
{
    for (uint32_t player = 0; player < kNumPlayers; ++player)
        for (bool trail : {false, true})
            for (SHideEntry& entry : List(player, trail))
                if (IsPlayerEntryName(entry.mName)) entry.mpObject = FindListObject(entry.mName, trail);
    return true;
}
