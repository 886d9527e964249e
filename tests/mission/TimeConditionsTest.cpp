// The timer, clock, load and item-end conditions under the real mission
// manager: timers are driven by its timer commands, time by the fixture's
// game clock, the load condition's actions reach its mission-load list, and
// catalog notices come from a catalog manager registered as "CatalogMgr".
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "core/Random.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "script/ScriptEngine.h"
#include "gameflow/MissionPlayerInfo.h"
#include "media/catalog/CatalogManager.h"
#include "mission/TimeConditions.h"
#include "support/MissionMgrFixture.h"

namespace {

class TimeConditions : public MissionMgrFixture {
protected:
    void SetUp() override
    {
        MissionMgrFixture::SetUp();
        GetClassManager()->RegisterObject("Random", &random);
    }
    void TearDown() override
    {
        MissionMgrFixture::TearDown();
        GetClassManager()->UnregisterObject("Random");
    }
    template <class T>
    T* Add(const std::string& name, uint8_t repeats, std::function<void(T&)> setUp)
    {
        auto* condition = new T;
        condition->SetName(name);
        condition->SetRepeats(repeats);
        setUp(*condition);
        condition->AddAction(new CRecordingAction(journal, name));
        EXPECT_EQ(manager->ActivateCondition(condition, 1), 0);
        return condition;
    }
    COnMissionTimer* Timer(const std::string& name, float time, float variance, uint8_t repeats = 0)
    {
        return Add<COnMissionTimer>(name, repeats, [&](COnMissionTimer& timer) {
            timer.SetTimerName(name);
            timer.SetTime(time);
            timer.SetVariance(variance);
        });
    }
    // The game seconds at which the condition's actions ran, over frames of
    // the given milliseconds.
    std::vector<float> FiringTimes(const std::string& name, int frames, float ms)
    {
        std::vector<float> times;
        for (int i = 0; i < frames; ++i) {
            const int before = Executions(name);
            Frames(1, ms);
            if (Executions(name) > before) times.push_back(clock.time * 0.001f);
        }
        return times;
    }

    CRandom random{4321};
};

TEST_F(TimeConditions, ATimerFiresEveryEightToTwelveSecondsOnlyAfterItsStart)
{
    Timer("Alarm", 10.0f, 2.0f);
    EXPECT_TRUE(FiringTimes("Alarm", 300, 100.0f).empty());
    const float started = clock.time * 0.001f;
    manager->StartMissionTimer("alarm");
    const std::vector<float> times = FiringTimes("Alarm", 1200, 100.0f);
    ASSERT_GE(times.size(), 9u);
    float previous = started;
    bool varied = false;
    for (float time : times) {
        EXPECT_GE(time - previous, 8.0f - 0.05f);
        EXPECT_LE(time - previous, 12.0f + 0.15f);
        varied = varied || std::fabs(time - previous - (times[0] - started)) > 0.15f;
        previous = time;
    }
    EXPECT_TRUE(varied) << "each period is drawn afresh";
    manager->StopMissionTimer("alarm");
    EXPECT_TRUE(FiringTimes("Alarm", 300, 100.0f).empty());
}

TEST_F(TimeConditions, AResetRestartsTheCountAndAClockResetOnlyReBasesIt)
{
    Timer("t", 10.0f, 0.0f);
    manager->StartMissionTimer("t");
    EXPECT_TRUE(FiringTimes("t", 60, 100.0f).empty());  // 6 s
    manager->ResetMissionTimer("t");
    EXPECT_TRUE(FiringTimes("t", 60, 100.0f).empty());  // 6 s more, counted from 0
    // The clock goes back: the elapsed 6 s stay.
    clock.time = 0.0f;
    EXPECT_TRUE(FiringTimes("t", 40, 100.0f).empty());
    EXPECT_EQ(FiringTimes("t", 2, 100.0f).size(), 1u);
}

TEST_F(TimeConditions, AResetStartsAStoppedTimer)
{
    Timer("t", 1.0f, 0.0f);
    manager->ResetMissionTimer("t");
    EXPECT_EQ(FiringTimes("t", 11, 100.0f).size(), 1u);
}

TEST_F(TimeConditions, MissionStartFiresOnItsFirstPollAndWithThreeRepeatsOnThreeFrames)
{
    Add<COnMissionClock>("start", 1, [](COnMissionClock&) {});
    Add<COnMissionClock>("thrice", 3, [](COnMissionClock&) {});
    Frames(1);
    EXPECT_EQ(Executions("start"), 1);
    EXPECT_EQ(Executions("thrice"), 1);
    Frames(1);
    EXPECT_EQ(Executions("thrice"), 2);
    Frames(3);
    EXPECT_EQ(Executions("start"), 1);
    EXPECT_EQ(Executions("thrice"), 3);
}

TEST_F(TimeConditions, MissionClockFiresAtItsTime)
{
    Add<COnMissionClock>("late", 1, [](COnMissionClock& clock) { clock.SetTime(90.0f); });
    Frames(89, 1000.0f);
    EXPECT_EQ(Executions("late"), 0);
    Frames(1, 1000.0f);
    EXPECT_EQ(Executions("late"), 1);
}

struct LoadCase {
    const char* name;
    uint8_t validity;
    uint8_t players;
    bool enabled;
    bool handedOver;
};

// Listed by its name, never by its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class MissionLoad : public TimeConditions, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(MissionLoad, HandsItsActionOverOnlyWhenThePlayersAndEnabledAllow)
{
    const LoadCase& c = GetParam();
    CTestMissionPlayerInfo info;
    info.SetNumPlayers(c.players);
    GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    COnMissionLoad condition;
    condition.SetNumPlayerValidity(c.validity);
    if (!c.enabled) condition.Disable();
    EXPECT_EQ(condition.AddAction(nullptr), 1);
    auto* action = new CRecordingAction(journal, "load");
    EXPECT_EQ(condition.AddAction(action), 0);
    manager->RunMissionLoadActions();
    EXPECT_EQ(Executions("load"), c.handedOver ? 1 : 0);
    EXPECT_EQ(condition.GetActions().size(), c.handedOver ? 0u : 1u);
    if (c.handedOver) manager->DeleteMissionLoadActions();
    GetClassManager()->UnregisterObject("MissionPlayerInfo");
}

const LoadCase kLoadCases[] = {
    {"AnyCountOnePlayer", 0, 1, true, true},
    {"SingleOnePlayer", 1, 1, true, true},
    {"SingleTwoPlayers", 1, 2, true, false},
    {"MultiOnePlayer", 2, 1, true, false},
    {"MultiTwoPlayers", 2, 2, true, true},
    {"Disabled", 0, 1, false, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, MissionLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeConditions, MissionLoadRollsForEachActionOnItsOwn)
{
    CTestMissionPlayerInfo info;
    GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    COnMissionLoad condition;
    condition.SetExecutePercentage(50);
    // The same rolls the condition will draw.
    CRandom shadow(4321);
    int expected = 0;
    for (int i = 0; i < 40; ++i) {
        const float fraction = static_cast<float>(shadow.Next()) * (1.0f / 4294967296.0f);
        expected += static_cast<int>(100.0f * fraction) <= 50;
        condition.AddAction(new CRecordingAction(journal, "load"));
    }
    manager->RunMissionLoadActions();
    EXPECT_EQ(Executions("load"), expected);
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, 40);
    EXPECT_EQ(condition.GetActions().size(), static_cast<size_t>(40 - expected));
    manager->DeleteMissionLoadActions();
    GetClassManager()->UnregisterObject("MissionPlayerInfo");
}

class ItemEnd : public TimeConditions {
protected:
    void SetUp() override
    {
        TimeConditions::SetUp();
        GetClassManager()->RegisterObject("CatalogMgr", &catalogs);
    }
    void TearDown() override
    {
        TimeConditions::TearDown();
        GetClassManager()->UnregisterObject("CatalogMgr");
    }
    void Sound(const char* item, int32_t play, uint8_t kind)
    {
        CSoundEvent sound{play, kind};
        CCatalogMgrSoundEvent event{&sound, nullptr, item};
        catalogs.GetSoundItemSource().SendEvent(event);
    }
    void Stream(const char* item, uint8_t kind)
    {
        CStreamEvent stream{1, kind};
        CCatalogMgrSoundEvent event{nullptr, &stream, item};
        catalogs.GetSoundItemSource().SendEvent(event);
    }
    COnItemEnd* Watch(const char* item)
    {
        return Add<COnItemEnd>("end", 0, [&](COnItemEnd& condition) { condition.SetItem(item); });
    }

    CCatalogManager catalogs;
};

TEST_F(ItemEnd, FiresAfterTheFirstPlayEndsAndThenFollowsTheSecond)
{
    COnItemEnd* condition = Watch("hello");
    Sound("hello", 7, kSoundEventPlaying);
    Sound("hello", 8, kSoundEventPlaying);  // ignored while 7 is followed
    Sound("other", 9, kSoundEventStopped);
    EXPECT_EQ(condition->GetFollowedPlay(), 7);
    Sound("hello", 8, kSoundEventStopped);
    EXPECT_EQ(Executions("end"), 0);
    Sound("hello", 7, kSoundEventStopped);
    EXPECT_EQ(Executions("end"), 1);
    Sound("hello", 10, kSoundEventPlaying);
    Sound("hello", 10, kSoundEventStopped);
    EXPECT_EQ(Executions("end"), 2);
}

TEST_F(ItemEnd, AHandleOfZeroIsNeverFollowed)
{
    COnItemEnd* condition = Watch("hello");
    Sound("hello", 0, kSoundEventPlaying);
    EXPECT_EQ(condition->GetFollowedPlay(), 0);
    Sound("any", 0, kSoundEventStopped);
    EXPECT_EQ(Executions("end"), 0);
}

TEST_F(ItemEnd, AStreamedPlayIsFollowedAsMinusThree)
{
    COnItemEnd* condition = Watch("line");
    Stream("line", kSoundEventPlaying);
    EXPECT_EQ(condition->GetFollowedPlay(), COnItemEnd::kStreamPlay);
    Stream("music", kSoundEventStopped);
    EXPECT_EQ(Executions("end"), 1);
}

// The flashing set-up over a database and a script engine whose "hide" and
// timer commands do what the game's do.
class Flash : public TimeConditions {
protected:
    void SetUp() override
    {
        TimeConditions::SetUp();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        GetClassManager()->RegisterObject("ScriptEngine", &script);
        ASSERT_EQ(script.RegisterCommand("hide", "", this, &Flash::Hide), 0);
        ASSERT_EQ(script.RegisterCommand("StartMissionTimer", "", this,
                                         &Flash::TimerCommand<&CMissionMgrTask::StartMissionTimer>), 0);
        ASSERT_EQ(script.RegisterCommand("StopMissionTimer", "", this,
                                         &Flash::TimerCommand<&CMissionMgrTask::StopMissionTimer>), 0);
        ASSERT_EQ(script.RegisterCommand("ResetMissionTimer", "", this,
                                         &Flash::TimerCommand<&CMissionMgrTask::ResetMissionTimer>), 0);
        CGOBCreateArgs args("Beacon");
        beacon = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
        ASSERT_NE(beacon, nullptr);
    }
    void TearDown() override
    {
        TimeConditions::TearDown();
        GetClassManager()->UnregisterObject("ScriptEngine");
        CAbsGameObjectDB::DeleteGOD();
    }
    static int32_t Hide(void* owner, CValueList& args, std::string&, int32_t&)
    {
        auto* self = static_cast<Flash*>(owner);
        self->lines.push_back("hide " + args.GetAt(0).ToString() + " " + args.GetAt(1).ToString());
        if (CGameObject* object = CAbsGameObjectDB::GetGOD()->FindObjectByName(args.GetAt(0).ToString()))
            object->SetHidden(args.GetAt(1).AsBool());
        return 0;
    }
    template <void (CMissionMgrTask::*Send)(const std::string&)>
    static int32_t TimerCommand(void* owner, CValueList& args, std::string&, int32_t&)
    {
        auto* self = static_cast<Flash*>(owner);
        (self->manager.get()->*Send)(NormalizedKey(args.GetAt(0).ToString()));
        return 0;
    }
    // The object's hidden state in the middle of each game second, over
    // frames of 100 ms (a timer fires on the first frame past its interval).
    std::string HiddenBySecond(int seconds)
    {
        std::string states;
        for (int second = 0; second < seconds; ++second) {
            Frames(second == 0 ? 5 : 10, 100.0f);
            states += beacon->IsHidden() ? 'H' : '-';
        }
        return states;
    }

    CScriptEngine script;
    CActor* beacon = nullptr;
    std::vector<std::string> lines;
};

TEST_F(Flash, AlternatesEveryIntervalAndStopsAfterItsCount)
{
    manager->SetUpFlash("Beacon", 2, 1.0f);
    // The hiding timer starts first: the beacon is visible.
    EXPECT_EQ(HiddenBySecond(7), "-H-H---");
    EXPECT_EQ(lines, (std::vector<std::string>{"hide Beacon true", "hide Beacon false", "hide Beacon true",
                                               "hide Beacon false"}));
    // Both timers ran out and were retired.
    EXPECT_EQ(manager->FindCondition("event"), nullptr);
    EXPECT_EQ(manager->FindCondition("event0"), nullptr);
}

TEST_F(Flash, AHiddenObjectStartsWithTheShowingTimer)
{
    beacon->SetHidden(true);
    manager->SetUpFlash("Beacon", 1, 1.0f);
    EXPECT_EQ(HiddenBySecond(4), "H-HH");  // shown, hidden, and out of repeats
}

TEST_F(Flash, AnUnknownObjectSetsNothingUp)
{
    manager->SetUpFlash("Nobody", 2, 1.0f);
    EXPECT_EQ(manager->FindCondition("event"), nullptr);
    EXPECT_EQ(HiddenBySecond(3), "---");
}

}  // namespace
