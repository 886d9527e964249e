// The sample mission applied to the initialised application through its
// commands, and the application's filter manager holding the mission nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "game/GameCommandFixture.h"
#include "god/GameObject.h"
#include "mission/MissionMgrTask.h"
#include "storage/FilterManager.h"
#include "support/LogRecorder.h"

namespace {

class SampleMission : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        Start(true, {{"sample.wrl", SampleFile("sample.wrl")},
                     {"props.wrl", "#VRML V2.0 utf8\nOnOrEvent { name \"arm\" actions [\n"
                                   "  SetProperty { object \"ship1\" property \"health\" value \"100\" } ] }\n"}});
        manager = game->GetMissionMgr();
        ASSERT_NE(manager, nullptr);
        // Running, as after a mission load, so the conditions start: a task
        // manager of the test's own runs it.
        ASSERT_EQ(tasks.AddTask("MissionMgr", manager, 0, CTaskManager::kTaskAtEnd), 0);
        ASSERT_EQ(tasks.Start(), 0);
        manager->OnPause(false);
    }
    void TearDown() override
    {
        tasks.RemoveAllTasks();
        GameCommandTest::TearDown();
    }
    int32_t Line(const std::string& line)
    {
        CaptureStdout quiet;
        std::string text;
        int32_t errorArgument = 0;
        return game->GetScriptEngine()->ExecuteLine(line, text, errorArgument, nullptr);
    }
    // The lines the log kept at the level, without the manager's own.
    std::vector<std::string> Printed(const CLogRecorder& log) const
    {
        std::vector<std::string> printed;
        for (const auto& [level, line] : log.lines)
            if (level == kLogInfo && line.rfind("Mission manager", 0) != 0) printed.push_back(line);
        return printed;
    }

    CMissionMgrTask* manager = nullptr;
    CTaskManager tasks;
};

TEST_F(SampleMission, TheApplicationsFilterManagerHoldsTheMissionNodes)
{
    auto* filters = FindNamedObject<CFilterManager>("FilterMgr");
    ASSERT_NE(filters, nullptr);
    for (const char* keyword : {"onandevent", "onorevent", "onsequentialandevent", "onnotevent", "oneventproxy",
                                "chainevent", "destroyevent", "scriptaction", "setproperty", "doitem"})
        EXPECT_NE(filters->FindFilter(keyword), nullptr) << keyword;
}

TEST_F(SampleMission, FiringGoPrintsWhatFollowsInOrder)
{
    ASSERT_EQ(Line("OverloadMission sample.wrl"), 0);
    CLogRecorder log;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Line("FireMMgrEvent go"), 0);
    EXPECT_EQ(Printed(log), (std::vector<std::string>{"go fired", "go fired", "steps done", "steps done or alarm",
                                                      "go fired", "go after the steps"}));
    log.lines.clear();
    ASSERT_EQ(Line("FireMMgrEvent alarm"), 0);
    EXPECT_EQ(Printed(log), (std::vector<std::string>{"steps done or alarm"}));
}

TEST_F(SampleMission, ShowConditionsListsTheSampleConditions)
{
    ASSERT_EQ(Line("OverloadMission sample.wrl"), 0);
    CLogRecorder log;
    ASSERT_EQ(Line("ShowConditions 1, 1"), 0);
    for (const char* name : {"go", "alarm", "steps", "steps\\first", "steps\\second", "steps\\again", "either",
                             "either\\", "either\\0", "quiet", "quiet\\"})
        EXPECT_TRUE(log.Has(kLogInfo, std::string(name) + " is a")) << name;
}

TEST_F(SampleMission, SetPropertySetsTheObjectsProperty)
{
    ASSERT_EQ(Line("GOB+ CScriptedParticle, ship1"), 0);
    ASSERT_EQ(Line("OverloadMission props.wrl"), 0);
    ASSERT_EQ(Line("FireMMgrEvent arm"), 0);
    auto* db = FindNamedObject<CAbsGameObjectDB>("GOD");
    ASSERT_NE(db, nullptr);
    CGameObject* ship = db->FindObjectByName("ship1");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->GetProperty("health").ToString(), "100");
}

}  // namespace
