// Scene descriptions come from packs on the disc: any bytes must read into a
// scene and load without a crash, a leak, undefined behaviour or a hang. The
// set-up is the game's: its object database with its commands in the script
// engine, recording stand-ins for "ropt", "setenv", "loadscene" and
// "loadpackage", and a resource manager over a pack (in a temporary host
// root) holding a common scene and a start script. Each input is read by
// the scene generator into a fresh scene, loaded, and the scene destroyed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "core/ValueList.h"
#include "engine3d/SGGameObject.h"
#include "game/VoskarGOD.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "script/scene/SceneGenerator.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"

namespace sceneloadfuzz {

namespace {

uint32_t g_sink = 0;

int32_t Record(void*, CValueList& args, std::string&, int32_t&)
{
    for (uint32_t i = 0; i < args.GetCount(); ++i) g_sink += static_cast<uint32_t>(args.GetAt(i).ToString().size());
    // Some loads fail, so that what depends on them is skipped.
    return static_cast<int32_t>(g_sink % 2);
}

const char* const kConfigKey = "SOFTWARE\\Fuzz\\Scene";

struct SWorld {
    CScriptEngine script;
    CConfiguration* config = nullptr;
    CResourceManager* manager = nullptr;

    SWorld()
    {
        SetLogEcho(0);
        // The scene generator and the classes a scene makes are the
        // program's; without them no scene can be read at all.
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("zov-scene-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        std::vector<PackWriterItem> items(2);
        items[0].name = "common.scene";
        const std::string common = "defaultlods=10,20\r\nterrain=base:base.wrl,Boom\r\nenablefog=true\r\n";
        items[0].data.assign(common.begin(), common.end());
        items[1].name = "start.con";
        const std::string start = "ropt started\r\nset $done = 1\r\n";
        items[1].data.assign(start.begin(), start.end());
        std::string error;
        WritePackFile(root / "fuzz.pak", items, PackWriterOptions(), &error);
        std::ofstream(root / "zov.reg", std::ios::binary)
            << "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" << kConfigKey << "]\r\n\"Packages\"=\"fuzz.pak\"\r\n";
        config = new CConfiguration(kConfigKey, kConfigKey);
        manager = new CResourceManager(1);
        manager->Configure();
        std::filesystem::remove_all(root);

        CVoskarGOD::CreateGOD();
        GetClassManager()->RegisterObject("ScriptEngine", &script);
        static_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD())->RegisterCommands(&script);
        for (const char* name : {"ropt", "setenv", "loadscene", "loadpackage"})
            script.RegisterCommand(name, "", nullptr, &Record);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size > (1u << 16)) return 0;

    CSceneGenerator* generator = nullptr;
    if (CResGeneratorRecord* record = world->manager->FindGeneratorByExtension("scene"))
        generator = dynamic_cast<CSceneGenerator*>(record->pGenerator);
    if (!generator) __builtin_trap();

    CMemoryStore item;
    item.Open();
    item.Write(data, static_cast<uint32_t>(size));
    item.SeekToStart();
    CResource* resource = nullptr;
    if (generator->LoadResource(world->manager, resource, "fuzz.scene", item, nullptr, nullptr, 1) != 0) return 0;
    auto* scene = static_cast<CScene*>(resource);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    database->AddLifecycleSink(CSGGameObject::kClassID, scene);
    GetClassManager()->RegisterObject("Scene", scene);
    scene->Load(nullptr);
    CVector3 gravity;
    g_sink += static_cast<uint32_t>(scene->GetGravityAt(CVector3(1, 2, 3), gravity) + scene->GetObjectLODTable().size());
    scene->RollbackToSceneBookmark();
    GetClassManager()->UnregisterObject("Scene");
    database->RemoveLifecycleSink(scene);
    generator->DestroyResource(world->manager, resource);
    return 0;
}

}  // namespace sceneloadfuzz
