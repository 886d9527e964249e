// The radar tracker: which objects get a tracker and with which models, the
// distance fade, the current target, the distance limit, deactivation and
// trackers destroyed elsewhere; the widgets made as the page loads, taken in
// play with the numbers, names and model trees of widgets made then.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hud/Page.h"
#include "hud/RadarTracker.h"
#include "hud/TargetTracker.h"
#include "hud/TrackerFixture.h"
#include "support/CountingMemoryHooks.h"

namespace radartrackertest {

// Counts what the class manager makes.
struct CCreationCounter : CClassMgrEventSink {
    int created = 0;
    bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
    {
        if (event.ucKind == CClassMgrEvent::kObjectCreated) ++created;
        return true;
    }
};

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

    // The widget's model tree: each node under the widget's node, in order,
    // by its role, class, name, place and hiding, and what is below it.
    static std::string Tree(const CSGNode* node, const CTargetTracker* tracker, int depth = 0)
    {
        std::string text;
        const auto* children = node->GetChildren();
        if (!children) return text;
        for (const CSGNode* child : *children) {
            text += std::string(static_cast<size_t>(depth) * 2, ' ');
            text += child == tracker->GetArrowNode() ? "arrow " : child == tracker->GetTargetNode() ? "target " : "";
            const float* p = child->GetLocalPosition();
            text += std::to_string(child->GetClassID()) + " '" + child->GetName() + "' " + std::to_string(p[0]) +
                    "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + (child->IsHidden() ? " hidden" : "") +
                    " refs " + std::to_string(child->GetRefCount()) + "\n";
            text += Tree(child, tracker, depth + 1);
        }
        return text;
    }

    CPage* page = nullptr;
    CCraft* craft = nullptr;
    std::unique_ptr<CRadarTracker> radar;
    int objects = 0;
};

TEST_F(RadarTrackerTest, ReadyWidgetsAreSizedByTheObjectsListedAtLoadForEachSetOfModels)
{
    for (int i = 0; i < 3; ++i) Object("hostile");
    Object("friendly");
    Object("neutral");
    const uint32_t before = CGameObject::PeekNextNetID();
    Radar();
    // The ready widgets gave their serials back.
    EXPECT_EQ(CGameObject::PeekNextNetID(), before);
    const size_t extra = CRadarTracker::kExtraReadyPerModels;
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kHostileModels), 3 + extra);
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kFriendlyModels), 1 + extra);
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kObjectiveModels), extra);
    // Objects listed by the time the mission's load ends add to them, the
    // serials still given back.
    Object("objective");
    Object("objective");
    const uint32_t atLoadEnd = CGameObject::PeekNextNetID();
    Radar().PrepareForPlay();
    EXPECT_EQ(CGameObject::PeekNextNetID(), atLoadEnd);
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kObjectiveModels), 2 + extra);
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kHostileModels), 3 + extra);
    // Seen from a hostile craft, a hostile object shows the friendly models;
    // the number made is bounded.
    radar.reset();
    craft->SetAffiliation(kAffiliationHostile);
    for (size_t i = 0; i < CRadarTracker::kMaxReadyPerModels; ++i) Object("hostile");
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kFriendlyModels), CRadarTracker::kMaxReadyPerModels);
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kHostileModels), 1 + extra);
}

TEST_F(RadarTrackerTest, ReadyWidgetsTakeTheNumbersNamesAndModelTreesOfWidgetsMadeInPlay)
{
    Radar().Activate();
    const size_t ready = Radar().GetReadyCount(CRadarTracker::kObjectiveModels);
    ASSERT_EQ(ready, CRadarTracker::kExtraReadyPerModels);
    // One objective more than are ready: the last is made in play. Each
    // comes into range alone, so each frame makes one tracker.
    std::string firstName;
    std::string madeInPlay;
    std::vector<CTestTarget*> shown;
    for (size_t i = 0; i <= ready; ++i) {
        SCOPED_TRACE(i);
        CTestTarget* object = Object("objective", CVector3(10.0f * static_cast<float>(i), 100, 0));
        shown.push_back(object);
        const uint32_t first = CGameObject::PeekNextNetID();
        Radar().Update();
        CTargetTracker* tracker = Radar().FindTracker(object);
        ASSERT_NE(tracker, nullptr);
        EXPECT_EQ(NetIDSerial(tracker->GetNetID()), first);
        EXPECT_EQ(CGameObject::PeekNextNetID(), first + 1);
        EXPECT_EQ(db->FindObjectByNetID(tracker->GetNetID()), tracker);
        if (i == 0) firstName = tracker->GetName();
        EXPECT_EQ(tracker->GetName(),
                  "ttrack" + std::to_string(std::stoul(firstName.substr(6)) + static_cast<unsigned long>(i)));
        EXPECT_EQ(tracker->GetFullName(), "hud\\" + tracker->GetName());
        EXPECT_EQ(tracker->GetProperty("targetmodel").ToString(), "oon.pmdl");
        EXPECT_EQ(tracker->GetProperty("arrowmodel").ToString(), "ooff.pmdl");
        EXPECT_EQ(tracker->GetTarget(), object);
        if (i == ready) madeInPlay = Tree(tracker->GetNode(), tracker);
    }
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kObjectiveModels), 0u);
    EXPECT_EQ(Radar().GetReadyCount(CRadarTracker::kHostileModels), CRadarTracker::kExtraReadyPerModels);
    EXPECT_EQ(madeInPlay.rfind("arrow ", 0), 0u) << madeInPlay;
    EXPECT_NE(madeInPlay.find("target "), std::string::npos) << madeInPlay;
    for (size_t i = 0; i < ready; ++i) {
        CTargetTracker* tracker = Radar().FindTracker(shown[i]);
        EXPECT_EQ(Tree(tracker->GetNode(), tracker), madeInPlay) << i;
    }
}

TEST_F(RadarTrackerTest, ABlipTakesAReadyWidgetWithoutAllocating)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CTestTarget* object = Object("hostile");
    Radar().Activate();
    // A first blip and its removal leave the database and the page their
    // entries' room, as the blips made before play leave it in a mission.
    Radar().Update();
    ASSERT_NE(Radar().FindTracker(object), nullptr);
    Radar().Deactivate();
    Radar().Activate();
    CCreationCounter made;
    GetClassManager()->AddSink(&made);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks counting;
        Radar().Update();
        allocations = counting.Allocations();
    }
    GetClassManager()->RemoveSink(&made);
    ASSERT_NE(Radar().FindTracker(object), nullptr);
    EXPECT_EQ(made.created, 0);
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
}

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
