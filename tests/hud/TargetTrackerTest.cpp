// The target tracker: marker placement, scale and spin, the arrow on the
// screen edge, gauge values from hit points, the gauges it builds from its
// "tt_" properties, and a target destroyed between frames.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "hud/LinearGauge.h"
#include "hud/TargetTracker.h"
#include "hud/TrackerFixture.h"

namespace targettrackertest {

class TargetTrackerTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        AddModel("marker.pmdl", 20.0f);
        AddModel("arrow.pmdl", 16.0f);
    }

    CTargetTracker* MakeTracker(std::vector<std::pair<std::string, std::string>> properties = {})
    {
        properties.insert(properties.begin(), {{"ArrowModel", "arrow.pmdl"}, {"TargetModel", "marker.pmdl"}});
        return Place<CTargetTracker>("tracker" + std::to_string(++trackers), properties);
    }
    // A destructible target with a bound of that radius at the point.
    CTestTarget* MakeTarget(const CVector3& at, float radius = 0.0f)
    {
        CTestTarget* target = AddTarget("target" + std::to_string(++targets), kAffiliationHostile, at);
        target->GetNode()->SetBoundingSphere(0, 0, 0, radius);
        target->GetNode()->GetBoundingSphere();
        return target;
    }
    static float Scale(const CSGNode* node, int axis) { return node->GetLocalScale()[axis]; }

    int trackers = 0;
    int targets = 0;
};

TEST_F(TargetTrackerTest, PausedFrameLeavesMarkerArrowAndGaugesAsTheyWere)
{
    CTargetTracker* tracker = MakeTracker({{"tt_ons_health_class", "CLinearGauge"}});
    tracker->CreateGauges();
    CTestTarget* target = MakeTarget(PointAt(600, 100, 50), 1.0f);
    target->SetHullHitPoints(40);
    tracker->SetTarget(target);
    tracker->Update(16, 16);
    const CMatrix3 rotation = tracker->GetTargetNode()->GetLocalRotation();
    const float gaugeValue = tracker->GetOnScreenHealthGauge()->GetCurrentValue();
    target->SetPosition(PointAt(100, 300, -50));
    target->SetHullHitPoints(90);
    tracker->Update(16, 0);
    ExpectAt(tracker->GetTargetNode(), 600, 100);
    EXPECT_EQ(tracker->GetTargetNode()->GetLocalRotation(), rotation);
    EXPECT_FALSE(tracker->GetTargetNode()->IsHidden());
    EXPECT_TRUE(tracker->GetArrowNode()->IsHidden());
    EXPECT_EQ(tracker->GetOnScreenHealthGauge()->GetCurrentValue(), gaugeValue);
}

struct SScaleCase {
    const char* what;
    float pixels;
    float scale;
};
void PrintTo(const SScaleCase& c, std::ostream* out) { *out << c.what; }

class TrackerMarkerScaleTest : public TargetTrackerTest, public testing::WithParamInterface<SScaleCase> {};

TEST_P(TrackerMarkerScaleTest, FollowsTheProjectedRadiusWithinItsBoundsTimesTheViewportRatios)
{
    engine->LayoutPanels(960, 896);  // ratios 1.5 and 2
    CTargetTracker* tracker = MakeTracker();
    const float radius = 3.0f;
    tracker->SetTarget(MakeTarget(CVector3(0, DepthForPixels(radius, GetParam().pixels), 0), radius));
    tracker->Update(16, 16);
    EXPECT_NEAR(Scale(tracker->GetTargetNode(), 0), GetParam().scale * 1.5f, 1e-3f);
    EXPECT_NEAR(Scale(tracker->GetTargetNode(), 1), GetParam().scale * 2.0f, 1e-3f);
    EXPECT_EQ(Scale(tracker->GetTargetNode(), 2), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Radii, TrackerMarkerScaleTest,
                         testing::Values(SScaleCase{"Fifty", 50, 1.0f}, SScaleCase{"TenClampsToMinimum", 10, 0.5f},
                                         SScaleCase{"TwoHundredClampsToMaximum", 200, 2.5f}),
                         [](const testing::TestParamInfo<SScaleCase>& info) { return std::string(info.param.what); });

TEST_F(TargetTrackerTest, RotationSpeedTurnsTheMarkerByGameTimeAndReadsBackInDegrees)
{
    CTargetTracker* tracker = MakeTracker({{"rotationspeed", "90"}});
    EXPECT_NEAR(tracker->GetProperty("rotationspeed").AsFloat(), 90.0f, 1e-3f);
    CPropertyMap properties;
    tracker->GetBuiltinProperties(properties);
    EXPECT_NEAR(properties["rotationspeed"].AsFloat(), 90.0f, 1e-3f);
    EXPECT_EQ(tracker->SetProperty("rotationspeed", CValue("fast")), 1);
    tracker->SetTarget(MakeTarget(PointAt(320, 224, 50)));
    tracker->Update(1000, 1000);
    EXPECT_NEAR(tracker->GetSpinAngle(), 1.5707964f, 1e-4f);
    const CMatrix3& m = tracker->GetTargetNode()->GetLocalRotation();
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-3f);
    EXPECT_NEAR(m.m[0][1], 1.0f, 1e-3f);
}

struct SArrowCase {
    const char* what;
    CVector3 viewPoint;  // (x right, y depth, z up) of the camera at the origin
    float x, y;
};
void PrintTo(const SArrowCase& c, std::ostream* out) { *out << c.what; }

class TrackerArrowTest : public TargetTrackerTest, public testing::WithParamInterface<SArrowCase> {};

TEST_P(TrackerArrowTest, StandsOnTheScreenEdgeTowardsTheTarget)
{
    CTargetTracker* tracker = MakeTracker();
    tracker->SetTarget(MakeTarget(GetParam().viewPoint));
    tracker->Update(16, 16);
    EXPECT_FALSE(tracker->GetArrowNode()->IsHidden());
    ExpectAt(tracker->GetArrowNode(), GetParam().x, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, TrackerArrowTest,
    testing::Values(SArrowCase{"PointingRight", CVector3(500, 10, 0), 624, 224},
                    SArrowCase{"PointingDown", CVector3(0, 10, -500), 320, 432},
                    SArrowCase{"BehindOnTheAxis", CVector3(0, -50, 0), 320, 432}),
    [](const testing::TestParamInfo<SArrowCase>& info) { return std::string(info.param.what); });

TEST_F(TargetTrackerTest, BehindToTheLeftHidesTheMarkerAndPutsTheArrowLeft)
{
    CTargetTracker* tracker = MakeTracker();
    tracker->SetTarget(MakeTarget(CVector3(-30, -50, 0)));
    tracker->Update(16, 16);
    EXPECT_TRUE(tracker->GetTargetNode()->IsHidden());
    EXPECT_FALSE(tracker->GetArrowNode()->IsHidden());
    EXPECT_LT(tracker->GetArrowNode()->GetLocalPosition()[0], 320.0f);
}

TEST_F(TargetTrackerTest, MarkerOverTheEdgeByAQuarterOfItsRadiusAlsoShowsTheArrow)
{
    // Scale 1: the marker's radius is 20, so 15 pixels from the edge decide.
    CTargetTracker* tracker = MakeTracker({{"minscale", "1"}, {"maxscale", "1"}});
    struct SCase {
        float x;
        bool arrow;
    } cases[] = {{630, true}, {620, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.x);
        tracker->SetTarget(MakeTarget(PointAt(c.x, 224, 50)));
        tracker->Update(16, 16);
        EXPECT_FALSE(tracker->GetTargetNode()->IsHidden());
        EXPECT_EQ(tracker->GetArrowNode()->IsHidden(), !c.arrow);
    }
}

TEST_F(TargetTrackerTest, GaugesFollowHitPointRatiosOfDestructiblesOnly)
{
    std::vector<std::pair<std::string, std::string>> properties;
    for (const char* prefix : {"tt_ons_health_", "tt_offs_health_", "tt_ons_shield_", "tt_offs_shield_"}) {
        properties.emplace_back(std::string(prefix) + "class", "CLinearGauge");
        properties.emplace_back(std::string(prefix) + "maxvalue", "1");
    }
    CTargetTracker* tracker = MakeTracker(properties);
    tracker->CreateGauges();
    CTestTarget* target = MakeTarget(PointAt(320, 224, 50));
    target->SetHullMaxHitPoints(200);
    target->SetHullHitPoints(50);
    target->SetShieldMaxHitPoints(80);
    target->SetShieldHitPoints(20);
    tracker->SetTarget(target);
    tracker->Update(16, 16);
    EXPECT_FLOAT_EQ(tracker->GetOnScreenHealthGauge()->GetCurrentValue(), 0.25f);
    EXPECT_FLOAT_EQ(tracker->GetOffScreenHealthGauge()->GetCurrentValue(), 0.25f);
    EXPECT_FLOAT_EQ(tracker->GetOnScreenShieldGauge()->GetCurrentValue(), 0.25f);
    EXPECT_FLOAT_EQ(tracker->GetOffScreenShieldGauge()->GetCurrentValue(), 0.25f);
    target->SetShieldHitPoints(40);
    tracker->Update(16, 16);
    EXPECT_FLOAT_EQ(tracker->GetOnScreenShieldGauge()->GetCurrentValue(), 0.5f);

    CActor* plain = AddActor("plain", 0, new CWorldNode, PointAt(320, 224, 50));
    tracker->SetTarget(plain);
    tracker->Update(16, 16);
    EXPECT_FLOAT_EQ(tracker->GetOnScreenHealthGauge()->GetCurrentValue(), 0.25f);
    EXPECT_FLOAT_EQ(tracker->GetOnScreenShieldGauge()->GetCurrentValue(), 0.5f);
}

TEST_F(TargetTrackerTest, TargetPropertyTakesActorsOnlyAndReadsBackTheName)
{
    CTargetTracker* tracker = MakeTracker();
    CTestTarget* target = MakeTarget(CVector3(0, 50, 0));
    EXPECT_EQ(tracker->SetBuiltinProperty("target", CValue(target->GetFullName())), 0);
    EXPECT_EQ(tracker->GetTarget(), target);
    EXPECT_EQ(tracker->GetProperty("target").ToString(), target->GetFullName());
    for (const char* name : {"tracker1", "nobody"}) {
        EXPECT_EQ(tracker->SetBuiltinProperty("target", CValue(name)), 2) << name;
        EXPECT_EQ(tracker->GetTarget(), target);
    }
}

TEST_F(TargetTrackerTest, BuildsNamedGaugesSizedByTheViewportThatJoinTheDatabaseWithIt)
{
    engine->LayoutPanels(1280, 896);
    auto* tracker = dynamic_cast<CTargetTracker*>(GetClassManager()->CreateObject(CTargetTracker::kClassID, nullptr));
    tracker->SetName("tracker");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"tt_ons_health_class", "CLinearGauge"},
             {"tt_ons_health_width", "100"},
             {"tt_ons_health_height", "20"},
             {"tt_offs_health_class", "CLinearGauge"},
             {"tt_offs_health_height", "30"},
             {"tt_ons_shield_class", "CTextList"},
         })
        tracker->SetProperty(key, CValue(value));
    tracker->CreateGauges();
    auto* onScreen = dynamic_cast<CLinearGauge*>(tracker->GetOnScreenHealthGauge());
    auto* offScreen = dynamic_cast<CLinearGauge*>(tracker->GetOffScreenHealthGauge());
    ASSERT_NE(onScreen, nullptr);
    ASSERT_NE(offScreen, nullptr);
    EXPECT_EQ(tracker->GetOnScreenShieldGauge(), nullptr);
    EXPECT_EQ(tracker->GetOffScreenShieldGauge(), nullptr);
    EXPECT_EQ(onScreen->GetName(), "ons_healthgauge");
    EXPECT_FLOAT_EQ(onScreen->GetWidth(), 200.0f);
    EXPECT_FLOAT_EQ(onScreen->GetHeight(), 40.0f);
    EXPECT_FLOAT_EQ(offScreen->GetWidth(), 100.0f) << "without a width the gauge keeps its size";
    EXPECT_FLOAT_EQ(offScreen->GetHeight(), 20.0f);
    EXPECT_TRUE(onScreen->GetNode()->IsHidden());
    EXPECT_FALSE(onScreen->IsInDatabase());

    ASSERT_EQ(db->AddObject(tracker, nullptr), 0);
    EXPECT_TRUE(onScreen->IsInDatabase());
    EXPECT_EQ(onScreen->GetParent(), tracker);
    EXPECT_EQ(offScreen->GetParent(), tracker);

    const uint32_t oldID = onScreen->GetNetID();
    tracker->CreateGauges();
    EXPECT_EQ(db->FindObjectByNetID(oldID), nullptr) << "the first set is destroyed";
    ASSERT_NE(tracker->GetChildren(), nullptr);
    EXPECT_EQ(tracker->GetChildren()->size(), 2u);
    EXPECT_EQ(tracker->GetOnScreenHealthGauge()->GetParent(), tracker);
}

TEST_F(TargetTrackerTest, TargetDestroyedBetweenFramesHidesEverything)
{
    CTargetTracker* tracker = MakeTracker({{"tt_ons_health_class", "CLinearGauge"}});
    tracker->CreateGauges();
    CTestTarget* target = MakeTarget(PointAt(630, 224, 50));
    tracker->SetTarget(target);
    tracker->Update(16, 16);
    ASSERT_FALSE(tracker->GetTargetNode()->IsHidden());
    ASSERT_FALSE(tracker->GetOnScreenHealthGauge()->GetNode()->IsHidden());
    Destroy(target);
    tracker->Update(16, 16);
    EXPECT_EQ(tracker->GetTarget(), nullptr);
    EXPECT_TRUE(tracker->GetTargetNode()->IsHidden());
    EXPECT_TRUE(tracker->GetArrowNode()->IsHidden());
    EXPECT_TRUE(tracker->GetOnScreenHealthGauge()->GetNode()->IsHidden());
    EXPECT_EQ(tracker->GetProperty("target").ToString(), "");
}

TEST_F(TargetTrackerTest, ReadyModelsServeTheFirstApplyOnlyWhileThePropertiesStillNameThem)
{
    AddModel("other.pmdl", 7.0f);
    // Counts what the class manager makes (model instances' nodes among it).
    struct SCreations : CClassMgrEventSink {
        int made = 0;
        bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
        {
            if (event.ucKind == CClassMgrEvent::kObjectCreated) ++made;
            return true;
        }
    };
    auto* tracker = static_cast<CTargetTracker*>(GetClassManager()->CreateObject(CTargetTracker::kClassID, nullptr));
    tracker->SetName("ready");
    tracker->SetProperty("ArrowModel", CValue("arrow.pmdl"));
    tracker->SetProperty("TargetModel", CValue("marker.pmdl"));
    tracker->ReadyModels();
    EXPECT_TRUE(tracker->HasReadyModels());
    // The marker changes before the tracker is placed: only the arrow's
    // instance made ahead serves.
    tracker->SetProperty("TargetModel", CValue("other.pmdl"));
    ASSERT_EQ(db->AddObject(tracker, nullptr), 0);
    SCreations creations;
    GetClassManager()->AddSink(&creations);
    tracker->ApplyProperties();
    const int madeByTheApply = creations.made;
    tracker->ApplyProperties();
    GetClassManager()->RemoveSink(&creations);
    EXPECT_FALSE(tracker->HasReadyModels());
    ASSERT_NE(tracker->GetArrowNode(), nullptr);
    ASSERT_NE(tracker->GetTargetNode(), nullptr);
    EXPECT_FLOAT_EQ(tracker->GetArrowNode()->GetBoundingSphere().radius, 16.0f);
    EXPECT_FLOAT_EQ(tracker->GetTargetNode()->GetBoundingSphere().radius, 7.0f);
    // The second apply makes both instances: the first made the marker's.
    EXPECT_EQ(madeByTheApply * 2, creations.made - madeByTheApply);
    ASSERT_NE(tracker->GetNode()->GetChildren(), nullptr);
    EXPECT_EQ(tracker->GetNode()->GetChildren()->size(), 2u);
    // A model not in memory is not made ahead.
    auto* later = static_cast<CTargetTracker*>(GetClassManager()->CreateObject(CTargetTracker::kClassID, nullptr));
    later->SetProperty("ArrowModel", CValue("missing.pmdl"));
    later->ReadyModels();
    EXPECT_FALSE(later->HasReadyModels());
    GetClassManager()->DestroyObject(later);
}

} // namespace targettrackertest
