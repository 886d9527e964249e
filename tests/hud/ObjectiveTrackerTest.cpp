// The objective tracker: models by side, the "tt_" properties reaching the
// trackers' gauges, one tracker per object, removal and the widget names;
// the widgets made as the page loads, taken in play with the numbers, names
// and layout of widgets made then.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/EventSinkNodes.h"
#include "core/PropertySet.h"
#include "engine3d/Viewport.h"
#include "god/AbsGameObjectDB.h"
#include "hud/LinearGauge.h"
#include "hud/ObjectiveTracker.h"
#include "hud/Page.h"
#include "hud/TargetTracker.h"
#include "hud/TrackerFixture.h"
#include "storage/Resource.h"
#include "storage/ResourceManager.h"
#include "support/CountingMemoryHooks.h"

namespace objectivetrackertest {

class ObjectiveTrackerTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        for (const char* model : {"t.pmdl", "a.pmdl", "ft.pmdl", "fa.pmdl", "ht.pmdl", "ha.pmdl"}) AddModel(model, 5);
        page = static_cast<CPage*>(GetClassManager()->CreateObject(CPage::kClassID, nullptr));
        page->SetName("hud");
        ASSERT_EQ(db->AddObject(page, nullptr), 0);
        page->SetProperty("objectivetrackertargetmodel", CValue("t.pmdl"));
        page->SetProperty("objectivetrackerarrowmodel", CValue("a.pmdl"));
        craft = AddCraft("player", kAffiliationFriendly);
    }
    // Adds the objective: the allocations that took.
    uint64_t AddObjectiveCounted(CActor* target)
    {
        CCountingMemoryHooks counting;
        Objectives().AddObjective(target);
        return counting.Allocations();
    }
    void TearDown() override
    {
        objectives.reset();
        TrackerFixture::TearDown();
    }
    CObjectiveTracker& Objectives()
    {
        if (!objectives) objectives = std::make_unique<CObjectiveTracker>(craft, page);
        return *objectives;
    }
    std::string Models(const CGameObject* object)
    {
        CTargetTracker* tracker = Objectives().FindTracker(object);
        if (!tracker) return "(none)";
        return tracker->GetProperty("targetmodel").ToString() + "/" + tracker->GetProperty("arrowmodel").ToString();
    }

    // Health gauges on both sides of the screen, a hostile target model of
    // its own.
    void SetGaugesAndSideModels()
    {
        page->SetProperty("tt_ons_health_class", CValue("CLinearGauge"));
        page->SetProperty("tt_ons_health_width", CValue("100"));
        page->SetProperty("tt_ons_health_height", CValue("10"));
        page->SetProperty("tt_offs_health_class", CValue("CLinearGauge"));
        page->SetProperty("objectivetrackerhostiletargetmodel", CValue("ht.pmdl"));
    }
    // The widget's node's children in order, its models' places and the
    // on-screen gauge's size.
    static std::string Layout(CTargetTracker* tracker)
    {
        std::string text;
        if (const auto* children = tracker->GetNode()->GetChildren()) {
            for (const CSGNode* child : *children) {
                if (child == tracker->GetArrowNode()) text += "arrow ";
                else if (child == tracker->GetTargetNode()) text += "target ";
                else if (child == tracker->GetOnScreenHealthGauge()->GetNode()) text += "ons ";
                else if (child == tracker->GetOffScreenHealthGauge()->GetNode()) text += "offs ";
                else text += "other ";
            }
        }
        for (const CSGNode* node : {tracker->GetArrowNode(), tracker->GetTargetNode()}) {
            const float* p = node->GetLocalPosition();
            text += std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
                    (node->IsHidden() ? " hidden " : " shown ");
        }
        const auto* gauge = dynamic_cast<const CLinearGauge*>(tracker->GetOnScreenHealthGauge());
        if (gauge) text += std::to_string(gauge->GetWidth()) + "x" + std::to_string(gauge->GetHeight());
        return text;
    }

    CPage* page = nullptr;
    CCraft* craft = nullptr;
    std::unique_ptr<CObjectiveTracker> objectives;
    int targets = 0;
};

// Counts what the class manager makes.
struct CCreationCounter : CClassMgrEventSink {
    int created = 0;
    bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
    {
        if (event.ucKind == CClassMgrEvent::kObjectCreated) ++created;
        return true;
    }
};

TEST_F(ObjectiveTrackerTest, CommonModelsServeBothSidesWhenNoSideIsSet)
{
    CTestTarget* ally = AddTarget("ally", kAffiliationFriendly, CVector3(0, 50, 0));
    CTestTarget* enemy = AddTarget("enemy", kAffiliationHostile, CVector3(0, 50, 0));
    Objectives().AddObjective(ally);
    Objectives().AddObjective(enemy);
    EXPECT_EQ(Models(ally), "t.pmdl/a.pmdl");
    EXPECT_EQ(Models(enemy), "t.pmdl/a.pmdl");
}

TEST_F(ObjectiveTrackerTest, SideDecidesTheModels)
{
    page->SetProperty("objectivetrackerfriendlytargetmodel", CValue("ft.pmdl"));
    page->SetProperty("objectivetrackerfriendlyarrowmodel", CValue("fa.pmdl"));
    page->SetProperty("objectivetrackerhostiletargetmodel", CValue("ht.pmdl"));
    page->SetProperty("objectivetrackerhostilearrowmodel", CValue("ha.pmdl"));
    struct SCase {
        uint8_t craftSide, objectSide;
        const char* models;
    } cases[] = {{2, 2, "ft.pmdl/fa.pmdl"}, {2, 3, "ht.pmdl/ha.pmdl"}, {3, 3, "ft.pmdl/fa.pmdl"},
                 {4, 4, "ht.pmdl/ha.pmdl"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.craftSide) + "/" + std::to_string(c.objectSide));
        craft->SetAffiliation(c.craftSide);
        CTestTarget* object = AddTarget("object" + std::to_string(++targets), c.objectSide);
        Objectives().AddObjective(object);
        EXPECT_EQ(Models(object), c.models);
    }
}

TEST_F(ObjectiveTrackerTest, GaugePropertiesAnywhereInTheNameReachEveryTracker)
{
    page->SetProperty("hud_tt_ons_health_class", CValue("CLinearGauge"));
    page->SetProperty("tt_offs_health_class", CValue("CLinearGauge"));
    page->SetProperty("unrelated", CValue("1"));
    CTestTarget* first = AddTarget("first", kAffiliationHostile);
    CTestTarget* second = AddTarget("second", kAffiliationHostile);
    Objectives().AddObjective(first);
    Objectives().AddObjective(second);
    EXPECT_TRUE(Objectives().GetTrackerProperties()->GetProperty("unrelated").IsEmpty());
    for (CGameObject* object : {first, second}) {
        CTargetTracker* tracker = Objectives().FindTracker(object);
        ASSERT_NE(tracker, nullptr);
        EXPECT_NE(tracker->GetOnScreenHealthGauge(), nullptr);
        EXPECT_NE(tracker->GetOffScreenHealthGauge(), nullptr);
        EXPECT_EQ(tracker->GetOnScreenShieldGauge(), nullptr);
        EXPECT_EQ(tracker->GetTarget(), object);
    }
}

TEST_F(ObjectiveTrackerTest, AddingTwiceMakesOneTrackerAndRemovingDestroysIt)
{
    CTestTarget* object = AddTarget("object", kAffiliationHostile);
    CTestTarget* other = AddTarget("other", kAffiliationHostile);
    EXPECT_EQ(Objectives().AddObjective(nullptr), 0);
    EXPECT_EQ(Objectives().AddObjective(object), 0);
    CTargetTracker* tracker = Objectives().FindTracker(object);
    ASSERT_NE(tracker, nullptr);
    const uint32_t id = tracker->GetNetID();
    EXPECT_EQ(Objectives().AddObjective(object), 0);
    EXPECT_EQ(Objectives().GetObjectiveCount(), 1u);
    EXPECT_EQ(Objectives().FindTracker(object), tracker);
    EXPECT_EQ(Objectives().RemoveObjective(other), 0);
    EXPECT_EQ(Objectives().GetObjectiveCount(), 1u);
    EXPECT_EQ(Objectives().RemoveObjective(object), 0);
    EXPECT_EQ(Objectives().GetObjectiveCount(), 0u);
    EXPECT_EQ(db->FindObjectByNetID(id), nullptr);
}

TEST_F(ObjectiveTrackerTest, WidgetDestroyedElsewhereLeavesTheObjectUntrackedUntilAddedAgain)
{
    CTestTarget* object = AddTarget("object", kAffiliationHostile);
    Objectives().AddObjective(object);
    CTargetTracker* tracker = Objectives().FindTracker(object);
    ASSERT_NE(tracker, nullptr);
    Destroy(tracker);
    Objectives().ForgetWidget(tracker);
    EXPECT_EQ(Objectives().GetObjectiveCount(), 0u);
    Objectives().AddObjective(object);
    EXPECT_NE(Objectives().FindTracker(object), nullptr);
}

TEST_F(ObjectiveTrackerTest, KeepsTheModelsItsTrackersShowLoadedWhileItLivesSoThatPlayReadsNone)
{
    // The fixture's own reference keeps each model at 1.
    auto references = [this](const std::string& name) {
        uint32_t count = 0;
        resources->WalkResources([&](const CResource& resource) {
            if (resource.GetNameText() == name) count = resource.GetRefCount();
        });
        return count;
    };
    // The friendly side falls back to the common models; the hostile side
    // names a target model of its own.
    page->SetProperty("objectivetrackerhostiletargetmodel", CValue("ht.pmdl"));
    Objectives();
    const struct {
        const char* model;
        uint32_t whileItLives;
    } cases[] = {{"t.pmdl", 2}, {"a.pmdl", 2}, {"ht.pmdl", 2}, {"ft.pmdl", 1}, {"fa.pmdl", 1}, {"ha.pmdl", 1}};
    for (const auto& c : cases) EXPECT_EQ(references(c.model), c.whileItLives) << c.model;
    // A tracker made and destroyed in play leaves the models loaded.
    CTestTarget* enemy = AddTarget("enemy", kAffiliationHostile);
    Objectives().AddObjective(enemy);
    Objectives().RemoveObjective(enemy);
    EXPECT_EQ(references("ht.pmdl"), 2u);
    objectives.reset();
    for (const auto& c : cases) EXPECT_EQ(references(c.model), 1u) << c.model;
}

TEST_F(ObjectiveTrackerTest, ReadyWidgetsTakeTheNumbersNamesAndLayoutOfWidgetsMadeInPlay)
{
    SetGaugesAndSideModels();
    const uint32_t before = CGameObject::PeekNextNetID();
    Objectives();
    // The ready widgets gave their serials back.
    EXPECT_EQ(CGameObject::PeekNextNetID(), before);
    ASSERT_EQ(Objectives().GetReadyCount(false), CObjectiveTracker::kReadyPerSide);
    ASSERT_EQ(Objectives().GetReadyCount(true), CObjectiveTracker::kReadyPerSide);
    // One hostile objective more than are ready: the last is made in play.
    std::string firstName;
    std::string madeInPlay;
    for (size_t i = 0; i <= CObjectiveTracker::kReadyPerSide; ++i) {
        SCOPED_TRACE(i);
        CTestTarget* enemy = AddTarget("enemy" + std::to_string(i), kAffiliationHostile);
        const uint32_t first = CGameObject::PeekNextNetID();
        Objectives().AddObjective(enemy);
        CTargetTracker* tracker = Objectives().FindTracker(enemy);
        ASSERT_NE(tracker, nullptr);
        ASSERT_NE(tracker->GetOnScreenHealthGauge(), nullptr);
        ASSERT_NE(tracker->GetOffScreenHealthGauge(), nullptr);
        EXPECT_EQ(NetIDSerial(tracker->GetNetID()), first);
        EXPECT_EQ(NetIDSerial(tracker->GetOnScreenHealthGauge()->GetNetID()), first + 1);
        EXPECT_EQ(NetIDSerial(tracker->GetOffScreenHealthGauge()->GetNetID()), first + 2);
        EXPECT_EQ(CGameObject::PeekNextNetID(), first + 3);
        EXPECT_EQ(db->FindObjectByNetID(tracker->GetNetID()), tracker);
        EXPECT_EQ(tracker->GetProperty("targetmodel").ToString(), "ht.pmdl");
        if (i == 0) firstName = tracker->GetName();
        EXPECT_EQ(tracker->GetName(),
                  "otrack" + std::to_string(std::stoul(firstName.substr(6)) + static_cast<unsigned long>(i)));
        EXPECT_EQ(tracker->GetOnScreenHealthGauge()->GetFullName(), tracker->GetFullName() + "\\ons_healthgauge");
        if (i == CObjectiveTracker::kReadyPerSide) madeInPlay = Layout(tracker);
    }
    EXPECT_EQ(Objectives().GetReadyCount(false), 0u);
    EXPECT_EQ(Objectives().GetReadyCount(true), CObjectiveTracker::kReadyPerSide);
    EXPECT_EQ(madeInPlay.substr(0, 13), "arrow target ") << madeInPlay;
    for (size_t i = 0; i < CObjectiveTracker::kReadyPerSide; ++i)
        EXPECT_EQ(Layout(Objectives().FindTracker(db->FindObjectByName("enemy" + std::to_string(i)))), madeInPlay);
}

TEST_F(ObjectiveTrackerTest, AnObjectiveTakesAReadyWidgetWithoutMakingObjects)
{
    SetGaugesAndSideModels();
    CTestTarget* first = AddTarget("first", kAffiliationHostile);
    CTestTarget* second = AddTarget("second", kAffiliationHostile);
    Objectives().AddObjective(first);
    CCreationCounter made;
    GetClassManager()->AddSink(&made);
    const uint64_t allocations = AddObjectiveCounted(second);
    GetClassManager()->RemoveSink(&made);
    ASSERT_NE(Objectives().FindTracker(second), nullptr);
    EXPECT_EQ(made.created, 0);
    // What is left is the database's: the three objects' names and entries.
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        EXPECT_LE(allocations, 20u);
    }
}

// Once the database keeps the entries an objective's widget left, the next
// objective's ready widget and its gauges are named, registered and linked
// without the heap: their names were given room as they were made.
TEST_F(ObjectiveTrackerTest, AnObjectiveAfterOneRemovedAllocatesNothing)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    SetGaugesAndSideModels();
    CTestTarget* first = AddTarget("first", kAffiliationHostile);
    CTestTarget* second = AddTarget("second", kAffiliationHostile);
    Objectives().AddObjective(first);
    Objectives().RemoveObjective(first);
    ASSERT_GE(Objectives().GetReadyCount(false), 1u);
    const uint64_t allocations = AddObjectiveCounted(second);
    CTargetTracker* tracker = Objectives().FindTracker(second);
    ASSERT_NE(tracker, nullptr);
    ASSERT_NE(tracker->GetOffScreenHealthGauge(), nullptr);
    EXPECT_EQ(tracker->GetOffScreenHealthGauge()->GetParent(), tracker);
    EXPECT_EQ(tracker->GetOffScreenHealthGauge()->GetFullName(), tracker->GetFullName() + "\\offs_healthgauge");
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
}

// The database keeps entries for the ready widgets' long names from the end
// of the mission's load: the first objective of play registers its widget
// and gauges without the heap though nothing was removed before it.
TEST_F(ObjectiveTrackerTest, TheFirstObjectiveAfterTheLoadAllocatesNothing)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    SetGaugesAndSideModels();
    CTestTarget* enemy = AddTarget("enemy", kAffiliationHostile);
    // As in a mission by then: the page has children and room for the
    // trackers (the HUD page makes it), the thread's list the nodes of
    // their sets, and the thread's walk of hidden trees its room (the load
    // hides objects).
    page->ReserveChildSet();
    page->ReserveWidgets(Objectives().GetReadyTotal());
    EventSinkNodes::Reserve(8);
    CGameObject::HideWalkStack();
    Objectives().PrepareForPlay();
    const uint64_t allocations = AddObjectiveCounted(enemy);
    CTargetTracker* tracker = Objectives().FindTracker(enemy);
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(db->FindObjectByName(tracker->GetFullName() + "\\ons_healthgauge"), tracker->GetOnScreenHealthGauge());
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
}

TEST_F(ObjectiveTrackerTest, AWidgetWhoseMakingNumbersOtherObjectsTooIsNotMadeAhead)
{
    // A gauge class that names no gauge: the object made goes again at
    // once, its serial taken all the same.
    page->SetProperty("tt_ons_health_class", CValue("CPage"));
    const uint32_t before = CGameObject::PeekNextNetID();
    Objectives();
    EXPECT_EQ(Objectives().GetReadyCount(false), 0u);
    EXPECT_GT(CGameObject::PeekNextNetID(), before);
    CTestTarget* enemy = AddTarget("enemy", kAffiliationHostile);
    const uint32_t next = CGameObject::PeekNextNetID();
    Objectives().AddObjective(enemy);
    CTargetTracker* tracker = Objectives().FindTracker(enemy);
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(NetIDSerial(tracker->GetNetID()), next);
    EXPECT_EQ(tracker->GetOnScreenHealthGauge(), nullptr);
}

TEST_F(ObjectiveTrackerTest, GaugesFollowAPanelResizedAfterTheLoad)
{
    SetGaugesAndSideModels();
    Objectives();
    CViewport* viewport = engine->GetViewport(0);
    viewport->width *= 2;
    CTestTarget* enemy = AddTarget("enemy", kAffiliationHostile);
    Objectives().AddObjective(enemy);
    const auto* gauge = dynamic_cast<const CLinearGauge*>(Objectives().FindTracker(enemy)->GetOnScreenHealthGauge());
    ASSERT_NE(gauge, nullptr);
    EXPECT_FLOAT_EQ(gauge->GetWidth(), 100.0f * static_cast<float>(viewport->width) / CScreenWidget::kDesignWidth);
}

TEST_F(ObjectiveTrackerTest, DestructorDestroysTheTrackers)
{
    CTestTarget* object = AddTarget("object", kAffiliationHostile);
    Objectives().AddObjective(object);
    const uint32_t id = Objectives().FindTracker(object)->GetNetID();
    ASSERT_NE(db->FindObjectByNetID(id), nullptr);
    objectives.reset();
    EXPECT_EQ(db->FindObjectByNetID(id), nullptr);
}

} // namespace objectivetrackertest
