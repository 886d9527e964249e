#include "actorctrl/ActiveObjectCtrl.h"
#include "actorctrl/Director.h"
#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/LightManager.h"
#include "actorctrl/LightningCtrl.h"
#include "actorctrl/LittleLerperCtrl.h"
#include "actorctrl/ShadowCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "actorctrl/SurfaceCtrl.h"
#include "ai/AITask.h"
#include "collision/CollisionTask.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/LowHealthManager.h"
#include "craft/TargetManager.h"
#include "craft/Turret.h"
#include "mission/MissionMgrTask.h"
#include "mission/TargetSetMgr.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "motion/ViewManager.h"
#include "gameflow/MissionStats.h"
#include "fonttool/FontTool.h"
#include "hud/DebugText.h"
#include "hud/FontManager.h"
#include "hud/PageManager.h"
#include "motion/BannerManager.h"
#include "motion/CameraMan.h"
#include "powers/ZenthHostMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <system_error>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Configuration.h"
#include "core/MemoryManager.h"
#include "core/Performance.h"
#include "hud/PS2Console.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "core/ValueList.h"
#include "engine3d/3DEngine.h"
#include "engine3d/LightNode.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "engine3d/Voskar3DEngine.h"
#include "engine3d/WorldNode.h"
#include "core/PS2CommandLine.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "god/Controller.h"
#include "god/GameObjectDB.h"
#include "input/ControllerMapper.h"
#include "god/Light.h"
#include "input/MessagePump.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/NullSoundManagers.h"
#include "platform/cdvd/CdClock.h"
#include "weapons/BombletManager.h"
#include "weapons/Destructible.h"
#include "weapons/DroneFighter.h"
#include "particles/FastParticles.h"
#include "particles/ParticleCtrl.h"
#include "weapons/Shield.h"
#include "weapons/Surface.h"
#include "weapons/WeaponsManager.h"
#include "platform/vu0/Vu0Random.h"
#include "script/ScriptEngine.h"
#include "script/scene/TemplateManager.h"
#include "script/classes/Metabase.h"
#include "script/scene/Scene.h"
#include "support/CaptureStdout.h"
#include "support/CatalogText.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/RecordingSoundManager.h"
#include "support/RecordingRenderer.h"
#include "support/VirtualInput.h"
#include "weapons/ExplosionManager.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"

namespace {

// The bolts of one of the controller's sets, as a plain set.
std::set<CLightning*> BoltsOf(const CLightningCtrl::CBoltSet& bolts) { return {bolts.begin(), bolts.end()}; }


constexpr uint32_t kTestCtrlClassID = 99001;
constexpr uint32_t kCommandObjectClassID = 99002;

// A controller whose priority and update flags a test chooses.
class CTestCtrl : public CController {
public:
    static uint32_t GetStaticClassID() { return kTestCtrlClassID; }
    uint32_t GetClassID() const override { return kTestCtrlClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kTestCtrlClassID || CController::IsKindOf(id); }
    uint32_t GetCaps() override { return caps; }
    uint32_t GetUpdatePriority() override { return priority; }
    uint32_t caps = 0;
    uint32_t priority = 250;
};

int32_t g_pingRuns = 0;
int32_t Ping(void*, CValueList&, std::string&, int32_t&) { return ++g_pingRuns, 0; }
const SCommandTableEntry kPingTable[] = {{"PingObject", "", &Ping}, {nullptr, nullptr, nullptr}};

// A game object that owns a console command.
class CCommandObject : public CGameObject, public CImplementsCommands {
public:
    static uint32_t GetStaticClassID() { return kCommandObjectClassID; }
    uint32_t GetClassID() const override { return kCommandObjectClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kCommandObjectClassID || CGameObject::IsKindOf(id); }
    int32_t RegisterCommands(CCommandSource* source) override { return source->RegisterCommandTable(kPingTable, this); }
    int32_t UnregisterCommands(CCommandSource* source) override { return source->UnregisterCommandTable(kPingTable, this); }
};

// Records the class manager's name registrations (kind 2) in order.
class CRegistrationLog : public CClassMgrEventSink {
public:
    bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
    {
        if (event.ucKind == CClassMgrEvent::kObjectRegistered) objects.push_back(event.pObject);
        return true;
    }
    std::vector<CZOVObject*> objects;
};

// Each configured renderer needs a class of its own: the registry keeps one
// record per class ID.
template <uint32_t ID>
class CRendererOf : public CRecordingRenderer {
public:
    uint32_t GetClassID() const override { return ID; }
};

class CRenderChangeLog : public CRenderChangeSink {
public:
    bool HandleEvent(CRenderChangeEvent& event, CRenderChangeSource*) override
    {
        kinds.push_back(event.kind);
        return true;
    }
    std::vector<uint8_t> kinds;
};

const char* const kRendererKeys =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez\\Renderers]\r\n"
    "@=\"Rec\"\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez\\Renderers\\Rec]\r\n"
    "\"Playstation 2\"=\"99991\"\r\n\"Description\"=\"recording\"\r\n"
    "\"DefaultWidth\"=dword:00000280\r\n\"DefaultHeight\"=dword:000001c0\r\n"
    "\"DefaultColorDepth\"=dword:00000020\r\n\"DefaultWindowed\"=dword:00000000\r\n\"Format\"=\"PAL\"\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez\\Renderers\\OpenGL]\r\n"
    "\"Playstation 2\"=\"99992\"\r\n"
    "\"DefaultWidth\"=dword:00000140\r\n\"DefaultHeight\"=dword:000000e0\r\n"
    "\"DefaultColorDepth\"=dword:00000010\r\n\"DefaultWindowed\"=dword:00000000\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez\\Renderers\\NoDepth]\r\n"
    "\"Playstation 2\"=\"99993\"\r\n"
    "\"DefaultWidth\"=dword:00000140\r\n\"DefaultHeight\"=dword:000000e0\r\n\"DefaultWindowed\"=dword:00000000\r\n";

// Two queueable dialogue lines.
const std::string kTalkCatalog = std::string(kCompactCatalogHeader) +
    "first,Hello,hello,0,5,1,100,1,0,0,1,0\n"
    "second,Again,again,0,5,1,100,1,0,0,1,0\n";

// A recording sound manager the class manager can name.
class CNamedSoundManager : public CRecordingSoundManager, public CZOVObject {
public:
    uint32_t GetClassID() const override { return 99004; }
    bool IsKindOf(uint32_t id) const override { return id == 99004 || CZOVObject::IsKindOf(id); }
};

class VoskarGameTest : public testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        static CStdObjectFactory<CRendererOf<99991>, 99991> recFactory("CRec", "CRenderer");
        static CStdObjectFactory<CRendererOf<99992>, 99992> glFactory("CGL", "CRenderer");
        static CStdObjectFactory<CRendererOf<99993>, 99993> noDepthFactory("CNoDepth", "CRenderer");
        static CStdGameObjectClass<CTestCtrl, kTestCtrlClassID, CController> ctrlClass("CTestCtrl", "CController");
        static CGameObjectClassLink ctrlLink(CController::kClassID, kTestCtrlClassID, "CTestCtrl");
        static CFactoryCategoryTag ctrlTag(ctrlClass, "GOBClass");
        static CStdGameObjectClass<CCommandObject, kCommandObjectClassID, CGameObject> commandClass("CCommandObject",
                                                                                                 "CGameObject");
        static CGameObjectClassLink commandLink(CGameObject::kClassID, kCommandObjectClassID, "CCommandObject");
        static CFactoryCategoryTag commandTag(commandClass, "GOBClass");
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        SetCdClockSource([](CdClockBytes& bytes) {
            bytes = {0x15, 0x30, 0x12, 0x01, 0x03, 0x02};  // 12:30:15
            return 1;
        });
        autoexec = "ShowVersion\n";
    }
    void TearDown() override
    {
        game.reset();
        SetCdClockSource({});
        // A fatal start-up stores the process's exit code; a later test's
        // run (a booted child process) must not inherit it.
        SetExitCode(0);
    }

    // The packs and registry, then the application.
    void Build(const std::string& rootLines = "\"LogToCout\"=1\r\n", const std::string& extraKeys = "")
    {
        WritePack("base.pak", {{"AutoExec.con", autoexec},
                               {"drive.con", "ShowVersion\n"},
                               {"broken.con", "ShowVersion\nnope 2\nShowVersion\n"},
                               {"failing.con", "StopVideo\n"},
                               {"count.con", "ShowVersion\nSetMaxTargetDistance\n"},
                               {"refused.con", "SetMaxTargetDistance nan\n"},
                               {"nested.con", "RunScript failing.con\n"},
                               {"empty.con", ""},
                               {"talk.catalog", kTalkCatalog},
                               {"short.con", "\n"},
                               // The default font's key: "Arial" at 40 lines.
                               {"arial-11.font", fonttool::MakeFont(11, "arial-11.tga").fontText}});
        WriteRegistry("\"Packages\"=\"base.pak\"\r\n" + rootLines + extraKeys);
        game = std::make_unique<CVoskarGame>();
        // The suite reads the log's echo; the game's console would repeat it.
        GetConsole()->Close();
    }
    // A start-up needs a renderer: the recording one, unless the keys name
    // renderers of their own.
    void BuildAndInitialize(const std::string& rootLines = "\"LogToCout\"=1\r\n", const std::string& extra = "")
    {
        Build(rootLines, extra.find("\\Renderers]") == std::string::npos ? extra + kRendererKeys : extra);
        CaptureStdout quiet;
        ASSERT_EQ(game->Initialize(0, 0), 0);
    }
    int32_t Line(const std::string& line)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        return game->GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
    }
    static CZOVObject* Named(const std::string& name) { return GetClassManager()->FindObject(name); }
    static CGameObject* Object(const std::string& name)
    {
        return CAbsGameObjectDB::GetGOD() ? CAbsGameObjectDB::GetGOD()->FindObjectByName(name) : nullptr;
    }

    std::string autoexec;
    std::unique_ptr<CVoskarGame> game;
};

// --- Construction ---

TEST_F(VoskarGameTest, ConstructionBuildsWiresAndNamesEverythingAndStartsNothing)
{
    CRegistrationLog log;
    GetClassManager()->AddSink(&log);
    Build();
    GetClassManager()->RemoveSink(&log);

    CTaskManager* tasks = &game->GetTaskManager();
    const std::vector<std::pair<const char*, CZOVObject*>> names = {
        {"Random", Named("Random")},
        {"Overseer", static_cast<CTask*>(game->GetOverseer())},
        {"ViewMgr", static_cast<CZOVObject*>(game->GetViewManager())},
        {"3DEngine", static_cast<CAbs3DEngine*>(game->Get3DEngine())},
        {"CameraMan", static_cast<CZOVObject*>(game->GetCameraMan())},
        {"Metabase", game->GetMetabase()},
        {"TargetMgr", game->GetTargetManager()},
        {"WeaponsMgr", static_cast<CTask*>(game->GetWeaponsManager())},
        {"CatalogMgr", static_cast<CZOVObject*>(game->GetCatalogManager())},
        {"TemplateMgr", game->GetTemplateManager()},
        {"PageMgr", static_cast<CZOVObject*>(game->GetPageManager())},
        {"TaskMgr", tasks},
        {"InputMgr", &game->GetInputManager()},
        {"GameClock", tasks},
        {"CtrlMgr", &game->GetControllerManager()},
        {"ScriptEngine", game->GetScriptEngine()},
        {"Mapper", game->GetMapper()},
        {"ProjectileCtrl", static_cast<CZOVObject*>(game->GetProjectileCtrl())},
        {"CollisionTask", static_cast<CTask*>(game->GetCollisionTask())},
        {"Performance", Named("Performance")},
        {"FilterMgr", Named("FilterMgr")},
        {"ExplosionMgr", static_cast<CZOVObject*>(game->GetExplosionManager())},
        {"ShieldCtrl", static_cast<CZOVObject*>(game->GetShieldCtrl())},
        {"CraftMgr", static_cast<CZOVObject*>(game->GetCraftManager())},
        {"LowHealthMgr", game->GetLowHealthManager()},
        {"TargetSetMgr", game->GetTargetSetManager()},
        {"ZenthHostMgr", static_cast<CTask*>(game->GetZenthHostManager())},
        {"MissionPlayerInfo", static_cast<CTask*>(game->GetOverseer())},
        {"_LightningCtrl", static_cast<CZOVObject*>(game->GetLightningCtrl())},
        {"_LittleLerperCtrl", static_cast<CZOVObject*>(game->GetLittleLerperCtrl())},
        {"_SurfaceCtrl", static_cast<CZOVObject*>(game->GetSurfaceCtrl())},
        {"GlobalGlueCtrl", static_cast<CZOVObject*>(game->GetGlobalGlueCtrl())},
        {"SimpleAIMgr", static_cast<CTask*>(game->GetAITask())},
        {"BombletMgr", static_cast<CZOVObject*>(game->GetBombletManager())},
        {"HiddenObjectMgr", static_cast<CZOVObject*>(game->GetHiddenObjectManager())},
        {"MissionStats", game->GetMissionStats()},
        {"BannerMgr", static_cast<CZOVObject*>(game->GetBannerManager())},
    };
    std::vector<CZOVObject*> expected;
    for (const auto& [name, object] : names) {
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(Named(name), object) << name;
        expected.push_back(object);
    }
    EXPECT_NE(dynamic_cast<CRandom*>(Named("Random")), nullptr);
    // The overseer is also the missions' player information.
    EXPECT_EQ(Named("MissionPlayerInfo"), Named("Overseer"));
    EXPECT_EQ(FindNamedObject<CMissionPlayerInfo>("MissionPlayerInfo"),
              static_cast<CMissionPlayerInfo*>(game->GetOverseer()));
    EXPECT_NE(dynamic_cast<CPerformance*>(Named("Performance")), nullptr);
    // "Random" first; "Config" and "GOD" register themselves when made.
    expected.insert(expected.begin() + 1, {Named("Config"), Named("GOD")});
    // The mission manager names itself when made; the start-up gives it its
    // other two names.
    CZOVObject* missionMgr = static_cast<CTask*>(game->GetMissionMgr());
    ASSERT_NE(missionMgr, nullptr);
    EXPECT_EQ(Named("MissionMgrTask"), missionMgr);
    EXPECT_EQ(Named("LevelOfDifficulty"), nullptr);
    EXPECT_EQ(Named("SaveGameVars"), nullptr);
    expected.insert(expected.begin() + 3, missionMgr);
    // The console, made last, names itself and becomes the log's console.
    CPS2Console* console = game->GetPlatformConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(Named("Console"), static_cast<CTask*>(console));
    EXPECT_EQ(GetConsole(), static_cast<CConsole*>(console));
    expected.insert(expected.begin() + 4, static_cast<CTask*>(console));
    EXPECT_EQ(log.objects, expected);
    EXPECT_EQ(Named("ResMgr"), nullptr);
    // The director is made now but named and put to work by the start-up.
    ASSERT_NE(game->GetDirector(), nullptr);
    EXPECT_EQ(Named("Director"), nullptr);
    EXPECT_FALSE(game->GetExplosionManager()->GetKilledSource().HasSink(game->GetDirector()));
    // So is the font manager, which hears the application's renderer changes.
    ASSERT_NE(game->GetFontManager(), nullptr);
    EXPECT_EQ(Named("FontMgr"), nullptr);
    EXPECT_TRUE(game->CRenderChangeSource::HasSink(game->GetFontManager()));
    // The AI task hears kills from construction on.
    EXPECT_TRUE(game->GetExplosionManager()->GetKilledSource().HasSink(game->GetAITask()));

    std::vector<std::string> taskNames;
    tasks->GetTaskNames(taskNames);
    EXPECT_TRUE(taskNames.empty());
    EXPECT_FALSE(FindNamedObject<CConfiguration>("Config")->IsLoaded());
    EXPECT_TRUE(game->IsRedirectorBound());
    EXPECT_NE(dynamic_cast<CPS2CommandLine*>(game->GetCommandLine()), nullptr);
    EXPECT_EQ(game->GetCommandLine()->GetTarget(), game->GetScriptEngine());
    EXPECT_EQ(game->GetInputManager().GetRouter().GetCommandTarget(), game->GetScriptEngine());
    ASSERT_NE(game->GetMessageLoop(), nullptr);
    EXPECT_TRUE(game->GetMessageLoop()->IsKindOf(0x0F007546));
    EXPECT_TRUE(game->GetMessageLoop()->IsKindOf(CTask::kClassID));
    // The statistics answer through the application's script engine.
    EXPECT_EQ(game->GetMissionStats()->GetScriptEngine(), game->GetScriptEngine());
    std::string help;
    EXPECT_EQ(game->GetScriptEngine()->FindCommand("mstat_GetSelectedBonusCraft", help), 0);
}

TEST_F(VoskarGameTest, TheClockSeedsTheGeneratorsAndTheIdentityIsTheGames)
{
    Build();
    CRandom expected(45);  // minute 30 + second 15
    CRandom* random = FindNamedObject<CRandom>("Random");
    ASSERT_NE(random, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(random->Next(), expected.Next());
    EXPECT_EQ(Vu0GetRandomSeed(), 45.0f * 2823.1233f);

    CTask* task = game.get();
    EXPECT_EQ(task->GetClassID(), 22001u);
    EXPECT_TRUE(task->IsKindOf(22001));
    EXPECT_TRUE(task->IsKindOf(CTask::kClassID));
    EXPECT_FALSE(task->IsKindOf(CVoskar3DEngine::kClassID));
    CApplication* application = game.get();
    EXPECT_EQ(GetApplication(), application);
    EXPECT_EQ(application->GetVersionMajor(), 2u);
    EXPECT_EQ(application->GetVersionMinor(), 0u);
    EXPECT_EQ(application->GetBuildNumber(), 41u);
    EXPECT_EQ(application->GetApplicationName(), "Voskar");
    EXPECT_EQ(application->GetBuildDateTime(), "Mar  1 2002, 11:48:31");
}

TEST_F(VoskarGameTest, AnUnreadableClockSeedsWithZero)
{
    SetCdClockSource([](CdClockBytes&) { return 0; });
    Build();
    CRandom expected(0);
    EXPECT_EQ(FindNamedObject<CRandom>("Random")->Next(), expected.Next());
    EXPECT_EQ(Vu0GetRandomSeed(), 0.0f);
}

TEST(VoskarGameHooks, APairSwitchesTheBinsOffAndOnAndANestedPairLeavesThemOff)
{
    ASSERT_TRUE(CreateMemoryManager());
    CMemoryManager* manager = GetMemoryManager();
    const SBinDefinition table[] = {{8, 10}};
    ASSERT_EQ(manager->InstallBins(table, 1, 0), 0);
    ASSERT_TRUE(manager->AreBinsEnabled());
    SuspendBinAllocation();
    EXPECT_FALSE(manager->AreBinsEnabled());
    ResumeBinAllocation();
    EXPECT_TRUE(manager->AreBinsEnabled());

    SuspendBinAllocation();
    SuspendBinAllocation();
    ResumeBinAllocation();
    ResumeBinAllocation();
    EXPECT_FALSE(manager->AreBinsEnabled());
    DestroyMemoryManager();
}

TEST(VoskarGameEngine, AnEngineBuiltAloneRegistersNoName)
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    {
        C3DEngine engine;
        EXPECT_EQ(GetClassManager()->FindObject("3DEngine"), nullptr);
    }
    CAbsGameObjectDB::DeleteGOD();
}

TEST_F(VoskarGameTest, ControllersGoToTheirTasksAndCommandObjectsRegisterTheirCommands)
{
    Build();
    CClassManager* manager = GetClassManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    struct SCase {
        const char* name;
        uint32_t priority;
        uint32_t caps;
        bool ui, periodic, frame;
    } cases[] = {
        {"ui", 500, CController::kCapsPeriodicUpdate, true, false, false},
        {"periodic", 250, CController::kCapsPeriodicUpdate, false, true, false},
        {"frame", 250, CController::kCapsFrameUpdate, false, false, true},
        {"both", 250, CController::kCapsPeriodicUpdate | CController::kCapsFrameUpdate, false, true, true},
        {"neither", 250, 0, false, false, false},
    };
    auto holds = [](CControllerTask& task, CController* c) { return task.HoldsActive(c) || task.HoldsInactive(c); };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ctrl = dynamic_cast<CTestCtrl*>(manager->CreateObject(kTestCtrlClassID, nullptr));
        ASSERT_NE(ctrl, nullptr);
        ctrl->priority = c.priority;
        ctrl->caps = c.caps;
        ctrl->SetName(c.name);
        ASSERT_EQ(database->AddObject(ctrl, nullptr), 0);
        EXPECT_EQ(holds(game->GetUIControllerTask(), ctrl), c.ui);
        EXPECT_EQ(holds(game->GetPeriodicControllerTask(), ctrl), c.periodic);
        EXPECT_EQ(holds(game->GetFrameControllerTask(), ctrl), c.frame);
        EXPECT_EQ(database->DestroyObjectByName(c.name), 0);
    }

    g_pingRuns = 0;
    auto* object = manager->CreateObject(kCommandObjectClassID, nullptr);
    auto* commands = dynamic_cast<CGameObject*>(object);
    ASSERT_NE(commands, nullptr);
    commands->SetName("pinger");
    ASSERT_EQ(database->AddObject(commands, nullptr), 0);
    EXPECT_EQ(Line("PingObject"), 0);
    EXPECT_EQ(g_pingRuns, 1);
    database->DestroyObjectByName("pinger");
    EXPECT_EQ(Line("PingObject"), kCommandUnrecognized);
}

// --- Command tables ---

TEST_F(VoskarGameTest, ThreeHundredRowsWithTheirAliasOutcomes)
{
    Build();
    const auto rows = CVoskarGame::GetCommandRows();
    ASSERT_EQ(rows.size(), 300u);
    EXPECT_STREQ(rows.front().first, "Quit");
    EXPECT_STREQ(rows[31].first, "ShowTasks");
    EXPECT_STREQ(rows.back().first, "Scramble");

    EXPECT_EQ(Line(" qUiT "), 0);
    EXPECT_EQ(Line("ZRMult 2"), 0);
    EXPECT_EQ(Line("zrmult 2"), 0);

    // Which command an alias runs: it goes with the command it belongs to.
    const struct {
        const char* alias;
        const char* owner;
    } aliases[] = {{"Q", "Quit"},          {"?", "Help"},          {":", "Print"},
                   {"sc", "SkipCollision"}, {"hc", "HideClass"},     {"time", "ShowGameTime"},
                   {"ZRMult", "SetZenthReflexTimeMult"}};
    CScriptEngine* engine = game->GetScriptEngine();
    std::list<std::string> before;
    engine->ListCommands(before);
    EXPECT_EQ(game->RegisterCommands(engine), 0);  // a second registration changes nothing
    std::list<std::string> again;
    engine->ListCommands(again);
    EXPECT_EQ(before, again);
    for (const auto& a : aliases) {
        SCOPED_TRACE(a.alias);
        EXPECT_NE(Line(a.alias), kCommandUnrecognized);
        engine->RemoveCommands(a.owner);
        EXPECT_EQ(Line(a.alias), kCommandUnrecognized);
    }
    EXPECT_EQ(Line("ScaleCraft"), kCommandWrongArgumentCount);  // its own row, not "sc"'s
    CaptureStdout quiet;
    EXPECT_EQ(Line("SetGameTime"), 0);
}

TEST_F(VoskarGameTest, UnregistrationRemovesEveryRowAndLeavesOtherOwnersAlone)
{
    Build();
    CScriptEngine* engine = game->GetScriptEngine();
    EXPECT_EQ(game->UnregisterCommands(engine), 0);
    for (const auto& [name, alias] : CVoskarGame::GetCommandRows()) {
        std::string help;
        EXPECT_NE(engine->FindCommand(name, help), 0) << name;
    }
    EXPECT_EQ(Line("Q"), kCommandUnrecognized);
    CaptureStdout quiet;
    EXPECT_NE(Line("HideClass CActor"), kCommandUnrecognized);
    EXPECT_NE(Line("hc CActor"), kCommandUnrecognized);
    EXPECT_EQ(game->UnregisterCommands(engine), 0);
}

// --- Renderers ---

TEST_F(VoskarGameTest, TheRendererIsChosenByTheSectionDefaultOrTheRenderArgument)
{
    Build("\"LogToCout\"=1\r\n", kRendererKeys);
    CRenderChangeLog changes;
    game->AddSink(&changes);
    CaptureStdout out;
    ASSERT_EQ(game->LoadRendererInfo(), 0);
    ASSERT_EQ(game->CreateRenderer(), 0);
    ASSERT_NE(game->GetRenderer(), nullptr);
    EXPECT_EQ(game->GetCurrentRenderer()->name, "rec");
    EXPECT_EQ(Named("Renderer"), game->GetRenderer());
    EXPECT_TRUE(game->IsRenderingSuspended());
    EXPECT_EQ(game->GetDisplayMode().width, 640u);
    EXPECT_EQ(game->GetDisplayMode().height, 448u);
    EXPECT_EQ(game->GetDisplayMode().videoFormat, kVideoPAL);
    EXPECT_EQ(game->GetDisplayMode().bufferValue, 2u);
    EXPECT_EQ(game->Get3DEngine()->GetRenderer(), game->GetRenderer());

    // The mode: false suspends, true applies 640 x 448 at 32 bits.
    EXPECT_EQ(Line("SetDisplayMode 640, 448, false"), 0);
    EXPECT_TRUE(game->IsRenderingSuspended());
    EXPECT_EQ(Line("SetDisplayMode 640, 448, true"), 0);
    EXPECT_FALSE(game->IsRenderingSuspended());
    EXPECT_EQ(game->GetRenderer()->GetDisplayMode().colorDepth, 32u);
    EXPECT_EQ(Line("Display 1, 2"), kCommandWrongArgumentCount);

    // Another renderer by name, in any case; "Format" missing gives 2.
    EXPECT_EQ(Line("ChangeRenderer OPENGL"), 0);
    EXPECT_EQ(game->GetCurrentRenderer()->name, "opengl");
    EXPECT_EQ(game->GetDisplayMode().videoFormat, kVideoNotGiven);
    EXPECT_TRUE(game->IsRenderingSuspended());

    // A key without "DefaultColorDepth" keeps the current renderer.
    CRenderer* current = game->GetRenderer();
    EXPECT_EQ(game->SelectRenderer(game->GetComponents().FindByName("nodepth")), 0x0F000064);
    EXPECT_EQ(game->GetRenderer(), current);

    EXPECT_EQ(game->DestroyRenderer(), 0);
    EXPECT_EQ(game->GetRenderer(), nullptr);
    EXPECT_EQ(Named("Renderer"), nullptr);
    EXPECT_EQ(game->Get3DEngine()->GetRenderer(), nullptr);
    const std::string log = out.Take();
    EXPECT_EQ(log.find("ERR:"), std::string::npos) << log;
    // Selected; the mode applied, then applied again as rendering resumes;
    // destroyed for the second renderer, which is selected; destroyed.
    EXPECT_EQ(changes.kinds, (std::vector<uint8_t>{1, 3, 3, 2, 1, 2}));
    game->RemoveSink(&changes);
}

struct SDefaultFontCase {
    const char* name;
    const char* rootLines;
    const char* key;  // the default key after the stage; empty: none
    std::vector<std::string> warnings;
};
void PrintTo(const SDefaultFontCase& c, std::ostream* os) { *os << c.name; }

class DefaultFont : public VoskarGameTest, public testing::WithParamInterface<SDefaultFontCase> {};

TEST_P(DefaultFont, IsTheConfiguredFontOrArialAtTheConfiguredLines)
{
    BuildAndInitialize(std::string("\"LogToCout\"=1\r\n") + GetParam().rootLines, kRendererKeys);
    CLogRecorder log;
    {
        CaptureStdout quiet;
        ASSERT_EQ(game->LoadRendererInfo(), 0);
        ASSERT_EQ(game->CreateRenderer(), 0);
        // Resuming applies the mode: the change tells the fonts a renderer exists.
        ASSERT_EQ(game->ResumeRendering(), 0);
        log.lines.clear();
        EXPECT_EQ(game->RegisterDefaultFont(), 0);
    }
    EXPECT_EQ(game->GetFontManager()->GetDefaultFontKey(), GetParam().key);
    std::vector<std::string> warnings;
    for (const auto& [level, line] : log.lines)
        if (level == kLogWarning) warnings.push_back(line);
    EXPECT_EQ(warnings, GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    VoskarGame, DefaultFont,
    testing::Values(SDefaultFontCase{"ArialAt40LinesByDefault", "", "arial-11.font", {}},
                    SDefaultFontCase{"AnUnknownFontFallsBackToArial",
                                     "\"DebugFont\"=\"Nope\"\r\n",
                                     "arial-11.font",
                                     {"Could not register the default font (\"Nope\"). Err = 1",
                                      "Trying to register the \"Arial\" font..."}},
                    SDefaultFontCase{"ArialAtOtherLinesIsNotThere",
                                     "\"DebugLines\"=dword:0000001c\r\n",
                                     "",
                                     {"Could not register the default font (\"Arial\"). Err = 1",
                                      "Trying to register the \"Arial\" font...",
                                      "Nope. That didn't work either. Sorry. Err = 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoskarGameTest, LightsMadeBeforeTheRendererLightOnceRenderingResumesAndAgainAfterAChange)
{
    Build("\"LogToCout\"=1\r\n", kRendererKeys);
    CaptureStdout out;
    CGOBCreateArgs args("lamp");
    auto* lamp = dynamic_cast<CLight*>(GetClassManager()->CreateObjectByName("CLight", &args));
    ASSERT_NE(lamp, nullptr);
    CLightNode* node = lamp->GetLightNode();
    ASSERT_NE(node, nullptr);
    auto turnedOn = [&](CRenderer* renderer) {
        const auto& calls = dynamic_cast<CRecordingRenderer*>(renderer)->lightCalls;
        return std::count_if(calls.begin(), calls.end(), [&](const CRecordingRenderer::SLightCall& call) {
            return call.light == node && call.enable && call.on;
        });
    };
    // The renderer is selected before the engine draws with it: the lamp
    // reaches it with the display mode, once for each time the mode is set.
    ASSERT_EQ(game->LoadRendererInfo(), 0);
    ASSERT_EQ(game->CreateRenderer(), 0);
    EXPECT_EQ(turnedOn(game->GetRenderer()), 0);
    EXPECT_EQ(Line("SetDisplayMode 640, 448, true"), 0);
    EXPECT_EQ(turnedOn(game->GetRenderer()), 2);

    EXPECT_EQ(Line("ChangeRenderer OPENGL"), 0);
    EXPECT_EQ(turnedOn(game->GetRenderer()), 0);
    EXPECT_EQ(Line("SetDisplayMode 320, 224, true"), 0);
    EXPECT_EQ(turnedOn(game->GetRenderer()), 2);

    // Destroyed, it is switched off once and no longer held.
    const size_t before = dynamic_cast<CRecordingRenderer*>(game->GetRenderer())->lightCalls.size();
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("lamp"), 0);
    const auto& calls = dynamic_cast<CRecordingRenderer*>(game->GetRenderer())->lightCalls;
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().light, node);
    EXPECT_FALSE(calls.back().on);
    EXPECT_EQ(game->GetLightManager()->GetLightCount(), 0u);
}

TEST_F(VoskarGameTest, TheHiddenObjectManagerHearsTheDatabaseThePlayersAndThePanels)
{
    Build("\"LogToCout\"=1\r\n", kRendererKeys);
    CaptureStdout out;
    // The class links reach the first database of the process only.
    CAbsGameObjectDB::GetGOD()->RegisterClassID(CGameObject::kClassID, CSGGameObject::kClassID, "CSGGameObject");
    CAbsGameObjectDB::GetGOD()->RegisterClassID(CSGGameObject::kClassID, CActor::kClassID, "CActor");
    CHiddenObjectManager* manager = game->GetHiddenObjectManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->HideNameFromPlayer1("_player"), 0);
    ASSERT_EQ(manager->HideNameFromPlayer2("craft"), 0);
    CGOBCreateArgs args("craft");
    auto* craft = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
    ASSERT_NE(craft, nullptr);
    craft->SetNode(new CWorldNode);
    EXPECT_EQ(manager->GetObjectList(1).front().mpObject, craft);
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->SetPlayer(craft, 0), 0);
    EXPECT_EQ(manager->GetObjectList(0).front().mpObject, craft);

    // The engine's panel events reach it: hidden between phases 0 and 1 of
    // player 2's panel only.
    CPanelDrawEvent event;
    event.panel = 1;
    game->Get3DEngine()->CPanelDrawSource::SendEvent(event);
    EXPECT_TRUE(craft->GetNode()->IsHidden());
    event.phase = kPanelDrawAfter;
    game->Get3DEngine()->CPanelDrawSource::SendEvent(event);
    EXPECT_FALSE(craft->GetNode()->IsHidden());
}

TEST_F(VoskarGameTest, TheShieldControllerHearsDestructiblesLeaveTheDatabase)
{
    Build();
    CClassManager* manager = GetClassManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGOBCreateArgs craftArgs("craft"), effectArgs("flash");
    auto* craft = dynamic_cast<CDestructible*>(manager->CreateObject(CDestructible::kClassID, &craftArgs));
    auto* effect = dynamic_cast<CShield*>(manager->CreateObject(CShield::kClassID, &effectArgs));
    ASSERT_NE(craft, nullptr);
    ASSERT_NE(effect, nullptr);
    game->GetShieldCtrl()->AttachShield(effect, craft);
    ASSERT_EQ(database->DestroyObjectByName("craft"), 0);
    EXPECT_EQ(database->FindObjectByName("flash"), nullptr);
    EXPECT_EQ(game->GetShieldCtrl()->GetNumShields(), 0u);
}

TEST_F(VoskarGameTest, TheLightningAndSurfaceControllersHearTheirClassesAndThePanels)
{
    Build();
    CLightningCtrl* lightning = game->GetLightningCtrl();
    CSurfaceCtrl* surfaces = game->GetSurfaceCtrl();
    ASSERT_NE(lightning, nullptr);
    ASSERT_NE(surfaces, nullptr);
    EXPECT_EQ(CLightningCtrl::GetInstance(), lightning);
    EXPECT_TRUE(game->Get3DEngine()->CPanelDrawSource::HasSink(lightning));
    EXPECT_TRUE(game->Get3DEngine()->CPanelDrawSource::HasSink(surfaces));
    CGOBCreateArgs boltArgs("bolt"), seaArgs("sea");
    auto* bolt = dynamic_cast<CLightning*>(GetClassManager()->CreateObjectByName("CLightning", &boltArgs));
    auto* sea = dynamic_cast<CSurface*>(GetClassManager()->CreateObjectByName("CPlanerSurface", &seaArgs));
    ASSERT_NE(bolt, nullptr);
    ASSERT_NE(sea, nullptr);
    EXPECT_EQ(BoltsOf(lightning->GetActive()), std::set<CLightning*>{bolt});
    EXPECT_EQ(surfaces->GetSurfaces(), std::set<CSurface*>{sea});
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("sea"), 0);
    EXPECT_TRUE(surfaces->GetSurfaces().empty());
}

TEST_F(VoskarGameTest, TheSimpleMoverHearsActorsLeaveTheDatabase)
{
    Build();
    CGOBCreateArgs args("drifter");
    auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObject(CActor::kClassID, &args));
    ASSERT_NE(actor, nullptr);
    CSimpleMoveCtrl* mover = game->GetSimpleMoveCtrl();
    ASSERT_NE(mover, nullptr);
    mover->AddMovingActor(actor, CVector3(), CVector3(), CVector3(), 0, -1.0f, 0.0f, 0.0f);
    mover->HyperspaceOut(actor);
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("drifter"), 0);
    EXPECT_EQ(mover->GetNumMoving(), 0u);
    EXPECT_EQ(mover->GetNumHyper(), 0u);
}

TEST_F(VoskarGameTest, TheCatalogManagerHearsTheDatabasesActorsAndTheGameClock)
{
    BuildAndInitialize();
    CCatalogManager* catalogs = game->GetCatalogManager();
    ASSERT_NE(catalogs, nullptr);
    EXPECT_TRUE(game->GetTaskManager().CPauseEventSource::HasSink(catalogs));
    std::string help;
    EXPECT_EQ(game->GetScriptEngine()->FindCommand("LoadCatalog", help), 0);

    CNamedSoundManager sound;
    GetClassManager()->RegisterObject("3DSoundMgr", &sound);
    {
        CaptureStdout quiet;
        ASSERT_EQ(catalogs->AddCatalog("talk.catalog"), 0);
    }
    CGOBCreateArgs alphaArgs("alpha"), betaArgs("beta");
    auto* alpha = dynamic_cast<CActor*>(GetClassManager()->CreateObject(CActor::kClassID, &alphaArgs));
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(GetClassManager()->CreateObject(CActor::kClassID, &betaArgs), nullptr);
    int32_t first = 0, second = 0;
    EXPECT_EQ(catalogs->ActivateItemByID("first", first, alpha, ""), 0);
    EXPECT_EQ(catalogs->ActivateItemByID("second", second, dynamic_cast<CActor*>(Object("beta")), ""), 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, CCatalogManager::kQueuedPlayID);
    EXPECT_EQ(catalogs->GetDialogActor(), alpha);
    EXPECT_EQ(catalogs->GetQueueLength(), 1u);

    // A destroyed speaker leaves the queue; the one speaking ends its line.
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("beta"), 0);
    EXPECT_EQ(catalogs->GetQueueLength(), 0u);
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("alpha"), 0);
    EXPECT_EQ(catalogs->GetDialogItem(), nullptr);
    EXPECT_EQ(catalogs->GetDialogActor(), nullptr);
    GetClassManager()->UnregisterObject("3DSoundMgr");
}

TEST_F(VoskarGameTest, VolumeAutoDimSetsTheCatalogsDuckFactorUnlessItIsZeroOrNoFactor)
{
    const struct {
        const char* setting;
        float factor;
        bool warned;
    } cases[] = {
        {"", CCatalogManager::kDefaultDuckFactor, false},
        {"\"VolumeAutoDim\"=\"0.5\"\r\n", 0.5f, false},
        {"\"VolumeAutoDim\"=\"0\"\r\n", CCatalogManager::kDefaultDuckFactor, false},
        {"\"VolumeAutoDim\"=\"1.5\"\r\n", CCatalogManager::kDefaultDuckFactor, true},
        {"\"VolumeAutoDim\"=\"nan\"\r\n", CCatalogManager::kDefaultDuckFactor, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Build(std::string("\"LogToCout\"=1\r\n") + c.setting);
        CaptureStdout out;
        ASSERT_EQ(game->Initialize(0, 0), 0);
        EXPECT_EQ(game->GetCatalogManager()->GetDuckFactor(), c.factor);
        EXPECT_EQ(out.Take().find("WARN:  \"VolumeAutoDim\"") != std::string::npos, c.warned);
        game.reset();
    }
}

TEST_F(VoskarGameTest, ACraftCreatedByTheConsoleEntersTheCraftManagersSet)
{
    Build();
    CCraftManager* crafts = FindNamedObject<CCraftManager>("CraftMgr");
    ASSERT_NE(crafts, nullptr);
    EXPECT_EQ(crafts, game->GetCraftManager());
    ASSERT_EQ(Line("GOB+ CCraft, viper"), 0);
    auto* viper = dynamic_cast<CCraft*>(Object("viper"));
    ASSERT_NE(viper, nullptr);
    EXPECT_EQ(crafts->GetCrafts(), (std::set<CCraft*>{viper}));
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("viper"), 0);
    EXPECT_TRUE(crafts->GetCrafts().empty());
}

TEST_F(VoskarGameTest, TheRenderArgumentOverridesTheSectionDefault)
{
    const char* argv[] = {"flightgame", "-Render: OpenGL "};
    CProgramArgs programArgs(2, argv);
    Build("\"LogToCout\"=1\r\n", kRendererKeys);
    CaptureStdout out;
    ASSERT_EQ(game->LoadRendererInfo(), 0);
    ASSERT_EQ(game->CreateRenderer(), 0);
    ASSERT_NE(game->GetCurrentRenderer(), nullptr);
    EXPECT_EQ(game->GetCurrentRenderer()->name, "opengl");
    EXPECT_EQ(game->GetDisplayMode().width, 320u);
    EXPECT_EQ(game->GetDisplayMode().colorDepth, 16u);
}

TEST_F(VoskarGameTest, RendererCommandsWithoutARendererSayNoCurrentRenderer)
{
    Build();
    std::string refusal;
    {
        CaptureStdout out;
        ASSERT_EQ(game->LoadRendererInfo(), 0);
        // The registry names none: refused, naming the registry and the key.
        EXPECT_EQ(game->CreateRenderer(), 1);
        EXPECT_EQ(game->GetRenderer(), nullptr);
        refusal = out.Take();
    }
    EXPECT_EQ(refusal.find("ERR:   The registry's \"Renderers\" section names no renderer (its default value, "
                           "@=\"NAME\", is missing): "),
              0u)
        << refusal;
    EXPECT_NE(refusal.find("zov.reg"), std::string::npos) << refusal;
    CaptureStdout out;
    EXPECT_EQ(Line("DumpFrame"), 1);
    EXPECT_EQ(Line("DebugTextures"), 1);
    EXPECT_EQ(Line("SetDisplayMode 640, 448, true"), 1);
    EXPECT_EQ(Line("ShowRenderers"), 0);
    EXPECT_EQ(Line("MouseRotate nobody"), 0);
    EXPECT_EQ(Line("ChangeRenderer"), 0);
    EXPECT_EQ(out.Take(), "ERR:   No current renderer\nERR:   No current renderer\nERR:   No current renderer\n"
                          "INFO:  Known renderers (no current renderer) -\n"
                          "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"
                          "ERR:   You must specify a new renderer name.\n");
}

TEST_F(VoskarGameTest, AnUnknownRendererNameSetsTheErrorArgument)
{
    Build("\"LogToCout\"=1\r\n", kRendererKeys);
    CaptureStdout out;
    ASSERT_EQ(game->LoadRendererInfo(), 0);
    CValueList args;
    args.Add(CValue("Vulkan"));
    std::string errorText;
    int32_t errorArgument = 0;
    EXPECT_EQ(game->ChangeRenderer(args, errorText, errorArgument), 0);
    EXPECT_EQ(errorArgument, 1);
    EXPECT_EQ(out.Take(), "ERR:   Unknown renderer \"Vulkan\" specified in \"changerenderer\" command\n");
    EXPECT_EQ(game->GetRenderer(), nullptr);
}

// --- RunScript and ShowVersion ---

TEST_F(VoskarGameTest, RunScriptFindsScriptsReportsStopsAndMissingFiles)
{
    BuildAndInitialize("\"LogToCout\"=1\r\n\"GameDir\"=\"gd\\\\\"\r\n");
    CaptureStdout out;
    EXPECT_EQ(Line("RunScript nothere.con"), 1);
    EXPECT_EQ(Line("RunScript nothere.con, noexistok"), 0);
    EXPECT_EQ(Line("RunScript drive.con"), 0);
    EXPECT_EQ(Line("RunScript c:\\drive.con"), 0);
    EXPECT_EQ(Line("RunScript \\drive.con"), 0);
    const std::string quiet = out.Take();
    EXPECT_NE(quiet.find("WARN:  The script \"nothere.con\" could not be found.\n"), std::string::npos) << quiet;
    // A name from a script is shown escaped: it starts no line of its own.
    CaptureStdout hostile;
    EXPECT_EQ(Line("RunScript \"x\nfake: \x1b[31m.con\""), 1);
    const std::string named = hostile.Take();
    EXPECT_NE(named.find("WARN:  The script \"x\\nfake: \\x1b[31m.con\" could not be found.\n"), std::string::npos)
        << named;
    // The registry keeps the directory's two backslashes as written.
    EXPECT_NE(quiet.find("successfully executed script file \"gd\\\\drive.con\""), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("successfully executed script file \"c:\\drive.con\""), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("successfully executed script file \"\\drive.con\""), std::string::npos) << quiet;

    CaptureStdout stop;
    EXPECT_EQ(Line("RunScript broken.con"), kScriptStoppedAtLine);
    const std::string stopped = stop.Take();
    EXPECT_NE(stopped.find("WARN:  \"RunScript\" command encountered an error in script file \"gd\\\\broken.con\"\n"
                           "WARN:  Last error line (2): \"nope 2\"\n"),
              std::string::npos)
        << stopped;
    EXPECT_EQ(Line("RunScript a, b, c"), kCommandWrongArgumentCount);

    // The report of the stopping line says what it answered and why: the
    // command's own message when it logged one, else the answer's meaning.
    const std::pair<const char*, std::string> reasons[] = {
        {"broken.con", "WARN:  The line answered 701 (unknown command): Unrecognized console command \"nope\"\n"},
        {"failing.con", "WARN:  The line answered 1 (failed)\n"},
        {"count.con", "WARN:  The line answered 702 (wrong number of arguments)\n"},
        {"refused.con", "WARN:  The line answered 703 (an argument the command does not take): \"SetMaxTargetDistance\" "
                        "refused: the distance \"nan\" is not a finite number.\n"},
        {"nested.con", "WARN:  The line answered 707 (a script it ran stopped at an error): The line answered 1 "
                       "(failed)\n"},
    };
    for (const auto& [name, reason] : reasons) {
        CaptureStdout said;
        EXPECT_EQ(Line(std::string("RunScript ") + name), kScriptStoppedAtLine) << name;
        const std::string text = said.Take();
        EXPECT_NE(text.find(reason), std::string::npos) << name << "\n" << text;
    }

    // Scripts the pack lists but cannot hand out are not called missing.
    const std::string pack = "/base.pak (ZOV_HOST_ROOT sets the directory)";
    const std::pair<const char*, std::string> listed[] = {
        {"empty.con", pack + " is empty.\n"},
        {"short.con", pack + " could not be read (length 1).\n"},
    };
    for (const auto& [name, ending] : listed) {
        CaptureStdout said;
        EXPECT_EQ(Line(std::string("RunScript ") + name), 1) << name;
        const std::string text = said.Take();
        const size_t start = text.find(std::string("WARN:  The script \"") + name + "\" in ");
        ASSERT_NE(start, std::string::npos) << text;
        EXPECT_EQ(text.find(ending, start), text.find('\n', start) + 1 - ending.size()) << text;
    }
}

TEST_F(VoskarGameTest, ShowVersionAndTheConsoleTitleCarryTheBuildAndTheAdditionalInfo)
{
    BuildAndInitialize("\"LogToCout\"=1\r\n\"AdditionalInfo\"=\"beta\"\r\n\"BuildOverride\"=\"57\"\r\n");
    CaptureStdout out;
    EXPECT_EQ(Line("ver"), 0);
    EXPECT_EQ(out.Take(), "HELP:  Welcome to \"Korvessan Taln Vandrellion\"\n"
                          "HELP:  Version 2.0, Build 57 (beta)\n"
                          "HELP:  Built Mar  1 2002, 11:48:31\n"
                          "HELP:  Running under Sony Playstation 2\n");
    EXPECT_EQ(game->GetConsoleTitle(), "Korvessan Taln Vandrellion (Ver: 2.0, Build 57 beta)");
}

// --- Initialisation ---

TEST_F(VoskarGameTest, InitialisationWithoutKeysKeepsTheDefaultsAndAddsTheFirstTasks)
{
    BuildAndInitialize("");
    EXPECT_EQ(game->GetBuildNumber(), 41u);
    EXPECT_EQ(game->GetConsoleTitle(), "Korvessan Taln Vandrellion (Ver: 2.0, Build 41)");
    EXPECT_EQ(GetLogEcho(), 0);
    EXPECT_TRUE(game->GetAdditionalInfo().empty());
    EXPECT_FALSE(game->IsFlushCacheOnView());
    std::vector<std::string> tasks;
    game->GetTaskManager().GetTaskNames(tasks);
    std::sort(tasks.begin(), tasks.end());  // started in the order of the name table
    EXPECT_EQ(tasks, (std::vector<std::string>{"commline", "console", "initgame", "messageloop", "overseer"}));
    ASSERT_NE(Named("ResMgr"), nullptr);
    EXPECT_NE(Object("_templates"), nullptr);  // the template manager has started
    ASSERT_NE(game->GetScene(), nullptr);
    EXPECT_EQ(Named("Scene"), dynamic_cast<CZOVObject*>(game->GetScene()));
    CResource* fresh = nullptr;
    ASSERT_EQ(game->GetResourceManager().CreateResource(CScene::kResTypeID, fresh, nullptr), 0);
    EXPECT_EQ(game->GetScene()->GetRefCount(), fresh->GetRefCount() + 1u);
    fresh->AddRef();
    game->GetResourceManager().ReleaseResource(fresh);
}

TEST_F(VoskarGameTest, ABuildOverrideThatIsNoNumberIsIgnored)
{
    BuildAndInitialize("\"BuildOverride\"=\"soon\"\r\n\"FlushCacheOnView\"=\"yes\"\r\n");
    EXPECT_EQ(game->GetBuildNumber(), 41u);
    EXPECT_TRUE(game->IsFlushCacheOnView());
}

TEST_F(VoskarGameTest, MaxProjectilesSetsTheLiveProjectileLimit)
{
    SetMaxProjectiles(0);
    BuildAndInitialize("\"MaxProjectiles\"=dword:00000007\r\n");
    EXPECT_EQ(GetMaxProjectiles(), 7u);
    SetMaxProjectiles(0);
}

// Counts the drone fighters the class manager destroys.
class CDestroyedDrones : public CClassMgrEventSink {
public:
    bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
    {
        if (event.ucKind == CClassMgrEvent::kObjectDestroying && event.pObject &&
            event.pObject->IsKindOf(CDroneFighter::kClassID))
            ++count;
        return true;
    }
    int count = 0;
};

TEST_F(VoskarGameTest, DestroyedWithoutItsShutDownTheGameDestroysTheDronesInFlightAndInThePool)
{
    BuildAndInitialize();
    CDestroyedDrones destroyed;
    GetClassManager()->AddSink(&destroyed);
    auto makeDrone = [] { return dynamic_cast<CDroneFighter*>(GetClassManager()->CreateObject(CDroneFighter::kClassID, nullptr)); };
    // A spare as the mission's load leaves it, one that flew and came back,
    // and one still out.
    CDroneFighter* spare = makeDrone();
    CDroneFighter* returned = makeDrone();
    CDroneFighter* flying = makeDrone();
    ASSERT_TRUE(spare && returned && flying);
    ReleaseProjectile(spare);
    game->GetProjectileCtrl()->AddProjectile(returned);
    returned->Update(16.0f);
    returned->Expire();
    game->GetProjectileCtrl()->Update(16.0f, 16.0f);
    game->GetProjectileCtrl()->AddProjectile(flying);
    flying->Update(16.0f);
    ASSERT_EQ(GetPooledProjectileCount(), 2u);
    ASSERT_EQ(game->GetProjectileCtrl()->GetProjectileCount(), 1u);
    ASSERT_EQ(destroyed.count, 0);
    game.reset();
    EXPECT_EQ(destroyed.count, 3);
    EXPECT_EQ(GetPooledProjectileCount(), 0u);
    GetClassManager()->RemoveSink(&destroyed);
}

TEST_F(VoskarGameTest, AFailedResourceConfigurationAnswersItsCodeAndTheDestructorCleansUp)
{
    Build();
    GetClassManager()->UnregisterObject("Config");  // the resource manager cannot configure
    CaptureStdout out;
    EXPECT_EQ(game->Initialize(0, 0), 1);
    game.reset();
    EXPECT_EQ(CAbsGameObjectDB::GetGOD(), nullptr);
    for (const char* name : {"Random", "ViewMgr", "3DEngine", "CameraMan", "Metabase", "TargetMgr", "WeaponsMgr", "CatalogMgr", "TemplateMgr", "PageMgr", "TaskMgr", "InputMgr",
                             "GameClock", "CtrlMgr", "ScriptEngine", "ProjectileCtrl", "CollisionTask", "Performance",
                             "FilterMgr", "ShieldCtrl", "CraftMgr", "LowHealthMgr", "TargetSetMgr", "_LightningCtrl", "_LittleLerperCtrl",
                             "_SurfaceCtrl", "GlobalGlueCtrl", "ZenthHostMgr",
                             "BombletMgr", "HiddenObjectMgr", "MissionStats", "BannerMgr", "Scene", "SimpleAIMgr", "AITask",
                             "MissionMgrTask",
                             "LevelOfDifficulty", "SaveGameVars"})
        EXPECT_EQ(Named(name), nullptr) << name;
}

class CFailingTask : public CTask {
public:
    int32_t Init(CTaskManager*) override { return 42; }
    int32_t Execute(float, float) override { return 0; }
};

TEST_F(VoskarGameTest, AFailedTaskStartShowsTheFatalMessageAndTheDestructorCleansUp)
{
    Build();
    CFailingTask failing;
    game->GetTaskManager().AddTask("zzfails", &failing, 0, CTaskManager::kTaskAtEnd);
    CaptureStdout out;
    EXPECT_EQ(game->Initialize(0, 0), 42);
    EXPECT_NE(out.Take().find("ERR:   Project Voskar: Fatal Error: The TaskManager did not initialize correctly."),
              std::string::npos);
    game.reset();
    EXPECT_EQ(CAbsGameObjectDB::GetGOD(), nullptr);
    EXPECT_EQ(Named("Scene"), nullptr);
    EXPECT_EQ(Named("InputMgr"), nullptr);
}

// --- Staged start-up ---

// Watches the main loop after every frame: runs the check of the pulse
// count just reached, and ends the loop once "InitGame" has gone.
class CFrameProbe : public CEventSink<CFramePulseEvent> {
public:
    CFrameProbe(CVoskarGame& game, std::map<uint32_t, std::function<void()>> checks)
        : mGame(game), mChecks(std::move(checks))
    {
        game.GetTaskManager().CFramePulseEventSource::AddSink(this);
    }
    ~CFrameProbe() { mGame.GetTaskManager().CFramePulseEventSource::RemoveSink(this); }
    bool HandleEvent(CFramePulseEvent&, CFramePulseEventSource*) override
    {
        const auto check = mChecks.find(mGame.GetInitPulses());
        if (check != mChecks.end()) {
            check->second();
            mChecks.erase(check);
        }
        if (!mGame.GetTaskManager().GetTask("InitGame")) mGame.GetTaskManager().Stop();
        return true;
    }
    size_t Remaining() const { return mChecks.size(); }

private:
    CVoskarGame& mGame;
    std::map<uint32_t, std::function<void()>> mChecks;
};

// Records the pause and resume notices the task manager sends.
class CPauseRecorder : public CEventSink<CPauseEvent> {
public:
    explicit CPauseRecorder(CTaskManager& tasks) : mTasks(tasks) { tasks.CPauseEventSource::AddSink(this); }
    ~CPauseRecorder() { mTasks.CPauseEventSource::RemoveSink(this); }
    bool HandleEvent(CPauseEvent& event, CPauseEventSource*) override
    {
        events.push_back(event.paused);
        return true;
    }
    std::vector<uint8_t> events;

private:
    CTaskManager& mTasks;
};

TEST_F(VoskarGameTest, TheStagesRunAtTheirCountsAndBuildTheRunningGame)
{
    // The platform's devices over the virtual pads and USB devices.
    CVirtualInput input;
    autoexec = "set $ran = yes\n";
    BuildAndInitialize("\"LogToCout\"=1\r\n",
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez\\InputDevices]\r\n"
                       "\"Playstation 2\"=\"CPS2Keyboard,CPS2Mouse,CPS2Joystick\"\r\n"
                       "\"NumJoysticks\"=dword:00000002\r\n");
    CTaskManager& tasks = game->GetTaskManager();
    auto suspended = [&](const char* name) {
        uint32_t runs = 0, interval = 0;
        float average = 0;
        bool isSuspended = false;
        EXPECT_EQ(tasks.GetTaskInfo(name, runs, average, interval, isSuspended), 0) << name;
        return isSuspended;
    };
    CController* animator = nullptr;
    CController* effects = nullptr;
    std::map<uint32_t, std::function<void()>> checks = {
        {4, [&] { EXPECT_EQ(tasks.GetTask("Input"), nullptr); }},
        {5, [&] { EXPECT_EQ(tasks.GetTask("Input"), &game->GetInputTask()); }},
        {30, [&] { EXPECT_TRUE(suspended("3D-Engine")); }},
        {40,
         [&] {
             EXPECT_NE(dynamic_cast<CCamera*>(Object("_external")), nullptr);
             EXPECT_NE(dynamic_cast<CCamera*>(Object("_external2")), nullptr);
             EXPECT_EQ(game->GetCameraMan()->GetPlayerCamera(0), Object("_external"));
             EXPECT_EQ(game->GetCameraMan()->GetPlayerCamera(1), Object("_external2"));
         }},
        {59, [&] { EXPECT_EQ(Named("FontMgr"), nullptr); }},
        // Published whether or not the default font could be registered
        // (no renderer is configured here, so it cannot).
        {60, [&] { EXPECT_EQ(Named("FontMgr"), static_cast<CZOVObject*>(game->GetFontManager())); }},
        {69, [&] { EXPECT_EQ(Named("DebugOut"), nullptr); }},
        {70,
         [&] {
             ASSERT_NE(game->GetDebugText(), nullptr);
             EXPECT_EQ(Named("DebugOut"), static_cast<CZOVObject*>(game->GetDebugText()));
         }},
        {109, [&] { EXPECT_EQ(Object("_ActiveObjectCtrl"), nullptr); }},
        {110,
         [&] {
             auto* active = dynamic_cast<CActiveObjectCtrl*>(Object("_ActiveObjectCtrl"));
             ASSERT_NE(active, nullptr);
             EXPECT_EQ(active, game->GetActiveObjectCtrl());
             EXPECT_EQ(active->GetActivationCount(), 1u);
             EXPECT_FALSE(active->IsVolatile());
             EXPECT_TRUE(game->GetFrameControllerTask().HoldsActive(active));
         }},
        {111, [&] { EXPECT_EQ(Object("_pagemgr"), nullptr); }},
        {112,
         [&] {
             // Activated and updated by the user-interface task.
             auto* pages = dynamic_cast<CController*>(Object("_pagemgr"));
             ASSERT_NE(pages, nullptr);
             EXPECT_EQ(pages, static_cast<CController*>(game->GetPageManager()));
             EXPECT_EQ(pages->GetActivationCount(), 1u);
             EXPECT_FALSE(pages->IsVolatile());
             EXPECT_TRUE(game->GetUIControllerTask().HoldsActive(pages));
             EXPECT_FALSE(game->GetFrameControllerTask().HoldsActive(pages));
             // Its command was registered at construction; the owner hook's
             // second registration is refused and changes nothing.
             std::string help;
             EXPECT_EQ(game->GetScriptEngine()->FindCommand("page+", help), 0);
         }},
        {139, [&] { EXPECT_EQ(tasks.GetTask("Collision"), nullptr); }},
        {149, [&] { EXPECT_EQ(Object("_ViewMgr"), nullptr); }},
        {150,
         [&] {
             // Named, activated and known to the database, so that the frame
             // controller task updates it.
             auto* views = dynamic_cast<CViewManager*>(Object("_ViewMgr"));
             ASSERT_NE(views, nullptr);
             EXPECT_EQ(views, game->GetViewManager());
             EXPECT_EQ(views->GetActivationCount(), 1u);
             EXPECT_FALSE(views->IsVolatile());
         }},
        {140, [&] { EXPECT_EQ(tasks.GetTask("Collision"), game->GetCollisionTask()); }},
        {209, [&] { EXPECT_EQ(tasks.GetTask("MissionMgr"), nullptr); }},
        {210, [&] { EXPECT_EQ(tasks.GetTask("MissionMgr"), game->GetMissionMgr()); }},
        {219,
         [&] {
             EXPECT_EQ(tasks.GetTask("AI"), nullptr);
             EXPECT_EQ(Named("AITask"), nullptr);
         }},
        {220,
         [&] {
             // Run each frame after the collision task; named for the
             // brains and the simple AI actors.
             EXPECT_EQ(tasks.GetTask("AI"), static_cast<CTask*>(game->GetAITask()));
             EXPECT_EQ(Named("AITask"), static_cast<CTask*>(game->GetAITask()));
             EXPECT_EQ(Named("SimpleAIMgr"), static_cast<CTask*>(game->GetAITask()));
             std::vector<std::string> order;
             tasks.GetTaskNames(order);
             const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
             EXPECT_LT(at("collision"), at("ai"));
             EXPECT_LT(at("ai"), static_cast<std::ptrdiff_t>(order.size()));
         }},
        {239, [&] { EXPECT_EQ(tasks.GetTask("Weapons"), nullptr); }},
        {240,
         [&] {
             // Run each frame after the collision task.
             EXPECT_EQ(tasks.GetTask("Weapons"), static_cast<CTask*>(game->GetWeaponsManager()));
             std::vector<std::string> order;
             tasks.GetTaskNames(order);
             const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
             EXPECT_LT(at("collision"), at("weapons"));
         }},
        {244, [&] { EXPECT_EQ(tasks.GetTask("ZenthHosts"), nullptr); }},
        {245,
         [&] {
             EXPECT_EQ(tasks.GetTask("ZenthHosts"), static_cast<CTask*>(game->GetZenthHostManager()));
             std::vector<std::string> order;
             tasks.GetTaskNames(order);
             EXPECT_EQ(order.back(), "zenthhosts");
         }},
        // The renderer's display mode is applied and rendering resumed.
        {49, [&] { EXPECT_TRUE(suspended("3D-Engine")); }},
        {50, [&] { EXPECT_FALSE(suspended("3D-Engine")); }},
        {190,
         [&] {
             // Registered, not activated: the mouse and move commands bind them.
             for (const char* name : {"_MouseRotate", "_MouseMove", "_FreeMove", "_Glue"}) {
                 auto* mover = dynamic_cast<CController*>(Object(name));
                 ASSERT_NE(mover, nullptr) << name;
                 EXPECT_EQ(mover->GetActivationCount(), 0u) << name;
                 EXPECT_FALSE(mover->IsVolatile()) << name;
             }
         }},
        {200,
         [&] {
             animator = dynamic_cast<CController*>(Object("_Animator"));
             ASSERT_NE(animator, nullptr);
             EXPECT_EQ(animator->GetActivationCount(), 1u);
             EXPECT_FALSE(animator->IsVolatile());
             EXPECT_TRUE(game->GetFrameControllerTask().HoldsActive(animator));
         }},
        {260,
         [&] {
             // No "Sound" value and no null 3D manager to fall back on: the
             // game goes on without sound; the music falls back to its null
             // manager.
             EXPECT_EQ(Named("2DSoundMgr"), nullptr);
             EXPECT_EQ(Named("3DSoundMgr"), nullptr);
             EXPECT_EQ(tasks.GetTask("Sound"), nullptr);
             EXPECT_NE(dynamic_cast<CNullStreamManager*>(Named("StreamMgr")), nullptr);
         }},
        {279, [&] { EXPECT_EQ(Object("_ShadowCtrl"), nullptr); }},
        {280,
         [&] {
             auto* shadows = dynamic_cast<CShadowCtrl*>(Object("_ShadowCtrl"));
             ASSERT_NE(shadows, nullptr);
             EXPECT_EQ(shadows, game->GetShadowCtrl());
             EXPECT_EQ(shadows->GetActivationCount(), 1u);
             EXPECT_FALSE(shadows->IsVolatile());
             EXPECT_TRUE(game->GetUIControllerTask().HoldsActive(shadows));
         }},
        {289, [&] { EXPECT_EQ(Object("_ParticleCtrl"), nullptr); }},
        {290,
         [&] {
             // Activated, updated with the user-interface controllers only;
             // particle systems made from now on reach it, and so do the
             // engine's panel notices.
             auto* particles = dynamic_cast<CParticleCtrl*>(Object("_ParticleCtrl"));
             ASSERT_NE(particles, nullptr);
             EXPECT_EQ(particles, game->GetParticleCtrl());
             EXPECT_EQ(particles->GetActivationCount(), 1u);
             EXPECT_FALSE(particles->IsVolatile());
             EXPECT_TRUE(game->GetUIControllerTask().HoldsActive(particles));
             EXPECT_FALSE(game->GetFrameControllerTask().HoldsActive(particles));
             CGOBCreateArgs args("_sparks");
             CZOVObject* sparks = GetClassManager()->CreateObjectByName("CFastParticles", &args);
             ASSERT_NE(sparks, nullptr);
             EXPECT_EQ(particles->GetSystems(), std::list<CParticleSystem*>{static_cast<CFastParticles*>(sparks)});
             CAbsGameObjectDB::GetGOD()->DestroyObjectByName("_sparks");
             EXPECT_TRUE(particles->GetSystems().empty());
         }},
        {294, [&] { EXPECT_EQ(Object("_LightningCtrl"), nullptr); }},
        {295, [&] { EXPECT_EQ(Object("_LittleLerperCtrl"), nullptr); }},
        {296, [&] { EXPECT_EQ(Object("_SurfaceCtrl"), nullptr); }},
        {298, [&] { EXPECT_EQ(Object("_GlobalGlueCtrl"), nullptr); }},
        {297, [&] { EXPECT_EQ(Object("_SimpleMover"), nullptr); }},
        {299,
         [&] {
             // Activated frame controllers, found by their lookup names too.
             const std::pair<const char*, CController*> effects[] = {
                 {"_LightningCtrl", game->GetLightningCtrl()},
                 {"_LittleLerperCtrl", game->GetLittleLerperCtrl()},
                 {"_SurfaceCtrl", game->GetSurfaceCtrl()},
                 {"_GlobalGlueCtrl", game->GetGlobalGlueCtrl()},
             };
             for (const auto& [name, controller] : effects) {
                 ASSERT_NE(controller, nullptr) << name;
                 EXPECT_EQ(Object(name), controller) << name;
                 EXPECT_EQ(controller->GetActivationCount(), 1u) << name;
                 EXPECT_FALSE(controller->IsVolatile()) << name;
                 EXPECT_TRUE(game->GetFrameControllerTask().HoldsActive(controller)) << name;
             }
             EXPECT_EQ(Named("_LittleLerperCtrl"), static_cast<CZOVObject*>(game->GetLittleLerperCtrl()));
             EXPECT_EQ(Named("_LightningCtrl"), static_cast<CZOVObject*>(game->GetLightningCtrl()));
             EXPECT_EQ(Named("_SurfaceCtrl"), static_cast<CZOVObject*>(game->GetSurfaceCtrl()));
             EXPECT_EQ(Named("GlobalGlueCtrl"), static_cast<CZOVObject*>(game->GetGlobalGlueCtrl()));
         }},
        {300,
         [&] {
             auto* mover = dynamic_cast<CSimpleMoveCtrl*>(Object("_SimpleMover"));
             ASSERT_NE(mover, nullptr);
             EXPECT_EQ(mover, game->GetSimpleMoveCtrl());
             EXPECT_EQ(mover->GetActivationCount(), 1u);
             EXPECT_FALSE(mover->IsVolatile());
             EXPECT_TRUE(game->GetFrameControllerTask().HoldsActive(mover));
         }},
        {304, [&] { EXPECT_EQ(Object("_HiddenObjectMgr"), nullptr); }},
        {305,
         [&] {
             // Registered under both names, not a controller to activate.
             CGameObject* hidden = Object("_HiddenObjectMgr");
             ASSERT_NE(hidden, nullptr);
             EXPECT_EQ(hidden, game->GetHiddenObjectManager());
             EXPECT_EQ(Named("HiddenObjectMgr"), game->GetHiddenObjectManager());
             EXPECT_FALSE(hidden->IsVolatile());
         }},
        {309, [&] { EXPECT_EQ(Object("_ShieldCtrl"), nullptr); }},
        {310,
         [&] {
             auto* shields = dynamic_cast<CShieldCtrl*>(Object("_ShieldCtrl"));
             ASSERT_NE(shields, nullptr);
             EXPECT_EQ(shields, game->GetShieldCtrl());
             EXPECT_EQ(Named("ShieldCtrl"), game->GetShieldCtrl());
             EXPECT_EQ(shields->GetActivationCount(), 1u);
             EXPECT_FALSE(shields->IsVolatile());
             EXPECT_TRUE(game->GetUIControllerTask().HoldsActive(shields));
             EXPECT_FALSE(game->GetFrameControllerTask().HoldsActive(shields));
         }},
        {350,
         [&] {
             effects = dynamic_cast<CController*>(Object("_EffectCtrl"));
             ASSERT_NE(effects, nullptr);
             EXPECT_EQ(effects->GetActivationCount(), 1u);
             auto* projectiles = dynamic_cast<CProjectileCtrl*>(Object("_ProjectileCtrl"));
             EXPECT_EQ(projectiles, game->GetProjectileCtrl());
             EXPECT_EQ(GetClassManager()->FindObject("ProjectileCtrl"), game->GetProjectileCtrl());
             if (projectiles) {
                 EXPECT_EQ(projectiles->GetActivationCount(), 1u);
                 EXPECT_TRUE(game->GetFrameControllerTask().HoldsActive(projectiles));
             }
             auto* origin = dynamic_cast<CActor*>(Object("_origin"));
             ASSERT_NE(origin, nullptr);
             EXPECT_TRUE(origin->IsHidden());
             ASSERT_NE(origin->GetNode(), nullptr);
             EXPECT_TRUE(origin->GetNode()->IsKindOf(CWorldNode::kClassID));
             // The built-in objects survive a rollback of the database.
             CAbsGameObjectDB::GetGOD()->DestroyVolatileObjects(false);
             EXPECT_EQ(Object("_Animator"), animator);
             EXPECT_EQ(Object("_EffectCtrl"), effects);
             EXPECT_EQ(Object("_HiddenObjectMgr"), game->GetHiddenObjectManager());
             EXPECT_NE(Object("_Glue"), nullptr);
         }},
        {359,
         [&] {
             EXPECT_EQ(Object("_director"), nullptr);
             EXPECT_EQ(Named("Director"), nullptr);
         }},
        {360,
         [&] {
             // Activated and updated with the periodic controllers, named,
             // and hearing the explosion manager's kill announcements; it
             // does not run until told to.
             auto* director = dynamic_cast<CDirector*>(Object("_director"));
             ASSERT_NE(director, nullptr);
             EXPECT_EQ(director, game->GetDirector());
             EXPECT_EQ(Named("Director"), static_cast<CZOVObject*>(director));
             EXPECT_EQ(director->GetActivationCount(), 1u);
             EXPECT_FALSE(director->IsVolatile());
             EXPECT_TRUE(game->GetPeriodicControllerTask().HoldsActive(director));
             EXPECT_FALSE(game->GetFrameControllerTask().HoldsActive(director));
             EXPECT_TRUE(game->GetExplosionManager()->GetKilledSource().HasSink(director));
             EXPECT_FALSE(director->IsRunning());
         }},
        // The clock runs, moved on and sped up, into the frame that resets
        // and pauses it.
        {369,
         [&] {
             tasks.StartGameClock();
             tasks.SetGameTime(5000.0f);
             tasks.SetTimeScale(2.0f);
         }},
        {380,
         [&] {
             CValue ran;
             EXPECT_EQ(game->GetScriptEngine()->GetGlobalVar("ran", ran), 0);
         }},
        {390,
         [&] {
             const std::string* binding = game->GetInputManager().GetRouter().GetKeyBinding(1, 0, true);
             ASSERT_NE(binding, nullptr);
             EXPECT_EQ(*binding, "inputtoconsolepriv");
             EXPECT_FALSE(game->IsGameInput());
         }},
        {410, [&] { EXPECT_TRUE(game->IsGameInput()); }},
    };
    CFrameProbe probe(*game, checks);
    CPauseRecorder pauses(tasks);
    CLogRecorder recorder;
    CaptureStdout out;
    EXPECT_EQ(game->Run(), 0);
    const std::string log = out.Take();
    EXPECT_TRUE(recorder.Has(kLogError, "Could not retrieve sound configuration data."));
    EXPECT_TRUE(recorder.Has(kLogError, "Could not initialize any sound system"));
    EXPECT_TRUE(recorder.Has(kLogError, "Could not retrieve music configuration data."));
    EXPECT_FALSE(recorder.Has(kLogError, "Could not initialize any music system"));
    EXPECT_EQ(probe.Remaining(), 0u);
    EXPECT_EQ(tasks.GetTask("InitGame"), nullptr);
    EXPECT_EQ(game->GetInitPulses(), 0u);
    EXPECT_EQ(game->GetScriptEngine()->HasBookmark("_Baseline"), 1);
    EXPECT_EQ(game->GetFontManager()->HasBookmark("_Baseline"), 1);
    EXPECT_EQ(game->GetTemplateManager()->HasBookmark("_Baseline"), 1);
    // Reset and paused at 370: stopped at time 0 and normal speed, and the
    // game was told of the pause.
    EXPECT_FALSE(tasks.IsGameClockRunning());
    EXPECT_EQ(tasks.GetGameTime(), 0.0f);
    EXPECT_EQ(tasks.GetTimeScale(), 1.0f);
    EXPECT_EQ(pauses.events, std::vector<uint8_t>{1});

    size_t at = 0;
    for (const char* line :
         {"INFO:  Starting input manager...", "ZovGL USB initialization success.",
          "INFO:  Loading renderer information...", "INFO:  Creating render object...",
          "INFO:  Preparing 3D-Engine task...", "INFO:  Creating external camera...",
          "INFO:  Loading standard fonts...", "INFO:  Starting debug text manager...", "INFO:  Starting the 3D-Engine task...", "INFO:  Initializing the periodic controllers tasks...",
          "INFO:  Initializing the frame controllers tasks...", "INFO:  Initializing active object controller ...",
          "INFO:  Initializing the page-manager controller...", "INFO:  Initializing the metabase...",
          "INFO:  Loading default class scripts...", "INFO:  Scheduling collision-detection task...",
          "INFO:  Initializing the view manager...", "INFO:  Initializing the mouse-rotate controller...", "INFO:  Initializing the mouse-move controller...",
          "INFO:  Initializing the free-move controller...", "INFO:  Initializing the glue controller...",
          "INFO:  Initializing the animation controller...", "INFO:  Scheduling Mission Mgr task...",
          "INFO:  Scheduling AI task...", "INFO:  Scheduling Weapons Manager task...",
          "INFO:  Scheduling Zenth Host Manager task...", "INFO:  Initializing the UI controller task...",
          "INFO:  Loading sound system...", "INFO:  Initializing shadow...",
          "INFO:  Initializing particle systems ...",
          "INFO:  Initializing lightning ...", "INFO:  Initializing little lerper ...",
          "INFO:  Initializing Surface ...",
          "INFO:  Initializing global glue controller...", "INFO:  Initializing simple-move controller...",
          "INFO:  Initializing hidden object manager...",
          "INFO:  Initializing shield controller ...", "INFO:  Initializing effect controller ...",
          "INFO:  Initializing the explosion system...", "INFO:  Creating origin ...", "INFO:  Creating Director...",
          "INFO:  Resetting and pausing the game clock...",
          "INFO:  Running autoexec script...", "successfully executed script file \"autoexec.con\"",
          "INFO:  Shutting down the game initialization task..."}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("Input Manager"), std::string::npos) << log;
    EXPECT_EQ(game->GetInputManager().GetJoystickCount(), 2u);
    EXPECT_EQ(game->GetInputManager().GetKeyboardCount(), 1u);
    EXPECT_EQ(game->GetInputManager().GetMouseCount(), 1u);
    game->Terminate();
}

TEST_F(VoskarGameTest, AFailingAutoExecLineIsFatalAndNamesTheLine)
{
    autoexec = "ShowVersion\nnope 2\nShowVersion\n";
    BuildAndInitialize();
    CaptureStdout out;
    EXPECT_EQ(game->Run(), 0);  // the loop ends after the fatal frame
    const std::string log = out.Take();
    EXPECT_EQ(game->GetInitPulses(), 380u);
    EXPECT_NE(log.find("ERR:   Project Voskar: Fatal Error:\n\nThe \"AutoExec.con\" file encountered an error.\n\n"
                       "Error line (2): \"nope 2\""),
              std::string::npos)
        << log;
    game->Terminate();
}

TEST_F(VoskarGameTest, AStartUpThatFailsAfterNamingTheDirectorLeavesNoNameOfItBehind)
{
    autoexec = "nope 2\n";
    BuildAndInitialize();
    CaptureStdout out;
    EXPECT_EQ(game->Run(), 0);
    ASSERT_NE(game->GetDirector(), nullptr);
    ASSERT_EQ(Named("Director"), static_cast<CZOVObject*>(game->GetDirector()));
    ASSERT_EQ(Named("FontMgr"), static_cast<CZOVObject*>(game->GetFontManager()));
    ASSERT_EQ(Named("DebugOut"), static_cast<CZOVObject*>(game->GetDebugText()));
    game.reset();  // no shut-down
    EXPECT_EQ(Named("Director"), nullptr);
    EXPECT_EQ(Named("FontMgr"), nullptr);
    EXPECT_EQ(Named("DebugOut"), nullptr);
}

// A thread the system will not start, asked for by a task in the middle of
// the staged start-up, ends the loop by its error; the game, half made, is
// then destroyed without its shut-down and takes down what it made, touching
// no task or object it has already deleted.
TEST_F(VoskarGameTest, AnErrorThatLeavesAFrameEndsTheRunAndTheHalfMadeGameIsTakenDown)
{
    class CRefusedTask : public CTask {
    public:
        int32_t Execute(float, float) override
        {
            if (++runs == 50) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return 0;
        }
        int runs = 0;
    } refused;
    autoexec = "ShowVersion\n";
    Build("\"LogToCout\"=1\r\n", kRendererKeys);
    game->GetTaskManager().AddTask("zzrefused", &refused, 0, CTaskManager::kTaskAtEnd);
    bool thrown = false;
    {
        CaptureStdout quiet;
        ASSERT_EQ(game->Initialize(0, 0), 0);
        try {
            game->Run();
        } catch (const std::system_error&) {
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(refused.runs, 50);
    EXPECT_LT(game->GetInitPulses(), 380u) << "the start-up was under way";
    EXPECT_NE(CAbsGameObjectDB::GetGOD(), nullptr);
    game.reset();  // no shut-down
    EXPECT_EQ(refused.GetState(), CTask::kTaskNotStarted);
    EXPECT_EQ(CAbsGameObjectDB::GetGOD(), nullptr);
    EXPECT_EQ(Named("Overseer"), nullptr);
    EXPECT_EQ(Named("TaskMgr"), nullptr);
}

TEST_F(VoskarGameTest, TheMainLoopRunsTheStartUpAndQuitEndsIt)
{
    autoexec = "ShowVersion\nQuit\n";
    BuildAndInitialize();
    CaptureStdout out;
    EXPECT_EQ(game->Run(), 0);
    EXPECT_EQ(game->GetInitPulses(), 380u);
    // The target sets are kept by the game's manager, which hears the
    // database's crafts, turrets and wings.
    ASSERT_NE(game->GetTargetSetManager(), nullptr);
    EXPECT_EQ(Named("TargetSetMgr"), static_cast<CZOVObject*>(game->GetTargetSetManager()));
    EXPECT_EQ(CTargeter::GetTargetSetMgr(), game->GetTargetSetManager());
    EXPECT_TRUE(game->GetTargetSetManager()->IsCraftRedirectorBound());
    game->Terminate();
    const std::string log = out.Take();
    EXPECT_NE(log.find("HELP:  Version 2.0, Build 41\n"), std::string::npos) << log;
    // Shut-down: the tasks and the database are gone, the names in its
    // list withdrawn; the ones the destructor holds on to stay until then.
    std::vector<std::string> names;
    game->GetTaskManager().GetTaskNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(CAbsGameObjectDB::GetGOD(), nullptr);
    EXPECT_EQ(game->GetScene(), nullptr);
    // The font manager no longer hears renderer changes and holds nothing.
    EXPECT_FALSE(game->CRenderChangeSource::HasSink(game->GetFontManager()));
    EXPECT_EQ(game->GetFontManager()->GetNumFonts(), 0u);
    for (const char* name : {"Director", "Scene", "DebugOut", "FontMgr", "3DEngine", "CameraMan", "Metabase", "TaskMgr", "CatalogMgr", "TemplateMgr", "TargetMgr",
                             "WeaponsMgr", "PageMgr", "GameClock", "AITask", "Config", "ProjectileCtrl", "CollisionTask", "Performance", "Random", "FilterMgr",
                             "ViewMgr", "ScriptEngine", "MissionMgrTask", "LevelOfDifficulty", "SaveGameVars", "CraftMgr",
                             "ZenthHostMgr", "HiddenObjectMgr", "_LightningCtrl", "_LittleLerperCtrl", "BannerMgr",
                             "TargetSetMgr"})
        EXPECT_EQ(Named(name), nullptr) << name;
    EXPECT_EQ(game->GetTargetSetManager(), nullptr);
    // The director left the kill announcements with the database.
    EXPECT_FALSE(game->GetExplosionManager()->GetKilledSource().HasSink(game->GetDirector()));
    EXPECT_NE(Named("InputMgr"), nullptr);
    EXPECT_NE(Named("CtrlMgr"), nullptr);
    EXPECT_NE(Named("_SurfaceCtrl"), nullptr);
    EXPECT_NE(Named("ShieldCtrl"), nullptr);
    EXPECT_NE(Named("MissionStats"), nullptr);
    EXPECT_NE(Named("GlobalGlueCtrl"), nullptr);
    EXPECT_NE(Named("BombletMgr"), nullptr);
    EXPECT_NE(Named("LowHealthMgr"), nullptr);
    EXPECT_NE(Named("SimpleAIMgr"), nullptr);
    game.reset();
    EXPECT_EQ(Named("SimpleAIMgr"), nullptr);
    EXPECT_EQ(Named("InputMgr"), nullptr);
    EXPECT_EQ(Named("CtrlMgr"), nullptr);
    EXPECT_EQ(Named("ShieldCtrl"), nullptr);
    EXPECT_EQ(Named("MissionStats"), nullptr);
    EXPECT_EQ(Named("GlobalGlueCtrl"), nullptr);
    EXPECT_EQ(Named("BombletMgr"), nullptr);
}

TEST_F(VoskarGameTest, ATurretMadeInTheRunningGameIsUpdatedByTheAITask)
{
    BuildAndInitialize();
    CTurret* turret = nullptr;
    // A turret's count of updates starts from the turrets made before it
    // in the process.
    uint32_t made = 0;
    uint32_t updates = 0;
    std::vector<CSimpleAI*> held;
    CTaskManager& tasks = game->GetTaskManager();
    CFrameProbe probe(*game, {{230,
                               [&] {
                                   made = CTurret::GetInstanceCount();
                                   ASSERT_EQ(Line("GOB+ CTurret, gun"), 0);
                                   turret = dynamic_cast<CTurret*>(Object("gun"));
                                   ASSERT_NE(turret, nullptr);
                                   EXPECT_EQ(turret->GetUpdateCounter(), made);
                                   // Game time passes from here on.
                                   tasks.SetFrameRate(60.0f);
                                   tasks.ResumeGameClock();
                               }},
                              {300, [&] {
                                   updates = turret ? turret->GetUpdateCounter() - made : 0;
                                   // Read in the run: its end unloads the world.
                                   held = game->GetAITask()->GetSimpleAIs();
                               }}});
    CaptureStdout out;
    EXPECT_EQ(game->Run(), 0);
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(held, std::vector<CSimpleAI*>{turret});
    EXPECT_GT(updates, 0u);
}

TEST_F(VoskarGameTest, AStartUpStoppedAfterSchedulingTheAITaskLeavesNoNameBehind)
{
    BuildAndInitialize();
    {
        CFrameProbe probe(*game, {{225, [&] { game->GetTaskManager().Stop(); }}});
        CaptureStdout out;
        game->Run();
    }
    ASSERT_EQ(Named("AITask"), static_cast<CTask*>(game->GetAITask()));
    game.reset();
    EXPECT_EQ(Named("AITask"), nullptr);
    EXPECT_EQ(Named("SimpleAIMgr"), nullptr);
}

TEST_F(VoskarGameTest, TheFramePulseResetsThePerformanceTimesEveryThirtiethFrame)
{
    Build();
    CPerformance* performance = FindNamedObject<CPerformance>("Performance");
    performance->Enable(1);
    CFramePulseEvent pulse;
    for (uint32_t frame = 0; frame < 61; ++frame) {
        performance->GetRoot()->AddTime(1.0f);
        game->HandleEvent(pulse, nullptr);
        const bool reset = frame % 30 == 0;
        EXPECT_EQ(performance->GetRoot()->GetTime() == 0.0f, reset) << frame;
    }
    EXPECT_EQ(game->GetFrameCount(), 61u);
    // Every pulse clears the collision task's counters.
    game->GetCollisionTask()->GetCounters().sectorsChecked = 5;
    game->GetCollisionTask()->GetCounters().terrainFollowingChecks = 2;
    game->HandleEvent(pulse, nullptr);
    EXPECT_EQ(game->GetCollisionTask()->GetCounters().sectorsChecked, 0u);
    EXPECT_EQ(game->GetCollisionTask()->GetCounters().terrainFollowingChecks, 0u);
}

}  // namespace
