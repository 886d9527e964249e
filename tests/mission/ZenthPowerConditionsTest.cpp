// The special-power conditions over real crafts: power events are sent
// through each craft's own relay with the fields a power gives them.
#include <gtest/gtest.h>

#include <string>

#include "mission/ZenthPowerConditions.h"
#include "support/WatchedConditionsFixture.h"

namespace {

class ZenthPowerConditions : public WatchedConditionsFixture {
protected:
    static void Send(CCraft* craft, uint8_t power, uint8_t kind, uint8_t level, uint32_t detail = 0)
    {
        CZenthPowerEvent event;
        event.pCraft = craft;
        event.ucPowerKind = power;
        event.ucEventKind = kind;
        event.ucLevel = level;
        event.ulDetail = detail;
        craft->GetZenthPowerSource().SendEvent(event);
    }
    static void Activate(CCraft* craft, uint8_t power, uint8_t level)
    {
        Send(craft, power, CZenthPowerEvent::kActivated, level);
    }
    template <class T>
    T* Activated(const char* source, uint8_t level, uint8_t repeats = 0)
    {
        T* condition = Make<T>(repeats);
        condition->AddSourceCraft(source);
        condition->SetEventKind(CZenthPowerEvent::kActivated);
        condition->SetActivationLevel(level);
        return condition;
    }
};

struct LevelCase {
    const char* name;
    uint8_t eventLevel;
    uint8_t conditionLevel;
    bool fires;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

class ZenthPowerLevels : public ZenthPowerConditions, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ZenthPowerLevels, FireOnTheirLevelOrAny)
{
    const LevelCase& c = GetParam();
    CCraft* craft = AddCraft("pilot");
    Activated<COnZenthLightning>("pilot", c.conditionLevel)->Start();
    Activate(craft, CZenthPowerEvent::kLightning, c.eventLevel);
    EXPECT_EQ(Fired(), c.fires ? 1 : 0);
    if (c.fires) {
        EXPECT_EQ(LastContext("sourcecraft"), "pilot");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZenthPowerLevels,
                         ::testing::Values(LevelCase{"PerfectOnAny", 3, 1, true},
                                           LevelCase{"PerfectOnPerfect", 3, 3, true},
                                           LevelCase{"PerfectOnStandard", 3, 2, false},
                                           LevelCase{"FailedOnFailed", 4, 4, true},
                                           LevelCase{"FailedOnAny", 4, 1, true},
                                           LevelCase{"FailedOnStandard", 4, 2, false},
                                           LevelCase{"FailedOnPerfect", 4, 3, false}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST_F(ZenthPowerConditions, EachKindHearsOnlyItsPower)
{
    CCraft* craft = AddCraft("pilot");
    COnZenthPower* conditions[] = {Activated<COnZenthLightning>("pilot", 1), Activated<COnZenthShield>("pilot", 1),
                                   Activated<COnZenthReflex>("pilot", 1), Activated<COnZenthShockwave>("pilot", 1)};
    for (COnZenthPower* condition : conditions) condition->Start();
    for (uint8_t power = 1; power <= 4; ++power) {
        journal.clear();
        Activate(craft, power, 2);
        EXPECT_EQ(Fired(), 1) << int(power);
    }
    // Only the shield condition ran its actions on the shield's event.
    journal.clear();
    conditions[1]->Stop();
    Activate(craft, CZenthPowerEvent::kShield, 2);
    EXPECT_EQ(Fired(), 0);
}

TEST_F(ZenthPowerConditions, LightningFailureFiresWithoutContextOrKind)
{
    CCraft* craft = AddCraft("pilot");
    auto* friendly = Make<COnZenthLightning>(0);
    friendly->AddSourceCraft("pilot");
    friendly->SetEventKind(CZenthPowerEvent::kReport);
    friendly->SetFailureReason(CZenthPowerEvent::kFriendlyTarget);
    friendly->Start();
    Send(craft, CZenthPowerEvent::kLightning, CZenthPowerEvent::kReport, 0, CZenthPowerEvent::kNoTarget);
    EXPECT_EQ(Fired(), 0);
    // Any event kind and level: the reason alone decides.
    Send(craft, CZenthPowerEvent::kLightning, CZenthPowerEvent::kActivated, 3, CZenthPowerEvent::kFriendlyTarget);
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(LastContext("sourcecraft"), "<none>");
    // An activation's detail is 0: the failure condition ignores it.
    Activate(craft, CZenthPowerEvent::kLightning, 3);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(ZenthPowerConditions, TwoSourceCraftsFireWithTheirOwnContext)
{
    CCraft* one = AddCraft("one");
    auto* condition = Activated<COnZenthReflex>("one", 1);
    condition->AddSourceCraft("two");
    condition->AddSourceCraft("one");
    EXPECT_EQ(condition->GetSourceCrafts().Size(), 2u);
    condition->Start();
    CCraft* two = AddCraft("two");  // added while running
    CCraft* stranger = AddCraft("stranger");
    Activate(two, CZenthPowerEvent::kReflex, 2);
    EXPECT_EQ(LastContext("sourcecraft"), "two");
    Activate(one, CZenthPowerEvent::kReflex, 2);
    EXPECT_EQ(LastContext("sourcecraft"), "one");
    Activate(stranger, CZenthPowerEvent::kReflex, 2);
    EXPECT_EQ(Fired(), 2);
}

TEST_F(ZenthPowerConditions, SpentLatchSurvivesARestart)
{
    CCraft* craft = AddCraft("pilot");
    auto* condition = Activated<COnZenthShockwave>("pilot", 1, 2);
    condition->Start();
    Activate(craft, CZenthPowerEvent::kShockwave, 2);
    Activate(craft, CZenthPowerEvent::kShockwave, 2);
    EXPECT_EQ(Fired(), 2);
    EXPECT_TRUE(condition->IsSpent());
    condition->Stop();
    condition->Start();
    Activate(craft, CZenthPowerEvent::kShockwave, 2);
    EXPECT_EQ(Fired(), 2);
}

// Deleted running, stopped or never started, with its crafts destroyed
// after and before: no sink stays behind (sanitizer build).
TEST_F(ZenthPowerConditions, DeletingInAnyStateLeavesNoSink)
{
    for (int state = 0; state < 3; ++state) {
        CCraft* pilot = AddCraft("pilot");
        db->SetPlayer(pilot, 0);
        AddCraft("gone");
        {
            COnZenthLightning lightning;
            lightning.AddSourceCraft("_player");
            lightning.AddSourceCraft("pilot");
            lightning.AddSourceCraft("gone");
            COnZenthShield shield;
            shield.AddSourceCraft("pilot");
            if (state >= 1) {
                lightning.Start();
                shield.Start();
            }
            ASSERT_EQ(db->DestroyObjectByName("gone"), 0);
            if (state == 2) {
                lightning.Stop();
                shield.Stop();
            }
        }
        Activate(pilot, CZenthPowerEvent::kLightning, 2);
        Activate(pilot, CZenthPowerEvent::kShield, 2);
        ASSERT_EQ(db->DestroyObjectByName("pilot"), 0);
    }
}

}  // namespace
