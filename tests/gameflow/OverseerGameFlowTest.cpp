// The game flow: the Game ARC's steps and a mission step's phases, driven
// frame by frame on the initialised application, with movies from a test
// video manager or the null one and the curtain's notices sent by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/MemoryHooks.h"
#include "core/MemoryManager.h"
#include "core/PlatformStartup.h"
#include "core/TaskManager.h"
#include "god/GameObject.h"
#include "game/GameCommandFixture.h"
#include "ai/AITask.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "motion/FlightModel.h"
#include "gameflow/GameARC.h"
#include "gameflow/OverseerStandIn.h"
#include "gameflow/MissionStats.h"
#include "gameflow/Overseer.h"
#include "input/ControllerMap.h"
#include "input/ControllerMapper.h"
#include "media/video/NullVideoManager.h"
#include "mission/MissionMgrTask.h"
#include "script/ScriptEngine.h"
#include "support/LogRecorder.h"
#include "core/TickCounter.h"
#include "platform/host/FrameClock.h"
#include "platform/kernel/Timer.h"
#include "support/TestDisc.h"
#include "weapons/Letterbox.h"

namespace {

class FlowOverseer : public COverseer {
public:
    // The frames are driven by the tests, one game-flow pass each.
    int32_t Execute(float, float) override { return 0; }
    void Frame() { RunGameFlow(); }
    void StartStates() { RunStartStates(); }
    void SetDemoMission(bool running) { mbDemoMissionRunning = running; }
    bool IsStartPageTimerRunning() const { return mStartPageTimer.IsRunning(); }
    void JoinVideoManager() { AttachVideoManager(); }
    void RequestRestart() { mbRestartRequested = true; }
    void Curtain(uint8_t kind)
    {
        CLetterboxEvent event;
        event.ucKind = kind;
        HandleLetterboxEvent(event);
    }
};

// Plays nothing: it records the requests and reports a movie's end when
// the test says so (or when it is stopped).
class TestVideoManager : public CVideoManager, public CZOVObject {
public:
    uint32_t GetClassID() const override { return 28999; }
    bool IsKindOf(uint32_t classID) const override { return classID == 28999; }
    void GetName(std::string& name) override { name = "Test Video Manager"; }
    int32_t LoadVideo(const char*, float) override { return 0; }
    int32_t PlayVideo(const char* name, float volume) override
    {
        played.emplace_back(name);
        volumes.push_back(volume);
        return playResult;
    }
    int32_t PlayLoadedVideo(float) override { return 0; }
    int32_t PauseVideo() override { return 0; }
    int32_t ResumeVideo() override { return 0; }
    int32_t StopVideo() override
    {
        ++stops;
        End();
        return 0;
    }
    int32_t SetVolume(float) override { return 0; }
    void End()
    {
        CVideoEvent event;
        event.mucKind = CVideoEvent::kEnded;
        SendEvent(event);
    }

    std::vector<std::string> played;
    std::vector<float> volumes;
    int32_t playResult = 0;
    int stops = 0;
};

// Stands in for the tasks the staged start-up would have added.
class IdleTask : public CTask {
public:
    int32_t Execute(float, float) override { return 0; }
};

constexpr const char* kFlowEmptyMission = "#VRML V2.0 utf8\nGroup { }\n";

using Keys = std::vector<std::pair<std::string, std::string>>;

class OverseerGameFlow : public GameCommandTest {
protected:
    void SetUp() override
    {
        // A clock that stands still unless a test moves it, from before the
        // game's timers.
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
        GameCommandTest::SetUp();
        Keys items = {{"m1.wrl", kFlowEmptyMission},
                      {"broken.wrl", "#VRML V2.0 utf8\nGroup { children [ Group { percentage [ ] } ] }\n"},
                      {"empty.wrl", ""},
                      {"m1Prep.con", "RecordLine prep\n"},
                      {"flowscript.con", "set $gFlowRan = script\n"}};
        for (const char* map : {"default.ctrl", "noinput.ctrl", "trigger.ctrl"}) items.emplace_back(map, SampleFile(map));
        Start(true, items);
        // The test's overseer takes the rows and the names over from the
        // game's own.
        overseer = std::make_unique<FlowOverseer>();
        ASSERT_EQ(StandInForTheGamesOverseer(*game, *overseer), 0);
        // The panel count and the prep script's mark are recorded with the
        // step phase they were run in.
        CScriptEngine* script = game->GetScriptEngine();
        script->RemoveCommands("SetNumPanels");
        for (const char* name : {"SetNumPanels", "RecordLine"})
            script->RegisterCommand(name, "", this, &OverseerGameFlow::RecordLine);
        // The overseer's tasks run on a task manager of the test's own.
        for (const char* name : {"Collision", "MissionMgr", "AI"}) {
            idleTasks.push_back(std::make_unique<IdleTask>());
            ASSERT_EQ(tasks.AddTask(name, idleTasks.back().get(), 0, CTaskManager::kTaskAtEnd), 0);
        }
        ASSERT_EQ(tasks.Start(), 0);
        overseer->SetTaskManager(&tasks);
        overseer->SetOverseerState(9);
        log = std::make_unique<CLogRecorder>();
    }
    void TearDown() override
    {
        log.reset();
        tasks.RemoveAllTasks();
        idleTasks.clear();
        if (overseer) {
            overseer->SetARC(nullptr, 0);
            overseer->SetARCRunning(false);
        }
        ReturnToTheGamesOverseer(game.get(), overseer.get());
        // The overseer leaves the video manager's sinks before it goes.
        overseer.reset();
        if (video) GetClassManager()->UnregisterObject("VideoMgr");
        video.reset();
        GameCommandTest::TearDown();
        ResetKernelTimer();
        ResetTickCounter();
    }

    static int32_t RecordLine(void* owner, CValueList& args, std::string&, int32_t&)
    {
        auto* test = static_cast<OverseerGameFlow*>(owner);
        std::string line = args.GetCount() > 0 ? args.GetAt(0).AsString() : std::string();
        test->lines.push_back(line + "@" + std::to_string(test->overseer->GetStepPhase()));
        return 0;
    }

    // An ARC of the steps given, running at the first one, pending.
    void RunSteps(const std::vector<std::pair<std::string, Keys>>& steps)
    {
        for (const auto& [name, keys] : steps) {
            auto* step = new CPropertySet;
            step->SetProperty("name", CValue(name));
            for (const auto& [key, value] : keys) step->SetProperty(key, CValue(value));
            arc.SetStep(name, step);
        }
        overseer->SetARC(&arc, 0);
        overseer->SetARCRunning(true);
        ASSERT_EQ(overseer->MoveToStepIndex(1), 0);
    }
    void Frame()
    {
        CaptureStdout quiet;
        overseer->Frame();
    }
    // "Quit" counts its runs in quits instead of ending the test's game.
    void CountQuits()
    {
        CScriptEngine* script = game->GetScriptEngine();
        script->RemoveCommands("Quit");
        script->RegisterCommand("Quit", "", &quits, [](void* owner, CValueList&, std::string&, int32_t&) {
            ++*static_cast<int*>(owner);
            return 0;
        });
    }
    template <class Manager>
    Manager* UseVideoManager()
    {
        auto* manager = new Manager;
        video.reset(manager);
        GetClassManager()->RegisterObject("VideoMgr", manager);
        overseer->JoinVideoManager();
        return manager;
    }
    bool Suspended(const std::string& task)
    {
        uint32_t runs = 0, interval = 0;
        float average = 0.0f;
        bool suspended = false;
        EXPECT_EQ(tasks.GetTaskInfo(task, runs, average, interval, suspended), 0) << task;
        return suspended;
    }
    std::string Variable(const std::string& name)
    {
        CValue value;
        return game->GetScriptEngine()->GetGlobalVar(name, value) == 0 ? value.ToString() : "<none>";
    }
    std::string TopMap(uint32_t controller)
    {
        CControllerMapper* mapper = overseer->GetControllerMapper();
        if (!mapper || mapper->GetMapStack(controller).empty()) return "<none>";
        return mapper->GetMapStack(controller).back()->GetNameText();
    }

    uint64_t now = 1;
    CTaskManager tasks;
    std::vector<std::unique_ptr<IdleTask>> idleTasks;
    std::unique_ptr<FlowOverseer> overseer;
    std::unique_ptr<CZOVObject> video;
    std::unique_ptr<CLogRecorder> log;
    std::vector<std::string> lines;
    int quits = 0;  // with CountQuits
    CGameARC arc;
};

}  // namespace

// --- A mission step's phases ---

TEST_F(OverseerGameFlow, AMissionStepWithOnlyItsMissionWaitsBehindTheLoadingScreenForTrigger)
{
    RunSteps({{"m01", {{"Type", "mission"}, {"Mission", "m1.wrl"}}}});
    EXPECT_EQ(overseer->GetStepPhase(), 0);
    Frame();
    EXPECT_EQ(lines, (std::vector<std::string>{"1@0", "prep@4"})) << "the mission loads in phase 4";
    EXPECT_EQ(overseer->GetStepPhase(), 5);
    EXPECT_EQ(Variable("OSStep"), "m01");
    EXPECT_FALSE(overseer->IsPauseAllowed());
    EXPECT_TRUE(Suspended("missionmgr"));

    ASSERT_EQ(Run("Trigger").result, 0);
    EXPECT_EQ(overseer->GetStepPhase(), 6);
    overseer->Curtain(CLetterboxEvent::kFullyShown);
    EXPECT_EQ(overseer->GetStepPhase(), 9);
    EXPECT_TRUE(overseer->IsPauseAllowed());
    EXPECT_FALSE(Suspended("missionmgr"));
    EXPECT_FALSE(Suspended("ai"));
    EXPECT_EQ(TopMap(0), "default.ctrl");

    // A restart passes through 18 and 3 and loads the mission again in 4.
    lines.clear();
    overseer->RequestRestart();
    overseer->Curtain(CLetterboxEvent::kFullyShown);
    EXPECT_EQ(overseer->GetStepPhase(), 18);
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 3);
    EXPECT_TRUE(lines.empty());
    overseer->Curtain(CLetterboxEvent::kFullyHidden);
    EXPECT_EQ(lines, (std::vector<std::string>{"1@3", "prep@4"}));
    EXPECT_EQ(overseer->GetStepPhase(), 5);
}

// A mission that cannot be loaded leaves the world empty: its step ends
// there, never into play, and without a front end to go back to the game
// ends with the program's failure code.
TEST_F(OverseerGameFlow, AMissionThatCannotLoadEndsItsStepAndTheGameWithTheFailureCode)
{
    CountQuits();
    RunSteps({{"m01", {{"Type", "mission"}, {"Mission", "nosuch.wrl"}}}});
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 0);
    EXPECT_NE(TopMap(0), "trigger.ctrl") << "nothing waits for the player's continue";
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(GetExitCode(), kExitCodeStartFailed);
    EXPECT_TRUE(log->Has(kLogError, "Could not load mission \"nosuch.wrl\""));
    EXPECT_TRUE(log->Has(kLogError, "Failed to load mission resource."));
    SetExitCode(0);
}

// A damaged or empty mission file is named with the pack it was read from,
// so that a mission author finds the file on the disc.
TEST_F(OverseerGameFlow, AMissionThatCannotLoadIsNamedWithItsPack)
{
    CScriptEngine* script = game->GetScriptEngine();
    script->RemoveCommands("Quit");
    script->RegisterCommand("Quit", "", nullptr, [](void*, CValueList&, std::string&, int32_t&) { return 0; });
    for (const char* mission : {"broken.wrl", "empty.wrl"}) {
        log->lines.clear();
        RunSteps({{"m01", {{"Type", "mission"}, {"Mission", mission}}}});
        Frame();
        std::string line;
        for (const auto& [level, text] : log->lines)
            if (level == kLogError && text.find("Could not load mission") != std::string::npos) line = text;
        EXPECT_NE(line.find("\"" + std::string(mission) + "\""), std::string::npos) << line;
        EXPECT_NE(line.find("base.pak"), std::string::npos) << line;
    }
    SetExitCode(0);
}

TEST_F(OverseerGameFlow, AStepWithoutMissionOrCutscenesBeginsPlayInTheSameFrame)
{
    RunSteps({{"free", {{"Type", "mission"}}}});
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 9);
    EXPECT_TRUE(overseer->IsPauseAllowed());
    EXPECT_FALSE(overseer->IsStepPending());
    EXPECT_TRUE(lines.empty());
}

TEST_F(OverseerGameFlow, AnIntroCutsceneHoldsTheMissionAndAIUntilItEnds)
{
    ASSERT_EQ(Run("GOB+ CAnimationCtrl, _Animator").result, 0);

    RunSteps({{"duo", {{"Type", "mission"}, {"NumPlayers", "2"}, {"intro-cineractive", "default.pmdl, talk.vag"}}}});
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 7);
    EXPECT_TRUE(Suspended("missionmgr"));
    EXPECT_TRUE(Suspended("ai"));
    ASSERT_EQ(Run("EndCutscene").result, 0);
    EXPECT_EQ(overseer->GetStepPhase(), 8);
    EXPECT_EQ(lines, (std::vector<std::string>{"1@0", "2@7"}));
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 9);
    EXPECT_FALSE(Suspended("missionmgr"));
    EXPECT_FALSE(Suspended("ai"));
}

TEST_F(OverseerGameFlow, TwoPlayersOfAStepInAOnePlayerGameGetTwoPanelsAndPlayerTwosMap)
{
    ASSERT_EQ(overseer->GetNumPlayers(), 1);
    RunSteps({{"m01", {{"Type", "mission"}, {"Mission", "m1.wrl"}, {"NumPlayers", "2"}}}});
    Frame();
    EXPECT_EQ(overseer->GetNumPlayers(), 2);
    EXPECT_EQ(lines.front(), "2@0");
    ASSERT_EQ(Run("Trigger").result, 0);
    overseer->Curtain(CLetterboxEvent::kFullyShown);
    ASSERT_EQ(overseer->GetStepPhase(), 9);
    EXPECT_EQ(TopMap(1), "default.ctrl");

    // A count no game has is refused with a line naming the step.
    overseer->SetNumPlayers(1);
    arc.GetStep(0)->SetProperty("NumPlayers", CValue(std::string("3")));
    ASSERT_EQ(Run("RedoCurrentStep").result, 0);
    Frame();
    EXPECT_EQ(overseer->GetNumPlayers(), 1);
    EXPECT_TRUE(log->Has(kLogWarning, "\"m01\" has NumPlayers \"3\""));
}

// --- Steps ---

TEST_F(OverseerGameFlow, ScriptAndCommandStepsRunTheirLineAndMoveOn)
{
    RunSteps({{"s", {{"Type", " Script "}, {"Script", "flowscript.con"}}},
              {"c", {{"Type", "command"}, {"Command", "set $gFlowCommand = ran"}}},
              {"last", {{"Type", "command"}, {"Command", "set $gFlowLast = ran"}}}});
    Frame();
    EXPECT_EQ(Variable("gFlowRan"), "script");
    EXPECT_EQ(overseer->GetStepIndex(), 1u);
    EXPECT_TRUE(overseer->IsStepPending());
    Frame();
    EXPECT_EQ(Variable("gFlowCommand"), "ran");
    Frame();
    EXPECT_EQ(Variable("gFlowLast"), "ran");
    // Past the last step the ARC stops at index 0.
    EXPECT_FALSE(overseer->IsARCRunning());
    EXPECT_FALSE(overseer->IsStepPending());
    EXPECT_EQ(overseer->GetStepIndex(), 0u);
}

TEST_F(OverseerGameFlow, AStepMissingItsKeyWarnsAndStaysCurrent)
{
    const std::vector<std::pair<Keys, std::string>> cases = {
        {{}, "STEP has no TYPE property."},
        {{{"Type", "dance"}}, "STEP has an unrecognized TYPE property value."},
        {{{"Type", "script"}}, "Script STEP has no SCRIPT property."},
        {{{"Type", "command"}}, "Command STEP has no COMMAND property."},
        {{{"Type", "video"}}, "Video STEP has no VIDEO property."},
    };
    RunSteps({{"a", {}}, {"b", {}}});
    for (const auto& [keys, warning] : cases) {
        CPropertySet* step = arc.GetStep(0);
        step->RemoveAllProperties();
        for (const auto& [key, value] : keys) step->SetProperty(key, CValue(value));
        log->lines.clear();
        ASSERT_EQ(overseer->MoveToStepIndex(1), 0);
        Frame();
        EXPECT_EQ(log->Count(kLogWarning, warning), 1u) << warning;
        EXPECT_EQ(overseer->GetStepIndex(), 0u) << warning;
        EXPECT_FALSE(overseer->IsStepPending()) << warning;
        EXPECT_TRUE(overseer->IsARCRunning()) << warning;
    }
}

TEST_F(OverseerGameFlow, AVideoStepWithoutAManagerMovesOnAndWithOnePlaysUntilItsEnd)
{
    RunSteps({{"v1", {{"Type", "video"}, {"Video", "one.pss"}}}, {"v2", {{"Type", "video"}, {"Video", "two.pss"}}}});
    Frame();
    EXPECT_EQ(overseer->GetStepIndex(), 1u);
    EXPECT_TRUE(overseer->IsStepPending());

    TestVideoManager* movies = UseVideoManager<TestVideoManager>();
    ASSERT_EQ(overseer->MoveToStepIndex(1), 0);
    arc.GetStep(0)->SetProperty("OneOff", CValue(true));
    Frame();
    EXPECT_EQ(movies->played, std::vector<std::string>{"one.pss"});
    EXPECT_EQ(overseer->GetMovieName(), "one.pss");
    EXPECT_EQ(overseer->GetNoInputMode(), COverseer::kNoInputMapPushed);
    // A one-off movie hands over to the interface and stays the step.
    movies->End();
    EXPECT_EQ(overseer->GetNoInputMode(), COverseer::kNoInputOff);
    EXPECT_FALSE(overseer->IsStepPending());
    EXPECT_EQ(overseer->GetStepIndex(), 0u);

    // A movie that will not start keeps the step, with its line.
    movies->playResult = 1;
    ASSERT_EQ(overseer->MoveToStepIndex(1), 0);
    Frame();
    EXPECT_TRUE(log->Has(kLogError, "Could not start VIDEO \"one.pss\""));
    EXPECT_EQ(overseer->GetMovieName(), "");
    EXPECT_EQ(overseer->GetNoInputMode(), COverseer::kNoInputOff);
    EXPECT_EQ(overseer->GetStepIndex(), 0u);
    EXPECT_FALSE(overseer->IsStepPending());
}

TEST_F(OverseerGameFlow, TheFirstCutsceneMovesOnUntilTheFirstMissionIsWon)
{
    auto* stats = FindNamedObject<CMissionStats>("MissionStats");
    ASSERT_NE(stats, nullptr);
    auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask");
    ASSERT_NE(missions, nullptr);
    UseVideoManager<CNullVideoManager>();
    RunSteps({{"c01", {{"Type", "video"}, {"Video", "c01.pss"}}}, {"m01_informant", {{"Type", "mission"}}}});
    ASSERT_EQ(Run("set $gShouldSave = true").result, 0);
    Frame();
    EXPECT_EQ(overseer->GetStepIndex(), 1u);
    EXPECT_TRUE(overseer->IsStepPending());
    EXPECT_EQ(Variable("gShouldSave"), "true");
    EXPECT_EQ(missions->GetReturnToMissionScreen(), 0);

    ASSERT_EQ(stats->AddStoryMissionSequential("m01_informant"), 0);
    stats->SetMissionComplete("m01_informant", 1);
    ASSERT_EQ(overseer->MoveToStepIndex(1), 0);
    Frame();
    EXPECT_EQ(overseer->GetStepIndex(), 0u);
    EXPECT_FALSE(overseer->IsStepPending());
    EXPECT_EQ(Variable("gShouldSave"), "false");
    EXPECT_EQ(missions->GetReturnToMissionScreen(), 1);
}

// --- Movies of a mission step ---

TEST_F(OverseerGameFlow, TheIntroMovieEndsIntoTheLoadingScreen)
{
    TestVideoManager* movies = UseVideoManager<TestVideoManager>();
    RunSteps({{"m01", {{"Type", "mission"}, {"Mission", "m1.wrl"}, {"intro-pre-rendered", "intro.pss"}}}});
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 1);
    EXPECT_EQ(movies->played, std::vector<std::string>{"intro.pss"});
    // "Trigger" stops it; its end notice leads on.
    ASSERT_EQ(Run("Trigger").result, 0);
    EXPECT_EQ(movies->stops, 1);
    EXPECT_EQ(overseer->GetStepPhase(), 2);
    EXPECT_EQ(overseer->GetMovieName(), "");
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 3);
    overseer->Curtain(CLetterboxEvent::kFullyHidden);
    EXPECT_EQ(overseer->GetStepPhase(), 5);

    // One that fails to start goes straight to the load.
    movies->playResult = 1;
    ASSERT_EQ(Run("RedoCurrentStep").result, 0);
    overseer->SetStepPhase(0);
    Frame();
    EXPECT_TRUE(log->Has(kLogError, "Could not start intro pre-rendered cutscene \"intro.pss\""));
    EXPECT_EQ(overseer->GetStepPhase(), 5);
}

TEST_F(OverseerGameFlow, AnOutroMovieEndedWithinItsPlayRequestReachesTheSuccess)
{
    UseVideoManager<CNullVideoManager>();
    RunSteps({{"m01", {{"Type", "mission"}, {"outro-pre-rendered", "outro.pss"}}}});
    Frame();
    ASSERT_EQ(overseer->GetStepPhase(), 9);
    overseer->SetStepPhase(12);
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 14);
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 16);
    EXPECT_EQ(overseer->GetNoInputMode(), COverseer::kNoInputOff);
    Frame();
    EXPECT_EQ(overseer->GetStepPhase(), 0);
}

TEST_F(OverseerGameFlow, TheOutroMovieIsSkippedWhileTheBinsAreStillInstalled)
{
    {
        CaptureStdout quiet;
        ASSERT_EQ(InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                         MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                         MemoryManagerFreeHook),
                  1);
    }
    struct SMemoryBack {
        ~SMemoryBack() { RemoveMemoryFunctions(); }
    } back;
    CMemoryManager* memory = GetMemoryManager();
    ASSERT_NE(memory, nullptr);
    TestVideoManager* movies = UseVideoManager<TestVideoManager>();
    RunSteps({{"m01", {{"Type", "mission"}, {"outro-pre-rendered", "outro.pss"}, {"bin0", "64:16"}}}});
    Frame();
    ASSERT_EQ(overseer->GetStepPhase(), 9);
    ASSERT_EQ(overseer->InstallMissionBins(), 0);
    ASSERT_FALSE(memory->HasNoBins());
    overseer->SetStepPhase(14);
    Frame();
    EXPECT_TRUE(movies->played.empty());
    EXPECT_TRUE(log->Has(kLogInfo, "MEMORY INFO BECAUSE BINS WEREN'T EMPTIED BEFORE CUTSCENE!"));
    EXPECT_EQ(overseer->GetStepPhase(), 0);
    memory->DisableBins();
    memory->UninstallBins();
    memory->EnableBins();
}

TEST_F(OverseerGameFlow, ADemoMissionBeginsPlayUnderItsBugPageAsItLoads)
{
    RunSteps({{"demo1", {{"Type", "mission"}, {"Mission", "m1.wrl"}}}});
    overseer->SetDemoMission(true);
    std::string error;
    {
        CaptureStdout quiet;
        ASSERT_EQ(overseer->LoadMission("m1.wrl", error, false), 0) << error;
    }
    EXPECT_EQ(overseer->GetStepPhase(), 9);
    EXPECT_TRUE(overseer->IsPauseAllowed());
    EXPECT_TRUE(overseer->IsStartPageTimerRunning());
    EXPECT_EQ(TopMap(0), "<none>") << "every map popped under the bug page";
    overseer->SetDemoMission(false);
}

// --- The intro at start-up ---

TEST_F(OverseerGameFlow, TheStartUpPlaysTheIntroOnTheVideoManagerItJoined)
{
    // Without a manager there is no intro: the pre-start screen follows.
    overseer->SetOverseerState(1);
    overseer->StartStates();
    EXPECT_EQ(overseer->GetOverseerState(), 4);

    TestVideoManager* movies = UseVideoManager<TestVideoManager>();
    overseer->SetOverseerState(1);
    overseer->StartStates();
    EXPECT_EQ(overseer->GetOverseerState(), 2);
    EXPECT_EQ(movies->played, std::vector<std::string>{"ZOVIntro.pss"});
    EXPECT_EQ(movies->volumes, std::vector<float>{1.0f});
    movies->End();
    EXPECT_EQ(overseer->GetOverseerState(), 4);

    // Skipped: the stop is asked for until the end is reported.
    overseer->SetOverseerState(3);
    overseer->StartStates();
    EXPECT_EQ(movies->stops, 1);
    EXPECT_EQ(overseer->GetOverseerState(), 4);

    // An intro that will not start (the system refused the player what it
    // needs) leaves nothing to follow without a front end: the game ends
    // with the failure code and one line, instead of waiting for ever.
    CountQuits();
    movies->playResult = 1;
    overseer->SetOverseerState(1);
    overseer->StartStates();
    EXPECT_EQ(log->Count(kLogError, ""), 1u);
    EXPECT_TRUE(log->Has(kLogError, "Could not start intro video (\"ZOVIntro.pss\"). With no front end to go to, "
                                    "the game ends."));
    EXPECT_EQ(overseer->GetOverseerState(), 9);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(GetExitCode(), kExitCodeStartFailed);
    SetExitCode(0);

    // After the shut-down the overseer hears no more movies.
    overseer->Shutdown();
    overseer->SetOverseerState(2);
    movies->End();
    EXPECT_EQ(overseer->GetOverseerState(), 2);
}

// --- Trigger and EndCutscene ---

TEST_F(OverseerGameFlow, EndCutsceneTakesOneNameAtMost)
{
    EXPECT_EQ(Run("EndCutscene a, b").result, 702);
    EXPECT_EQ(Run("EndCutscene a").result, 0);
    // Without the ARC a movie playing is stopped and forgotten.
    TestVideoManager* movies = UseVideoManager<TestVideoManager>();
    RunSteps({{"v", {{"Type", "video"}, {"Video", "v.pss"}}}});
    overseer->SetARCRunning(false);
    ASSERT_EQ(overseer->RunVideoStep(arc.GetStep(0)), 0);
    ASSERT_EQ(overseer->GetMovieName(), "v.pss");
    EXPECT_EQ(Run("EndCutscene").result, 0);
    EXPECT_EQ(movies->stops, 1);
    EXPECT_EQ(overseer->GetMovieName(), "");
}

// --- The sample disc ---

TEST(GameFlowDisc, TheSampleMissionStepLoadsBehindTheLoadingScreenAndPlaysAfterTrigger)
{
    // From the start page the flow starts at the ARC's last step, the
    // sample's mission; the frames and the curtain's notices are driven here.
    // The start page's curtain moves by the frames' real time: a fixed step
    // of a console frame makes the 120 frames two seconds however fast they run.
    setenv(host::kFrameStepSetting, "17", 1);
    const STestDiscRun run = BootTestDisc(kLastStartUpPulse + 120, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        COverseer* overseer = game.GetOverseer();
        CScriptEngine* script = game.GetScriptEngine();
        if (!overseer || !script) return;
        std::printf("probe: start in state %u\n", overseer->GetOverseerState());
        const auto line = [&](const std::string& text) {
            std::string error;
            int32_t argument = 0;
            return script->ExecuteLine(text, error, argument, nullptr);
        };
        const auto curtainClosed = [&] {
            CLetterboxEvent event;
            event.ucKind = CLetterboxEvent::kFullyShown;
            overseer->HandleLetterboxEvent(event);
        };
        line("Trigger");
        overseer->Execute(0.0f, 0.0f);
        curtainClosed();
        overseer->Execute(0.0f, 0.0f);
        std::printf("probe: state %u step %u pending %d\n", overseer->GetOverseerState(), overseer->GetStepIndex(),
                    int(overseer->IsStepPending()));
        overseer->Execute(0.0f, 0.0f);
        const CGameObject* loading = overseer->GetLoadingPage();
        std::printf("probe: phase %u mission %s loading page %s\n", overseer->GetStepPhase(),
                    overseer->GetMissionName().c_str(), loading && !loading->IsHidden() ? "shown" : "hidden");
        overseer->Execute(0.0f, 0.0f);
        std::printf("probe: still phase %u\n", overseer->GetStepPhase());
        line("Trigger");
        std::printf("probe: after trigger phase %u\n", overseer->GetStepPhase());
        curtainClosed();
        std::printf("probe: play phase %u game time %.1f loading page %s\n", overseer->GetStepPhase(),
                    game.GetTaskManager().GetGameTime(), loading && !loading->IsHidden() ? "shown" : "hidden");
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        CGameObject* pilot = database ? database->FindObjectByName("pilot") : nullptr;
        auto* controls = database ? dynamic_cast<CFlightModel*>(database->FindObjectByName("_fm")) : nullptr;
        std::printf("probe: player %s flight information %s\n",
                    pilot && database->GetPlayer(0) == pilot ? "pilot" : "other",
                    controls && controls->GetFlightInfo() ? "bound" : "missing");
        CGameObject* enemy = database ? database->FindObjectByName("enemy1") : nullptr;
        CAITask* ai = game.GetAITask();
        std::printf("probe: enemy brain %s\n", enemy && ai && ai->FindBrainForActor(enemy) ? "registered" : "missing");
        std::printf("probe: end\n");
    });
    unsetenv(host::kFrameStepSetting);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    const size_t start = run.log.find("probe: start in state 5");
    ASSERT_NE(start, std::string::npos) << run.log;
    const std::string flow = run.log.substr(start);
    for (const char* expected : {"probe: state 9 step 2 pending 1", "Loading mission resource m01_informant.wrl...",
                                 "probe: phase 5 mission m01_informant.wrl loading page shown", "probe: still phase 5",
                                 "probe: after trigger phase 6", "probe: play phase 9 game time 0.0 loading page hidden",
                                 "probe: player pilot flight information bound", "probe: enemy brain registered",
                                 "probe: end"})
        EXPECT_NE(flow.find(expected), std::string::npos) << expected << "\n" << flow;
    // The step's expected count is what the load makes: its gauge fills as
    // the last resource arrives.
    const std::regex counted("Overseer: The mission loaded ([0-9]+) resources\\. ([0-9]+) were expected\\.");
    std::smatch count;
    ASSERT_TRUE(std::regex_search(flow, count, counted)) << flow;
    EXPECT_EQ(count[1].str(), count[2].str());
    EXPECT_EQ(LinesStartingWith(flow, "WARN:"), "");
    EXPECT_EQ(ErrorLines(flow), "");
}
