#include "actorctrl/HiddenObjectManager.h"

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"

namespace {

// Entries of these names belong to the players' crafts, which die and come
// back under the same name.
bool IsPlayerEntryName(const std::string& normalisedName) { return normalisedName.find("_player") != std::string::npos; }

CSGNode* EntryNode(const CHiddenObjectManager::SHideEntry& entry)
{
    return entry.mpObject ? entry.mpObject->GetNode() : nullptr;
}

CSGGameObject* FindSceneObject(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? dynamic_cast<CSGGameObject*>(database->FindObjectByName(name)) : nullptr;
}

// Takes the entry off and shows its node again, unless that node had been
// hidden by someone else.
void RemoveEntry(CHiddenObjectManager::EntryList& list, CHiddenObjectManager::EntryList::iterator entry)
{
    if (!entry->mbWasHidden)
        if (CSGNode* node = EntryNode(*entry)) node->SetHiddenFlag(false);
    list.erase(entry);
}

template <int32_t (CHiddenObjectManager::*Method)(const std::string&)>
int32_t NameMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    auto* manager = dynamic_cast<CHiddenObjectManager*>(object);
    if (!manager) return 0;
    if (args.GetCount() != 1) {
        LogString("Game object name not specified.", kLogError);
        return 1;
    }
    (manager->*Method)(args.GetAt(0).ToString());
    return 0;
}

struct SHideMethod {
    const char* name;
    PFNDispatchMethod handler;
};
const SHideMethod kHideMethods[] = {
    {"HideFromPlayer1", &NameMethod<&CHiddenObjectManager::HideNameFromPlayer1>},
    {"HideFromPlayer2", &NameMethod<&CHiddenObjectManager::HideNameFromPlayer2>},
    {"UnhideFromPlayer1", &NameMethod<&CHiddenObjectManager::UnhideNameFromPlayer1>},
    {"UnhideFromPlayer2", &NameMethod<&CHiddenObjectManager::UnhideNameFromPlayer2>},
};

}  // namespace

void CHiddenObjectManager::Cleanup()
{
    for (EntryList& list : mObjects) list.clear();
    CGameObject::Cleanup();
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
    EntryList& list = mObjects[player];
    for (const SHideEntry& entry : list)
        if (entry.mpObject == object) return 0;
    list.push_back({object->GetFullName(), object, false});
    return 0;
}

int32_t CHiddenObjectManager::HideName(uint32_t player, const std::string& name)
{
    const std::string key = NormalizedKey(name);
    EntryList& list = mObjects[player];
    for (const SHideEntry& entry : list)
        if (entry.mName == key) return 0;
    list.push_back({key, FindSceneObject(key), false});
    return 0;
}

int32_t CHiddenObjectManager::UnhideObject(uint32_t player, CSGGameObject* object)
{
    if (!object) return 1;
    EntryList& list = mObjects[player];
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
    EntryList& list = mObjects[player];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->mName == key) {
            RemoveEntry(list, it);
            return 0;
        }
    }
    return 1;
}

bool CHiddenObjectManager::HandleEvent(CPanelDrawEvent& event, CPanelDrawSource*)
{
    if (event.panel >= kNumPlayers) return true;
    for (SHideEntry& entry : mObjects[event.panel]) {
        CSGNode* node = EntryNode(entry);
        if (!node) continue;
        if (event.phase == kPanelDrawBefore) {
            entry.mbWasHidden = node->IsHidden();
            if (!entry.mbWasHidden) node->SetHiddenFlag(true);
        } else if (event.phase == kPanelDrawAfter && !entry.mbWasHidden) {
            node->SetHiddenFlag(false);
        }
    }
    return true;
}

bool CHiddenObjectManager::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* object = dynamic_cast<CSGGameObject*>(event.pObject);
    if (!object) return true;
    const std::string& name = object->GetFullName();
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        for (EntryList& list : mObjects) {
            for (SHideEntry& entry : list) {
                if (entry.mName == name) {
                    entry.mpObject = object;
                    break;
                }
            }
        }
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        for (EntryList& list : mObjects) {
            for (auto it = list.begin(); it != list.end();) {
                if (it->mpObject != object && it->mName != name) {
                    ++it;
                } else if (IsPlayerEntryName(it->mName)) {
                    it->mpObject = nullptr;
                    ++it;
                } else {
                    // The node goes with its object: nothing to show again.
                    it = list.erase(it);
                }
            }
        }
    }
    return true;
}

bool CHiddenObjectManager::HandleEvent(CPlayerChangeEvent&, CPlayerChangeSource*)
{
    for (EntryList& list : mObjects)
        for (SHideEntry& entry : list)
            if (IsPlayerEntryName(entry.mName)) entry.mpObject = FindSceneObject(entry.mName);
    return true;
}
