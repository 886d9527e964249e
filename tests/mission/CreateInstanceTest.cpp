// The "createinstance" and "loadscene" nodes of mission files, applied by
// the initialised application's own filter manager over the sample
// package, its AI and flight files and the sample class library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/Log.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "game/GameCommandFixture.h"
#include "gameflow/MissionPlayerInfo.h"
#include "god/Actor.h"
#include "engine3d/SGNode.h"
#include "engine3d/Scenegraph.h"
#include "god/GameObjectClass.h"
#include "mission/MissionMgrTask.h"
#include "mission/filters/CreateInstanceFilter.h"
#include "motion/FlightModel.h"
#include "script/scene/Scene.h"
#include "script/scene/TemplateManager.h"
#include "storage/FilterManager.h"
#include "storage/VrmlParseTree.h"
#include "weapons/WeaponsGroup.h"
#include "support/LogRecorder.h"
#include "support/SampleHostRoot.h"
#include "support/VrmlText.h"

namespace {

// Minimal start-up: the player's flight controller "_fm" and nothing else.
constexpr const char* kAutoExec = "GOB+ CPlayerFlightModel, _fm\n";

class CreateInstance : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        std::vector<std::pair<std::string, std::string>> items = {{"AutoExec.con", kAutoExec}};
        for (const char* name : {"default.ai", "turret.ai", "default.flt", "fighter.flt", "fighter_boost.flt",
                                 "fighter_brake.flt", "wingman.flt", "common.scene", "sample.scene",
                                 "m01_informant.scene", "sample_start.con", "sample.ctrl", "sample.zpdata",
                                 "m01wingman.ai", "m01enemy.ai", "m01raider.ai", "player.ai"})
            items.emplace_back(name, SampleFile(name));
        // Two more AI files, so that a binding shows which one it used.
        items.emplace_back("player2.ai", SampleFile("default.ai"));
        items.emplace_back("wing.ai", SampleFile("default.ai"));
        for (const auto& entry : std::filesystem::directory_iterator(SourceDir() / "build/sample-geometry"))
            items.emplace_back(entry.path().filename().string(), SampleGeometryFile(entry.path().filename().string()));
        WritePack("base.pak", items);
        std::filesystem::create_directories(host.Path() / "classes");
        std::filesystem::copy_file(SourceDir() / "data/disc/ZOVRNM/CLASSES/COMMON.PAK",
                                   host.Path() / "classes/Common.pak");
        WriteRegistry("\"Packages\"=\"base.pak\"\r\n\"ClassLibs\"=\"classes\"\r\n\"LogToCout\"=0\r\n" + RecordingRendererKeys(kConfigKey));
        CaptureStdout quiet;
        game = std::make_unique<CVoskarGame>();
        GetConsole()->Close();
        ASSERT_EQ(game->Initialize(0, 0), 0);
        {
            CStopAfterStartup stop(*game);
            game->Run();
        }
        ASSERT_EQ(game->GetTaskManager().GetTask("InitGame"), nullptr);
        filters = FindNamedObject<CFilterManager>("FilterMgr");
        ASSERT_NE(filters, nullptr);
        database = CAbsGameObjectDB::GetGOD();
        ASSERT_NE(database, nullptr);
    }

    // Reads and applies the file: the filter manager's answer.
    int32_t Load(const std::string& text)
    {
        trees.push_back(std::make_unique<CVrmlParseTree>());
        const int32_t read = ReadVrmlText("#VRML V2.0 utf8\n" + text, *trees.back());
        EXPECT_EQ(read, 0) << text;
        if (read != 0) return read;
        return filters->ProcessParseTree(*trees.back(), nullptr, true);
    }
    template <class T = CGameObject>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(database->FindObjectByName(name));
    }
    std::string ClassOf(const std::string& name)
    {
        CGameObject* object = Find(name);
        const CClassInfo* info = object && object->GetClass() ? object->GetClass()->GetClassInfo() : nullptr;
        return info ? info->GetName() : "<none>";
    }
    static CVector3 Position(CActor& actor)
    {
        const float* at = actor.GetNode()->GetLocalPosition();
        return CVector3(at[0], at[1], at[2]);
    }
    CMissionPlayerInfo& Players() { return *FindNamedObject<CMissionPlayerInfo>("MissionPlayerInfo"); }
    // The AI file the craft's brain was built from.
    std::string BrainFile(const std::string& craft)
    {
        auto* brain = Find<CBrain>(craft + "ai");
        const CResource* file = brain ? brain->GetAIFileResource() : nullptr;
        return file && file->GetName() ? *file->GetName() : "<none>";
    }

    CFilterManager* filters = nullptr;
    CAbsGameObjectDB* database = nullptr;
    std::vector<std::unique_ptr<CVrmlParseTree>> trees;
};

TEST_F(CreateInstance, PlacesTheActorAndCopiesItsFieldsAsProperties)
{
    CLogRecorder log;
    ASSERT_EQ(Load("CreateInstance { class \"CSampleAIFighter\" name \" Box \" ai \"none\" position [ 1 2 3 ]\n"
                   "  orientation [ 1 2 3 4 5 6 7 8 9 ] label [ \"first\" \"second\" ] weight 2.5\n"
                   "  armed TRUE inner [ CreateInstance { } ] }\n"
                   "CreateInstance { class \"CActor\" name \"box\" weight 9 }\n"),
              0);
    auto* box = Find<CActor>("box");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetNode(), nullptr);
    EXPECT_EQ(Position(*box), CVector3(1, 2, 3));
    const CMatrix3& rotation = box->GetNode()->GetLocalRotation();
    EXPECT_EQ((std::vector<float>{rotation.m[0][0], rotation.m[0][1], rotation.m[0][2]}),
              (std::vector<float>{1, 4, 7}));
    EXPECT_EQ((std::vector<float>{rotation.m[0][0], rotation.m[1][0], rotation.m[2][0]}),
              (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(box->GetProperty("label").ToString(), "first");
    EXPECT_TRUE(log.Has(kLogWarning, "property label in object box is a list of strings"));
    // The second node of that name made nothing and changed nothing.
    EXPECT_FLOAT_EQ(box->GetProperty("weight").AsFloat(), 2.5f);
    EXPECT_TRUE(box->GetProperty("armed").AsBool());
    EXPECT_TRUE(box->GetProperty("inner").IsEmpty());
    EXPECT_TRUE(log.Has(kLogWarning, "property inner in object box is an unsupported type"));
    EXPECT_EQ(log.Count(kLogWarning, "object box"), 2u);
}

TEST_F(CreateInstance, ShortTransformsAreIgnoredWithAWarning)
{
    CLogRecorder log;
    ASSERT_EQ(Load("CreateInstance { class \"CSampleAIFighter\" name \"box\" ai \"none\" position [ 4 5 ]\n"
                   "  orientation [ 0 1 ]\n"
                   "  tag \"kept\" }\n"),
              0);
    auto* box = Find<CActor>("box");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetNode(), nullptr);
    EXPECT_EQ(Position(*box), CVector3(0, 0, 0));
    EXPECT_EQ(box->GetNode()->GetLocalRotation().m[0][1], 0.0f);
    EXPECT_EQ(box->GetProperty("tag").ToString(), "kept");
    EXPECT_TRUE(log.Has(kLogWarning, "position of object box"));
    EXPECT_TRUE(log.Has(kLogWarning, "orientation of object box"));
}

TEST_F(CreateInstance, MissingOrBadRequiredFieldsStopTheFile)
{
    struct Case {
        const char* text;
        int32_t result;
    };
    for (const Case& c : {Case{"CreateInstance { name \"a\" }", 17100}, Case{"CreateInstance { class \"CActor\" }", 17100},
                          Case{"CreateInstance { class 5 name \"a\" }", 17100},
                          Case{"CreateInstance { class \"CActor\" name TRUE }", 17100},
                          Case{"CreateInstance { class \"CNoSuchClass\" name \"a\" }", 0},
                          // The database refuses the player alias: the craft goes, with its
                          // model's emitter (the sanitizer build sees a leak otherwise).
                          Case{"CreateInstance { class \"CSampleFighter\" name \"_player\" }", 1}}) {
        CLogRecorder log;
        EXPECT_EQ(Load(std::string(c.text) + "\nCreateInstance { class \"CActor\" name \"after\" }"), c.result)
            << c.text;
        EXPECT_EQ(Find("after") != nullptr, c.result == 0) << c.text;
        if (c.result == 0) {
            EXPECT_TRUE(log.Has(kLogError, "Unable to create object of type CNoSuchClass."));
        }
        if (Find("after")) database->DestroyObjectByName("after");
    }
    // Without a database the node cannot place anything.
    CCreateInstanceFilter filter;
    CVrmlParseTree tree;
    ASSERT_EQ(ReadVrmlText("#VRML V2.0 utf8\nCreateInstance { class \"CActor\" name \"x\" }", tree), 0);
    std::vector<CVrmlNode*> children;
    CZOVObject* childContext = nullptr;
    CZOVObject* childParent = nullptr;
    CLogRecorder log;
    ASSERT_EQ(tree.GetNodes().size(), 1u);
    EXPECT_EQ(filter.HandleNode(*tree.GetNodes()[0], nullptr, "", nullptr, children,
                                childContext, nullptr, childParent),
              1);
    EXPECT_EQ(log.Count(kLogError, "x"), 1u);
}

TEST_F(CreateInstance, KeptObjectsAreMadeOnceAndTheBookmarkPrecedesTheOthers)
{
    const std::string file =
        "CreateInstance { class \"CSampleAIFighter\" name \"ucl_ship\" ai \"none\"\n"
        "  modelviewer \"a:default.pmdl|default.pmdl|b:samplescene.pmdl|c:\" }\n"
        "CreateInstance { class \"CActor\" name \"other\" }\n";
    CTemplateManager* templates = game->GetTemplateManager();
    const size_t before = templates->GetTemplateCount();
    CLogRecorder log;
    ASSERT_EQ(Load(file), 0);
    auto* kept = Find<CActor>("ucl_ship");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->IsHidden());
    EXPECT_FALSE(kept->IsEnabled());
    EXPECT_EQ(kept->GetCollisionFlags() & 3, 0);
    // The class's model, "default.pmdl" once, "samplescene.pmdl" and the
    // item "c:" as a whole (no such model).
    EXPECT_EQ(templates->GetTemplateCount(), before + 3);
    EXPECT_FALSE(log.Has(kLogWarning, "loaded already"));

    ASSERT_EQ(database->HasBookmark("ucl_bookmark"), 1);
    ASSERT_EQ(database->RevertToBookmark("ucl_bookmark"), 0);
    EXPECT_EQ(Find("other"), nullptr);
    ASSERT_EQ(Find("ucl_ship"), kept);

    // Applied again while the bookmark stands: the kept object is not made
    // again, even when it is gone; the others are.
    database->DestroyObjectByName("ucl_ship");
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(Find("ucl_ship"), nullptr);
    EXPECT_NE(Find("other"), nullptr);
}

TEST_F(CreateInstance, PlayerOneReplacementStandsInOnlyForAOnePlayerStoryCraft)
{
    CMissionMgrTask* missions = game->GetMissionMgr();
    missions->SetPlayer1Replacement("CSampleAIFighter");
    missions->SetReplacementSuspended(false);
    struct Case {
        const char* name;
        const char* ai;
        int players;
        bool bonus;
        bool training;
        const char* expected;
    };
    for (const Case& c : {Case{"story", "player", 1, false, false, "CSampleAIFighter"},
                          Case{"two", "player", 2, false, false, "CSampleFighter"},
                          Case{"bonus", "player", 1, true, false, "CSampleFighter"},
                          Case{"training", "player", 1, false, true, "CSampleFighter"},
                          Case{"first", "player1", 1, false, false, "CSampleFighter"}}) {
        Players().SetNumPlayers(static_cast<uint8_t>(c.players));
        Players().SetBonusMission(c.bonus);
        Players().SetTrainingMission(c.training);
        CaptureStdout quiet;
        Load(std::string("CreateInstance { class \"CSampleFighter\" name \"") + c.name + "\" ai \"" + c.ai +
             "\" fm \"none\" }");
        EXPECT_EQ(NormalizedKey(ClassOf(c.name)), NormalizedKey(c.expected)) << c.name;
    }
}

TEST_F(CreateInstance, PlayerCraftTakesThePlayersControls)
{
    CLogRecorder log;
    ASSERT_EQ(Load("CreateInstance { class \"CSampleFighter\" name \"pilot\" ai \"player\" fm \"fighter.flt\" "
                   "position [ 0 0 50 ] }"),
              0);
    auto* controls = Find<CFlightModel>("_fm");
    ASSERT_NE(controls, nullptr);
    EXPECT_NE(controls->GetFlightInfo(), nullptr);
    EXPECT_EQ(database->GetPlayer(0), Find("pilot"));
    EXPECT_FALSE(log.Has(kLogError, ""));

    // Without the controller the binding fails and the file stops.
    database->DestroyObjectByName("_fm");
    EXPECT_EQ(Load("CreateInstance { class \"CSampleFighter\" name \"pilot2\" ai \"player\" }"), 1);
    EXPECT_TRUE(log.Has(kLogError, "Error processing player bindings for pilot2."));
    EXPECT_NE(Find("pilot2"), nullptr);
}

TEST_F(CreateInstance, AICraftsAreBoundWithTheirFileAndFlightModel)
{
    CLogRecorder log;
    ASSERT_EQ(Load("CreateInstance { class \"CSampleAIFighter\" name \"ai1\" }\n"
                   "CreateInstance { class \"CSampleFighter\" name \"p2\" ai \"player2\" }\n"
                   "CreateInstance { class \"CSampleFighter\" name \"wing2\" ai \"Player2:wing.ai\" }\n"
                   "CreateInstance { class \"CSampleAIFighter\" name \"nofm\" fm \"none\" }\n"
                   "CreateInstance { class \"CSampleAIFighter\" name \"idle\" ai \"none\" }\n"),
              0);
    EXPECT_EQ(BrainFile("ai1"), "default.ai");
    EXPECT_EQ(BrainFile("p2"), "player2.ai");
    EXPECT_EQ(BrainFile("wing2"), "wing.ai");
    EXPECT_EQ(BrainFile("nofm"), "default.ai");
    EXPECT_EQ(Find("idleai"), nullptr);
    auto* model = Find<CFlightModel>("ai1fm");
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model->GetFlightInfo(), nullptr);
    EXPECT_EQ(Find("nofmfm"), nullptr);
    EXPECT_NE(game->GetAITask()->FindBrain(Find("ai1")->GetNetID()), nullptr);
    EXPECT_FALSE(log.Has(kLogError, ""));

    EXPECT_EQ(Load("CreateInstance { class \"CSampleAIFighter\" name \"lost\" fm \"default.ai\" }"), 1);
    EXPECT_TRUE(log.Has(kLogError, "Unable to find flight model information resource."));
}

TEST_F(CreateInstance, TurretTextsAreAttachedInOrderWithoutGaps)
{
    CLogRecorder log;
    ASSERT_EQ(Load("CreateInstance { class \"CSampleAIFighter\" name \"gapped\" turrethack2 \"_gun|default.flt|turret.ai\" }\n"
                   "CreateInstance { class \"CSampleAIFighter\" name \"short\" turrethack1 \"_gun|default.flt\" }\n"
                   "CreateInstance { class \"CSampleAIFighter\" name \"lonely\" turrethack1 \"_gun|default.flt|turret.ai\"\n"
                   "  playerturrethack2 \"_gun|default.flt|turret.ai|x\" }\n"),
              0);
    EXPECT_FALSE(log.Has(kLogWarning, "gapped"));
    EXPECT_TRUE(log.Has(kLogWarning, "Unable to parse turrethack1 property on actor short."));
    EXPECT_TRUE(log.Has(kLogWarning,
                        "Child lonely_gun of actor lonely is not a craft or does not exist; unable to attach turret."));
    EXPECT_TRUE(log.Has(kLogWarning, "Child lonely_gun of actor lonely is not a craft; unable to attach turret."));
    EXPECT_TRUE(log.Has(kLogInfo, "No actor of name lonely_gun to set NoDirector true on."));
}

TEST_F(CreateInstance, TurretsOfChildCraftsServeTheirOwnersBrain)
{
    // The turret craft is a child of the actor, made before the turrets are
    // attached.
    CLogRecorder log;
    CZOVObject* made = GetClassManager()->CreateObjectByName("CSampleAIFighter", nullptr);
    auto* gun = dynamic_cast<CCraft*>(made);
    ASSERT_NE(gun, nullptr);
    gun->SetName("_gun");
    ASSERT_EQ(Load("CreateInstance { class \"CSampleAIFighter\" name \"ship\" ai \"none\" }"), 0);
    ASSERT_EQ(database->AddObject(gun, Find("ship")), 0);
    auto* ship = Find<CActor>("ship");
    ship->SetProperty("ai", CValue("default.ai"));
    ship->SetProperty("turrethack1", CValue("\\_gun|default.flt|turret.ai"));
    ship->SetProperty("playerturrethack2", CValue("\\_gun|default.flt|turret.ai"));
    CCreateInstanceFilter filter;
    ASSERT_EQ(Run("BindAI ship, default.ai, CFlightModelPYAICtrl").result, 0);
    filter.AttachTurret(*ship, "turrethack1");
    auto* sub = Find<CSubBrain>("ship\\_gunai");
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(Find<CFlightModel>("ship\\_gunfm"), nullptr);
    filter.SetTurretNoDirector(*ship, "playerturrethack2");
    EXPECT_TRUE(gun->GetProperty("nodirector").AsBool());
    // A player turret whose file builds a sub-brain needs an owner suffix.
    database->DestroyObjectByName("ship\\_gunai");
    database->DestroyObjectByName("ship\\_gunfm");
    filter.AttachPlayerTurret(*ship, "playerturrethack2");
    EXPECT_TRUE(log.Has(kLogWarning,
                        "Unable to determine brain to which subbrain _gunai for turret ship\\_gun should be subservient."));
}

TEST_F(CreateInstance, SampleMissionPlacesAndBindsItsCraftsWithoutAWarning)
{
    CLogRecorder log;
    ASSERT_EQ(Load(SampleFile("m01_informant.wrl")), 0);
    auto* pilot = Find<CActor>("pilot");
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(database->GetPlayer(0), pilot);
    EXPECT_FLOAT_EQ(pilot->GetPositionY(), -1500.0f);
    ASSERT_NE(Find<CFlightModel>("_fm"), nullptr);
    EXPECT_NE(Find<CFlightModel>("_fm")->GetFlightInfo(), nullptr);
    for (const auto& [craft, file] : {std::pair<const char*, const char*>{"wingman1", "m01wingman.ai"},
                                      {"enemy1", "m01enemy.ai"}}) {
        CGameObject* object = Find(craft);
        ASSERT_NE(object, nullptr) << craft;
        EXPECT_NE(game->GetAITask()->FindBrain(object->GetNetID()), nullptr) << craft;
        EXPECT_EQ(BrainFile(craft), file);
    }
    EXPECT_NE(Find("failpoint"), nullptr);
    // Its own stage: the load's rollback takes the start-up's scene away.
    EXPECT_NE(dynamic_cast<CScenegraph*>(Find("land")), nullptr) << "the sample scene's hills";
    // The mission stages the sample scene, whose fog lines and start script
    // ask for a renderer this fixture does not have; nothing else may warn.
    const std::set<std::string> noRenderer = {"No current renderer",
                                              "Error encountered running Console Script resource \"sample_start.con\".",
                                              "Error Line No.: 3, \"ropt startscript, done\""};
    for (const auto& [level, line] : log.lines) {
        if (!noRenderer.count(line)) {
            EXPECT_LT(level, kLogWarning) << line;
        }
    }
}

// A restart of the sample mission after its end sequence's flyby, which
// gave the player's craft to "player.ai" and took the pad's controller off
// it: the world goes back to the mission's start mark and the file is read
// again. The mission is then as its first load made it: the player's craft
// new at its start, flown by the pad and by no brain, the AI crafts with
// their own brains.
TEST_F(CreateInstance, SampleMissionsRestartBuildsItsCraftsAgain)
{
    ASSERT_EQ(Load(SampleFile("m01_informant.wrl")), 0);
    for (const char* line : {"set _player.invincible = true", "bindai _player, player.ai, cflightmodelpyaictrl",
                             "ctrl- _fm", "warp _player, failpoint"})
        ASSERT_EQ(Run(line).result, 0) << line;
    ASSERT_NE(game->GetAITask()->FindBrainForActor(database->GetPlayer(0)), nullptr);
    ASSERT_EQ(database->RevertToBookmark("ucl_bookmark"), 0);

    CLogRecorder log;
    ASSERT_EQ(Load(SampleFile("m01_informant.wrl")), 0);
    auto* pilot = dynamic_cast<CActor*>(database->GetPlayer(0));
    ASSERT_NE(pilot, nullptr);
    EXPECT_FLOAT_EQ(pilot->GetPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(pilot->GetPositionY(), -1500.0f);
    EXPECT_FALSE(pilot->GetProperty("invincible").AsBool());
    ASSERT_NE(Find<CFlightModel>("_fm"), nullptr);
    EXPECT_EQ(Find<CFlightModel>("_fm")->GetActor(), pilot);
    EXPECT_EQ(game->GetAITask()->FindBrainForActor(pilot), nullptr);
    for (const char* craft : {"wingman1", "enemy1"}) {
        CGameObject* object = Find(craft);
        ASSERT_NE(object, nullptr) << craft;
        EXPECT_NE(game->GetAITask()->FindBrainForActor(object), nullptr) << craft;
    }
    EXPECT_FALSE(log.Has(kLogError, "")) << "an error reading the mission again";
}

// The mission's fight: the three fighters may be targeted, and once play
// has begun the wingman and the enemy, whose brains started while the
// mission loaded, pick each other (the enemy's nearest opponent is the
// wingman, which it meets nose to nose).
TEST_F(CreateInstance, SampleMissionsAICraftsPickEachOtherOncePlayBegins)
{
    ASSERT_EQ(Load(SampleFile("m01_informant.wrl")), 0);
    auto* targets = FindNamedObject<CTargetManager>("TargetMgr");
    ASSERT_NE(targets, nullptr);
    for (const char* name : {"pilot", "wingman1", "enemy1"}) EXPECT_TRUE(targets->IsListed(Find(name))) << name;
    auto* wingman = Find<CCraft>("wingman1");
    auto* enemy = Find<CCraft>("enemy1");
    ASSERT_NE(wingman, nullptr);
    ASSERT_NE(enemy, nullptr);
    // Half a second of play, in frames of 16 ms.
    for (int frame = 0; frame < 30; ++frame) game->GetAITask()->Execute(16.0f, 16.0f);
    EXPECT_EQ(wingman->GetTarget(), static_cast<CGameObject*>(enemy));
    EXPECT_EQ(enemy->GetTarget(), static_cast<CGameObject*>(wingman));
}

// The class library's mission crafts derive from the sample fighter's craft
// and name their own AI file: they show and fly what the fighter does, the
// wingman and the enemy with its laser and missiles, the raider with its
// laser and drone bay. Flown by their brains, they carry no HUD page; the
// player's fighter does.
TEST_F(CreateInstance, CraftsOfDerivedLibraryClassesArePlacedArmedAndFlownByTheirOwnBrain)
{
    CLogRecorder log;
    ASSERT_EQ(Load("CreateInstance { class \"CM01Wingman\" name \"_w\" affiliation \"friendly\" position 1 2 3 }\n"
                   "CreateInstance { class \"CM01Enemy\" name \"_e\" affiliation \"hostile\" position 4 5 6 }\n"
                   "CreateInstance { class \"CM01Raider\" name \"_r\" affiliation \"hostile\" position 7 8 9 }\n"
                   "CreateInstance { class \"CSampleFighter\" name \"_f\" ai \"default.ai\" }"),
              0);
    auto* fighter = Find<CCraft>("_f");
    ASSERT_NE(fighter, nullptr);
    ASSERT_NE(fighter->GetNode(), nullptr);
    EXPECT_EQ(fighter->GetProperty("hud").ToString(), "samplehud.page");
    struct SCase {
        const char* craft;
        const char* file;
        float y;
        const char* secondary;
    };
    for (const auto& [craft, file, y, secondary] : {SCase{"_w", "m01wingman.ai", 2.0f, "missiles"},
                                                     SCase{"_e", "m01enemy.ai", 5.0f, "missiles"},
                                                     SCase{"_r", "m01raider.ai", 8.0f, "drones"}}) {
        auto* object = Find<CCraft>(craft);
        ASSERT_NE(object, nullptr) << craft;
        ASSERT_NE(object->GetNode(), nullptr) << craft;
        EXPECT_FLOAT_EQ(Position(*object).y, y) << craft;
        EXPECT_EQ(object->GetNode()->GetChildren() ? object->GetNode()->GetChildren()->size() : 0u,
                  fighter->GetNode()->GetChildren() ? fighter->GetNode()->GetChildren()->size() : 0u)
            << craft;
        ASSERT_EQ(object->GetWeaponGroups().size(), 2u) << craft;
        EXPECT_EQ(object->GetWeaponGroups()[0]->GetName(), "lasers") << craft;
        EXPECT_EQ(object->GetWeaponGroups()[1]->GetName(), secondary) << craft;
        EXPECT_TRUE(object->GetProperty("hud").IsEmpty()) << craft << " loads a HUD page";
        EXPECT_NE(game->GetAITask()->FindBrain(object->GetNetID()), nullptr) << craft;
        EXPECT_EQ(BrainFile(craft), file);
        EXPECT_NE(Find<CFlightModel>(std::string(craft) + "fm"), nullptr) << craft;
    }
    for (const auto& [level, line] : log.lines) EXPECT_LT(level, kLogWarning) << line;
}

TEST_F(CreateInstance, LoadSceneLoadsANewSceneOnce)
{
    CLogRecorder log;
    auto* scene = dynamic_cast<CScene*>(game->GetScene());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(Load("LoadScene { }\nLoadScene { filename \"Sample.scene\" }\n"
                   "CreateInstance { class \"CActor\" name \"after\" }"),
              0);
    EXPECT_TRUE(log.Has(kLogInfo, "No filename in scene node."));
    ASSERT_NE(static_cast<CResource*>(scene)->GetName(), nullptr);
    EXPECT_EQ(*static_cast<CResource*>(scene)->GetName(), "sample.scene");
    // The scene's load cleared the volatile objects of the database.
    EXPECT_NE(Find("after"), nullptr);

    // The loaded scene again: nothing happens, so nothing is cleared.
    ASSERT_EQ(Load("LoadScene { filename \"sample.scene\" }"), 0);
    EXPECT_NE(Find("after"), nullptr);

    ASSERT_EQ(Load("LoadScene { filename \"nowhere.scene\" }"), 0);
    EXPECT_TRUE(log.Has(kLogError, "Scene nowhere.scene not found."));
}

}  // namespace
