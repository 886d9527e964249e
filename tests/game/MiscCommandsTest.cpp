// The application's miscellaneous commands, run as script lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/MemoryHooks.h"
#include "core/MemoryManager.h"
#include "core/Performance.h"
#include "core/PlatformStartup.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGame.h"
#include "god/BindableController.h"
#include "god/GameObjectDB.h"
#include "hud/DebugText.h"
#include "hud/FontManager.h"
#include "hud/PageManager.h"
#include "hud/TextList.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "storage/FilterManager.h"
#include "storage/VrmlFilter.h"
#include "storage/VrmlNode.h"
#include "support/CaptureStdout.h"
#include "support/KindTestObjects.h"
#include "support/PackHostFixture.h"
#include "support/RecordingRenderer.h"
#include "support/TestControllers.h"
#include "support/WeaponTestObjects.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

// A bindable controller the tests put in the database under the names the
// actor commands activate.
using CProbeBindable = CTestBindableCtrl<99103>;

// Answers the "Probe" nodes of the test's files with a result the test chooses.
class CProbeFilter : public CVrmlFilter {
public:
    int32_t HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB* database,
                       std::vector<CVrmlNode*>&, CZOVObject*&, CZOVObject*, CZOVObject*&) override
    {
        seen.push_back(node.GetTypeName());
        sawDatabase = database != nullptr;
        return answer;
    }
    void GetKeyword(std::string& keyword) const override { keyword = "probe"; }
    std::vector<std::string> seen;
    bool sawDatabase = false;
    int32_t answer = 0;
};

// A craft of the game with a bare world node, so that scaling and moving it
// show.
CCraft* MakeCraft(const std::string& name)
{
    CCraft* craft = MakeKindTestObject<CCraft>(name);
    if (craft && !craft->GetNode()) craft->SetNode(new CWorldNode());
    return craft;
}

class MiscCommandsTest : public testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        static CStdGameObjectClass<CProbeBindable, CProbeBindable::kClassID, CBindableController> probeClass(
            "CProbeBindable", "CBindableController");
        static CGameObjectClassLink probeLink(CBindableController::kClassID, CProbeBindable::kClassID,
                                              "CProbeBindable");
        static CFactoryCategoryTag probeTag(probeClass, "GOBClass");
        EnlistKindTestObjects();
        EnlistWeaponTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        WritePack("base.pak", {{"AutoExec.con", "ShowVersion\n"},
                               {"ai.wrl", "#VRML V2.0 utf8\nProbe { name \"wing1\" }\n"},
                               {"broken.wrl", "Probe { } C [ ] D { }\n"},
                               {"notes.con", "ShowVersion\n"},
                               {"hud.page", "page cockpit\nwidget Messages, CTextList\nproperty numlines = 5\n"},
                               {"bare.page", "page barehud\nwidget status, CTextList\n"},
                               {"lines.catalog", "hello,,\"Hello, pilot\",0,0,0,0,0,0,0,0,0\n"
                                                 "silent,,,0,0,0,0,beep,0,0,0,0\n"}});
        WriteRegistry("\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n");
    }
    void TearDown() override
    {
        game.reset();
        FreeWeaponsGroupPool();
        FreeWeaponPool();
    }

    // The application, initialised unless asked not to (then it has no
    // resources and no main scene).
    void Build(bool initialize = true)
    {
        game = std::make_unique<CVoskarGame>();
        // The suite reads the log's echo; the game's console would repeat it.
        GetConsole()->Close();
        if (!initialize) return;
        CaptureStdout quiet;
        ASSERT_EQ(game->Initialize(0, 0), 0);
    }
    int32_t Line(const std::string& line, std::string* errorText = nullptr)
    {
        std::string text;
        int32_t errorArgument = 0;
        const int32_t result = game->GetScriptEngine()->ExecuteLine(line, text, errorArgument, nullptr);
        if (errorText) *errorText = text;
        return result;
    }
    // The line's result and what it logged.
    std::pair<int32_t, std::string> Run(const std::string& line, std::string* errorText = nullptr)
    {
        CaptureStdout out;
        const int32_t result = Line(line, errorText);
        return {result, out.Take()};
    }
    CValue Variable(const std::string& name)
    {
        CValue value;
        game->GetScriptEngine()->GetGlobalVar(name, value);
        return value;
    }
    CScene* Scene() const { return dynamic_cast<CScene*>(game->GetScene()); }

    std::unique_ptr<CVoskarGame> game;
};

using Outcome = std::pair<int32_t, std::string>;

// --- HUD messages ---

TEST_F(MiscCommandsTest, HudMessagesGoToTheCraftsMessageListAndAreClearedThere)
{
    Build();
    CCraft* craft = MakeCraft("wing");
    ASSERT_NE(craft, nullptr);
    int32_t page = 0;
    {
        CaptureStdout quiet;
        ASSERT_EQ(game->GetPageManager()->LoadPage("hud.page", page, nullptr, 2), 0);
    }
    craft->SetHudPageID(static_cast<uint32_t>(page));
    auto* list = dynamic_cast<CTextList*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("cockpit\\messages"));
    ASSERT_NE(list, nullptr);

    CValueList args;
    args.Add(CValue("wing"));
    args.Add(CValue("one\ntwo"));
    std::string text;
    int32_t argument = 0;
    EXPECT_EQ(game->HUDMessage(args, text, argument), 0);
    EXPECT_EQ(Line("hmsg wing, three"), 0);
    std::vector<std::string> lines;
    for (const auto& line : list->GetLines()) lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(Run("HUDClear wing"), Outcome(0, ""));
    EXPECT_TRUE(list->GetLines().empty());
    for (const char* line : {"HUDMessage wing", "HUDMessage wing, a, b", "HUDClear", "hclear wing, a"})
        EXPECT_EQ(Line(line), kCommandWrongArgumentCount) << line;
}

TEST_F(MiscCommandsTest, HudMessagesSayWhatIsMissing)
{
    Build();
    MakeCraft("nohud");
    CCraft* bare = MakeCraft("bare");
    int32_t page = 0;
    {
        CaptureStdout quiet;
        ASSERT_EQ(game->GetPageManager()->LoadPage("bare.page", page, nullptr, 2), 0);
    }
    bare->SetHudPageID(static_cast<uint32_t>(page));
    EXPECT_EQ(Run("HUDMessage ghost, hello"), Outcome(1, "ERR:   Could not retrieve a CCraft named \"ghost\"\n"));
    EXPECT_EQ(Run("HUDMessage nohud, hello"), Outcome(1, "ERR:   Craft \"nohud\" does not have a HUD.\n"));
    EXPECT_EQ(Run("HUDClear bare"), Outcome(1, "ERR:   Craft \"bare\"'s HUD does not have a message area.\n"));
}

// --- Colours, variables, random values and the text hash ---

TEST_F(MiscCommandsTest, ConvertRGBPacksBytesAndSplitsAColour)
{
    Build(false);
    EXPECT_EQ(Run("ConvertRGB 1, 2, 3"), Outcome(0, "INFO:  color r:1 g:2 b:3 a:255 is 4278387201\n"));
    EXPECT_EQ(Run("crgb 1, 2, 3, 4"), Outcome(0, "INFO:  color r:1 g:2 b:3 a:4 is 67305985\n"));
    EXPECT_EQ(Run("ConvertRGB 4278387201"), Outcome(0, "INFO:  color 4278387201 is r: 1, g: 2, b: 3, a: 255\n"));
    for (const char* line : {"ConvertRGB", "ConvertRGB 1, 2", "ConvertRGB 1, 2, 3, 4, 5"})
        EXPECT_EQ(Run(line), Outcome(kCommandWrongArgumentCount, "")) << line;
}

TEST_F(MiscCommandsTest, VariableArithmeticScalesNormalisesAndLeavesOutOfRangeValuesAlone)
{
    Build(false);
    CScriptEngine* script = game->GetScriptEngine();
    script->SetGlobalVar("big", CValue(1.5f));
    script->SetGlobalVar("half", CValue(0.5f));
    script->SetGlobalVar("speed", CValue(15.0f));
    EXPECT_EQ(Line("ScaleVariable big, 10, 20"), 0);
    EXPECT_EQ(Variable("big").AsFloat(), 1.5f);
    EXPECT_EQ(Line("scalevar half, 10, 20, out"), 0);
    EXPECT_EQ(Variable("out").AsFloat(), 15.0f);
    EXPECT_EQ(Variable("half").AsFloat(), 0.5f);
    EXPECT_EQ(Line("ScaleVariable half, 10, 20"), 0);
    EXPECT_EQ(Variable("half").AsFloat(), 15.0f);

    EXPECT_EQ(Line("NormalizeVariable speed, 10, 30, n"), 0);
    EXPECT_EQ(Variable("n").AsFloat(), 0.25f);
    EXPECT_EQ(Line("normalvar speed, 5, 5"), 0);  // an empty range writes 0
    EXPECT_EQ(Variable("speed").GetType(), kValueFloat);
    EXPECT_EQ(Variable("speed").AsFloat(), 0.0f);

    EXPECT_EQ(Run("NormalizeVariable missing, 0, 1"), Outcome(1, ""));
    EXPECT_EQ(Line("ScaleVariable missing, 0, 1"), 1);
    EXPECT_EQ(Line("NormalizeVariable speed, 0"), kCommandWrongArgumentCount);
    EXPECT_EQ(Line("ScaleVariable speed"), kCommandWrongArgumentCount);
}

TEST_F(MiscCommandsTest, SetRandPicksOneOfItsValuesKindAndAll)
{
    Build(false);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Run("SetRand pick, 7"), Outcome(0, "INFO:  Variable pick updated to 7.\n"));
        EXPECT_EQ(Variable("pick").GetType(), kValueULong);
        EXPECT_EQ(Variable("pick").AsULong(), 7u);
    }
    EXPECT_EQ(Line("SetRand pick, 2.5"), 0);
    EXPECT_EQ(Variable("pick").GetType(), kValueFloat);
    EXPECT_EQ(Line("SetRand pick, \"red\""), 0);
    EXPECT_EQ(Variable("pick").ToString(), "red");

    CaptureStdout quiet;
    std::vector<std::string> drawn;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Line("SetRand pick, a, b, c"), 0);
        drawn.push_back(Variable("pick").ToString());
    }
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b", "c"}));

    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Line("SetRandRanged r, 2, 4"), 0);
        EXPECT_EQ(Variable("r").GetType(), kValueFloat);
        EXPECT_GE(Variable("r").AsFloat(), 2.0f);
        EXPECT_LT(Variable("r").AsFloat(), 4.0f);
    }
    EXPECT_EQ(Line("SetRand pick"), kCommandWrongArgumentCount);
    EXPECT_EQ(Line("SetRandRanged r, 2"), kCommandWrongArgumentCount);
    EXPECT_EQ(Line("SetRandRanged r, 2, 3, 4"), kCommandWrongArgumentCount);
}

TEST_F(MiscCommandsTest, SetVarToItemTextSetsTheVariableToTheCatalogItemsText)
{
    Build();
    {
        CaptureStdout quiet;
        ASSERT_EQ(Line("LoadCatalog lines.catalog"), 0);
    }
    EXPECT_EQ(Run("SetVarToItemText greeting, HELLO"), Outcome(0, ""));
    EXPECT_EQ(Variable("greeting").ToString(), "Hello, pilot");
    EXPECT_EQ(Run("SetVarToItemText quiet, silent"), Outcome(0, ""));  // an item without text
    EXPECT_EQ(Variable("quiet").GetType(), kValueString);
    EXPECT_EQ(Variable("quiet").ToString(), "");

    const Outcome unknown{1, "ERR:   Could not retrieve item \"nothing\" from the Catalog Manager.\n"};
    EXPECT_EQ(Run("SetVarToItemText greeting, nothing"), unknown);
    EXPECT_EQ(Variable("greeting").ToString(), "Hello, pilot");
    EXPECT_EQ(Run("SetVarToItemText \"  \", hello"),
              Outcome(1, "ERR:   Could not update/create global variable \"\".\n"));  // values are trimmed
    EXPECT_EQ(Line("SetVarToItemText greeting"), kCommandWrongArgumentCount);
    EXPECT_EQ(Line("SetVarToItemText greeting, hello, again"), kCommandWrongArgumentCount);
}

TEST_F(MiscCommandsTest, ScrambleWritesARepeatableHashOfTheNormalisedText)
{
    Build(false);
    EXPECT_EQ(Run("Scramble Hello"), Outcome(0, ""));
    std::map<std::string, CValue> variables;
    game->GetScriptEngine()->GetGlobalVars(variables);
    EXPECT_TRUE(variables.empty());

    ASSERT_EQ(Line("Scramble Hello, h1"), 0);
    const std::string first = Variable("h1").ToString();
    ASSERT_EQ(first.size(), 10u) << first;
    EXPECT_EQ(first.substr(0, 2), "0x");
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef", 2), std::string::npos) << first;
    ASSERT_EQ(Line("Scramble \"  HELLO \", h2"), 0);
    EXPECT_EQ(Variable("h2").ToString(), first);
    ASSERT_EQ(Line("Scramble Hellp, h3"), 0);
    EXPECT_NE(Variable("h3").ToString(), first);
    EXPECT_EQ(Line("Scramble a, b, c"), 0);
}

TEST_F(MiscCommandsTest, AutoLevelRunsThePlayersFlightModelLine)
{
    Build(false);
    EXPECT_EQ(Run("AutoLevel 2"), Outcome(0, "WARN:  Dispatch object \"_fm2\" could not be found.\n"));
    EXPECT_EQ(Run("autolevel"), Outcome(0, "WARN:  Dispatch object \"_fm\" could not be found.\n"));
    EXPECT_EQ(Run("AutoLevel 1"), Outcome(0, "WARN:  Dispatch object \"_fm\" could not be found.\n"));
}

// --- Scaling and levels of detail ---

TEST_F(MiscCommandsTest, ScalingReachesOnlyObjectsOfTheKindAndSwitchesNormalising)
{
    Build();
    CRecordingRenderer renderer;
    GetClassManager()->RegisterObject("Renderer", &renderer);
    CCraft* craft = MakeCraft("wing");
    CTestDestructible* tower = MakeKindTestObject<CTestDestructible>("tower");
    ASSERT_NE(craft, nullptr);
    ASSERT_NE(tower, nullptr);

    EXPECT_EQ(Run("ScaleCraft 2"), Outcome(0, "INFO:  All craft scaled to 2.000000.\n"));
    EXPECT_EQ(craft->GetNodeScale(), 2.0f);
    EXPECT_EQ(craft->GetNode()->GetLocalScale()[2], 2.0f);
    EXPECT_EQ(tower->GetNodeScale(), 1.0f);
    EXPECT_TRUE(renderer.GetProperty("normalize").AsBool());
    EXPECT_EQ(Line("ScaleCraft 1"), 0);
    EXPECT_EQ(craft->GetNodeScale(), 1.0f);
    EXPECT_FALSE(renderer.GetProperty("normalize").AsBool());

    EXPECT_EQ(Run("sd 3"), Outcome(0, "INFO:  All destructibles scaled to 3.000000.\n"));
    EXPECT_EQ(tower->GetNodeScale(), 3.0f);
    EXPECT_EQ(craft->GetNodeScale(), 1.0f);
    EXPECT_TRUE(renderer.GetProperty("normalize").AsBool());

    EXPECT_EQ(Run("ScaleSGObject tower, 0.5"), Outcome(0, "INFO:  tower scaled to 0.500000.\n"));
    EXPECT_EQ(tower->GetNodeScale(), 0.5f);
    craft->SetProperty("scale", CValue(4.0f));
    EXPECT_EQ(Line("so wing"), 0);
    EXPECT_EQ(craft->GetNodeScale(), 4.0f);
    EXPECT_EQ(Run("ScaleSGObject nothing"), Outcome(1, "INFO:  Couldn't find nothing.\n"));

    for (const char* line : {"ScaleCraft", "ScaleCraft 1, 2", "ScaleDestructibles", "ScaleSGObject"})
        EXPECT_EQ(Line(line), kCommandWrongArgumentCount) << line;
    GetClassManager()->UnregisterObject("Renderer");
    // Without a renderer the objects are still scaled.
    EXPECT_EQ(Line("ScaleCraft 5"), 0);
    EXPECT_EQ(craft->GetNodeScale(), 5.0f);
}

TEST_F(MiscCommandsTest, SetActorLODsByClassOrByDistances)
{
    Build(false);
    EXPECT_EQ(Run("SetActorLODs wing, fighter"), Outcome(1, ""));  // no main scene
    game.reset();
    Build();
    ASSERT_NE(Scene(), nullptr);
    Scene()->AddProperty("fighter", CValue("100, 200"));
    ASSERT_EQ(Scene()->CollectObjectLODs(true, nullptr), 0);
    ASSERT_NE(MakeCraft("wing"), nullptr);
    CGOBCreateArgs args("rock");  // an actor without a node
    ASSERT_NE(GetClassManager()->CreateObjectByName("CActor", &args), nullptr);

    EXPECT_EQ(Run("SetActorLODs wing, fighter"),
              Outcome(0, "INFO:  Actor \"wing\"'s LODs set using class \"fighter\".\n"));
    EXPECT_EQ(Run("ActLODs wing, bomber"), Outcome(0, "ERR:   Could not set actor LODs. Bad LOD class \"bomber\"?\n"));
    EXPECT_EQ(Run("SetActorLODs wing, 50, 150.5"), Outcome(0, "INFO:  Actor \"wing\"'s LODs set successfully.\n"));
    EXPECT_EQ(Run("SetActorLODs wing, 50"), Outcome(0, "INFO:  Actor \"wing\"'s LODs set successfully.\n"));
    EXPECT_EQ(Run("SetActorLODs rock, 50"), Outcome(0, "ERR:   Error trying to set actor LODs. (Err = 1)\n"));
    EXPECT_EQ(Run("SetActorLODs ghost, 50"), Outcome(0, "ERR:   Could not retrieve actor \"ghost\" from the GOD.\n"));
    EXPECT_EQ(Line("SetActorLODs wing"), kCommandWrongArgumentCount);
}

TEST_F(MiscCommandsTest, LODMultipliersTakeNonNegativeValuesAndDefaultToOne)
{
    Build();
    EXPECT_EQ(Line("SetBaseLODMultiplier 2.5"), 0);
    EXPECT_EQ(Scene()->GetBaseMultiplier(), 2.5f);
    EXPECT_EQ(Run("SetBaseLODMultiplier -2"),
              Outcome(0, "WARN:  Values should be greater than 0, set to 1 this time.\n"));
    EXPECT_EQ(Scene()->GetBaseMultiplier(), 1.0f);
    EXPECT_EQ(Line("SetTerrainLODMultiplier 3"), 0);
    EXPECT_EQ(Scene()->GetTerrainMultiplier(), 3.0f);
    EXPECT_EQ(Line("SetTerrainLODMultiplier"), 0);
    EXPECT_EQ(Scene()->GetTerrainMultiplier(), 1.0f);
    EXPECT_EQ(Scene()->GetBaseMultiplier(), 1.0f);
}

// --- Diagnostics ---

TEST_F(MiscCommandsTest, ShowGlobalsListsTheRegisteredNamesSorted)
{
    Build(false);
    CRecordingRenderer zebra, apple;
    GetClassManager()->RegisterObject("Zebra", &zebra);
    GetClassManager()->RegisterObject("apple", &apple);
    const auto [result, text] = Run("globals");
    EXPECT_EQ(result, 0);
    std::vector<std::string> names;
    GetClassManager()->GetObjectNames(names);
    std::sort(names.begin(), names.end());
    std::string expected = "INFO:  \nINFO:  Global Objects - \nINFO:  \n";
    for (const std::string& name : names) expected += "INFO:       \"" + name + "\"\n";
    expected += "INFO:  \n";
    EXPECT_EQ(text, expected);
    EXPECT_LT(text.find("\"Zebra\""), text.find("\"apple\""));
    EXPECT_LT(text.find("\"ScriptEngine\""), text.find("\"TaskMgr\""));
    GetClassManager()->UnregisterObject("Zebra");
    GetClassManager()->UnregisterObject("apple");
}

TEST_F(MiscCommandsTest, PerformanceReportsOverTheFramesSinceTheLastReset)
{
    Build(false);
    CPerformance* performance = FindNamedObject<CPerformance>("Performance");
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(Run("perf+"), Outcome(0, "INFO:  Performance counters enabled.\n"));
    EXPECT_TRUE(performance->IsEnabled());
    CFramePulseEvent pulse;
    for (int frame = 0; frame < 33; ++frame) game->HandleEvent(pulse, nullptr);  // reset at frame 30
    performance->GetChild(performance->GetRoot(), "Render")->AddTime(12.0f);
    performance->GetRoot()->AddTime(24.0f);

    auto report = [&](uint32_t frames) {
        CaptureStdout out;
        performance->Report(frames);
        return out.Take();
    };
    const std::string overFour = report(33 % 30 + 1);
    ASSERT_NE(overFour, report(1));
    EXPECT_EQ(Run("Performance"), Outcome(0, overFour));

    EXPECT_EQ(Run("perf-"), Outcome(0, "INFO:  Performance counters disabled.\n"));
    EXPECT_FALSE(performance->IsEnabled());
}

TEST_F(MiscCommandsTest, GameDebugTextShowsTheFrameFiguresWhileToggledOnAndTimingLinesUntilPerfMinus)
{
    Build();
    // Stage 60 publishes the font manager the debug text draws through.
    GetClassManager()->RegisterObject("FontMgr", game->GetFontManager());
    CDebugText* text = game->GetDebugText();
    ASSERT_NE(text, nullptr);
    CFramePulseEvent pulse;
    auto pulses = [&](int count) {
        for (int i = 0; i < count; ++i) game->HandleEvent(pulse, nullptr);
    };

    pulses(1);  // frame 0, hidden
    EXPECT_EQ(text->GetNumLines(), 0u);
    EXPECT_EQ(Run("gametxt"), std::make_pair(0, std::string("INFO:  Game DebugText toggled on\n")));
    pulses(9);  // frames 1 to 9
    EXPECT_EQ(text->GetNumLines(), 0u);
    pulses(1);  // frame 10
    for (const char* name : {"Frames/sec", "Res Heap", "Res Cache", "GOD Size", "Mission Time", " "})
        EXPECT_TRUE(text->HasLine(name)) << name;
    // No renderer: neither its figures nor the collision counters.
    for (const char* name : {"# Meshes", "Tris/sec", "# Sectors Checked:"}) EXPECT_FALSE(text->HasLine(name)) << name;
    const size_t frameLines = text->GetNumLines();

    CPerformance* performance = FindNamedObject<CPerformance>("Performance");
    ASSERT_NE(performance, nullptr);
    performance->GetChild(performance->GetChild(performance->GetRoot(), "Render"), "Sort");
    pulses(20);  // frames 11 to 30: the timing lines join, the child's too
    EXPECT_EQ(text->GetNumLines(), frameLines + 2);
    EXPECT_EQ(Run("perf-").first, 0);
    EXPECT_EQ(text->GetNumLines(), frameLines);

    EXPECT_EQ(Run("gametxt"), std::make_pair(0, std::string("INFO:  Game DebugText toggled off\n")));
    EXPECT_EQ(text->GetNumLines(), 0u);
    pulses(10);  // frame 40, hidden again
    EXPECT_EQ(text->GetNumLines(), 0u);
}

TEST_F(MiscCommandsTest, SmallDiagnosticsAndTheReturnMarks)
{
    Build(false);
    EXPECT_EQ(Run("Mark"), Outcome(0, "INFO:  OutputMarker - MARKER!!\nOutputMarker - MARKER!!\n"));
    EXPECT_EQ(Run("mi"), Outcome(0, "ERR:   Could not retrieve the Memory Manager.\n"));
    for (const char* line : {"Scratch", "Assert 1, 2", "TestSpeed x"}) EXPECT_EQ(Run(line), Outcome(0, "")) << line;
    EXPECT_EQ(Run("PauseVideo"), Outcome(0, "ERR:   UNIMPLEMENTED: PauseVideo (Use: StopVideo)\n"));
    EXPECT_EQ(Run("ResumeVideo"), Outcome(0, "ERR:   UNIMPLEMENTED: Resume Video (Use: PlayVideo)\n"));

    EXPECT_FALSE(game->IsReturnToCodeWheel());
    EXPECT_FALSE(game->IsReturnToOptions());
    EXPECT_EQ(Line("ReturnToCodeWheel"), 0);
    EXPECT_EQ(Line("ReturnToOptions true"), 0);
    EXPECT_TRUE(game->IsReturnToCodeWheel());
    EXPECT_TRUE(game->IsReturnToOptions());
    EXPECT_EQ(Line("ReturnToCodeWheel false"), 0);
    EXPECT_EQ(Line("ReturnToOptions 0"), 0);
    EXPECT_FALSE(game->IsReturnToCodeWheel());
    EXPECT_FALSE(game->IsReturnToOptions());
}

TEST_F(MiscCommandsTest, LeakMemLeavesItsBlockWithTheInstalledAllocator)
{
    Build(false);
    ASSERT_EQ(InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                     MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                     MemoryManagerFreeHook),
              1);
    CMemoryManager* manager = GetMemoryManager();
    ASSERT_NE(manager, nullptr);
    const uint32_t before = manager->GetAllocationCount() - manager->GetFreeCount();
    EXPECT_EQ(Run("LeakMem 48"), Outcome(0, "INFO:  Leaked 48 bytes of memory.\n"));
    EXPECT_EQ(Run("LeakMem"), Outcome(0, "INFO:  Leaked 100 bytes of memory.\n"));
    EXPECT_EQ(Run("LeakMem 0"), Outcome(0, ""));
    EXPECT_EQ(manager->GetAllocationCount() - manager->GetFreeCount(), before + 2);
    const auto [result, report] = Run("MemInfo");
    EXPECT_EQ(result, 0);
    EXPECT_NE(report.find("INFO:  Memory Manager information - \n"), std::string::npos) << report;
    RemoveMemoryFunctions();
}

TEST_F(MiscCommandsTest, CrashEndsTheProcessAtOnce)
{
    Build(false);
    EXPECT_EXIT(Line("Crash"), testing::ExitedWithCode(kExitCodeStartFailed), "Crashing the game\\.\\.\\.");
}

// --- Actors and controllers ---

TEST_F(MiscCommandsTest, ActorCommandsNeedTheirControllers)
{
    Build(false);
    CCraft* wing = MakeCraft("wing");
    CCraft* leader = MakeCraft("leader");
    ASSERT_NE(wing, nullptr);
    ASSERT_NE(leader, nullptr);
    leader->SetPosition(CVector3(10.0f, 0.0f, 0.0f));

    EXPECT_EQ(Run("ControlActor wing"), Outcome(0, ""));
    EXPECT_EQ(Run("aa wing, leader"), Outcome(1, "INFO:  Could not activate glue controller. (Err=1)\n"));
    EXPECT_EQ(Run("ca ghost"), Outcome(0, "ERR:   Could not retrieve actor \"ghost\" from the GOD.\n"));
    EXPECT_EQ(Run("AttachActor wing, ghost"), Outcome(0, "ERR:   Could not retrieve actor \"ghost\" from the GOD.\n"));
    for (const char* line : {"ControlActor", "ControlActor a, b", "AttachActor wing", "AttachActor a, b, 1"})
        EXPECT_EQ(Line(line), kCommandWrongArgumentCount) << line;

    CProbeBindable* made[3] = {};
    const char* const names[3] = {"_FreeMove", "_MouseRotate", "_Glue"};
    for (int i = 0; i < 3; ++i) {
        CGOBCreateArgs args(names[i]);
        made[i] = dynamic_cast<CProbeBindable*>(GetClassManager()->CreateObject(CProbeBindable::kClassID, &args));
        ASSERT_NE(made[i], nullptr) << names[i];
    }
    EXPECT_EQ(Run("ControlActor wing"), Outcome(0, "INFO:  Controlling actor \"wing\".\n"));
    EXPECT_TRUE(made[0]->IsActive());
    EXPECT_EQ(made[0]->GetActor(), wing);
    EXPECT_EQ(made[1]->GetActor(), wing);

    EXPECT_EQ(Run("AttachActor wing, leader, 1, 2, 3"),
              Outcome(0, "INFO:  Actor \"wing\" attached to actor \"leader\".\n"));
    EXPECT_EQ(made[2]->GetActor(), wing);
    ASSERT_EQ(made[2]->GetBindingMap().count("focus"), 1u);
    EXPECT_EQ(made[2]->GetBindingMap().at("focus"), leader);
    EXPECT_FLOAT_EQ(wing->GetPositionX(), 11.0f);
    EXPECT_FLOAT_EQ(wing->GetPositionY(), 2.0f);
    EXPECT_FLOAT_EQ(wing->GetPositionZ(), 3.0f);
}

TEST_F(MiscCommandsTest, TestCrapTellsPlayersFromOthers)
{
    Build(false);
    CCraft* wing = MakeCraft("wing");
    ASSERT_NE(MakeCraft("rock"), nullptr);
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->SetPlayer(wing, 1), 0);  // slot 0 stays empty
    EXPECT_EQ(Run("crap wing"),
              Outcome(0, "INFO:  wing is a player, and players only love you when they're playing.\n"));
    EXPECT_EQ(Run("TestCrap rock"), Outcome(0, "INFO:  rock only wishes he could be a player.\n"));
    EXPECT_EQ(Run("TestCrap ghost"), Outcome(0, "INFO:  ghost only wishes he could be a player.\n"));
    EXPECT_EQ(Run("TestCrap"), Outcome(0, ""));
    EXPECT_EQ(Run("TestCrap a, b"), Outcome(0, ""));
}

// --- Class libraries and AI files ---

TEST_F(MiscCommandsTest, ClassLibrariesCannotBeLoadedAndUnloadingSucceeds)
{
    Build(false);
    EXPECT_EQ(Run("ClsLib+ weapons.dll"), Outcome(0, "ERR:   Could not load class library \"weapons.dll\".\n"));
    EXPECT_EQ(Run("UnloadClassLib 3"), Outcome(0, "INFO:  Class library 3 successfully unloaded.\n"));
    for (const char* line : {"LoadClassLib", "LoadClassLib a, b", "UnloadClassLib", "UnloadClassLib 1, 2"})
        EXPECT_EQ(Line(line), kCommandWrongArgumentCount) << line;
}

TEST_F(MiscCommandsTest, LoadAIFileWalksTheFilesTreeAndSaysWhatFailed)
{
    Build();
    static CProbeFilter filter;
    filter.seen.clear();
    CFilterManager* filters = FindNamedObject<CFilterManager>("FilterMgr");
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->RegisterFilter("probe", &filter, false), 0);

    std::string errorText;
    Outcome outcome = Run("ldai  ai.wrl ", &errorText);
    EXPECT_EQ(outcome, Outcome(0, "INFO:  Loading VRML resource ai.wrl...\n"));
    EXPECT_EQ(errorText, "");
    EXPECT_EQ(filter.seen, std::vector<std::string>{"probe"});
    EXPECT_TRUE(filter.sawDatabase);

    filter.answer = 9;
    EXPECT_EQ(Line("LoadAIFile ai.wrl", &errorText), 9);
    EXPECT_EQ(errorText, "Failure during VRML parse-tree processing.");
    filter.answer = 0;

    for (const char* line : {"LoadAIFile", "LoadAIFile broken.wrl", "LoadAIFile missing.wrl", "LoadAIFile notes.con"}) {
        errorText.clear();
        CaptureStdout quiet;
        EXPECT_NE(Line(line, &errorText), 0) << line;
        EXPECT_EQ(errorText, "Failed to load VRML resource.") << line;
    }
    EXPECT_EQ(Line("LoadAIFile a, b"), kCommandWrongArgumentCount);
}

}  // namespace

TEST_F(MiscCommandsTest, FireWeaponFiresEveryWeaponOfAGroupAndProjInfoCountsTheShots)
{
    Build();
    CGOBCreateArgs args("gunship");
    auto* host = dynamic_cast<CTestWeaponsHost*>(GetClassManager()->CreateObject(CTestWeaponsHost::kClassID, &args));
    ASSERT_NE(host, nullptr);
    CEmitter* muzzle = host->AddEmitter("muzzle");
    std::vector<CWeaponsGroup*> groups;
    for (int weapons : {1, 2}) {
        CWeaponsGroup* group = AllocatePooledWeaponsGroup();
        for (int i = 0; i < weapons; ++i) {
            CWeapon* weapon = AllocatePooledWeapon();
            weapon->SetHost(host);
            weapon->SetEmitter(muzzle);
            weapon->SetProjectileClassID(CTestProjectile::kClassID);
            weapon->SetProjectileModel("bolt.pmdl");
            group->AddWeapon(weapon);
        }
        host->AddWeaponGroup(group);
    }
    CProjectileCtrl* projectiles = game->GetProjectileCtrl();
    ASSERT_EQ(GetClassManager()->FindObject("ProjectileCtrl"), projectiles);

    EXPECT_EQ(Line("FireWeapon gunship, 2"), 0);
    EXPECT_EQ(projectiles->GetProjectileCount(), 2u);
    EXPECT_EQ(Line("FireWeapon gunship, 0"), 0);
    EXPECT_EQ(Line("Fire gunship, 1"), 0);
    EXPECT_EQ(Line("Fire gunship"), 0);
    EXPECT_EQ(projectiles->GetProjectileCount(), 5u);
    EXPECT_EQ(Run("FireWeapon nobody, 1"),
              Outcome(0, "ERR:   Could not find weapons host \"nobody\" in the GOD, or the object was not a weapons "
                         "host.\n"));
    ASSERT_NE(MakeKindTestObject<CTestDestructible>("unarmed"), nullptr);
    EXPECT_EQ(Run("FireWeapon unarmed"),
              Outcome(0, "ERR:   Could not find weapons host \"unarmed\" in the GOD, or the object was not a "
                         "weapons host.\n"));
    for (const char* line : {"FireWeapon", "FireWeapon gunship, 1, 2"})
        EXPECT_EQ(Line(line), kCommandWrongArgumentCount) << line;

    projectiles->RemoveAllProjectiles();
    EXPECT_EQ(Run("projinfo"), Outcome(0, "INFO:  There are currently 0 live projectiles.\n"
                                          "INFO:  The maximum reached to date is 5.\n"));
    FreeProjectilePool();
}
