// The sound and music systems: chosen from the configuration at the
// start-up, replaced by their null systems when the choice fails, and taken
// down at the shut-down.
#include <map>
#include <new>
#include <string>

#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "media/sound/NullSoundManagers.h"
#include "media/sound/StreamManager.h"
#include "media/video/NullVideoManager.h"
#include "media/video/VideoManager.h"
#include "platform/host/ShownText.h"

namespace {

// The null 3D sound manager's class. No factory is linked for it, so a
// failing sound choice leaves the game without sound.
constexpr uint32_t kNull3DSoundManagerClassID = 23005;
constexpr int32_t kNoNullSystem = 100;

// The two fields of a system's value, the library's file name made from
// the first; false (after the message) when the value is missing or is not
// two fields, or its library cannot be loaded.
bool ReadSystemValue(CConfiguration* config, const char* section, const char* word, std::string& library,
                     uint32_t& classID)
{
    CValue value;
    if (!config || config->GetValue(section, "", value, kConfigBoth) != 0) {
        LogString(std::string("Could not retrieve ") + word + " configuration data.", kLogError);
        return false;
    }
    CValueList fields;
    fields.Split(value.ToString(), ',', 1, 1);
    if (fields.GetCount() != 2) {
        LogString(std::string("Invalid syntax for ") + word + " configuration data.", kLogError);
        return false;
    }
    library = fields.GetAt(0).ToString();
    MakeLibraryFileName(library);
    classID = fields.GetAt(1).AsULong();
    if (!library.empty() && GetClassManager()->LoadSystemClassLibrary(library) == 0) {
        Log(kLogError, "Could not load %s system class library \"%s\".", word, host::CShownText(library).c_str());
        return false;
    }
    return true;
}

}  // namespace

int32_t CVoskarGame::InitSoundSystem()
{
    CClassManager* manager = GetClassManager();
    std::string library;
    uint32_t classID = 0;
    if (!manager || !ReadSystemValue(mpConfig, "Sound", "sound", library, classID)) return CreateNullSoundSystem();

    CZOVObject* object = manager->CreateObject(classID, nullptr);
    C2DSoundManager* manager2D = dynamic_cast<C2DSoundManager*>(object);
    C3DSoundManager* manager3D = dynamic_cast<C3DSoundManager*>(object);
    CAdapted3DSoundManager* adapter = nullptr;
    if (manager2D && !manager3D) {
        adapter = new (std::nothrow) CAdapted3DSoundManager();
        if (adapter) adapter->SetSoundManager(manager2D);
        manager3D = adapter;
    }
    if (!manager2D || !manager3D) {
        LogString("Could not create sound manager object.", kLogError);
        manager->DestroyObject(object);
        manager->UnloadClassLibrary(0);
        return CreateNullSoundSystem();
    }
    if (manager3D->Initialize(0) != 0) {
        LogString("Could not initialize sound manager object.", kLogError);
        delete adapter;
        manager->DestroyObject(object);
        manager->UnloadClassLibrary(0);
        return CreateNullSoundSystem();
    }
    // No class library is ever loaded here, so it brings no resource
    // generators to load.
    mpSoundMgr = manager3D;
    mpSoundObject = object;
    manager->RegisterObject("2DSoundMgr", object);
    if (CZOVObject* named3D = dynamic_cast<CZOVObject*>(manager3D)) manager->RegisterObject("3DSoundMgr", named3D);
    if (CTask* task = dynamic_cast<CTask*>(manager3D)) mTaskMgr.AddTask("Sound", task, 1, CTaskManager::kTaskAtEnd);
    if (auto* sink = dynamic_cast<CGOBLifecycleSink*>(manager3D))
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->AddLifecycleSink(CActor::kClassID, sink);
    std::string description;
    manager3D->GetDescription(description);
    LogInfo("Sound manager for \"%s\" successfully loaded and initialized.", host::CShownText(description).c_str());
    return 0;
}

int32_t CVoskarGame::CreateNullSoundSystem()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return kNoNullSystem;
    CZOVObject* object = manager->CreateObject(kNull3DSoundManagerClassID, nullptr);
    C3DSoundManager* manager3D = dynamic_cast<C3DSoundManager*>(object);
    if (!manager3D) {
        manager->DestroyObject(object);
        return kNoNullSystem;
    }
    mpSoundMgr = manager3D;
    mpSoundObject = object;
    manager->RegisterObject("2DSoundMgr", object);
    manager->RegisterObject("3DSoundMgr", object);
    if (CTask* task = dynamic_cast<CTask*>(manager3D)) mTaskMgr.AddTask("Sound", task, 1, CTaskManager::kTaskAtEnd);
    if (auto* sink = dynamic_cast<CGOBLifecycleSink*>(manager3D))
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->AddLifecycleSinkForAll(sink);
    return 0;
}

int32_t CVoskarGame::InitMusicSystem()
{
    CClassManager* manager = GetClassManager();
    std::string library;
    uint32_t classID = 0;
    if (!manager || !ReadSystemValue(mpConfig, "Streaming", "music", library, classID))
        return CreateNullMusicSystem();

    CZOVObject* object = manager->CreateObject(classID, nullptr);
    CStreamManager* streams = dynamic_cast<CStreamManager*>(object);
    if (!streams) {
        LogString("Could not create music manager object.", kLogError);
        manager->DestroyObject(object);
        manager->UnloadClassLibrary(0);
        return CreateNullMusicSystem();
    }
    if (streams->Initialize(0) != 0) {
        LogString("Could not initialize music manager object.", kLogError);
        manager->DestroyObject(object);
        manager->UnloadClassLibrary(0);
        return CreateNullMusicSystem();
    }
    mpStreamMgr = streams;
    manager->RegisterObject("StreamMgr", object);
    std::string description;
    streams->GetDescription(description);
    LogInfo("Music manager for \"%s\" successfully loaded and initialized.", host::CShownText(description).c_str());
    return 0;
}

int32_t CVoskarGame::CreateNullMusicSystem()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return kNoNullSystem;
    CZOVObject* object = manager->CreateObject(CNullStreamManager::kClassID, nullptr);
    CStreamManager* streams = dynamic_cast<CStreamManager*>(object);
    if (!streams) {
        manager->DestroyObject(object);
        return kNoNullSystem;
    }
    mpStreamMgr = streams;
    manager->RegisterObject("StreamMgr", object);
    return 0;
}

int32_t CVoskarGame::DestroySoundSystem()
{
    // The names go first: whoever keeps a manager it looked up lets go of it
    // when its name is withdrawn, before the manager is deleted.
    CClassManager* manager = GetClassManager();
    if (manager) {
        manager->UnregisterObject("2DSoundMgr");
        manager->UnregisterObject("3DSoundMgr");
    }
    if (mpSoundMgr) {
        if (CTask* task = dynamic_cast<CTask*>(mpSoundMgr); task && mTaskMgr.GetTask("Sound") == task)
            mTaskMgr.RemoveTask(task);
        if (auto* sink = dynamic_cast<CGOBLifecycleSink*>(mpSoundMgr))
            if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->RemoveLifecycleSink(sink);
        mpSoundMgr->Uninitialize();
        if (CAdapted3DSoundManager* adapter = dynamic_cast<CAdapted3DSoundManager*>(mpSoundMgr)) {
            delete adapter;
        }
        mpSoundMgr = nullptr;
        if (manager) manager->DestroyObject(mpSoundObject);
        else delete mpSoundObject;
        mpSoundObject = nullptr;
    }
    LogInfo("Sound managers destroyed.");
    return 0;
}

int32_t CVoskarGame::DestroyMusicSystem()
{
    CClassManager* manager = GetClassManager();
    if (manager) manager->UnregisterObject("StreamMgr");
    if (mpStreamMgr) {
        mpStreamMgr->Uninitialize();
        CZOVObject* object = dynamic_cast<CZOVObject*>(mpStreamMgr);
        mpStreamMgr = nullptr;
        if (manager) manager->DestroyObject(object);
        else delete object;
    }
    LogInfo("Streaming manager destroyed.");
    return 0;
}

int32_t CVoskarGame::InitVideoSystem()
{
    CClassManager* manager = GetClassManager();
    std::string library;
    uint32_t classID = 0;
    if (!manager || !ReadSystemValue(mpConfig, "Video", "video", library, classID)) return CreateNullVideoSystem();

    CZOVObject* object = manager->CreateObject(classID, nullptr);
    CVideoManager* video = dynamic_cast<CVideoManager*>(object);
    if (!video) {
        LogString("Could not create video manager object.", kLogError);
        manager->DestroyObject(object);
        manager->UnloadClassLibrary(0);
        return CreateNullVideoSystem();
    }
    if (video->Initialize() != 0) {
        LogString("Could not initialize video manager object.", kLogError);
        manager->DestroyObject(object);
        manager->UnloadClassLibrary(0);
        return CreateNullVideoSystem();
    }
    mpVideoMgr = video;
    manager->RegisterObject("VideoMgr", object);
    if (CTask* task = dynamic_cast<CTask*>(video)) mTaskMgr.AddTask("Video", task, 0, CTaskManager::kTaskAtEnd);
    std::string name;
    video->GetName(name);
    LogInfo("Video manager for \"%s\" successfully loaded and initialized.", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::CreateNullVideoSystem()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return kNoNullSystem;
    CZOVObject* object = manager->CreateObject(CNullVideoManager::kClassID, nullptr);
    CVideoManager* video = dynamic_cast<CVideoManager*>(object);
    if (!video) {
        manager->DestroyObject(object);
        return kNoNullSystem;
    }
    mpVideoMgr = video;
    manager->RegisterObject("VideoMgr", object);
    return 0;
}

int32_t CVoskarGame::DestroyVideoSystem()
{
    CClassManager* manager = GetClassManager();
    if (manager) manager->UnregisterObject("VideoMgr");
    if (mpVideoMgr) {
        if (CTask* task = dynamic_cast<CTask*>(mpVideoMgr); task && mTaskMgr.GetTask("Video") == task)
            mTaskMgr.RemoveTask(task);
        mpVideoMgr->Halt();
        CZOVObject* object = dynamic_cast<CZOVObject*>(mpVideoMgr);
        mpVideoMgr = nullptr;
        if (manager) manager->DestroyObject(object);
        else delete object;
    }
    LogInfo("Video manager destroyed.");
    return 0;
}

int32_t CVoskarGame::UnloadSystemClassLibraries()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return 0;
    std::map<std::string, uint32_t> libraries;
    manager->GetClassLibraries(libraries);
    for (const auto& [name, library] : libraries) manager->UnloadClassLibrary(library);
    return 0;
}
