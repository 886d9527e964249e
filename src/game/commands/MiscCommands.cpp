// Miscellaneous game commands: running script files, the version banner,
// diagnostics, actors and their controllers, class libraries, colours,
// levels of detail and scaling, script-variable arithmetic, random values,
// the text hash and the front end's return marks.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/CommandNumber.h"
#include "core/FileExists.h"
#include "core/Log.h"
#include "core/MemoryHooks.h"
#include "core/MemoryManager.h"
#include "core/Performance.h"
#include "core/PlatformStartup.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/TargetManager.h"
#include "craft/Targeter.h"
#include "engine3d/Renderer.h"
#include "engine3d/SGNode.h"
#include "game/VoskarGame.h"
#include "game/commands/WeaponsCommands.h"
#include "god/AbsGameObjectDB.h"
#include "craft/Craft.h"
#include "god/Actor.h"
#include "hud/DebugText.h"
#include "hud/Page.h"
#include "hud/PageManager.h"
#include "hud/TextList.h"
#include "media/catalog/CatalogManager.h"
#include "motion/CameraMan.h"
#include "platform/host/ShownText.h"
#include "script/ConsoleScript.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "storage/FileProblem.h"
#include "storage/Package.h"
#include "weapons/Destructible.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsHost.h"
#include "weapons/WeaponsManager.h"

namespace {

// The craft kind "ScaleCraft" looks for; a craft is also a destructible.
constexpr uint32_t kCraftKind = CCraft::kClassID;

// The text hash of "Scramble". Scripts compare its results with values
// computed once, so the pair never changes.
constexpr uint32_t kScrambleSeed = 0x2F6B1D93u;
constexpr uint32_t kScrambleMultiplier = 0x01000193u;

// "Crash" ends the process with the program's code for stopping on an
// error, skipping every shut-down.
constexpr int kCrashExitCode = kExitCodeStartFailed;

// The last block "LeakMem" took: written through a volatile so that the
// allocation is never optimised away.
void* volatile g_pLastLeak = nullptr;

// The named game object checked as T: null when missing or of another class.
template <class T>
T* FindGameObject(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? dynamic_cast<T*>(database->FindObjectByName(name)) : nullptr;
}

uint32_t ScrambleText(const std::string& text)
{
    uint32_t hash = kScrambleSeed;
    for (const char c : NormalizedKey(text))
        hash = hash * kScrambleMultiplier + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return hash;
}

}  // namespace

int32_t CVoskarGame::ToggleGameDebugText(CValueList&, std::string&, int32_t&)
{
    if (mbShowGameDebugText) {
        mbShowGameDebugText = 0;
        if (mpDebugOut) mpDebugOut->Cleanup();
    } else {
        mbShowGameDebugText = 1;
    }
    Log(kLogInfo, "Game DebugText toggled %s", mbShowGameDebugText ? "on" : "off");
    return 0;
}

int32_t CVoskarGame::ShowVersion(CValueList&, std::string&, int32_t&)
{
    PrintBanner();
    return 0;
}

int32_t CVoskarGame::RunScript(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() >= 3) return kCommandWrongArgumentCount;
    if (args.GetCount() == 0) {
        Log(kLogError, "You must specify a script name on this platform.");
        return 0;
    }
    const bool quietIfMissing = args.GetCount() == 2 && NormalizedKey(args.GetAt(1).ToString()) == "noexistok";
    const std::string name = NormalizedKey(args.GetAt(0).ToString());
    // A drive ("c:...") or a rooted name ("\...") is taken as it stands.
    std::string path = name;
    if (name.size() > 1 && name[1] != ':' && name[0] != '\\') {
        std::string directory;
        GetGameDirectory(directory);
        path = directory + name;
    }
    const size_t slash = path.rfind('\\');
    const std::string resourceName = slash == std::string::npos ? path : path.substr(slash + 1);

    CResource* resource = nullptr;
    if (mResourceMgr.GetResource(resourceName, resource, nullptr, nullptr) != 0) resource = nullptr;
    CConsoleScript* script = dynamic_cast<CConsoleScript*>(resource);
    if (resource && !script) mResourceMgr.ReleaseResource(resource);
    if (!script && !FileExists(path)) {
        // A pack lists items too short to open (an empty one above all);
        // such a script is there, and saying it is missing would mislead.
        CPackageItemInfo item;
        CResPackageRecord* pack = nullptr;
        if (mResourceMgr.FindItemInfo(resourceName, CConsoleScript::kResTypeID, item, pack) == 0) {
            const std::string where = DescribeFileLocation(pack->fileName);
            if (item.length == 0)
                Log(kLogWarning, "The script \"%s\" in %s is empty.", host::CShownText(resourceName).c_str(),
                    where.c_str());
            else
                Log(kLogWarning, "The script \"%s\" in %s could not be read (length %u).",
                    host::CShownText(resourceName).c_str(), where.c_str(), item.length);
        } else {
            Log(kLogWarning, "The script \"%s\" could not be found.", host::CShownText(resourceName).c_str());
        }
        return quietIfMissing ? 0 : 1;
    }

    int32_t result = 0;
    std::string errorLine;
    uint32_t lineNumber = 0;
    if (script) {
        result = script->Run();
        errorLine = script->GetLastErrorLine();
        lineNumber = script->GetLastErrorLineNumber();
    } else {
        result = mpScript->RunScriptResource(path, errorLine, lineNumber);
    }

    switch (result) {
    case 0:
        Log(kLogInfo, "\"RunScript\" command successfully executed script file \"%s\"", host::CShownText(path).c_str());
        break;
    case kCommandBadValue:
        Log(kLogWarning, "\"RunScript\" command completed script file \"%s\" but encountered errors",
            host::CShownText(path).c_str());
        Log(kLogWarning, "Last error line (%u): \"%s\"", lineNumber, host::CShownText(errorLine).c_str());
        break;
    case kScriptStoppedAtLine: {
        // Read before the lines below, which the reason of an enclosing
        // script's stop would take up.
        const std::string reason = mpScript->GetLastErrorReason();
        Log(kLogWarning, "\"RunScript\" command encountered an error in script file \"%s\"",
            host::CShownText(path).c_str());
        Log(kLogWarning, "Last error line (%u): \"%s\"", lineNumber, host::CShownText(errorLine).c_str());
        if (!reason.empty()) Log(kLogWarning, "The line answered %s", reason.c_str());
        break;
    }
    case kScriptFileNotOpened:
        Log(kLogError, "\"RunScript\" command could not find script file \"%s\"", host::CShownText(path).c_str());
        break;
    default:
        break;
    }
    CResource* held = script;
    if (held) mResourceMgr.ReleaseResource(held);
    return result;
}

// ---------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------

int32_t CVoskarGame::OutputMarker(CValueList&, std::string&, int32_t&)
{
    static const char* const kMarker = "OutputMarker - MARKER!!";
    Log(kLogInfo, "%s", kMarker);
    std::fputs(kMarker, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

int32_t CVoskarGame::ShowGlobals(CValueList&, std::string&, int32_t&)
{
    std::vector<std::string> names;
    if (CClassManager* manager = GetClassManager()) manager->GetObjectNames(names);
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "Global Objects - ");
    Log(kLogInfo, "%s", "");
    for (const std::string& name : names) Log(kLogInfo, "     \"%s\"", host::CShownText(name).c_str());
    Log(kLogInfo, "%s", "");
    return 0;
}

int32_t CVoskarGame::FireWeapon(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    CWeaponsHost* host = FindGameObject<CWeaponsHost>(name);
    if (!host) {
        Log(kLogError, "Could not find weapons host \"%s\" in the GOD, or the object was not a weapons host.",
            host::CShownText(name).c_str());
        return 0;
    }
    const uint32_t number = args.GetCount() == 2 ? args.GetAt(1).AsULong() : 0;
    host->FireWeaponGroup(number == 0 ? 0 : number - 1, CWeaponsGroup::kFireAll);
    return 0;
}

int32_t CVoskarGame::ShowProjectileInfo(CValueList&, std::string&, int32_t&)
{
    const uint32_t live = mpProjectileCtrl ? mpProjectileCtrl->GetProjectileCount() : 0;
    const uint32_t highest = mpProjectileCtrl ? mpProjectileCtrl->GetHighestProjectileCount() : 0;
    Log(kLogInfo, "There are currently %d live projectiles.", static_cast<int>(live));
    Log(kLogInfo, "The maximum reached to date is %d.", static_cast<int>(highest));
    return 0;
}

// --- Targeting values ---

int32_t CVoskarGame::SetMaxTargetDistance(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float distance = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetMaxTargetDistance", "distance", ECommandNumber::kNotNegative, distance,
                           errorArgument))
        return kCommandSyntaxError;
    if (mpTargetMgr) mpTargetMgr->SetMaxTargetDistance(distance);
    return 0;
}

int32_t CVoskarGame::SetAutoTargetLag(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float seconds = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetAutoTargetLag", "time", ECommandNumber::kNotNegative, seconds, errorArgument))
        return kCommandSyntaxError;
    CTargeter::SetAutoTargetLagValue(seconds * 1000.0f);
    Log(kLogInfo, "AutoTarget lag set to %.2f seconds.", static_cast<double>(seconds));
    return 0;
}

int32_t CVoskarGame::SetBoresightAngle(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float degrees = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetBoresightAngle", "angle", ECommandNumber::kAny, degrees, errorArgument))
        return kCommandSyntaxError;
    CTargeter::SetBoresightTargetAngle(degrees * 0.017453292f);
    Log(kLogInfo, "Boresight angle set to %f degrees.", static_cast<double>(degrees));
    return 0;
}

int32_t SetBoresightLagCommand(CWeaponsManager* weapons, const CValueList& args, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float seconds = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetBoresightLag", "time", ECommandNumber::kNotNegative, seconds, errorArgument))
        return kCommandSyntaxError;
    if (weapons) weapons->SetAutoTargetDelay(seconds * 1000.0f);
    Log(kLogInfo, "Boresight lag set to %.2f seconds.", static_cast<double>(seconds));
    return 0;
}

int32_t BoresightTargetCommand(CWeaponsManager* weapons, const CValueList& args, bool begin)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(args.GetAt(0).ToString()) : nullptr;
    CCraft* craft = object && object->IsKindOf(CCraft::kClassID) ? dynamic_cast<CCraft*>(object) : nullptr;
    if (!craft || !weapons) return 0;
    if (begin)
        weapons->BeginBoresightTarget(craft);
    else
        weapons->EndBoresightTarget(craft);
    return 0;
}

int32_t CVoskarGame::SetBoresightLag(CValueList& args, std::string&, int32_t& errorArgument)
{
    return SetBoresightLagCommand(mpWeaponsMgr, args, errorArgument);
}

int32_t CVoskarGame::BeginBoresightTarget(CValueList& args, std::string&, int32_t&)
{
    return BoresightTargetCommand(mpWeaponsMgr, args, true);
}

int32_t CVoskarGame::EndBoresightTarget(CValueList& args, std::string&, int32_t&)
{
    return BoresightTargetCommand(mpWeaponsMgr, args, false);
}

int32_t CVoskarGame::MemInfo(CValueList&, std::string&, int32_t&)
{
    CMemoryManager* manager = GetMemoryManager();
    if (!manager) {
        Log(kLogError, "Could not retrieve the Memory Manager.");
        return 0;
    }
    manager->Report();
    return 0;
}

int32_t CVoskarGame::Performance(CValueList&, std::string&, int32_t&)
{
    // The tree's times are reset every thirtieth frame, so they cover the
    // frames since; frames the counters timed are reported whole since the
    // last report (CPerformance::Report).
    if (mpPerformance) mpPerformance->Report(mFrameCount % 30 + 1);
    return 0;
}

int32_t CVoskarGame::EnablePerformance(CValueList&, std::string&, int32_t&)
{
    if (mpPerformance) mpPerformance->Enable(1);
    Log(kLogInfo, "Performance counters enabled.");
    return 0;
}

int32_t CVoskarGame::DisablePerformance(CValueList&, std::string&, int32_t&)
{
    if (mpDebugOut && mpPerformance) mpDebugOut->DisablePerformanceNodes(mpPerformance);
    if (mpPerformance) mpPerformance->Enable(0);
    Log(kLogInfo, "Performance counters disabled.");
    return 0;
}

int32_t CVoskarGame::LeakMem(CValueList& args, std::string&, int32_t&)
{
    const uint32_t bytes = args.GetCount() != 0 ? args.GetAt(0).AsULong() : 100;
    if (bytes == 0) return 0;
    const PFNMemoryAllocate allocate = GetAllocateFunction();
    void* block = allocate ? allocate(bytes) : std::malloc(bytes);
    if (!block) {
        Log(kLogError, "Could not allocate %lu bytes of memory.", static_cast<unsigned long>(bytes));
        return 0;
    }
    g_pLastLeak = block;
    Log(kLogInfo, "Leaked %ld bytes of memory.", static_cast<long>(bytes));
    return 0;
}

int32_t CVoskarGame::Crash(CValueList&, std::string&, int32_t&)
{
    Log(kLogError, "Crashing the game...");
    CrashHook();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(kCrashExitCode);
}

int32_t CVoskarGame::Scratch(CValueList&, std::string&, int32_t&) { return 0; }

int32_t CVoskarGame::Assert(CValueList&, std::string&, int32_t&) { return 0; }

int32_t CVoskarGame::TestSpeed(CValueList&, std::string&, int32_t&) { return 0; }

// ---------------------------------------------------------------------------
// Actors
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ControlActor(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    CActor* actor = FindCommandActor(name);
    if (!actor) return 0;
    mCtrlMgr.DeactivateControllerByName("_Chase");
    mCtrlMgr.DeactivateControllerByName("_Orbit");
    if (mCtrlMgr.ActivateControllerByName("_FreeMove", actor) == 0 &&
        mCtrlMgr.ActivateControllerByName("_MouseRotate", actor) == 0)
        Log(kLogInfo, "Controlling actor \"%s\".", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::AttachActor(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2 && args.GetCount() != 5) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    const std::string parentName = args.GetAt(1).ToString();
    CActor* actor = FindCommandActor(name);
    if (!actor) return 0;
    CActor* parent = FindCommandActor(parentName);
    if (!parent) return 0;
    if (args.GetCount() == 5) {
        CVector3 position;
        if (CSGNode* node = parent->GetNode()) {
            const float* world = GetNodeWorldPosition(node);
            position = CVector3(world[0], world[1], world[2]);
        }
        actor->SetLocalPosition(position);
        actor->Translate(CVector3(args.GetAt(2).AsFloat(), args.GetAt(3).AsFloat(), args.GetAt(4).AsFloat()));
    }
    actor->LookAtActor(parent);
    const std::vector<std::string> roles{"focus"};
    const std::vector<std::string> targets{parent->GetFullName()};
    const int32_t result = mCtrlMgr.ActivateControllerByNameWithTargets("_Glue", actor, &roles, &targets);
    if (result != 0) {
        Log(kLogInfo, "Could not activate glue controller. (Err=%ld)", static_cast<long>(result));
        return result;
    }
    Log(kLogInfo, "Actor \"%s\" attached to actor \"%s\".", host::CShownText(name).c_str(),
        host::CShownText(parentName).c_str());
    return 0;
}

// ---------------------------------------------------------------------------
// Class libraries
// ---------------------------------------------------------------------------

int32_t CVoskarGame::LoadClassLib(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    CClassManager* manager = GetClassManager();
    const uint32_t libraryID = manager ? manager->LoadClassLibrary(name) : 0;
    if (libraryID == 0) {
        Log(kLogError, "Could not load class library \"%s\".", host::CShownText(name).c_str());
        return 0;
    }
    // Every class is linked into the program: the class manager gives no
    // library objects, so there is no command object to attach.
    Log(kLogInfo, "Class library successfully loaded. LibID = %u", libraryID);
    return 0;
}

int32_t CVoskarGame::UnloadClassLib(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const uint32_t libraryID = args.GetAt(0).AsULong();
    CClassManager* manager = GetClassManager();
    const int32_t result = manager ? manager->UnloadClassLibrary(libraryID) : 1;
    if (result != 0)
        Log(kLogError, "Could not unload class library %u. Err = %d", libraryID, result);
    else
        Log(kLogInfo, "Class library %u successfully unloaded.", libraryID);
    return 0;
}

// ---------------------------------------------------------------------------
// Colours, levels of detail and scaling
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ConvertRGB(CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count == 1) {
        const uint32_t color = args.GetAt(0).AsULong();
        Log(kLogInfo, "color %u is r: %u, g: %u, b: %u, a: %u", color, color & 0xFFu, (color >> 8) & 0xFFu,
            (color >> 16) & 0xFFu, color >> 24);
        return 0;
    }
    if (count != 3 && count != 4) return kCommandWrongArgumentCount;
    const uint32_t r = args.GetAt(0).AsByte();
    const uint32_t g = args.GetAt(1).AsByte();
    const uint32_t b = args.GetAt(2).AsByte();
    const uint32_t a = count == 4 ? args.GetAt(3).AsByte() : 255u;
    Log(kLogInfo, "color r:%u g:%u b:%u a:%u is %u", r, g, b, a, (a << 24) | (b << 16) | (g << 8) | r);
    return 0;
}

namespace {

// The message list of the named craft's HUD page ("<page>\\Messages"), or
// none after the line that says what is missing.
CTextList* FindHudMessageList(const std::string& craftName)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(craftName) : nullptr;
    auto* craft = object && object->IsKindOf(CCraft::kClassID) ? dynamic_cast<CCraft*>(object) : nullptr;
    if (!craft) {
        Log(kLogError, "Could not retrieve a CCraft named \"%s\"", host::CShownText(craftName).c_str());
        return nullptr;
    }
    auto* pages = FindNamedObject<CPageManager>("PageMgr");
    CPage* page = pages && craft->GetHudPageID() != 0 ? pages->FindPage(static_cast<int32_t>(craft->GetHudPageID()))
                                                      : nullptr;
    if (!page) {
        Log(kLogError, "Craft \"%s\" does not have a HUD.", host::CShownText(craftName).c_str());
        return nullptr;
    }
    CGameObject* found = database->FindObjectByName(page->GetFullName() + "\\Messages");
    auto* list = found && found->IsKindOf(CTextList::kClassID) ? dynamic_cast<CTextList*>(found) : nullptr;
    if (!list) Log(kLogError, "Craft \"%s\"'s HUD does not have a message area.", host::CShownText(craftName).c_str());
    return list;
}

}  // namespace

int32_t CVoskarGame::HUDMessage(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    CTextList* list = FindHudMessageList(args.GetAt(0).ToString());
    if (!list) return 1;
    list->AddTextBottom(args.GetAt(1).ToString());
    return 0;
}

int32_t CVoskarGame::HUDClear(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    CTextList* list = FindHudMessageList(args.GetAt(0).ToString());
    if (!list) return 1;
    list->ClearAllLines();
    return 0;
}

int32_t CVoskarGame::SetActorLODs(CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count < 2) return kCommandWrongArgumentCount;
    CScene* scene = dynamic_cast<CScene*>(mpScene);
    if (!scene) return 1;
    const std::string name = args.GetAt(0).ToString();
    CActor* actor = FindCommandActor(name);
    if (!actor) return 0;
    const CValue& second = args.GetAt(1);
    if (count == 2 && !second.IsNumeric() && !second.IsFloat()) {
        const std::string className = second.ToString();
        if (scene->SetObjectLODs(actor, className) == 0)
            Log(kLogInfo, "Actor \"%s\"'s LODs set using class \"%s\".", host::CShownText(name).c_str(),
                host::CShownText(className).c_str());
        else
            Log(kLogError, "Could not set actor LODs. Bad LOD class \"%s\"?", host::CShownText(className).c_str());
        return 0;
    }
    std::vector<float> distances;
    for (uint32_t i = 1; i < count; ++i) distances.push_back(args.GetAt(i).AsFloat());
    const int32_t result = scene->SetDefaultObjectLODs(actor, distances);
    if (result == 0)
        Log(kLogInfo, "Actor \"%s\"'s LODs set successfully.", host::CShownText(name).c_str());
    else
        Log(kLogError, "Error trying to set actor LODs. (Err = %lu)", static_cast<unsigned long>(result));
    return 0;
}

int32_t CVoskarGame::SetSceneLODMultiplier(CValueList& args, void (CScene::*setter)(float))
{
    float multiplier = args.GetCount() != 0 ? args.GetAt(0).AsFloat() : 1.0f;
    if (multiplier < 0.0f) {
        Log(kLogWarning, "Values should be greater than 0, set to 1 this time.");
        multiplier = 1.0f;
    }
    // The main scene lives for the whole run; before it exists there is
    // nothing to set.
    if (CScene* scene = dynamic_cast<CScene*>(mpScene)) (scene->*setter)(multiplier);
    return 0;
}

int32_t CVoskarGame::SetBaseLODMultiplier(CValueList& args, std::string&, int32_t&)
{
    return SetSceneLODMultiplier(args, &CScene::SetBaseMultiplier);
}

int32_t CVoskarGame::SetTerrainLODMultiplier(CValueList& args, std::string&, int32_t&)
{
    return SetSceneLODMultiplier(args, &CScene::SetTerrainMultiplier);
}

void CVoskarGame::ScaleObjectsOfKind(uint32_t kind, uint32_t excludedKind, float scale)
{
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) {
        std::vector<CGameObject*> objects;
        database->GetObjectListOfClass(kind, objects, true);
        for (CGameObject* object : objects) {
            if (excludedKind != 0 && object->IsKindOf(excludedKind)) continue;
            if (CSGGameObject* sceneObject = dynamic_cast<CSGGameObject*>(object)) sceneObject->SetScale(scale, false);
        }
    }
    // Scaled models need their normals renormalised when they are drawn.
    if (CRenderer* renderer = FindNamedObject<CRenderer>("Renderer"))
        renderer->SetProperty("normalize", CValue(scale != 1.0f));
}

int32_t CVoskarGame::ScaleCraft(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float scale = 0.0f;
    if (!ReadCommandNumber(args, 0, "ScaleCraft", "scale", ECommandNumber::kNotNegative, scale, errorArgument))
        return kCommandSyntaxError;
    ScaleObjectsOfKind(kCraftKind, 0, scale);
    Log(kLogInfo, "All craft scaled to %f.", scale);
    return 0;
}

int32_t CVoskarGame::ScaleDestructibles(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float scale = 0.0f;
    if (!ReadCommandNumber(args, 0, "ScaleDestructibles", "scale", ECommandNumber::kNotNegative, scale,
                           errorArgument))
        return kCommandSyntaxError;
    ScaleObjectsOfKind(CDestructible::kClassID, kCraftKind, scale);
    Log(kLogInfo, "All destructibles scaled to %f.", scale);
    return 0;
}

int32_t CVoskarGame::ScaleSGObject(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    CSGGameObject* object = FindGameObject<CSGGameObject>(name);
    if (!object) {
        Log(kLogInfo, "Couldn't find %s.", name.c_str());
        return 1;
    }
    float scale = 1.0f;
    if (object->GetNode()) {
        if (args.GetCount() >= 2) {
            scale = args.GetAt(1).AsFloat();
        } else {
            const CValue& property = object->GetProperty("scale");
            if (!property.IsEmpty()) scale = property.AsFloat();
        }
        object->SetScale(scale, false);
    }
    Log(kLogInfo, "%s scaled to %f.", name.c_str(), scale);
    return 0;
}

// ---------------------------------------------------------------------------
// Variables, random values and the text hash
// ---------------------------------------------------------------------------

int32_t CVoskarGame::TransformVariable(CValueList& args, bool scale)
{
    if (args.GetCount() < 3) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    CValue current;
    const int32_t found = mpScript->GetGlobalVar(name, current);
    if (found != 0) return found;
    const float value = current.AsFloat();
    const float low = args.GetAt(1).AsFloat();
    const float high = args.GetAt(2).AsFloat();
    float result = value;
    if (!scale)
        result = high == low ? 0.0f : (value - low) / (high - low);  // an empty range has no position in it
    else if (value >= 0.0f && value <= 1.0f)
        result = low + value * (high - low);
    const std::string target = args.GetCount() >= 4 ? args.GetAt(3).ToString() : name;
    return mpScript->SetGlobalVar(target, CValue(result));
}

int32_t CVoskarGame::SetVarToItemText(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string variable = args.GetAt(0).ToString();
    const std::string item = args.GetAt(1).ToString();
    std::string text;
    if (!mpCatalogMgr || mpCatalogMgr->GetItemText(item, text) != 0) {
        Log(kLogError, "Could not retrieve item \"%s\" from the Catalog Manager.", host::CShownText(item).c_str());
        return 1;
    }
    if (mpScript->SetGlobalVar(variable, CValue(text)) != 0) {
        Log(kLogError, "Could not update/create global variable \"%s\".", host::CShownText(variable).c_str());
        return 1;
    }
    return 0;
}

int32_t CVoskarGame::NormalizeVariable(CValueList& args, std::string&, int32_t&)
{
    return TransformVariable(args, false);
}

int32_t CVoskarGame::ScaleVariable(CValueList& args, std::string&, int32_t&) { return TransformVariable(args, true); }

int32_t CVoskarGame::SetRand(CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count < 2) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    const CValue& value = args.GetAt(mpRandom->Next() % (count - 1) + 1);
    const int32_t result = mpScript->SetGlobalVar(name, value);
    if (result == 0) Log(kLogInfo, "Variable %s updated to %s.", name.c_str(), value.ToString().c_str());
    return result;
}

int32_t CVoskarGame::SetRandRanged(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 3) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    float low = 0.0f, high = 0.0f;
    if (!ReadCommandNumber(args, 1, "SetRandRanged", "minimum", ECommandNumber::kAny, low, errorArgument) ||
        !ReadCommandNumber(args, 2, "SetRandRanged", "maximum", ECommandNumber::kAny, high, errorArgument))
        return kCommandSyntaxError;
    const double fraction = static_cast<double>(mpRandom->Next()) / 4294967296.0;
    const float value = low + static_cast<float>(fraction * (static_cast<double>(high) - low));
    const int32_t result = mpScript->SetGlobalVar(name, CValue(value));
    if (result == 0) Log(kLogInfo, "Variable %s updated to %f.", name.c_str(), value);
    return result;
}

int32_t CVoskarGame::Scramble(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return 0;
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", ScrambleText(args.GetAt(0).ToString()));
    return mpScript->SetGlobalVar(args.GetAt(1).ToString(), CValue(text));
}

int32_t CVoskarGame::AutoLevel(CValueList& args, std::string&, int32_t&)
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return 0;
    const uint32_t player = args.GetCount() != 0 ? args.GetAt(0).AsULong() : 1;
    const std::string line = "_fm" + (player == 1 ? std::string() : std::to_string(player)) + ".autolevelroll";
    std::string errorText;
    int32_t errorArgument = 0;
    engine->ExecuteLine(line, errorText, errorArgument, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// Front-end returns
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ReturnToCodeWheel(CValueList& args, std::string&, int32_t&)
{
    mbReturnToCodeWheel = args.GetCount() == 0 || args.GetAt(0).AsBool() ? 1 : 0;
    return 0;
}

int32_t CVoskarGame::ReturnToOptions(CValueList& args, std::string&, int32_t&)
{
    mbReturnToOptions = args.GetCount() == 0 || args.GetAt(0).AsBool() ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Viewing an actor
// ---------------------------------------------------------------------------

void CVoskarGame::ViewActorNamed(const std::string& name)
{
    if (mpCameras) mpCameras->SetPlayerCamera("_External", 0);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CActor* camera = database ? dynamic_cast<CActor*>(database->FindObjectByName("_External")) : nullptr;
    const std::vector<std::string> roles{"Focus"};
    const std::vector<std::string> targets{name};
    if (camera && mCtrlMgr.ActivateControllerByNameWithTargets("_Orbit", camera, &roles, &targets) == 0)
        Log(kLogInfo, "Viewing actor \"%s\".", host::CShownText(name).c_str());
    else
        Log(kLogInfo, "Failed to view actor \"%s\".", host::CShownText(name).c_str());
}

int32_t CVoskarGame::ViewActor(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    ViewActorNamed(args.GetAt(0).ToString());
    return 0;
}
