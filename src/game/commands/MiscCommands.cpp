// Miscellaneous game commands: running script files and the version banner.
#include <string>
#include <vector>

#include "core/FileExists.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "motion/CameraMan.h"
#include "script/ConsoleScript.h"
#include "script/ScriptEngine.h"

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
        Log(kLogWarning, "The script \"%s\" could not be found.", resourceName.c_str());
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
        Log(kLogInfo, "\"RunScript\" command successfully executed script file \"%s\"", path.c_str());
        break;
    case kCommandBadValue:
        Log(kLogWarning, "\"RunScript\" command completed script file \"%s\" but encountered errors", path.c_str());
        Log(kLogWarning, "Last error line (%u): \"%s\"", lineNumber, errorLine.c_str());
        break;
    case kScriptStoppedAtLine:
        Log(kLogWarning, "\"RunScript\" command encountered an error in script file \"%s\"", path.c_str());
        Log(kLogWarning, "Last error line (%u): \"%s\"", lineNumber, errorLine.c_str());
        break;
    case kScriptFileNotOpened:
        Log(kLogError, "\"RunScript\" command could not find script file \"%s\"", path.c_str());
        break;
    default:
        break;
    }
    CResource* held = script;
    if (held) mResourceMgr.ReleaseResource(held);
    return result;
}

void CVoskarGame::ViewActorNamed(const std::string& name)
{
    if (mpCameras) mpCameras->SetPlayerCamera("_External", 0);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CActor* camera = database ? dynamic_cast<CActor*>(database->FindObjectByName("_External")) : nullptr;
    const std::vector<std::string> roles{"Focus"};
    const std::vector<std::string> targets{name};
    if (camera && mCtrlMgr.ActivateControllerByNameWithTargets("_Orbit", camera, &roles, &targets) == 0)
        Log(kLogInfo, "Viewing actor \"%s\".", name.c_str());
    else
        Log(kLogInfo, "Failed to view actor \"%s\".", name.c_str());
}

int32_t CVoskarGame::ViewActor(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    ViewActorNamed(args.GetAt(0).ToString());
    return 0;
}
