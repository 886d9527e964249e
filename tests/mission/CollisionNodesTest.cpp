// The collision, special-power, waypoint and plane nodes of mission files,
// read through a filter manager filled from every "VrmlFilter" factory over
// a registered mission manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Factory.h"
#include "mission/CollisionConditions.h"
#include "mission/WaypointConditions.h"
#include "mission/ZenthPowerConditions.h"
#include "mission/filters/CollisionFilters.h"
#include "storage/FilterManager.h"
#include "storage/VrmlFilter.h"
#include "support/LogRecorder.h"
#include "support/MissionMgrFixture.h"
#include "support/MissionTestObjects.h"
#include "support/VrmlText.h"

namespace {

class CollisionNodes : public MissionMgrFixture {
protected:
    void SetUp() override
    {
        MissionMgrFixture::SetUp();
        std::vector<CFactory*> factories;
        GetClassManager()->GetFactoriesInCategory("VrmlFilter", factories);
        for (CFactory* factory : factories) filters.AddFilter(factory->GetClassID());
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("MissionPlayerInfo");
        MissionMgrFixture::TearDown();
    }
    int32_t Load(const std::string& text)
    {
        trees.push_back(std::make_unique<CVrmlParseTree>());
        const int32_t read = ReadVrmlText(text, *trees.back());
        EXPECT_EQ(read, 0) << text;
        return read != 0 ? read : filters.ProcessParseTree(*trees.back(), nullptr, false);
    }
    template <class T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(manager->FindCondition(name));
    }
    template <class List>
    static std::vector<std::string> Names(const List& entries)
    {
        std::vector<std::string> names;
        for (const auto& entry : entries) names.push_back(entry.name);
        return names;
    }
    void Players(uint8_t count)
    {
        info.SetNumPlayers(count);
        GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    }

    CFilterManager filters;
    std::vector<std::unique_ptr<CVrmlParseTree>> trees;
    CTestMissionPlayerInfo info;
};

TEST_F(CollisionNodes, EveryKeywordHasItsFilterClass)
{
    const struct {
        const char* keyword;
        uint32_t classID;
    } rows[] = {{"onwaypointreached", 19306},       {"onwaypointexited", 19307},
                {"onredtoblue", 19327},             {"onbluetored", 19328},
                {"ononereacheswaypoint", 19336},    {"oncraftcollision", 19343},
                {"onprojectilecollision", 19344},   {"onterraincollision", 19345},
                {"onconstraintsexited", 19346},     {"onzenthlightningactivated", 19350},
                {"onzenthshieldactivated", 19351},  {"onzenthreflexactivated", 19352},
                {"onzenthshockwaveactivated", 19353}, {"onzenthlightningnotarget", 19358},
                {"onzenthlightningfriendly", 19359}, {"onzenthlightninginvalidtarget", 19360}};
    for (const auto& row : rows) {
        std::unique_ptr<CZOVObject> object(GetClassManager()->CreateObject(row.classID, nullptr));
        auto* filter = dynamic_cast<CVrmlFilter*>(object.get());
        ASSERT_NE(filter, nullptr) << row.keyword;
        std::string keyword;
        filter->GetKeyword(keyword);
        EXPECT_EQ(keyword, row.keyword);
        EXPECT_TRUE(filter->IsKindOf(CConditionFilter::kClassID)) << row.keyword;
    }
}

TEST_F(CollisionNodes, CollisionFieldsAreKeptAsWritten)
{
    ASSERT_EQ(Load("OnCraftCollision { name \"ram\" craft \"Alpha\" damager \"_player2\" damageDealt 10 }\n"
                   "OnProjectileCollision { name \"shot\" craft \"Alpha\" }\n"
                   "OnTerrainCollision { name \"ground\" craft \"_player\" damageDealt 2.5 }\n"
                   "OnConstraintsExited { name \"two\" player 2 }\n"
                   "OnConstraintsExited { name \"bare\" }\n"
                   "OnConstraintsExited { name \"fraction\" player 1.9 }\n"
                   "OnConstraintsExited { name \"negative\" player -3 }"),
              0);
    auto* ram = Find<COnCraftCollision>("ram");
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(ram->GetCraft(), "Alpha");
    EXPECT_EQ(ram->GetDamager(), "_player2");
    EXPECT_EQ(ram->GetMinimumDamage(), 10.0f);
    ASSERT_NE(Find<COnProjectileCollision>("shot"), nullptr);
    EXPECT_EQ(Find<COnProjectileCollision>("shot")->GetDamager(), "");
    EXPECT_EQ(Find<COnProjectileCollision>("shot")->GetMinimumDamage(), 0.0f);
    EXPECT_EQ(Find<COnTerrainCollision>("ground")->GetMinimumDamage(), 2.5f);
    EXPECT_EQ(Find<COnConstraintsExited>("two")->GetPlayerIndex(), 1u);
    EXPECT_EQ(Find<COnConstraintsExited>("bare")->GetPlayerIndex(), 0u);
    EXPECT_EQ(Find<COnConstraintsExited>("fraction")->GetPlayerIndex(), 0u);
    EXPECT_EQ(Find<COnConstraintsExited>("negative")->GetPlayerIndex(), 0u);
}

TEST_F(CollisionNodes, AnyPlayerExpandsInTargetsAndSourcesOnly)
{
    for (const uint8_t players : {1, 2}) {
        SCOPED_TRACE(int(players));
        manager->ClearConditions();
        manager->ClearMissionData();
        Players(players);
        ASSERT_EQ(Load("OnBlueToRed { name \"gate\" plane \"Gate\" target [ \" _ANYPLAYER \" \"Wing\" ] }\n"
                       "OnZenthShieldActivated { name \"shield\" sourcecraft \"_AnyPlayer\" level \"any\" }\n"
                       "OnOneReachesWaypoint { name \"one\" waypoint \"WP\" craft [ \"_ANYPLAYER\" \"Wing\" ] }"),
                  0);
        std::vector<std::string> everyone{"_player"};
        if (players == 2) everyone.push_back("_player2");
        std::vector<std::string> targets = everyone;
        targets.push_back("wing");
        auto* gate = Find<COnPlaneTraversed>("gate");
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(Names(gate->GetTargets()), targets);
        EXPECT_EQ(gate->GetPlane(), "Gate");
        EXPECT_EQ(gate->GetDirection(), COnPlaneTraversed::kBlueToRed);
        EXPECT_EQ(Names(Find<COnZenthShield>("shield")->GetSourceCrafts().Entries()), everyone);
        auto* one = Find<COnOneReachesWaypoint>("one");
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(Names(one->GetCrafts()), (std::vector<std::string>{"_ANYPLAYER", "Wing"}));
        EXPECT_EQ(one->GetWaypoint(), "WP");
    }
}

TEST_F(CollisionNodes, PowerNodesSetKindLevelAndReason)
{
    ASSERT_EQ(Load("OnZenthShieldActivated { name \"perfect\" sourcecraft \"a\" level \" PERFECT \" }\n"
                   "OnZenthLightningActivated { name \"failed\" sourcecraft \"a\" level \"Failed\" }\n"
                   "OnZenthReflexActivated { name \"odd\" sourcecraft \"a\" level \"best\" }\n"
                   "OnZenthShockwaveActivated { name \"standard\" sourcecraft \"a\" level \"standard\" }\n"
                   "OnZenthLightningFriendly { name \"friendly\" sourcecraft [ \"Wing\" \"WING\" ] }\n"
                   "OnZenthLightningNoTarget { name \"none\" sourcecraft \"a\" }\n"
                   "OnZenthLightningInvalidTarget { name \"invalid\" sourcecraft \"a\" }\n"
                   "OnRedToBlue { name \"back\" plane \"p\" target \"a\" }"),
              0);
    EXPECT_EQ(Find<COnZenthShield>("perfect")->GetActivationLevel(), 3);
    EXPECT_EQ(Find<COnZenthShield>("perfect")->GetEventKind(), CZenthPowerEvent::kActivated);
    EXPECT_EQ(Find<COnZenthLightning>("failed")->GetActivationLevel(), 4);
    EXPECT_EQ(Find<COnZenthLightning>("failed")->GetFailureReason(), 0);
    EXPECT_EQ(Find<COnZenthReflex>("odd")->GetActivationLevel(), 1);
    EXPECT_EQ(Find<COnZenthShockwave>("standard")->GetActivationLevel(), 2);
    const struct {
        const char* name;
        uint8_t reason;
    } failures[] = {{"friendly", 4}, {"none", 3}, {"invalid", 5}};
    for (const auto& f : failures) {
        auto* condition = Find<COnZenthLightning>(f.name);
        ASSERT_NE(condition, nullptr) << f.name;
        EXPECT_EQ(condition->GetFailureReason(), f.reason);
        EXPECT_EQ(condition->GetEventKind(), CZenthPowerEvent::kReport);
        EXPECT_EQ(condition->GetActivationLevel(), 1);
    }
    EXPECT_EQ(Names(Find<COnZenthLightning>("friendly")->GetSourceCrafts().Entries()),
              std::vector<std::string>{"wing"});
    EXPECT_EQ(Find<COnPlaneTraversed>("back")->GetDirection(), COnPlaneTraversed::kRedToBlue);
}

TEST_F(CollisionNodes, AMissingRequiredFieldRejectsTheNodeAndTheRestLoads)
{
    const struct {
        const char* node;
        const char* keyword;
        const char* field;
    } cases[] = {
        {"OnCraftCollision { damager \"b\" }", "oncraftcollision", "craft"},
        {"OnProjectileCollision { }", "onprojectilecollision", "craft"},
        {"OnTerrainCollision { damageDealt 3 }", "onterraincollision", "craft"},
        {"OnWaypointReached { target \"a\" }", "onwaypointreached", "waypoint"},
        {"OnWaypointExited { waypoint \"w\" }", "onwaypointexited", "target"},
        {"OnOneReachesWaypoint { craft \"a\" }", "ononereacheswaypoint", "waypoint"},
        {"OnOneReachesWaypoint { waypoint \"w\" }", "ononereacheswaypoint", "craft"},
        {"OnBlueToRed { target \"a\" }", "onbluetored", "plane"},
        {"OnRedToBlue { plane \"p\" }", "onredtoblue", "target"},
        {"OnZenthShieldActivated { level \"any\" }", "onzenthshieldactivated", "sourcecraft"},
        {"OnZenthLightningActivated { sourcecraft \"a\" }", "onzenthlightningactivated", "level"},
        {"OnZenthLightningFriendly { }", "onzenthlightningfriendly", "sourcecraft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        manager->ClearConditions();
        manager->ClearMissionData();
        CLogRecorder log;
        ASSERT_EQ(Load(std::string(c.node) + "\nOnOrEvent { name \"after\" }"), 0);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.Count(6, std::string("Mission node ") + c.keyword + ": field \"" + c.field + "\""), 1u);
        EXPECT_NE(manager->FindCondition("after"), nullptr);
        EXPECT_EQ(manager->GetConditionCount(), 1u);
    }
}

}  // namespace
