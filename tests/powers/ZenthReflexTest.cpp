// The reflex power: its ramps through a real host and a real game clock
// whose multiplier the "ZRMult" lines set, the view, banner and explosion
// managers, and a craft with a flight model, a gun and a shield.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/TaskManager.h"
#include "god/GameObjectDB.h"
#include "motion/BannerManager.h"
#include "motion/PlayerFlightModel.h"
#include "motion/ViewItem.h"
#include "motion/ViewManager.h"
#include "powers/ZenthReflex.h"
#include "script/ScriptEngine.h"
#include "support/LogRecorder.h"
#include "support/ZenthFixture.h"
#include "weapons/ExplosionManager.h"

namespace {

// Records each line; "ZRMult m" also sets the clock's multiplier, as the
// game's command does, so the power's unslowed step can be checked.
class CClockScriptEngine : public CScriptEngine {
public:
    int32_t ExecuteLine(const std::string& line, std::string&, int32_t&, const CValueList*) override
    {
        lines.push_back({time, line});
        if (line.rfind("ZRMult ", 0) == 0 && clock) clock->SetTimeScale(std::strtof(line.c_str() + 7, nullptr));
        return 0;
    }
    std::vector<std::pair<float, std::string>> lines;
    CTaskManager* clock = nullptr;
    float time = 0.0f;
};

struct SFinishCounter : CZenthPowerSink {
    bool HandleEvent(CZenthPowerEvent& event, CZenthPowerSource*) override
    {
        if (event.ucPowerKind == CZenthPowerEvent::kReflex) kinds.push_back(event.ucEventKind);
        return true;
    }
    std::vector<int> kinds;
};

class ZenthReflexTest : public ZenthFixture {
protected:
    void SetUp() override
    {
        ZenthFixture::SetUp();
        script.clock = &clock;
        for (auto& [name, object] : Managers()) GetClassManager()->RegisterObject(name, object);
        view = views.GetViewItem(0, true);
        ASSERT_NE(view, nullptr);
        details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"guns", {WeaponEntry("CGun", "muzzle")}});
        AddWeaponClass("CGun", {{"projectileclass", CValue("CTestProjectile")}});
        SetCraftClassInfo(&details.info);
    }
    void TearDown() override
    {
        ZenthFixture::TearDown();
        for (auto& [name, object] : Managers()) GetClassManager()->UnregisterObject(name);
        for (auto& model : models) model.reset();
    }
    std::vector<std::pair<const char*, CZOVObject*>> Managers()
    {
        return {{"ScriptEngine", &script}, {"TaskMgr", &clock}, {"ViewMgr", &views},
                {"BannerMgr", &banners}, {"ExplosionMgr", &explosions}};
    }

    // A craft with a flight model, one gun with known timings and a shield
    // recharging at 10 a second.
    CCraft* ArmedCraft(const std::string& name)
    {
        WithEmitters({{"muzzle", CVector3()}});
        CCraft* made = AddCraft(name, kAffiliationFriendly);
        models.push_back(std::make_unique<CPlayerFlightModel>());
        made->SetFlightModelLink(models.back().get());
        EXPECT_EQ(made->GetWeaponGroups().size(), 1u);
        CWeapon* gun = Gun(made);
        gun->SetProperty("lifespan", CValue(4.0f));
        gun->SetFireInterval(200.0f);
        gun->SetContinuousFireInterval(100.0f);
        gun->SetVolleyFireInterval(50.0f);
        gun->SetPowerupTime(1000.0f);
        made->SetBuiltinProperty("shieldrechargerate", CValue(10.0f));
        return made;
    }
    static CWeapon* Gun(CCraft* c) { return c->GetWeaponGroups().at(0)->GetWeapons().at(0); }

    // The craft's values the reflex changes, in a fixed order.
    static std::vector<float> Values(CCraft* c)
    {
        std::vector<float> values;
        CValue v;
        for (const char* key : {"speedtimemult", "turntimemult"}) {
            c->GetFlightModel()->GetBuiltinProperty(key, v);
            values.push_back(v.AsFloat());
        }
        CWeapon* gun = Gun(c);
        gun->GetProperty("velocitymag", v);
        values.push_back(v.IsEmpty() ? -1.0f : v.AsFloat());
        gun->GetProperty("lifespan", v);
        values.push_back(v.AsFloat());
        values.push_back(gun->GetFireInterval());
        values.push_back(gun->GetContinuousFireInterval());
        values.push_back(gun->GetVolleyFireInterval());
        values.push_back(gun->GetPowerupTime());
        values.push_back(c->GetZenthHost() ? c->GetZenthHost()->GetTimeFactor() : 1.0f);
        c->GetBuiltinProperty("shieldrechargerate", v);
        values.push_back(v.AsFloat());
        return values;
    }

    // The hero holds a reflex under "standard" with the parameters.
    void Arm(const std::vector<std::pair<std::string, std::string>>& parameters)
    {
        power = new CZenthReflex();
        hero = ArmedCraft("hero");
        entry = GivePower(hero, power, parameters);
        host = hero->GetZenthHost();
        hero->CZenthPowerSource::AddSink(&events);
    }
    // Frames of `seconds` of real time until the power ends (at most 1000).
    int RunToEnd(float seconds)
    {
        int frames = 0;
        while (frames < 1000 && power->Update(host, entry, seconds, seconds * clock.GetTimeScale())) {
            ++frames;
            script.time = frames * seconds;
        }
        return frames + 1;
    }
    // The multipliers sent, with the unslowed time they were sent at.
    std::vector<std::pair<float, std::string>> Multipliers() const
    {
        std::vector<std::pair<float, std::string>> sent;
        for (const auto& [time, line] : script.lines)
            if (line.rfind("ZRMult ", 0) == 0) sent.push_back({time, line.substr(7)});
        return sent;
    }

    CClockScriptEngine script;
    CTaskManager clock;
    CViewManager views;
    CBannerManager banners;
    CExplosionManager explosions;
    CViewItem* view = nullptr;
    ClassDetailsBuilder details{"CTestFighter"};
    std::vector<std::unique_ptr<CPlayerFlightModel>> models;
    SFinishCounter events;
    CZenthReflex* power = nullptr;
    CCraft* hero = nullptr;
    CZenthHost* host = nullptr;
    ZenthPowerEntry* entry = nullptr;
};

// Equal within float rounding, element by element.
void ExpectValues(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f * std::max(1.0f, std::fabs(expected[i]))) << what << " value " << i;
}

}  // namespace

TEST_F(ZenthReflexTest, CreatedByClassIDAsAPower)
{
    std::unique_ptr<CZOVObject> made(GetClassManager()->CreateObject(CZenthReflex::kClassID, nullptr));
    ASSERT_NE(dynamic_cast<CZenthReflex*>(made.get()), nullptr);
    EXPECT_TRUE(made->IsKindOf(CZenthPower::kClassID));
    std::unique_ptr<CZOVObject> named(GetClassManager()->CreateObjectByName("CZenthReflex", nullptr));
    EXPECT_NE(dynamic_cast<CZenthReflex*>(named.get()), nullptr);
}

TEST_F(ZenthReflexTest, DefaultRunRampsTheClockDownHoldsItAndRestoresItAtFifteenSeconds)
{
    Arm({});
    CLogRecorder log;
    ASSERT_EQ(power->Activate(host, entry), 0);
    EXPECT_TRUE(Multipliers().empty()) << "nothing is slowed before the first update";
    float viewAtFull = 0.0f, bannerAtFull = 0.0f, shakeDuring = 0.0f;
    int frames = 0;
    // Eighths of a second: the ramp edges fall on whole frames.
    while (power->Update(host, entry, 0.125f, 0.125f)) {
        script.time = ++frames * 0.125f;
        if (frames == 40) {
            viewAtFull = view->GetViewTimeScale();
            bannerAtFull = banners.GetTimeScale();
        }
        if (frames == 4) shakeDuring = explosions.GetShakeDurationFactor();
        ASSERT_LT(frames, 1000);
    }
    EXPECT_EQ(frames + 1, 120) << "15 unslowed seconds whatever the clock's multiplier";

    const auto sent = Multipliers();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent.front().second, "1.00");
    EXPECT_EQ(sent.back().second, "1.0");
    EXPECT_FLOAT_EQ(sent.back().first, 14.875f);
    float previous = 2.0f;
    bool rising = false;
    for (size_t i = 0; i + 1 < sent.size(); ++i) {
        const auto& [time, text] = sent[i];
        const float m = std::strtof(text.c_str(), nullptr);
        EXPECT_TRUE(time <= 2.5f || time >= 12.5f) << "a line on the plateau at " << time;
        if (time <= 2.5f) {
            EXPECT_LE(m, previous) << time;
        } else {
            if (!rising) {
                EXPECT_EQ(text, "0.50") << "the ramp-down starts from the full effect";
            }
            rising = true;
            EXPECT_GE(m, previous) << time;
        }
        previous = m;
    }
    EXPECT_TRUE(rising);
    EXPECT_EQ(sent[20].second, "0.50") << "the full value once the ramp-up ends";
    EXPECT_FLOAT_EQ(viewAtFull, 2.0f);
    EXPECT_FLOAT_EQ(bannerAtFull, 2.0f);
    EXPECT_FLOAT_EQ(shakeDuring, 0.5f) << "the full factor during the ramps";
    EXPECT_FLOAT_EQ(view->GetViewTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(banners.GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(explosions.GetShakeDurationFactor(), 1.0f);
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_EQ(script.lines.back().second, "ropt reflexzoom, 0.0");
    EXPECT_EQ(script.lines[script.lines.size() - 2].second, "ropt reflexblur, 0.0");
    EXPECT_EQ(events.kinds, (std::vector<int>{CZenthPowerEvent::kActivated, CZenthPowerEvent::kFinished}));
    EXPECT_TRUE(log.Has(kLogInfo, "ZPReflex (standard):  Activated."));
    EXPECT_TRUE(log.Has(kLogInfo, "ZPReflex (standard):  Finished."));
}

TEST_F(ZenthReflexTest, FullEffectSpeedsTheCraftUpAndAFullRunPutsEveryValueBack)
{
    Arm({{"playershieldrechargeratefactor", "3"}, {"playerspeedfactor", "1.5"}});
    const std::vector<float> before = Values(hero);
    ASSERT_EQ(power->Activate(host, entry), 0);
    for (int i = 0; i < 40; ++i) power->Update(host, entry, 0.125f, 0.125f);
    // Speed 1.5, turn 2, fire 2 (velocity 2000 x 2 for a gun without one),
    // lifespan and intervals halved, meditation 0.5, shield 3.
    ExpectValues(Values(hero), {1.5f, 2.0f, 4000.0f, 2.0f, 100.0f, 50.0f, 25.0f, 500.0f, 0.5f, 30.0f}, "at full effect");
    EXPECT_EQ(power->GetAppliedFactors(), (std::array<float, 5>{1.5f, 2.0f, 2.0f, 0.5f, 3.0f}));
    RunToEnd(0.125f);
    std::vector<float> after = Values(hero);
    EXPECT_NEAR(after[2], 2000.0f, 0.01f) << "a velocity that was empty stays at the default";
    after[2] = before[2];
    ExpectValues(after, before, "after the run");
    EXPECT_FALSE(power->AreFactorsApplied());
}

TEST_F(ZenthReflexTest, RampUpLongerThanTheRunStillRestoresEverythingAtTheEnd)
{
    Arm({{"duration", "3"}, {"rampuptime", "20"}});
    const std::vector<float> before = Values(hero);
    ASSERT_EQ(power->Activate(host, entry), 0);
    EXPECT_EQ(RunToEnd(0.125f), 24);
    for (const auto& [time, text] : Multipliers()) EXPECT_GE(std::strtof(text.c_str(), nullptr), 0.9f) << time;
    EXPECT_EQ(Multipliers().back().second, "1.0");
    std::vector<float> after = Values(hero);
    after[2] = before[2];
    ExpectValues(after, before, "after the run");
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_EQ(events.kinds.back(), CZenthPowerEvent::kFinished);
}

TEST_F(ZenthReflexTest, DeactivateMidRunRestoresAtOnceWithoutAFinishedEvent)
{
    Arm({});
    const std::vector<float> before = Values(hero);
    ASSERT_EQ(power->Activate(host, entry), 0);
    for (int i = 0; i < 40; ++i) power->Update(host, entry, 0.125f, 0.125f);
    ASSERT_FLOAT_EQ(clock.GetTimeScale(), 0.5f);
    EXPECT_EQ(power->Deactivate(host, entry), 0);
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(view->GetViewTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(banners.GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(explosions.GetShakeDurationFactor(), 1.0f);
    std::vector<float> after = Values(hero);
    after[2] = before[2];
    ExpectValues(after, before, "after the run");
    uint8_t active = 1;
    EXPECT_EQ(power->QueryActive(&active), 0);
    EXPECT_EQ(active, 0);
    EXPECT_FALSE(power->Update(host, entry, 0.125f, 0.125f));
    EXPECT_EQ(events.kinds, std::vector<int>{CZenthPowerEvent::kActivated});
}

TEST_F(ZenthReflexTest, OtherPlayerAdjustedOnlyWhenThereIsOne)
{
    Arm({{"adjustotherplayer", "true"}});
    ASSERT_EQ(db->SetPlayer(hero, 0), 0);
    ASSERT_EQ(power->Activate(host, entry), 0);
    for (int i = 0; i < 40; ++i) power->Update(host, entry, 0.125f, 0.125f);
    EXPECT_FLOAT_EQ(Values(hero)[1], 2.0f) << "one player: the hero once, not twice";

    CCraft* wingman = ArmedCraft("wingman");
    const std::vector<float> wingmanBefore = Values(wingman);
    ASSERT_EQ(db->SetPlayer(wingman, 1), 0);
    power->Activate(host, entry);  // a restart: the hero's factors come off, then both get them
    for (int i = 0; i < 40; ++i) power->Update(host, entry, 0.125f, 0.125f);
    EXPECT_FLOAT_EQ(Values(hero)[1], 2.0f);
    EXPECT_FLOAT_EQ(Values(wingman)[1], 2.0f);
    EXPECT_FLOAT_EQ(Values(wingman)[4], 100.0f);
    RunToEnd(0.125f);
    std::vector<float> after = Values(wingman);
    after[2] = wingmanBefore[2];
    ExpectValues(after, wingmanBefore, "the wingman after the run");
}

TEST_F(ZenthReflexTest, RefusedParametersLeaveTheDefaults)
{
    Arm({{"duration", "0"}, {"factor", "-1"}, {"rampuptime", "nan"}, {"rampdowntime", "inf"},
         {"playerturnratefactor", "0"}, {"playerfireratefactor", "1000"}, {"factor", "0.004"},
         {"vis_blur", "nan"}});
    ASSERT_EQ(power->Activate(host, entry), 0);
    EXPECT_EQ(RunToEnd(0.125f), 120) << "duration 15 kept";
    const auto sent = Multipliers();
    ASSERT_GT(sent.size(), 21u);
    EXPECT_EQ(sent[20].second, "0.50") << "factor 0.5 and the 2.5 s ramp kept";
    bool blurSent = false;
    for (const auto& [time, line] : script.lines)
        if (line == "ropt reflexblur, 0.50") blurSent = true;
    EXPECT_TRUE(blurSent);
    EXPECT_FLOAT_EQ(Values(hero)[1], 1.0f);
}

TEST_F(ZenthReflexTest, MissingManagersAreSkipped)
{
    Arm({});
    for (const char* name : {"ViewMgr", "BannerMgr", "ExplosionMgr", "TaskMgr", "ScriptEngine"})
        GetClassManager()->UnregisterObject(name);
    ASSERT_EQ(power->Activate(host, entry), 0);
    EXPECT_EQ(RunToEnd(0.125f), 120);
    EXPECT_TRUE(script.lines.empty());
    EXPECT_FLOAT_EQ(view->GetViewTimeScale(), 1.0f);
    for (auto& [name, object] : Managers()) GetClassManager()->RegisterObject(name, object);
}

TEST_F(ZenthReflexTest, CraftDestroyedMidRunLeavesTheWorldAtFullSpeed)
{
    Arm({});
    ASSERT_EQ(host->ActivatePower(0.5f), 0);
    for (int i = 0; i < 40; ++i) hosts.Execute(125.0f, 125.0f);
    ASSERT_FLOAT_EQ(clock.GetTimeScale(), 0.5f);
    db->DestroyObjectByNetID(hero->GetNetID());
    hosts.Execute(125.0f, 125.0f);
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(view->GetViewTimeScale(), 1.0f);
}
