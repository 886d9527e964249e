// The objective tracker: models by side, the "tt_" properties reaching the
// trackers' gauges, one tracker per object, removal and the widget names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/PropertySet.h"
#include "hud/ObjectiveTracker.h"
#include "hud/Page.h"
#include "hud/TargetTracker.h"
#include "hud/TrackerFixture.h"
#include "storage/Resource.h"
#include "storage/ResourceManager.h"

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

    CPage* page = nullptr;
    CCraft* craft = nullptr;
    std::unique_ptr<CObjectiveTracker> objectives;
    int targets = 0;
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
