// Sound, stream, video and AI commands.
#include <string>

#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "storage/VrmlParseTree.h"

// ---------------------------------------------------------------------------
// Video
// ---------------------------------------------------------------------------

int32_t CVoskarGame::PauseVideo(CValueList&, std::string&, int32_t&)
{
    Log(kLogError, "UNIMPLEMENTED: PauseVideo (Use: StopVideo)");
    return 0;
}

int32_t CVoskarGame::ResumeVideo(CValueList&, std::string&, int32_t&)
{
    Log(kLogError, "UNIMPLEMENTED: Resume Video (Use: PlayVideo)");
    return 0;
}

// ---------------------------------------------------------------------------
// AI
// ---------------------------------------------------------------------------

int32_t CVoskarGame::LoadAIFile(CValueList& args, std::string& errorText, int32_t&)
{
    if (args.GetCount() >= 2) return kCommandWrongArgumentCount;
    std::string name = args.GetCount() != 0 ? args.GetAt(0).ToString() : std::string();
    TrimLeft(name);
    TrimRight(name);
    Log(kLogInfo, "Loading VRML resource %s...", name.c_str());
    CResource* resource = nullptr;
    int32_t result = mResourceMgr.GetResource(name, resource, nullptr, nullptr);
    if (result != 0 || !resource) {
        errorText = "Failed to load VRML resource.";
        return result != 0 ? result : 1;
    }
    // Another kind of resource under that name has no parse tree to walk.
    CAbsVrmlParseTree* tree = dynamic_cast<CAbsVrmlParseTree*>(resource);
    if (!tree) {
        mResourceMgr.ReleaseResource(resource);
        errorText = "Failed to load VRML resource.";
        return 1;
    }
    result = mFilterMgr.ProcessParseTree(*tree, nullptr, true);
    mResourceMgr.ReleaseResource(resource);
    if (result != 0) errorText = "Failure during VRML parse-tree processing.";
    return result;
}

int32_t CVoskarGame::TestCrap(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return 0;
    const std::string name = args.GetAt(0).ToString();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    // An empty player slot holds no object: a missing name is no player.
    if (object && database->IsPlayer(object))
        Log(kLogInfo, "%s is a player, and players only love you when they're playing.", name.c_str());
    else
        Log(kLogInfo, "%s only wishes he could be a player.", name.c_str());
    return 0;
}
