// The sample mission ("m01_informant") with the lines a mission author may
// add to it: a timed event whose script loads a mission (the load takes down
// the very condition whose action runs the line), and a flash set up while
// the mission loads. Loaded and played through the overseer on the
// initialised application, with the sample package, AI and flight files,
// geometry and class library.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "core/TaskManager.h"
#include "game/GameCommandFixture.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "mission/MissionMgrTask.h"
#include "packtool/PackTool.h"
#include "support/LogRecorder.h"
#include "support/SampleHostRoot.h"

namespace {

// Minimal start-up: the player's flight controller "_fm" and nothing else.
constexpr const char* kMinimalStartup = "GOB+ CPlayerFlightModel, _fm\n";

class SampleMission : public GameCommandTest {
protected:
    // The gathered base package (`make disc`) with the minimal start-up and
    // the mission given the node, the class library, the application
    // initialised and run through its start-up.
    void Boot(const std::string& node)
    {
        std::vector<PackWriterItem> items;
        std::string error;
        ASSERT_TRUE(CollectPackItems(SourceDir() / "build/packs/base", items, &error)) << error;
        bool found = false;
        for (PackWriterItem& item : items) {
            if (item.name == "AutoExec.con") {
                const std::string startup = kMinimalStartup;
                item.data.assign(startup.begin(), startup.end());
            }
            if (item.name != "m01_informant.wrl") continue;
            found = true;
            item.data.insert(item.data.end(), node.begin(), node.end());
        }
        ASSERT_TRUE(found);
        ASSERT_TRUE(WritePackFile(host / "base.pak", items, PackWriterOptions(), &error)) << error;
        std::filesystem::create_directories(host.Path() / "classes");
        std::filesystem::copy_file(SourceDir() / "data/disc/ZOVRNM/CLASSES/COMMON.PAK",
                                   host.Path() / "classes/Common.pak");
        WriteRegistry("\"Packages\"=\"base.pak\"\r\n\"ClassLibs\"=\"classes\"\r\n\"LogToCout\"=0\r\n" + RecordingRendererKeys(kConfigKey));
        CaptureStdout quiet;
        game = std::make_unique<CVoskarGame>();
        GetConsole()->Close();
        ASSERT_EQ(game->Initialize(0, 0), 0);
        RunThroughStartup(*game, false);
        manager = game->GetMissionMgr();
        ASSERT_NE(manager, nullptr);
    }
    // The mission manager's frames of 16 ms from the game time reached up
    // to the given time, while its task runs.
    void PlayTo(float ms)
    {
        CaptureStdout quiet;
        for (; playedMs < ms; playedMs += 16.0f) {
            game->GetTaskManager().SetGameTime(playedMs + 16.0f);
            manager->Execute(16.0f, 16.0f);
        }
    }
    // Where the first line holding the text stands in the log, or -1.
    static int LineOf(const CLogRecorder& log, const std::string& text, int after = -1)
    {
        for (size_t i = static_cast<size_t>(after + 1); i < log.lines.size(); ++i)
            if (log.lines[i].second.find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    CMissionMgrTask* manager = nullptr;
    float playedMs = 0.0f;
};

// Under the sanitizers a load run inside the action read the action, its
// lines and its condition after the load had deleted them: the load now
// waits for the end of the manager's pass, after the action's other lines.
TEST_F(SampleMission, AnActionThatReloadsItsMissionLoadsItOnceThePassIsOver)
{
    Boot("\nOnMissionClock { name \"reload\" time 1 actions [ ScriptAction { script [ \"LoadMission "
         "m01_informant.wrl\" \"Print Reload asked.\" ] } ] }\n");
    CLogRecorder log;
    ASSERT_EQ(Run("RunMission m01_informant.wrl").result, 0);
    const std::string loading = "Loading mission resource m01_informant.wrl";
    const int first = LineOf(log, loading);
    ASSERT_GE(first, 0);
    PlayTo(900.0f);
    EXPECT_EQ(LineOf(log, "Reload asked."), -1);
    PlayTo(1200.0f);
    const int asked = LineOf(log, "Reload asked.");
    ASSERT_GT(asked, first);
    // The line after the load ran first; the load came once, at the pass's end.
    const int second = LineOf(log, loading, first);
    EXPECT_GT(second, asked);
    EXPECT_EQ(LineOf(log, loading, second), -1);
    EXPECT_EQ(LineOf(log, "Script action"), -1);
    // The mission is there again, its timed event and its objective's
    // condition fresh.
    CMissionCondition* reload = manager->FindCondition("reload");
    ASSERT_NE(reload, nullptr);
    EXPECT_FALSE(reload->IsDone());
    EXPECT_NE(manager->FindCondition("enemiesdown"), nullptr);
    EXPECT_EQ(manager->GetUnloadedCount(), 0u);
    EXPECT_FALSE(manager->IsMissionLoadRequested());
}

// A mission's time counts from its own start: the load sets the game clock
// back to 0, so a mission that runs itself again from a clock event at 1 s
// plays a second before each run, never reloading in the frames after one.
TEST_F(SampleMission, AMissionRunAgainByItsClockEventCountsItsTimeFromTheNewStart)
{
    Boot("\nOnMissionClock { name \"reload\" time 1 actions [ ScriptAction { script [ \"RunMission "
         "m01_informant.wrl\" \"Print Reload asked.\" ] } ] }\n");
    CTaskManager& tasks = game->GetTaskManager();
    // Frames of 16 ms on the game clock as the loads leave it.
    const auto frames = [&](int count) {
        CaptureStdout quiet;
        for (int i = 0; i < count; ++i) {
            tasks.SetGameTime(tasks.GetGameTime() + 16.0f);
            manager->Execute(16.0f, 16.0f);
        }
    };
    CLogRecorder log;
    ASSERT_EQ(Run("RunMission m01_informant.wrl").result, 0);
    const std::string loading = "Loading mission resource m01_informant.wrl";
    EXPECT_EQ(tasks.GetGameTime(), 0.0f);
    frames(70);
    EXPECT_EQ(log.Count(kLogInfo, loading), 2u);
    EXPECT_EQ(log.Count(kLogInfo, "Reload asked."), 1u);
    EXPECT_LT(tasks.GetGameTime(), 200.0f) << "the reload set the clock back";
    frames(50);
    EXPECT_EQ(log.Count(kLogInfo, loading), 2u);
    frames(20);
    EXPECT_EQ(log.Count(kLogInfo, loading), 3u);
}

// A mission the packs do not hold ("m01_informant" without its ".wrl"): the
// running one is unloaded all the same (the load's first step), the failure
// is told once, naming the mission, and with nothing left to play the game
// ends as after a step whose mission cannot load.
TEST_F(SampleMission, AnActionThatLoadsAMissionThePacksLackEndsTheGameOnceThePassIsOver)
{
    Boot("\nOnMissionClock { name \"reload\" time 1 actions [ ScriptAction { script \"LoadMission m01_informant\" "
         "} ] }\n");
    SetExitCode(0);
    CLogRecorder log;
    ASSERT_EQ(Run("RunMission m01_informant.wrl").result, 0);
    PlayTo(1200.0f);
    EXPECT_EQ(GetExitCode(), kExitCodeStartFailed);
    EXPECT_EQ(log.Count(kLogError, "Could not load mission \"m01_informant\": no resource type reads a file named so"),
              1u);
    EXPECT_EQ(log.Count(kLogError, "Overseer: \"LoadMission m01_informant\" left no mission to play: Failed to load "
                                   "mission resource. The game ends."),
              1u);
    SetExitCode(0);
    EXPECT_EQ(log.Count(kLogWarning, "\"loadmission m01_informant\" from a mission action failed (Err = 1): Failed "
                                     "to load mission resource."),
              1u);
    EXPECT_EQ(LineOf(log, "Script action"), -1);
    EXPECT_EQ(manager->GetConditionCount(), 0u);
    EXPECT_EQ(manager->GetUnloadedCount(), 0u);
    PlayTo(2000.0f);
    EXPECT_EQ(log.Count(kLogWarning, "from a mission action failed"), 1u);
}

// A mission's load script ("OnMissionLoad.con") runs while the mission
// manager waits for play: its "Flash" once sent its start before the timers
// listened, and nothing flashed.
TEST_F(SampleMission, AFlashSetUpWhileTheMissionLoadsFlashesOncePlayBegins)
{
    Boot("");
    ASSERT_EQ(Run("LoadMission m01_informant.wrl").result, 0);
    ASSERT_EQ(manager->GetState(), CTask::kTaskSuspended);
    CGameObject* wingman = CAbsGameObjectDB::GetGOD()->FindObjectByName("wingman1");
    ASSERT_NE(wingman, nullptr);
    ASSERT_FALSE(wingman->IsHidden());
    ASSERT_EQ(Run("Flash wingman1, 0.5, 2").result, 0);
    // Play begins, as the game flow starts it: the manager's task resumes,
    // and so does the game clock, which the task manager tells its tasks at
    // the next frame.
    game->GetTaskManager().SetGameTime(0.0f);
    ASSERT_EQ(game->GetTaskManager().ResumeTask("missionmgr"), 0);
    ASSERT_TRUE(manager->IsPaused());
    manager->OnPause(false);
    PlayTo(400.0f);
    EXPECT_FALSE(wingman->IsHidden());
    PlayTo(600.0f);
    EXPECT_TRUE(wingman->IsHidden());
    PlayTo(1100.0f);
    EXPECT_FALSE(wingman->IsHidden());
}

}  // namespace
