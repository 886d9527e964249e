// The radar tracker: which objects get a tracker and with which models, the
// distance fade, the current target, the distance limit, deactivation and
// trackers destroyed elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "hud/Page.h"
#include "hud/RadarTracker.h"
#include "hud/TargetTracker.h"
#include "hud/TrackerFixture.h"

namespace radartrackertest {

class RadarTrackerTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        for (const char* model : {"fon.pmdl", "foff.pmdl", "hon.pmdl", "hoff.pmdl", "oon.pmdl", "ooff.pmdl"})
            AddModel(model, 10.0f);
        page = static_cast<CPage*>(GetClassManager()->CreateObject(CPage::kClassID, nullptr));
        page->SetName("hud");
        ASSERT_EQ(db->AddObject(page, nullptr), 0);
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"friendlyonscreentrackmodel", "fon.pmdl"},
                 {"friendlyoffscreentrackmodel", "foff.pmdl"},
                 {"hostileonscreentrackmodel", "hon.pmdl"},
                 {"hostileoffscreentrackmodel", "hoff.pmdl"},
                 {"objectiveonscreentrackmodel", "oon.pmdl"},
                 {"objectiveoffscreentrackmodel", "ooff.pmdl"}})
            page->SetProperty(key, CValue(value));
        craft = AddCraft("player", kAffiliationFriendly);
    }
    void TearDown() override
    {
        radar.reset();
        TrackerFixture::TearDown();
    }

    CRadarTracker& Radar()
    {
        if (!radar) radar = std::make_unique<CRadarTracker>(craft, page);
        return *radar;
    }
    CTestTarget* Object(const std::string& affiliation, const CVector3& at = CVector3(0, 100, 0))
    {
        CTestTarget* target = AddTarget("object" + std::to_string(++objects), kAffiliationHostile, at);
        target->SetProperty("radaraffiliation", CValue(affiliation));
        return target;
    }
    std::string TargetModel(const CGameObject* object)
    {
        CTargetTracker* tracker = Radar().FindTracker(object);
        return tracker ? tracker->GetProperty("targetmodel").ToString() : "(none)";
    }
    std::string ArrowModel(const CGameObject* object)
    {
        CTargetTracker* tracker = Radar().FindTracker(object);
        return tracker ? tracker->GetProperty("arrowmodel").ToString() : "(none)";
    }

    CPage* page = nullptr;
    CCraft* craft = nullptr;
    std::unique_ptr<CRadarTracker> radar;
    int objects = 0;
};

TEST_F(RadarTrackerTest, AffiliationWordsAreNormalisedAndSeenFromTheCraftsSide)
{
    struct SCase {
        uint8_t craftSide;
        const char* word;
        const char* on;
        const char* off;
    } cases[] = {
        {kAffiliationFriendly, "Hostile ", "hon.pmdl", "hoff.pmdl"},
        {kAffiliationFriendly, "friendly", "fon.pmdl", "foff.pmdl"},
        {kAffiliationFriendly, " OBJECTIVE", "oon.pmdl", "ooff.pmdl"},
        {kAffiliationHostile, "hostile", "fon.pmdl", "foff.pmdl"},
        {kAffiliationHostile, "friendly", "hon.pmdl", "hoff.pmdl"},
        {kAffiliationHostile, "objective", "oon.pmdl", "ooff.pmdl"},
        {kAffiliationFriendly, "neutral", "(none)", "(none)"},
        {kAffiliationFriendly, "", "(none)", "(none)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " side " + std::to_string(c.craftSide));
        craft->SetAffiliation(c.craftSide);
        CTestTarget* object = Object(c.word);
        Radar().Activate();
        Radar().Update();
        EXPECT_EQ(TargetModel(object), c.on);
        EXPECT_EQ(ArrowModel(object), c.off);
        if (CTargetTracker* tracker = Radar().FindTracker(object)) {
            EXPECT_EQ(tracker->GetTarget(), object);
        }
        Radar().Deactivate();
        Destroy(object);
    }
}

struct SFadeCase {
    const char* what;
    const char* nearDistance;
    const char* farDistance;
    float distance;
    uint8_t opacity;
};
void PrintTo(const SFadeCase& c, std::ostream* out) { *out << c.what; }

class RadarFadeTest : public RadarTrackerTest, public testing::WithParamInterface<SFadeCase> {};

TEST_P(RadarFadeTest, OpacityFollowsTheDistanceBand)
{
    page->SetProperty("radarfadeneardistance", CValue(GetParam().nearDistance));
    page->SetProperty("radarfadefardistance", CValue(GetParam().farDistance));
    page->SetProperty("radarfadenearopacity", CValue("511"));  // low 8 bits: 255
    page->SetProperty("radarfadefaropacity", CValue("26"));
    EXPECT_EQ(Radar().GetNearOpacity(), 255);
    const float d = GetParam().distance;
    EXPECT_EQ(Radar().OpacityFor(d * d), GetParam().opacity);
}

INSTANTIATE_TEST_SUITE_P(
    Distances, RadarFadeTest,
    testing::Values(SFadeCase{"Midpoint", "250", "2000", 1125.0f, 141},
                    SFadeCase{"ExactlyNear", "250", "2000", 250.0f, 255},
                    SFadeCase{"ExactlyFar", "250", "2000", 2000.0f, 26},
                    SFadeCase{"BeyondFar", "250", "2000", 2500.0f, 26},
                    SFadeCase{"NegativeDistancesTakeTheirSize", "-250", "-2000", 1125.0f, 141},
                    SFadeCase{"EqualAtTheDistanceIsNear", "500", "500", 500.0f, 255},
                    SFadeCase{"EqualBeyondIsFar", "500", "500", 500.5f, 26},
                    SFadeCase{"NotANumberIsFar", "nan", "nan", 10.0f, 26}),
    [](const testing::TestParamInfo<SFadeCase>& info) { return std::string(info.param.what); });

TEST_F(RadarTrackerTest, CurrentTargetHasNoTrackerAndATargetChangeMovesItNextFrame)
{
    CTestTarget* first = Object("hostile");
    CTestTarget* second = Object("hostile", CVector3(0, 200, 0));
    manager->SelectObject(first, craft);
    Radar().Activate();
    Radar().Update();
    EXPECT_EQ(Radar().FindTracker(first), nullptr);
    EXPECT_NE(Radar().FindTracker(second), nullptr);
    manager->SelectObject(second, craft);
    Radar().Update();
    EXPECT_NE(Radar().FindTracker(first), nullptr);
    EXPECT_EQ(Radar().FindTracker(second), nullptr);
}

TEST_F(RadarTrackerTest, MaxTargetDistanceDropsFartherObjectsAndZeroKeepsThem)
{
    CTestTarget* object = Object("hostile", CVector3(0, 3000.5f, 0));
    Radar().Activate();
    ASSERT_EQ(craft->SetProperty("maxtargetdistance", CValue("0")), 0);
    Radar().Update();
    EXPECT_NE(Radar().FindTracker(object), nullptr);
    ASSERT_EQ(craft->SetProperty("maxtargetdistance", CValue("3000")), 0);
    Radar().Update();
    EXPECT_EQ(Radar().FindTracker(object), nullptr);
}

TEST_F(RadarTrackerTest, HiddenUntargetableAndAIOnlyObjectsGetNoTracker)
{
    CTestTarget* hidden = Object("hostile");
    hidden->SetHidden(true);
    CTestTarget* untargetable = Object("hostile");
    untargetable->SetAutoTarget(false);
    CTestTarget* aiOnly = Object("hostile");
    aiOnly->SetAIOnlyTarget(true);
    Radar().Activate();
    Radar().Update();
    EXPECT_EQ(Radar().GetTrackerCount(), 0u);
}

TEST_F(RadarTrackerTest, DeactivateDestroysTheTrackersOnceAndInactiveUpdatesDoNothing)
{
    CTestTarget* hostile = Object("hostile");
    CTestTarget* friendly = Object("friendly");
    Radar().Update();
    EXPECT_EQ(Radar().GetTrackerCount(), 0u);
    Radar().Activate();
    Radar().Update();
    ASSERT_EQ(Radar().GetTrackerCount(), 2u);
    const uint32_t ids[] = {Radar().FindTracker(hostile)->GetNetID(), Radar().FindTracker(friendly)->GetNetID()};
    Radar().Deactivate();
    for (uint32_t id : ids) EXPECT_EQ(db->FindObjectByNetID(id), nullptr);
    EXPECT_EQ(Radar().GetTrackerCount(), 0u);
    Radar().Deactivate();
    Radar().Update();
    EXPECT_EQ(Radar().GetTrackerCount(), 0u);
}

TEST_F(RadarTrackerTest, TrackerDestroyedElsewhereIsForgottenAndRemadeUnderANewNumber)
{
    CTestTarget* object = Object("hostile");
    Radar().Activate();
    Radar().Update();
    CTargetTracker* tracker = Radar().FindTracker(object);
    ASSERT_NE(tracker, nullptr);
    const std::string name = tracker->GetName();
    ASSERT_EQ(name.rfind(CRadarTracker::kTrackerPrefix, 0), 0u);
    const unsigned long number = std::stoul(name.substr(6));
    Destroy(tracker);
    Radar().ForgetWidget(tracker);
    EXPECT_EQ(Radar().FindTracker(object), nullptr);
    Radar().Update();
    ASSERT_NE(Radar().FindTracker(object), nullptr);
    EXPECT_EQ(Radar().FindTracker(object)->GetName(), std::string("ttrack") + std::to_string(number + 1));
}

TEST_F(RadarTrackerTest, ObjectLeavingTheTargetManagerLosesItsTracker)
{
    CTestTarget* object = Object("hostile");
    CTestTarget* kept = Object("friendly");
    Radar().Activate();
    Radar().Update();
    ASSERT_EQ(Radar().GetTrackerCount(), 2u);
    const uint32_t id = Radar().FindTracker(object)->GetNetID();
    CTargetTracker* keptTracker = Radar().FindTracker(kept);
    manager->RemoveTarget(object);
    Radar().Update();
    EXPECT_EQ(Radar().GetTrackerCount(), 1u);
    EXPECT_EQ(db->FindObjectByNetID(id), nullptr);
    EXPECT_EQ(Radar().FindTracker(kept), keptTracker);
}

} // namespace radartrackertest
