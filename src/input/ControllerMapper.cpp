#include "input/ControllerMapper.h"

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "input/ControllerMap.h"
#include "input/InputManager.h"
#include "input/Joystick.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"

namespace {

constexpr const char kMapExtension[] = ".ctrl";

// The map's file: the name as given when it names one, else with ".ctrl".
std::string MapFileName(const std::string& name)
{
    std::string file = name;
    TrimLeft(file);
    TrimRight(file);
    std::string lower = file;
    MakeLower(lower);
    return lower.ends_with(kMapExtension) ? file : file + kMapExtension;
}

// A map is known by its file's title, so that every command finds it
// whether the line names the file or the map.
std::string MapKey(const std::string& name)
{
    std::string key = GetPathFileTitle(MapFileName(name));
    MakeLower(key);
    return key;
}

}  // namespace

const SCommandTableEntry CControllerMapper::kCommands[] = {
    {"LoadMap", "", &CControllerMapper::LoadMapCommand},
    {"UnloadMap", "", &CControllerMapper::UnloadMapCommand},
    {"UnloadAllMaps", "", &CControllerMapper::UnloadAllMapsCommand},
    {"ApplyMap", "Map+", &CControllerMapper::ApplyMapCommand},
    {"ClearMap", "Map-", &CControllerMapper::ClearMapCommand},
    {"PushMap", "", &CControllerMapper::PushMapCommand},
    {"PopMap", "", &CControllerMapper::PopMapCommand},
    {"PopToLastMap", "", &CControllerMapper::PopToLastMapCommand},
    {"ShowMapStacks", "", &CControllerMapper::ShowMapStacksCommand},
    {nullptr, nullptr, nullptr},
};

CControllerMapper::~CControllerMapper()
{
    for (auto& stack : mStacks) stack.clear();
    for (auto& [key, map] : mMaps) Release(map);
    mMaps.clear();
}

CResourceManager* CControllerMapper::GetResourceManager()
{
    if (!mpResourceManager) mpResourceManager = FindNamedObject<CResourceManager>("ResMgr");
    return mpResourceManager;
}

CInputManager* CControllerMapper::GetInputManager()
{
    if (!mpInputManager) mpInputManager = FindNamedObject<CInputManager>("InputMgr");
    return mpInputManager;
}

CScriptEngine* CControllerMapper::GetScriptEngine()
{
    if (!mpScriptEngine) mpScriptEngine = FindNamedObject<CScriptEngine>("ScriptEngine");
    return mpScriptEngine;
}

void CControllerMapper::Release(CControllerMap* map)
{
    if (!map) return;
    CResource* resource = map;
    if (CResourceManager* resources = GetResourceManager()) resources->ReleaseResource(resource);
}

// --- Loading ---

int32_t CControllerMapper::LoadControllerMap(const std::string& name)
{
    const std::string file = MapFileName(name);
    const std::string key = MapKey(file);
    if (mMaps.count(key)) return 0;
    CResourceManager* resources = GetResourceManager();
    if (!resources) {
        Log(kLogError, "Controller map \"%s\" could not be loaded: there is no resource manager.",
            host::CShownText(file).c_str());
        return kResourceFailed;
    }
    CResource* resource = nullptr;
    const int32_t result = resources->GetResource(file, resource, nullptr, nullptr);
    auto* map = result == 0 ? dynamic_cast<CControllerMap*>(resource) : nullptr;
    if (!map) {
        if (resource) resources->ReleaseResource(resource);
        CPackageItemInfo item;
        CResPackageRecord* pack = nullptr;
        const bool listed =
            resources->FindItemInfo(key + kMapExtension, CControllerMap::kResTypeID, item, pack) == 0;
        Log(kLogError, "Controller map \"%s\" could not be loaded: %s.", host::CShownText(file).c_str(),
            listed ? "its file could not be read as a controller map" : "no loaded pack holds it");
        return result != 0 ? result : kResourceFailed;
    }
    mMaps.emplace(key, map);
    return 0;
}

int32_t CControllerMapper::UnloadControllerMap(const std::string& name)
{
    const auto found = mMaps.find(MapKey(name));
    if (found == mMaps.end()) return 0;
    CControllerMap* map = found->second;
    mMaps.erase(found);
    RemoveFromStacks(map);
    Release(map);
    return 0;
}

int32_t CControllerMapper::UnloadAllControllerMaps()
{
    for (auto& [key, map] : mMaps) {
        RemoveFromStacks(map);
        Release(map);
    }
    for (auto& stack : mStacks) stack.clear();
    mMaps.clear();
    return 0;
}

void CControllerMapper::RemoveFromStacks(const CControllerMap* map)
{
    for (auto& stack : mStacks) std::erase(stack, map);
}

CControllerMap* CControllerMapper::Find(const std::string& name) const
{
    const auto found = mMaps.find(MapKey(name));
    return found == mMaps.end() ? nullptr : found->second;
}

CControllerMap* CControllerMapper::FindOrLoad(const std::string& name)
{
    if (CControllerMap* map = Find(name)) return map;
    LoadControllerMap(name);
    return Find(name);
}

// --- Applying ---

namespace {

// A controller that has a map stack; else false after a line naming it.
bool HasStack(uint32_t controller)
{
    if (controller < CControllerMapper::kControllerCount) return true;
    Log(kLogError, "Controller %lu has no map stack: controllers are 0 to %lu.", static_cast<unsigned long>(controller),
        static_cast<unsigned long>(CControllerMapper::kControllerCount - 1));
    return false;
}

}  // namespace

void CControllerMapper::ResetDevices()
{
    if (CInputManager* input = GetInputManager()) input->ResetDeviceStates();
}

void CControllerMapper::ApplyTo(CControllerMap* map, uint32_t controller)
{
    CInputManager* input = GetInputManager();
    if (map && input) map->Apply(input->GetRouter(), GetScriptEngine(), controller);
}

void CControllerMapper::UnapplyFrom(CControllerMap* map, uint32_t controller)
{
    CInputManager* input = GetInputManager();
    if (map && input) map->Unapply(input->GetRouter(), GetScriptEngine(), controller);
}

int32_t CControllerMapper::ApplyControllerMap(const std::string& name, uint32_t controller)
{
    CControllerMap* map = FindOrLoad(name);
    if (!map) return 1;
    ResetDevices();
    ApplyTo(map, controller);
    return 0;
}

int32_t CControllerMapper::ClearControllerMap(const std::string& name, uint32_t controller)
{
    CControllerMap* map = FindOrLoad(name);
    if (!map) return 1;
    ResetDevices();
    UnapplyFrom(map, controller);
    return 0;
}

int32_t CControllerMapper::PushControllerMap(const std::string& name, uint32_t controller)
{
    if (!HasStack(controller)) return 1;
    CControllerMap* map = FindOrLoad(name);
    if (!map) return 1;
    ResetDevices();
    auto& stack = mStacks[controller];
    if (!stack.empty()) UnapplyFrom(stack.back(), controller);
    stack.push_back(map);
    ApplyTo(map, controller);
    return 0;
}

void CControllerMapper::PopOne(uint32_t controller)
{
    auto& stack = mStacks[controller];
    ResetDevices();
    if (!stack.empty()) {
        CControllerMap* top = stack.back();
        stack.pop_back();
        UnapplyFrom(top, controller);
    }
    if (!stack.empty()) ApplyTo(stack.back(), controller);
}

int32_t CControllerMapper::PopToLastControllerMap(uint32_t controller)
{
    if (!HasStack(controller)) return 1;
    PopOne(controller);
    return 0;
}

int32_t CControllerMapper::PopControllerMapsToDepth(uint32_t depth, uint32_t controller)
{
    if (!HasStack(controller)) return 1;
    if (depth > mStacks[controller].size()) {
        Log(kLogError, "Controller %lu's map stack holds %lu maps, fewer than %lu.", static_cast<unsigned long>(controller),
            static_cast<unsigned long>(mStacks[controller].size()), static_cast<unsigned long>(depth));
        return 1;
    }
    while (mStacks[controller].size() > depth) PopOne(controller);
    return 0;
}

int32_t CControllerMapper::PopAllControllerMaps(uint32_t controller) { return PopControllerMapsToDepth(0, controller); }

uint32_t CControllerMapper::GetMapStackDepth(uint32_t controller) const
{
    if (controller >= kControllerCount) return 1;
    return static_cast<uint32_t>(mStacks[controller].size());
}

int32_t CControllerMapper::ShowMapStacks() const
{
    LogString("", kLogInfo);
    LogString("Controller Map Stacks - ", kLogInfo);
    for (uint32_t controller = 0; controller < kControllerCount; ++controller) {
        LogString("", kLogInfo);
        Log(kLogInfo, "      Controller %lu - ", static_cast<unsigned long>(controller));
        const auto& stack = mStacks[controller];
        if (stack.empty()) LogString("            Empty", kLogInfo);
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            Log(kLogInfo, "            \"%s\"", host::CShownText((*it)->GetNameText()).c_str());
    }
    LogString("", kLogInfo);
    return 0;
}

bool CControllerMapper::ConfigureJoystick(const std::string& buttonName, uint32_t controller)
{
    CInputManager* input = GetInputManager();
    CJoystick* joystick = input ? input->GetJoystick(controller) : nullptr;
    const uint32_t button = CControllerMap::GetButtonNumber(buttonName);
    if (!joystick || button >= CControllerMap::kNoButton) return false;
    return joystick->IsButtonDown(button);
}

// --- Commands ---

int32_t CControllerMapper::RegisterCommands(CCommandSource* source)
{
    return source ? source->RegisterCommandTable(kCommands, this) : 0;
}

int32_t CControllerMapper::UnregisterCommands(CCommandSource* source)
{
    // By their plain names, and only the commands this mapper owns.
    return source ? source->UnregisterCommandTable(kCommands, this) : 0;
}

int32_t CControllerMapper::ParseController(const CValueList& arguments, uint32_t index, uint32_t& controller,
                                           int32_t& errorArgument)
{
    controller = 0;
    if (index >= arguments.GetCount()) return kCommandOK;
    const std::string text = arguments.GetAt(index).AsString();
    if (!IsNumberText(text.c_str()) || text[0] == '-') {
        errorArgument = static_cast<int32_t>(index + 1);
        return kCommandSyntaxError;
    }
    controller = arguments.GetAt(index).AsULong();
    return kCommandOK;
}

int32_t CControllerMapper::LoadMapCommand(void* owner, CValueList& arguments, std::string&, int32_t&)
{
    if (arguments.GetCount() != 1) return kCommandWrongArgumentCount;
    return static_cast<CControllerMapper*>(owner)->LoadControllerMap(arguments.GetAt(0).AsString());
}

int32_t CControllerMapper::UnloadMapCommand(void* owner, CValueList& arguments, std::string&, int32_t&)
{
    if (arguments.GetCount() != 1) return kCommandWrongArgumentCount;
    return static_cast<CControllerMapper*>(owner)->UnloadControllerMap(arguments.GetAt(0).AsString());
}

int32_t CControllerMapper::UnloadAllMapsCommand(void* owner, CValueList& arguments, std::string&, int32_t&)
{
    if (arguments.GetCount() != 0) return kCommandWrongArgumentCount;
    return static_cast<CControllerMapper*>(owner)->UnloadAllControllerMaps();
}

int32_t CControllerMapper::ApplyMapCommand(void* owner, CValueList& arguments, std::string&, int32_t& errorArgument)
{
    if (arguments.GetCount() < 1 || arguments.GetCount() > 2) return kCommandWrongArgumentCount;
    uint32_t controller = 0;
    if (int32_t bad = ParseController(arguments, 1, controller, errorArgument)) return bad;
    return static_cast<CControllerMapper*>(owner)->ApplyControllerMap(arguments.GetAt(0).AsString(), controller);
}

int32_t CControllerMapper::ClearMapCommand(void* owner, CValueList& arguments, std::string&, int32_t& errorArgument)
{
    if (arguments.GetCount() < 1 || arguments.GetCount() > 2) return kCommandWrongArgumentCount;
    uint32_t controller = 0;
    if (int32_t bad = ParseController(arguments, 1, controller, errorArgument)) return bad;
    return static_cast<CControllerMapper*>(owner)->ClearControllerMap(arguments.GetAt(0).AsString(), controller);
}

int32_t CControllerMapper::PushMapCommand(void* owner, CValueList& arguments, std::string&, int32_t& errorArgument)
{
    if (arguments.GetCount() < 1 || arguments.GetCount() > 2) return kCommandWrongArgumentCount;
    uint32_t controller = 0;
    if (int32_t bad = ParseController(arguments, 1, controller, errorArgument)) return bad;
    return static_cast<CControllerMapper*>(owner)->PushControllerMap(arguments.GetAt(0).AsString(), controller);
}

int32_t CControllerMapper::PopMapCommand(void* owner, CValueList& arguments, std::string&, int32_t& errorArgument)
{
    if (arguments.GetCount() > 1) return kCommandWrongArgumentCount;
    uint32_t controller = 0;
    if (int32_t bad = ParseController(arguments, 0, controller, errorArgument)) return bad;
    return static_cast<CControllerMapper*>(owner)->PopToLastControllerMap(controller);
}

int32_t CControllerMapper::PopToLastMapCommand(void* owner, CValueList& arguments, std::string&,
                                               int32_t& errorArgument)
{
    if (arguments.GetCount() > 1) return kCommandWrongArgumentCount;
    uint32_t controller = 0;
    if (int32_t bad = ParseController(arguments, 0, controller, errorArgument)) return bad;
    auto* mapper = static_cast<CControllerMapper*>(owner);
    if (!HasStack(controller)) return 1;
    while (mapper->mStacks[controller].size() >= 2) mapper->PopOne(controller);
    return 0;
}

int32_t CControllerMapper::ShowMapStacksCommand(void* owner, CValueList&, std::string&, int32_t&)
{
    return static_cast<CControllerMapper*>(owner)->ShowMapStacks();
}
