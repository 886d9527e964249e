// The digital gauges: segment models from the numbered entries, the lit
// count, and the fade-digital gauge's segment states run on game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/MeshNode.h"
#include "engine3d/WorldNode.h"
#include "hud/DigitalGauge.h"
#include "hud/FadeDigitalGauge.h"
#include "hud/GaugeFixture.h"
#include "support/CatalogStage.h"

namespace {

using S = CFadeSegment;

class DigitalGaugeTest : public GaugeFixture {
protected:
    void SetUp() override {
        GaugeFixture::SetUp();
        for (const char* name : {"seg.pmdl", "fade.pmdl", "bright.pmdl", "up.pmdl"}) AddModel(name);
    }
    // Entries "model1" .. "model<count>" with the given tail, 10 units apart.
    static void AddEntries(CAbsGauge& gauge, int count, const std::string& tail = "") {
        for (int i = 1; i <= count; ++i)
            gauge.SetProperty("model" + std::to_string(i), CValue("seg.pmdl, " + std::to_string(10 * i) + ", 5" + tail));
    }
    static int Shown(const CDigitalGauge& gauge) {
        int shown = 0;
        for (const CSGNode* node : gauge.GetSegmentModels()) shown += node->IsHidden() ? 0 : 1;
        return shown;
    }
    static std::vector<uint8_t> States(const CFadeDigitalGauge& gauge) {
        std::vector<uint8_t> states;
        for (const CFadeSegment& segment : gauge.GetSegments()) states.push_back(segment.state);
        return states;
    }
    static uint8_t Alpha(CSGNode* model) {
        std::vector<CMeshNode*> meshes;
        model->CollectMeshNodes(meshes, true);
        return meshes.empty() ? 0 : meshes[0]->GetMesh()->GetAlpha();
    }
    // Five full segments on [0, 100], the value changed from 100 to the given one.
    CFadeDigitalGauge* FadeGauge(float value, const std::string& tail = ", fade.pmdl, bright.pmdl, up.pmdl") {
        CFadeDigitalGauge* gauge = Make<CFadeDigitalGauge>();
        AddEntries(*gauge, 5, tail);
        gauge->ApplyProperties();
        EXPECT_EQ(gauge->GetSegments().size(), 5u);
        gauge->SetCurrentValue(value);
        return gauge;
    }
};

TEST_F(DigitalGaugeTest, ShowsTheSegmentsTheValueReaches) {
    const std::pair<float, int> cases[] = {{100, 5}, {50, 3}, {20, 1}, {0, 0}, {20.01f, 1}, {20.1f, 2}};
    for (const auto& [value, shown] : cases) {
        CDigitalGauge* gauge = Make<CDigitalGauge>();
        AddEntries(*gauge, 5);
        gauge->ApplyProperties();
        ASSERT_EQ(gauge->GetSegmentModels().size(), 5u);
        EXPECT_EQ(Shown(*gauge), 5); // all shown until the first change
        gauge->SetCurrentValue(value == 0.0f ? 1.0f : 0.0f);
        gauge->SetCurrentValue(value);
        EXPECT_EQ(Shown(*gauge), shown) << value;
    }
}

TEST_F(DigitalGaugeTest, EntryWithTooFewComponentsOrAMissingModelEndsTheListAndStays) {
    for (const char* bad : {"seg.pmdl, 5", "nowhere.pmdl, 1, 2", "seg.pmdl, x, 2"}) {
        CDigitalGauge* gauge = Make<CDigitalGauge>();
        AddEntries(*gauge, 3);
        gauge->SetProperty("model2", CValue(bad));
        gauge->ApplyProperties();
        EXPECT_EQ(gauge->GetSegmentModels().size(), 1u) << bad;
        EXPECT_TRUE(gauge->GetProperty("model1").IsEmpty()) << bad;
        EXPECT_EQ(gauge->GetProperty("model2").ToString(), bad);
        EXPECT_FALSE(gauge->GetProperty("model3").IsEmpty()) << bad;
    }
}

TEST_F(DigitalGaugeTest, SegmentsFollowThePositionAndDepthUnderTheWidgetsNode) {
    CDigitalGauge* gauge = Make<CDigitalGauge>();
    AddEntries(*gauge, 2);
    gauge->ApplyProperties();
    ASSERT_EQ(gauge->SetPosition(100.0f, 50.0f), 0);
    ASSERT_EQ(gauge->SetPosition(110.0f, 40.0f), 0);
    gauge->SetDepth(3.0f);
    auto* second = static_cast<CWorldNode*>(gauge->GetSegmentModels()[1]);
    EXPECT_EQ(second->GetParent(), gauge->GetNode());
    EXPECT_EQ(second->GetLocalPosition()[0], 130.0f);
    EXPECT_EQ(second->GetLocalPosition()[1], 45.0f);
    EXPECT_EQ(second->GetLocalPosition()[2], 3.0f);
    EXPECT_EQ(gauge->SetPosition(NAN, 0.0f), 2);
    EXPECT_EQ(second->GetLocalPosition()[0], 130.0f);
}

TEST_F(DigitalGaugeTest, RefillingSegmentFadesInFlashesBrightAndSettlesLit) {
    CFadeDigitalGauge* gauge = FadeGauge(60.0f);
    EXPECT_EQ(States(*gauge), (std::vector<uint8_t>{S::Lit, S::Lit, S::Lit, S::FadingIn, S::Off}));
    const CFadeSegment& third = gauge->GetSegments()[3];
    EXPECT_FALSE(third.fade->IsHidden());
    EXPECT_TRUE(third.main->IsHidden());
    gauge->Update(16.0f, 500.0f);
    EXPECT_EQ(Alpha(third.fade), 127);

    gauge->SetCurrentValue(80.0f);
    EXPECT_EQ(States(*gauge), (std::vector<uint8_t>{S::Lit, S::Lit, S::Lit, S::Bright, S::FadingIn}));
    EXPECT_FALSE(third.bright->IsHidden());
    EXPECT_TRUE(third.fade->IsHidden());
    gauge->Update(16.0f, 1000.0f); // the fade-in ends only past its second
    EXPECT_EQ(gauge->GetSegments()[4].state, S::FadingIn);
    gauge->Update(16.0f, 1.0f);
    EXPECT_EQ(States(*gauge), (std::vector<uint8_t>{S::Lit, S::Lit, S::Lit, S::Lit, S::Bright}));
    gauge->Update(16.0f, 1001.0f);
    EXPECT_EQ(gauge->GetSegments()[4].state, S::Lit);
    EXPECT_FALSE(gauge->GetSegments()[4].main->IsHidden());
    EXPECT_TRUE(gauge->GetSegments()[4].bright->IsHidden());
}

TEST_F(DigitalGaugeTest, WithoutRechargingTheSegmentAboveTheValueIsOff) {
    CFadeDigitalGauge* gauge = Make<CFadeDigitalGauge>();
    AddEntries(*gauge, 5, ", fade.pmdl, bright.pmdl, up.pmdl");
    gauge->ApplyProperties();
    ASSERT_EQ(gauge->SetProperty("recharges", CValue(false)), 0);
    gauge->SetCurrentValue(60.0f);
    EXPECT_EQ(States(*gauge), (std::vector<uint8_t>{S::Lit, S::Lit, S::Lit, S::Off, S::Off}));
}

TEST_F(DigitalGaugeTest, PowerUpRunFadesFromTheTopAndShowsTheUpgradeWhereItStops) {
    CFadeDigitalGauge* gauge = FadeGauge(99.0f);
    EXPECT_EQ(States(*gauge), std::vector<uint8_t>(5, S::Lit));
    ASSERT_EQ(gauge->SetProperty("fadeoutnumber", CValue("2")), 0);
    ASSERT_EQ(gauge->SetProperty("poweringup", CValue(true)), 0);
    gauge->Update(16.0f, 300.0f); // the delay ends only past 0.3 s
    EXPECT_EQ(gauge->GetSegments()[4].state, S::Lit);
    gauge->Update(16.0f, 1.0f);
    EXPECT_EQ(gauge->GetSegments()[4].state, S::FadingOut);
    gauge->Update(16.0f, 1000.0f);
    EXPECT_EQ(States(*gauge), (std::vector<uint8_t>{S::Lit, S::Lit, S::Lit, S::FadingOut, S::Off}));
    EXPECT_EQ(gauge->GetFadedCount(), 1u);
    gauge->Update(16.0f, 1001.0f);
    EXPECT_EQ(gauge->GetFadedCount(), 2u);
    EXPECT_EQ(States(*gauge), (std::vector<uint8_t>{S::Lit, S::Lit, S::Lit, S::Upgraded, S::Off}));
    EXPECT_FALSE(gauge->GetSegments()[3].upgrade->IsHidden());
    EXPECT_TRUE(gauge->GetSegments()[3].fade->IsHidden());

    // The run's end lays the segments out for the value again.
    ASSERT_EQ(gauge->SetProperty("poweringup", CValue(false)), 0);
    EXPECT_EQ(States(*gauge), std::vector<uint8_t>(5, S::Lit));
}

TEST_F(DigitalGaugeTest, RechargeAndUpgradeItemsPlayOnceThroughTheCatalog) {
    auto stage = std::make_unique<CCatalogStage>();
    stage->Load(*this, "hud.catalog",
                "\"HUD_Recharge\",,sfx\\recharge.wav,0,1,1,100,2,0,0,0,0\n"
                "\"hud_upgrade\",,upgrade,0,1,1,100,2,0,0,0,0\n");
    CFadeDigitalGauge* gauge = FadeGauge(60.0f);
    ASSERT_EQ(gauge->SetProperty("rechargeitem", CValue("hud_recharge")), 0);
    ASSERT_EQ(gauge->SetProperty("upgradeitem", CValue("HUD_UPGRADE")), 0);
    EXPECT_TRUE(stage->Started().empty());
    gauge->SetCurrentValue(80.0f); // segment 3 flashes bright
    EXPECT_EQ(stage->Started(), (std::vector<std::string>{"recharge.vbx"}));

    gauge->SetCurrentValue(100.0f);
    gauge->Update(16.0f, 2001.0f);
    ASSERT_EQ(States(*gauge), std::vector<uint8_t>(5, S::Lit));
    stage->wrapped.calls.clear();
    ASSERT_EQ(gauge->SetProperty("fadeoutnumber", CValue("1")), 0);
    ASSERT_EQ(gauge->SetProperty("poweringup", CValue(true)), 0);
    gauge->Update(16.0f, 301.0f);
    gauge->Update(16.0f, 1001.0f);
    ASSERT_EQ(gauge->GetSegments()[4].state, S::Upgraded);
    EXPECT_EQ(stage->Started(), (std::vector<std::string>{"upgrade.vbx"}));

    // Once the manager is withdrawn the gauge plays nothing and reaches
    // nothing of it.
    stage.reset();
    ASSERT_EQ(gauge->SetProperty("poweringup", CValue(false)), 0);
    gauge->SetCurrentValue(30.0f);
    gauge->SetCurrentValue(60.0f);
    EXPECT_EQ(gauge->GetSegments()[2].state, S::Bright);
}

TEST_F(DigitalGaugeTest, PausedGameFreezesTheTimersAndAFrameAdvancesThemByItsGameTime) {
    CFadeDigitalGauge* gauge = FadeGauge(60.0f);
    for (const float paused : {0.0f, -40.0f, NAN}) gauge->Update(16.0f, paused);
    EXPECT_EQ(gauge->GetSegments()[3].timer, 0.0f);
    gauge->Update(16.0f, 500.0f);
    EXPECT_FLOAT_EQ(gauge->GetSegments()[3].timer, 0.5f);
}

TEST_F(DigitalGaugeTest, PowerUpRunCrossesFromTheSixtyFifthSegmentDown) {
    // More segments than one word of timer bits: the run starts at the top
    // and walks down past segment 64.
    CFadeDigitalGauge* gauge = Make<CFadeDigitalGauge>();
    AddEntries(*gauge, 70, ", fade.pmdl, bright.pmdl, up.pmdl");
    gauge->ApplyProperties();
    ASSERT_EQ(gauge->GetSegments().size(), 70u);
    gauge->SetCurrentValue(99.9f);
    ASSERT_EQ(gauge->SetProperty("fadeoutnumber", CValue(8u)), 0);
    ASSERT_EQ(gauge->SetProperty("poweringup", CValue(true)), 0);
    gauge->Update(16.0f, 301.0f);
    EXPECT_EQ(gauge->GetSegments()[69].state, S::FadingOut);
    gauge->Update(16.0f, 199.0f);
    EXPECT_EQ(Alpha(gauge->GetSegments()[69].fade), 127);
    for (int frame = 0; frame < 8; ++frame) gauge->Update(16.0f, 1001.0f);
    std::vector<uint8_t> expected(70, S::Lit);
    expected[62] = S::Upgraded;
    std::fill(expected.begin() + 63, expected.end(), S::Off);
    EXPECT_EQ(States(*gauge), expected);
    EXPECT_EQ(gauge->GetFadedCount(), 8u);

    // A refill near the top fades in there too.
    ASSERT_EQ(gauge->SetProperty("poweringup", CValue(false)), 0);
    gauge->SetCurrentValue(95.0f);
    EXPECT_EQ(gauge->GetSegments()[67].state, S::FadingIn);
    gauge->Update(16.0f, 1001.0f);
    EXPECT_EQ(gauge->GetSegments()[67].state, S::Bright);
}

TEST_F(DigitalGaugeTest, FadeReachesTheMeshesItsModelHoldsWhenTheFadeRuns) {
    CFadeDigitalGauge* gauge = FadeGauge(60.0f);
    CSGNode* fade = gauge->GetSegments()[3].fade;
    gauge->Update(16.0f, 250.0f);
    ASSERT_EQ(Alpha(fade), 63);
    // The model changes under the running fade: a mesh joins, the one it
    // had leaves and is deleted.
    std::vector<CMeshNode*> old;
    fade->CollectMeshNodes(old, true);
    ASSERT_EQ(old.size(), 1u);
    auto* joined = new CMeshNode;
    fade->AddChild(joined);
    old[0]->GetParent()->RemoveChild(old[0]);
    old[0]->Release();
    gauge->Update(16.0f, 250.0f);
    EXPECT_EQ(joined->GetMesh()->GetAlpha(), 127);
}

struct SMissingCase {
    const char* name;
    const char* tail; // after "seg.pmdl, x, y"
    uint8_t refilling; // the state of the segment above 60
    uint8_t afterRun;  // the top segment's state once a power-up run of one is over
};

TEST_F(DigitalGaugeTest, MissingFadeBrightOrUpgradeModelsSkipTheirStates) {
    const SMissingCase cases[] = {
        {"all", ", fade.pmdl, bright.pmdl, up.pmdl", S::FadingIn, S::Upgraded},
        // Without a fade model the top segment goes off at once and the run
        // counts no fade.
        {"main only", "", S::Lit, S::Off},
        {"no fade", ", , bright.pmdl, up.pmdl", S::Bright, S::Off},
        {"no bright", ", fade.pmdl, , up.pmdl", S::FadingIn, S::Upgraded},
        {"no upgrade", ", fade.pmdl, bright.pmdl", S::FadingIn, S::Lit},
    };
    for (const SMissingCase& c : cases) {
        CFadeDigitalGauge* gauge = FadeGauge(60.0f, c.tail);
        EXPECT_EQ(gauge->GetSegments()[3].state, c.refilling) << c.name;
        gauge->SetCurrentValue(100.0f);
        for (int frame = 0; frame < 10; ++frame) gauge->Update(16.0f, 1001.0f);
        ASSERT_EQ(gauge->SetProperty("fadeoutnumber", CValue(1u)), 0);
        ASSERT_EQ(gauge->SetProperty("poweringup", CValue(true)), 0);
        for (int frame = 0; frame < 4; ++frame) gauge->Update(16.0f, 1001.0f);
        EXPECT_EQ(gauge->GetSegments()[4].state, c.afterRun) << c.name;
    }
}

TEST_F(DigitalGaugeTest, EntryWhoseMainModelFailsKeepsARecordAndEndsTheList) {
    CFadeDigitalGauge* gauge = Make<CFadeDigitalGauge>();
    AddEntries(*gauge, 3);
    gauge->SetProperty("model2", CValue("nowhere.pmdl, 40, 40, fade.pmdl"));
    gauge->ApplyProperties();
    ASSERT_EQ(gauge->GetSegments().size(), 2u);
    const CFadeSegment& failed = gauge->GetSegments()[1];
    EXPECT_EQ(failed.main, nullptr);
    ASSERT_NE(failed.fade, nullptr);
    // Where the last main model stood.
    EXPECT_EQ(static_cast<CWorldNode*>(failed.fade)->GetLocalPosition()[0], 10.0f);
    EXPECT_TRUE(gauge->GetProperty("model2").IsEmpty());
    EXPECT_FALSE(gauge->GetProperty("model3").IsEmpty());
}

TEST_F(DigitalGaugeTest, FadePropertiesReadBackInTheirKindsAndRefuseWhatIsNoNumber) {
    CFadeDigitalGauge* gauge = Make<CFadeDigitalGauge>();
    ASSERT_EQ(gauge->SetProperty("fadeoutnumber", CValue(" 7 ")), 0);
    EXPECT_EQ(gauge->GetProperty("fadeoutnumber").GetType(), kValueULong);
    EXPECT_EQ(gauge->GetProperty("fadeoutnumber").AsULong(), 7u);
    EXPECT_EQ(gauge->GetProperty("poweringup").GetType(), kValueBool);
    EXPECT_TRUE(gauge->GetProperty("recharges").AsBool());
    for (const char* name : {"fadeintime", "brighttime", "fadeouttime", "fadeoutdelay"}) {
        EXPECT_EQ(gauge->SetBuiltinProperty(name, CValue("nan")), kPropertyRefused) << name;
        EXPECT_EQ(gauge->SetBuiltinProperty(name, CValue("1e39")), kPropertyRefused) << name;
        EXPECT_EQ(gauge->SetBuiltinProperty(name, CValue(2.5f)), 0) << name;
        EXPECT_EQ(gauge->GetProperty(name).AsFloat(), 2.5f) << name;
    }
    for (const CValue& value : {CValue("-1"), CValue("4294967296"), CValue(1.5f), CValue("many")})
        EXPECT_EQ(gauge->SetBuiltinProperty("fadeoutnumber", value), kPropertyRefused) << value.ToString();
    EXPECT_EQ(gauge->GetProperty("fadeoutnumber").AsULong(), 7u);
}

} // namespace
