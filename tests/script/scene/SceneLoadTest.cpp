#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ProgramClasses.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "craft/TargetManager.h"
#include "engine3d/SGGameObject.h"
#include "game/VoskarGOD.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "god/Light.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "script/scene/SceneEventLog.h"
#include "storage/ResourceManager.h"
#include "support/CaptureStdout.h"
#include "support/PackHostFixture.h"
#include "support/RecordingCommands.h"
#include "support/SourceTree.h"

namespace {

std::string SampleFile(const std::string& name)
{
    std::ifstream in(SourceDir() / "data/packs/base" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game's set-up of a scene load: the game's database with its commands,
// the script engine, recording stand-ins for the 3D engine's and viewer's
// commands, a resource manager over packs, and the main scene as "Scene".
class SceneLoad : public testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(1);
        SetStorageMedium(kMediumHost);
        CVoskarGOD::CreateGOD();
        god = static_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD());
        GetClassManager()->RegisterObject("ScriptEngine", &script);
        god->RegisterCommands(&script);
        recorder.RegisterCommands(&script);
    }
    void TearDown() override
    {
        if (scene) {
            god->RemoveLifecycleSink(scene);
            GetClassManager()->UnregisterObject("Scene");
            CResource* resource = scene;
            manager->ReleaseResource(resource);
        }
        manager.reset();
        config.reset();
        GetClassManager()->UnregisterObject("ScriptEngine");
        CVoskarGOD::DeleteGOD();
        CaptureStdout quiet;
        script.GoToBookmark(1);
    }

    // A manager over one pack of the items; the main scene read from the
    // named item.
    void Start(const std::vector<std::pair<std::string, std::string>>& items, const std::string& sceneName)
    {
        WritePack("scenes.pak", items);
        WriteRegistry("\"Packages\"=\"scenes.pak\"\r\n");
        config = std::make_unique<CConfiguration>(kConfigKey, kConfigKey);
        manager = std::make_unique<CResourceManager>(1);
        CaptureStdout quiet;
        ASSERT_EQ(manager->Configure(), 0);
        CResource* resource = nullptr;
        ASSERT_EQ(manager->GetResource(sceneName, resource, nullptr, nullptr), 0);
        scene = dynamic_cast<CScene*>(resource);
        ASSERT_NE(scene, nullptr);
        GetClassManager()->RegisterObject("Scene", scene);
        god->AddLifecycleSink(CSGGameObject::kClassID, scene);
        scene->AddSink(&events);
    }

    // The sample's scene files, with a terrain of the common scene's own and
    // a package line added so that every step of a load shows.
    std::vector<std::pair<std::string, std::string>> SamplePack()
    {
        return {{"common.scene", SampleFile("common.scene") + "terrain=seabed:seabed.wrl\r\n"},
                {"sample.scene", "packages=base.pak\r\n" + SampleFile("sample.scene")},
                {"sample_start.con", SampleFile("sample_start.con")}};
    }

    CGameObject* Make(const char* className, const std::string& name)
    {
        CGOBCreateArgs args(name);
        return dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName(className, &args));
    }

    // Loads the main scene; the log comes back.
    std::string LoadScene()
    {
        CaptureStdout capture;
        EXPECT_EQ(scene->Load(nullptr), 0);
        return capture.Take();
    }

    CVoskarGOD* god = nullptr;
    CScriptEngine script;
    CRecordingCommands recorder;
    std::unique_ptr<CConfiguration> config;
    std::unique_ptr<CResourceManager> manager;
    CScene* scene = nullptr;
    SceneEvents events;
};

TEST_F(SceneLoad, TheSampleSceneLoadsInStepOrder)
{
    Start(SamplePack(), "Sample.Scene");
    auto* camera = static_cast<CActor*>(Make("CCamera", "_external"));
    ASSERT_NE(camera, nullptr);
    Make("CActor", "junk");
    LoadScene();

    // The database was cleared ("_" names stay), the objects made.
    EXPECT_EQ(god->FindObjectByName("junk"), nullptr);
    EXPECT_EQ(god->FindObjectByName("_external"), camera);
    ASSERT_NE(dynamic_cast<CActor*>(god->FindObjectByName("ship")), nullptr);
    ASSERT_NE(dynamic_cast<CActor*>(god->FindObjectByName("wingman")), nullptr);
    ASSERT_NE(dynamic_cast<CLight*>(god->FindObjectByName("sun")), nullptr);
    EXPECT_EQ(scene->GetNameText(), "sample.scene");
    EXPECT_NE(god->HasBookmark("scene_bookmark"), 0);

    // The common scene's terrain events come through the main scene's source.
    ASSERT_EQ(events.log.size(), 7u);
    EXPECT_EQ(events.log[0], std::make_pair(scene, 1));
    EXPECT_NE(events.log[1].first, scene);
    EXPECT_EQ(events.log[1].second, 3);
    EXPECT_EQ(events.log[2], std::make_pair(events.log[1].first, 4));
    EXPECT_EQ(events.log[3], std::make_pair(scene, 2));
    EXPECT_EQ(events.log[4], std::make_pair(scene, 3));
    EXPECT_EQ(events.log[5], std::make_pair(scene, 4));
    EXPECT_EQ(events.log[6], std::make_pair(scene, 0));

    // The common scene's lines, then the packages, the keys, the start script.
    const std::vector<std::string>& lines = recorder.lines;
    ASSERT_EQ(lines.size(), 3u + 1u + 9u + 1u);
    std::vector<std::string> common(lines.begin(), lines.begin() + 3);
    std::sort(common.begin(), common.end());
    EXPECT_EQ(common, (std::vector<std::string>{"loadscene seabed.wrl, seabed, 500", "ropt fogcolor, 128, 128, 160",
                                                "ropt fogenable, false"}));
    EXPECT_EQ(lines[3], "loadpackage base.pak");
    std::vector<std::string> keys(lines.begin() + 4, lines.end() - 1);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"loadscene samplescene.pmdl, land, 500", "ropt ambcolor, 80, 80, 90",
                                              "ropt ambient, true", "ropt bgcolor, 150, 175, 210",
                                              "ropt fogcolor, 150, 175, 210", "ropt fogenable, true",
                                              "ropt fogend, 240", "ropt fogmode, 0", "ropt fogstart, 20"}));
    EXPECT_EQ(lines.back(), "ropt startscript, done");
    CValue started;
    EXPECT_EQ(script.GetGlobalVar("scenestarted", started), 0);
    EXPECT_TRUE(started.AsBool());

    // "nearclip" and "farclip" reach the external camera through "call".
    EXPECT_FLOAT_EQ(camera->GetProperty("near z").AsFloat(), 1.5f);
    EXPECT_FLOAT_EQ(camera->GetProperty("far z").AsFloat(), 12000.0f);

    // World limits: given ones kept, the others defaulted.
    EXPECT_EQ(scene->GetProperty("worldlimitminx").AsLong(), -5000);
    EXPECT_EQ(scene->GetProperty("worldlimitmaxx").AsLong(), 5000);
    for (const char* key : {"worldlimitminy", "worldlimitminz"}) {
        EXPECT_EQ(scene->GetProperty(key).GetType(), kValueFloat) << key;
        EXPECT_EQ(scene->GetProperty(key).AsFloat(), -25000.0f) << key;
    }
    for (const char* key : {"worldlimitmaxy", "worldlimitmaxz"}) EXPECT_EQ(scene->GetProperty(key).AsFloat(), 25000.0f);
    EXPECT_TRUE(scene->GetTerrainFlag());

    // Lists: the common scene's first, the scene's own replace them.
    ASSERT_NE(scene->FindObjectLODs("defaultlods"), nullptr);
    EXPECT_EQ(*scene->FindObjectLODs("fighter"), (std::vector<float>{100, 200, 400}));
    EXPECT_NE(scene->FindObjectLODs("terrainlods"), nullptr);

    // The scene's own radial gravity; the common scene's does not reach it.
    CVector3 gravity;
    ASSERT_EQ(scene->GetGravityAt(CVector3(0, 0, -5850), gravity), 0);
    EXPECT_NEAR(gravity.z, 5.0f, 1e-4f);
}

TEST_F(SceneLoad, ADescriptionWithoutUsableLinesStopsAfterTheCommonScene)
{
    // LF-only lines read as one line with several "=": nothing usable.
    Start({{"common.scene", "enablefog=false\r\n"}, {"flat.scene", "a=1\nb=2\n"}}, "flat.scene");
    Make("CActor", "junk");
    LoadScene();
    EXPECT_EQ(scene->GetPropertyCount(), 0u);
    EXPECT_EQ(events.log, (std::vector<std::pair<CScene*, int>>{{scene, 1}}));
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"ropt fogenable, false"});
    EXPECT_EQ(god->FindObjectByName("junk"), nullptr);
    EXPECT_EQ(god->HasBookmark("scene_bookmark"), 1);  // set by the common scene
    EXPECT_EQ(scene->GetProperty("worldlimitminx").IsEmpty(), true);
}

TEST_F(SceneLoad, ColoursTerrainItemsAndCommandsFollowTheirForms)
{
    Start({{"main.scene",
            "fogcolor=255\r\nambientcolor=65280\r\nbackcolor=\"1,2\"\r\nTERRAIN=land:land.wrl,BOOM,Dust|nocolon,Splash\r\n"
            "water1=sea:sea.wrl|broken:\r\nwaterholetexture=hole\r\nenv=sky:sky.wrl|bad\r\nmodels=tower:tower.wrl\r\n"
            "rendopts=zbias,2|lonely|a,b,c\r\nobject7=probe:CActor|noclass\r\nradialgravitycenter=1,2\r\n"
            "radialgravityvalues=1,2\r\nmaxtargetdistance=500\r\n"}},
          "main.scene");
    recorder.failingFiles.insert("sky.wrl");
    const std::string log = LoadScene();
    std::vector<std::string> lines = recorder.lines;
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"loadscene land.wrl, land, 500", "loadscene sea.wrl, sea, 300",
                                               "loadscene sky.wrl, sky, 600", "loadscene tower.wrl, tower",
                                               "ropt ambcolor, 0, 255, 0", "ropt bgcolor, 1, 0, 0",
                                               "ropt fogcolor, 255, 0, 0", "ropt zbias, 2"}));
    EXPECT_NE(god->FindObjectByName("probe"), nullptr);
    // The explosion class and hit item go to the object in lower case, also
    // for an item without a name; loadscene made no object here, so both
    // "set" lines report the missing object.
    EXPECT_NE(log.find("WARN:       Object: \"land\"\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARN:  Script Error: Syntax error., Err = 0x00500005\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), std::make_pair(scene, 3)), 1);
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), std::make_pair(scene, 4)), 1);
    CVector3 gravity(9, 9, 9);
    EXPECT_EQ(scene->GetGravityAt(CVector3(), gravity), 1);  // two values are ignored
    EXPECT_EQ(scene->GetRadialGravityCenter(), CVector3());
}

TEST_F(SceneLoad, MaxTargetDistanceSetsTheTargetManagersLimit)
{
    Start({{"main.scene", "maxtargetdistance=750.5\r\n"}}, "main.scene");
    CTargetManager targets;
    GetClassManager()->RegisterObject("TargetMgr", &targets);
    LoadScene();
    GetClassManager()->UnregisterObject("TargetMgr");
    EXPECT_FLOAT_EQ(targets.GetMaxTargetDistance(), 750.5f);
}

TEST_F(SceneLoad, TheCommonSceneLoadedDirectlySendsNoEventsAndKeepsTheDatabase)
{
    Start({{"common.scene", "enablefog=true\r\nradialgravityvalues=3\r\n"}}, "common.scene");
    Make("CActor", "keep");
    LoadScene();
    EXPECT_TRUE(events.log.empty());
    EXPECT_NE(god->FindObjectByName("keep"), nullptr);
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"ropt fogenable, true"});
    EXPECT_NE(god->HasBookmark("scene_bookmark"), 0);
    CVector3 gravity;
    EXPECT_EQ(scene->GetGravityAt(CVector3(1, 0, 0), gravity), 0);
    EXPECT_FLOAT_EQ(gravity.x, 3.0f);
}

TEST_F(SceneLoad, StartScriptsThatFailOrAreNoScriptsAreReported)
{
    Start({{"main.scene", "startscripts=missing.con;broken.con;other.scene;ok.con\r\n"},
           {"broken.con", "ropt one\r\nnope\r\n"},
           {"other.scene", "a=1\r\n"},
           {"ok.con", "ropt two\r\n"}},
          "main.scene");
    const std::string log = LoadScene();
    EXPECT_NE(log.find("WARN:  Could not retrieve Console Script resource \"missing.con\".\n"), std::string::npos);
    EXPECT_NE(log.find("WARN:  Error encountered running Console Script resource \"broken.con\".\n"
                       "WARN:  Error Line No.: 2, \"nope\"\n"),
              std::string::npos)
        << log;
    // A scene is not a script: not run, released, reported.
    EXPECT_NE(log.find("WARN:  Could not retrieve Console Script resource \"other.scene\".\n"), std::string::npos);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"ropt one", "ropt two"}));
    EXPECT_EQ(events.log.back(), std::make_pair(scene, 0));
}

TEST_F(SceneLoad, RollbackToTheSceneBookmarkUndoesLaterObjects)
{
    Start({{"main.scene", "object1=ship:CActor\r\n"}}, "main.scene");
    LoadScene();
    Make("CActor", "later");
    EXPECT_EQ(scene->RollbackToSceneBookmark(), 0);
    EXPECT_EQ(god->FindObjectByName("later"), nullptr);
    EXPECT_NE(god->FindObjectByName("ship"), nullptr);
}

}  // namespace
