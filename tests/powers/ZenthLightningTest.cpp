// The lightning power: its strikes through real hosts, crafts and a craft
// manager, console lines through a recording script engine, reports
// through the firing craft.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "craft/CraftManager.h"
#include "powers/LightningDisabledCrafts.h"
#include "powers/ZenthLightning.h"
#include "script/ScriptEngine.h"
#include "support/RecordingScriptEngine.h"
#include "support/LogRecorder.h"
#include "support/ZenthFixture.h"

namespace {

struct SEventLog : CZenthPowerSink {
    bool HandleEvent(CZenthPowerEvent& event, CZenthPowerSource*) override
    {
        events.push_back(event);
        if (onEvent) onEvent(event);
        return true;
    }
    // "kind/detail" of each event, in order.
    std::vector<std::string> Codes() const
    {
        std::vector<std::string> codes;
        for (const CZenthPowerEvent& e : events)
            codes.push_back(std::to_string(e.ucEventKind) + "/" + std::to_string(e.ulDetail));
        return codes;
    }
    int Count(uint8_t kind) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const CZenthPowerEvent& e) { return e.ucEventKind == kind; }));
    }
    std::vector<CZenthPowerEvent> events;
    std::function<void(CZenthPowerEvent&)> onEvent;
};

class ZenthLightningTest : public ZenthFixture {
protected:
    void SetUp() override
    {
        ZenthFixture::SetUp();
        crafts = std::make_unique<CCraftManager>();
        GetClassManager()->RegisterObject("CraftMgr", crafts.get());
        ASSERT_EQ(db->AddLifecycleSink(CCraft::kClassID, crafts.get()), 0);
        GetClassManager()->RegisterObject("ScriptEngine", &script);
    }
    void TearDown() override
    {
        ZenthFixture::TearDown();
        GetClassManager()->UnregisterObject("ScriptEngine");
        GetClassManager()->UnregisterObject("CraftMgr");
        crafts.reset();
        ClearLightningDisabledCrafts();
    }

    // The firing craft at the origin holding a lightning power with the
    // parameters under "standard", aimed at the target.
    void Arm(const std::vector<std::pair<std::string, std::string>>& parameters, CCraft* target)
    {
        power = new CZenthLightning();
        for (const auto& [name, value] : parameters) EXPECT_EQ(power->ReadParameters(name, CValue(value)), 0);
        auto* bundle = new CZenthBundle();
        bundle->SetPower("standard", power);
        ASSERT_EQ(bundle->SetProperty("zenthdata", CValue("data.zpdata")), 0);
        hero = AddCraft("hero", kAffiliationFriendly);
        ASSERT_EQ(hero->AddZenthBundle(bundle), 0);
        host = hero->GetZenthHost();
        entry = &bundle->GetTable().find("standard")->second;
        hero->CZenthPowerSource::AddSink(&log);
        if (target) hero->SetTarget(target);
    }
    CCraft* Target(const std::string& name, const CVector3& at = CVector3(), float shield = 1000.0f,
                   float hull = 1000.0f)
    {
        BeforeAdding([](CCraft& c) { c.SetAutoTarget(true); });  // listed with the target manager
        CCraft* craft = AddCraft(name, kAffiliationHostile, at);
        craft->SetHullMaxHitPoints(hull);
        craft->SetHullHitPoints(hull);
        craft->SetShieldMaxHitPoints(shield);
        craft->SetShieldHitPoints(shield);
        return craft;
    }
    int32_t Fire() { return power->Activate(host, entry); }
    bool Frame(float seconds) { return power->Update(host, entry, seconds, seconds); }
    CZenthLightningActivation* First() { return power->GetActivations().at(0); }
    int DisabledCount(CCraft* craft)
    {
        for (const ZenthDisabledCraft& e : GetLightningDisabledCrafts())
            if (e.pCraft == craft) return e.count;
        return 0;
    }

    std::unique_ptr<CCraftManager> crafts;
    CRecordingScriptEngine script;
    SEventLog log;
    CZenthLightning* power = nullptr;
    CCraft* hero = nullptr;
    CZenthHost* host = nullptr;
    ZenthPowerEntry* entry = nullptr;
};

TEST_F(ZenthLightningTest, CreatedByClassID)
{
    CZOVObject* object = GetClassManager()->CreateObject(CZenthLightning::kClassID, nullptr);
    EXPECT_NE(dynamic_cast<CZenthLightning*>(object), nullptr);
    GetClassManager()->DestroyObject(object);
}

TEST_F(ZenthLightningTest, RefusesTargetsWithTheirReports)
{
    CCraft* invalid = Target("immune");
    for (const char* prefix : {"easy_", "medium_", "hard_"})
        invalid->SetProperty(std::string(prefix) + "zenthlightningfactor", CValue(0.0f));
    Arm({}, nullptr);
    BeforeAdding([](CCraft& c) { c.SetAutoTarget(true); });
    CCraft* friendly = AddCraft("wingman", kAffiliationFriendly);
    CLogRecorder logs;
    struct SCase {
        CCraft* target;
        uint32_t detail;
    };
    for (const SCase& c : {SCase{nullptr, 3}, SCase{friendly, 4}, SCase{invalid, 5}}) {
        log.events.clear();
        if (c.target)
            hero->SetTarget(c.target);
        else
            hero->ReleaseTarget();
        EXPECT_FALSE(power->CanActivate(host)) << c.detail;
        ASSERT_EQ(log.events.size(), 1u) << c.detail;
        EXPECT_EQ(log.events[0].ulDetail, c.detail);
        EXPECT_EQ(log.events[0].pTarget, c.target);
        EXPECT_EQ(Fire(), 1) << c.detail;
    }
    EXPECT_TRUE(logs.Has(kLogInfo, "ZPLightning (standard):  Target not valid."));
}

TEST_F(ZenthLightningTest, RadiusGrowsFromZeroUnlessTimeIsZeroAndIsCutToDuration)
{
    struct SCase {
        const char* time;
        float startRadius;
        float timeToFull;
    };
    for (const SCase& c : {SCase{"3.0", 0.0f, 3.0f}, SCase{"0", 180.0f, 0.0f}, SCase{"9", 0.0f, 5.0f}}) {
        SCOPED_TRACE(c.time);
        CCraft* target = Target(std::string("t") + c.time);
        CCraft* near = Target(std::string("n") + c.time, CVector3(10.0f, 0.0f, 0.0f));
        Arm({{"timetofullradius", c.time}, {"duration", "5"}}, target);
        ASSERT_EQ(Fire(), 0);
        EXPECT_EQ(First()->GetCurrentRadius(), c.startRadius);
        EXPECT_EQ(First()->GetTimeToFullRadius(), c.timeToFull);
        EXPECT_EQ(First()->GetNumSecondaries(), c.startRadius > 0.0f ? 1u : 0u);
        db->DestroyObjectByNetID(hero->GetNetID());
        db->DestroyObjectByNetID(near->GetNetID());
        db->DestroyObjectByNetID(target->GetNetID());
    }
}

TEST_F(ZenthLightningTest, DamageWithoutHullDamageStopsAtShields)
{
    CCraft* target = Target("bare", CVector3(), 20.0f, 500.0f);
    Arm({{"damage", "100"}}, target);
    ASSERT_EQ(Fire(), 0);
    for (int i = 0; i < 4; ++i) Frame(0.5f);
    EXPECT_EQ(target->GetHullHitPoints(), 500.0f);
    EXPECT_LE(target->GetShieldHitPoints(), 20.0f);
}

TEST_F(ZenthLightningTest, StrikeWithoutDisablingDealsTerminationDamageThenFinishes)
{
    CCraft* target = Target("victim", CVector3(), 1000.0f);
    Arm({{"damage", "0"}, {"terminationdamage", "30"}, {"duration", "1"}}, target);
    CLogRecorder logs;
    ASSERT_EQ(Fire(), 0);
    EXPECT_EQ(log.Codes(), (std::vector<std::string>{"1/1", "2/0"}));
    EXPECT_TRUE(Frame(0.6f));
    EXPECT_EQ(target->GetShieldHitPoints(), 1000.0f);
    EXPECT_EQ(log.Count(CZenthPowerEvent::kFinished), 0);
    EXPECT_FALSE(Frame(0.6f));  // the duration passes in this frame
    EXPECT_EQ(target->GetShieldHitPoints(), 970.0f);
    EXPECT_EQ(log.Count(CZenthPowerEvent::kFinished), 1);
    EXPECT_TRUE(logs.Has(kLogInfo, "ZPLightning (standard):  Finished."));
}

TEST_F(ZenthLightningTest, TwoFiringsRunTwoActivations)
{
    CCraft* target = Target("victim");
    Arm({}, target);
    ASSERT_EQ(Fire(), 0);
    ASSERT_EQ(Fire(), 0);
    ASSERT_EQ(power->GetActivations().size(), 2u);
    EXPECT_NE(power->GetActivations()[1]->GetSource(), nullptr);
    Frame(0.5f);
    EXPECT_EQ(power->GetActivations()[0]->GetElapsed(), 0.5f);
    EXPECT_EQ(power->GetActivations()[1]->GetElapsed(), 0.5f);
}

TEST_F(ZenthLightningTest, RangeIsCheckedAtFiringOnly)
{
    CCraft* target = Target("far", CVector3(500.0f, 0.0f, 0.0f));
    Arm({{"range", "100"}}, target);
    CLogRecorder logs;
    EXPECT_EQ(Fire(), 1);
    EXPECT_TRUE(logs.Has(kLogInfo, "ZPLightning (standard):  Target not in range."));
    target->SetPosition(CVector3(50.0f, 0.0f, 0.0f));
    ASSERT_EQ(Fire(), 0);
    target->SetPosition(CVector3(900.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Frame(0.5f));
    EXPECT_NE(First()->GetSource(), nullptr);
}

TEST_F(ZenthLightningTest, FullDisableRunsItsConsoleLines)
{
    CCraft* target = Target("victim");
    Arm({{"disabletype", "full"}, {"disableduration", "2"}}, target);
    ASSERT_EQ(Fire(), 0);
    EXPECT_EQ(script.lines, (std::vector<std::string>{
                                "ctrl- victimfm",
                                "_simplemover.addactor victim, 20.00, 0.00, 20.00, 0.00, 0.00, 0.00, -1.0, 5.00, "
                                "5.00, 5.00, false"}));
    EXPECT_EQ(log.Codes(), (std::vector<std::string>{"1/1", "1/2", "2/0"}));
    EXPECT_EQ(DisabledCount(target), 1);
}

TEST_F(ZenthLightningTest, StunRunsFourLinesAndIsFreedOnlyWhenBothStrikesEnd)
{
    CCraft* target = Target("victim");
    Arm({{"disabletype", "stun"}, {"disableduration", "1.5"}, {"duration", "1"}}, target);
    ASSERT_EQ(Fire(), 0);
    EXPECT_EQ(script.lines,
              (std::vector<std::string>{"victimfm.LimitRangeX 0.0f, 0.0f", "victimfm.LimitRangeY 0.0f, 0.0f",
                                        "victimfm.LimitRangeZ 0.0f, 0.0f", "victimfm.LimitRangeTime 1.50"}));
    Frame(1.0f);
    ASSERT_EQ(Fire(), 0);  // a second strike on the same craft
    EXPECT_EQ(DisabledCount(target), 2);
    EXPECT_EQ(script.lines.size(), 4u);
    // The first strike's disable ends after 1.5 s; it then terminates.
    EXPECT_TRUE(Frame(0.6f));
    EXPECT_EQ(DisabledCount(target), 1);
    EXPECT_EQ(log.Count(CZenthPowerEvent::kFinished), 1);
    EXPECT_TRUE(Frame(0.6f));
    EXPECT_FALSE(Frame(0.6f));
    EXPECT_EQ(DisabledCount(target), 0);
    EXPECT_EQ(log.Count(CZenthPowerEvent::kFinished), 2);
}

TEST_F(ZenthLightningTest, FurtherTargetLeavingTheRadiusStaysDisabledUndamaged)
{
    CCraft* target = Target("victim");
    CCraft* near = Target("near", CVector3(10.0f, 0.0f, 0.0f));
    Arm({{"timetofullradius", "0"}, {"disabletype", "stun"}, {"disablesecondary", "1"}, {"duration", "3"}},
        target);
    ASSERT_EQ(Fire(), 0);
    EXPECT_EQ(log.Codes(), (std::vector<std::string>{"1/1", "1/2", "1/2", "1/1", "2/0"}));
    EXPECT_EQ(DisabledCount(near), 1);
    near->SetPosition(CVector3(1000.0f, 0.0f, 0.0f));
    Frame(0.5f);
    const float shield = near->GetShieldHitPoints();
    EXPECT_EQ(First()->GetNumSecondaries(), 0u);
    Frame(0.5f);
    EXPECT_EQ(near->GetShieldHitPoints(), shield);
    EXPECT_EQ(DisabledCount(near), 1);
}

TEST_F(ZenthLightningTest, DestroyedPrimaryEndsTheStrikeWithOneFinishedEvent)
{
    CCraft* target = Target("victim");
    Arm({{"disabletype", "stun"}}, target);
    ASSERT_EQ(Fire(), 0);
    db->DestroyObjectByNetID(target->GetNetID());
    EXPECT_EQ(First()->GetSource(), nullptr);
    EXPECT_EQ(DisabledCount(target), 0);
    EXPECT_FALSE(Frame(0.1f));
    EXPECT_EQ(log.Count(CZenthPowerEvent::kFinished), 1);
    EXPECT_FALSE(Frame(0.1f));
    EXPECT_EQ(log.Count(CZenthPowerEvent::kFinished), 1);
}

TEST_F(ZenthLightningTest, DisabledCraftDestroyedWithNoStrikeLeavesTheList)
{
    CCraft* craft = Target("stunned");
    const float none[3] = {0, 0, 0};
    DisableCraft(craft, kLightningDisableStun, none, none, 0.0f, 1.0f);
    ASSERT_EQ(DisabledCount(craft), 1);
    db->DestroyObjectByNetID(craft->GetNetID());
    EXPECT_TRUE(GetLightningDisabledCrafts().empty());
}

TEST_F(ZenthLightningTest, ReportSinkDestroyingTheFiringCraftEndsTheFrameSafely)
{
    CCraft* target = Target("victim");
    Arm({{"timetofullradius", "0"}}, target);
    CTestZenthPower* other = nullptr;
    CZenthHost* bystander = AddPoweredCraft("bystander", MakeBundle({"standard"}, {{"zenthdata", "data.zpdata"}}));
    other = PowerOf(bystander->GetSelectedBundle(), "standard");
    ASSERT_EQ(bystander->ActivatePower(0.5f), 0);
    ASSERT_EQ(host->ActivatePower(0.5f), 0);
    bool destroyed = false;
    log.onEvent = [&](CZenthPowerEvent& event) {
        if (event.ucEventKind == CZenthPowerEvent::kReport && !destroyed) {
            destroyed = true;
            db->DestroyObjectByNetID(hero->GetNetID());
        }
    };
    Target("late", CVector3(10.0f, 0.0f, 0.0f));  // taken, and reported, in the frame
    hosts.Execute(100.0f, 100.0f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(other->updates.size(), 1u);
}

}  // namespace
