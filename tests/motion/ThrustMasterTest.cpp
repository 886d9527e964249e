// The thrust master: the trails it takes on from the database, their
// intensity following the throttle, and entries leaving with their trail or
// their craft.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "craft/Craft.h"
#include "motion/FlightModel.h"
#include "motion/ThrustMaster.h"
#include "particles/VaporTrail.h"
#include "support/CraftFixture.h"

namespace {

// A flight model whose throttle the test sets.
class TestThrottle : public CFlightModel {
public:
    float GetSpeed() override { return speed; }
    uint32_t GetCaps() override { return 0; }
    float speed = 0.0f;
};

class ThrustMaster : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        CGOBCreateArgs args("_thrustmaster");
        master = dynamic_cast<CThrustMaster*>(GetClassManager()->CreateObjectByName("CThrustMaster", &args));
        ASSERT_NE(master, nullptr);
    }
    static CVaporTrail* MakeTrail(const std::string& name, float intensity)
    {
        auto* trail = dynamic_cast<CVaporTrail*>(GetClassManager()->CreateObject(CVaporTrail::kClassID, nullptr));
        EXPECT_NE(trail, nullptr);
        trail->SetName(name);
        trail->SetIntensity(intensity);
        return trail;
    }
    // A craft flown by the test's throttle with trails of these intensities
    // hanging under it before the database adds it.
    CCraft* CraftWithTrails(const std::string& name, const std::vector<float>& intensities,
                            std::vector<CVaporTrail*>& trails)
    {
        BeforeAdding([&](CCraft& craft) {
            for (size_t i = 0; i < intensities.size(); ++i) {
                trails.push_back(MakeTrail("trail" + std::to_string(i), intensities[i]));
                craft.AddChild(trails.back());
            }
        });
        CCraft* craft = AddCraft(name);
        craft->SetFlightModelLink(&throttle);
        return craft;
    }
    size_t Entries() const { return master->GetTrailTable().size(); }

    CThrustMaster* master = nullptr;
    TestThrottle throttle;
    // Throttles of crafts made by a test: they outlive the crafts, which
    // unlink from their flight model as the database goes at the fixture's
    // end.
    std::unique_ptr<TestThrottle[]> craftThrottles;
};

TEST_F(ThrustMaster, RunsEveryFrameUnboundAndActive)
{
    EXPECT_EQ(master->GetCaps(), 0x2000u);
    EXPECT_EQ(master->GetUpdatePriority(), 250u);
    EXPECT_TRUE(master->IsActive());
    EXPECT_TRUE(master->GetBuiltinPropertyNames().empty());
}

TEST_F(ThrustMaster, TwoTrailsOfOneCraftFollowItsThrottle)
{
    std::vector<CVaporTrail*> trails;
    CCraft* craft = CraftWithTrails("fighter", {2.0f, 3.0f}, trails);
    ASSERT_EQ(Entries(), 2u);
    EXPECT_EQ(master->CountTrails(craft), 2u);

    struct Case {
        float throttle, first, second;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{1.0f, 2.0f, 3.0f}, Case{0.5f, 1.0f, 1.5f}}) {
        throttle.speed = c.throttle;
        EXPECT_EQ(master->Update(16.0f, 16.0f), 0);
        EXPECT_FLOAT_EQ(trails[0]->GetIntensity(), c.first) << c.throttle;
        EXPECT_FLOAT_EQ(trails[1]->GetIntensity(), c.second) << c.throttle;
    }
}

TEST_F(ThrustMaster, AnUnboundFlightModelKeepsTheLastIntensity)
{
    std::vector<CVaporTrail*> trails;
    CCraft* craft = CraftWithTrails("fighter", {4.0f}, trails);
    throttle.speed = 0.25f;
    master->Update(16.0f, 16.0f);
    craft->SetFlightModelLink(nullptr);
    throttle.speed = 1.0f;
    master->Update(16.0f, 16.0f);
    EXPECT_FLOAT_EQ(trails[0]->GetIntensity(), 1.0f);
    // Bound again, it scales from the base read the first time.
    craft->SetFlightModelLink(&throttle);
    master->Update(16.0f, 16.0f);
    EXPECT_FLOAT_EQ(trails[0]->GetIntensity(), 4.0f);
}

TEST_F(ThrustMaster, TrailsNotUnderACraftWhenAddedAreNeverDriven)
{
    CCraft* craft = AddCraft("fighter");
    craft->SetFlightModelLink(&throttle);
    // Added on its own, then hung under the craft.
    CVaporTrail* late = MakeTrail("late", 2.0f);
    ASSERT_EQ(db->AddObject(late, nullptr), 0);
    ASSERT_EQ(db->ReparentObject(late, craft), 0);
    // Under an actor that is no craft.
    auto* rock = dynamic_cast<CActor*>(GetClassManager()->CreateObject(CActor::kClassID, nullptr));
    ASSERT_NE(rock, nullptr);
    rock->SetName("rock");
    ASSERT_EQ(db->AddObject(rock, nullptr), 0);
    CVaporTrail* stray = MakeTrail("stray", 2.0f);
    ASSERT_EQ(db->AddObject(stray, rock), 0);

    EXPECT_EQ(Entries(), 0u);
    throttle.speed = 0.0f;
    master->Update(16.0f, 16.0f);
    EXPECT_EQ(late->GetIntensity(), 2.0f);
    EXPECT_EQ(stray->GetIntensity(), 2.0f);
}

TEST_F(ThrustMaster, DestroyedTrailsAndCraftsLeaveNoEntry)
{
    std::vector<CVaporTrail*> trails;
    CCraft* craft = CraftWithTrails("fighter", {1.0f, 1.0f}, trails);
    ASSERT_EQ(Entries(), 2u);
    ASSERT_EQ(db->DestroyObjectByNetID(trails[0]->GetNetID()), 0);
    ASSERT_EQ(Entries(), 1u);
    EXPECT_EQ(master->GetTrailTable().begin()->second.pTrail, trails[1]);
    // The craft goes with its other trail.
    ASSERT_EQ(db->DestroyObjectByNetID(craft->GetNetID()), 0);
    EXPECT_EQ(Entries(), 0u);
    master->Update(16.0f, 16.0f);
}

TEST_F(ThrustMaster, ACraftDestroyedAfterItsTrailsLeftItTakesAllItsEntries)
{
    std::vector<CVaporTrail*> trails;
    CCraft* craft = CraftWithTrails("fighter", {1.0f, 1.0f}, trails);
    // Both trails move to the top level and outlive the craft; no entry may
    // keep the freed craft.
    for (CVaporTrail* trail : trails) ASSERT_EQ(db->ReparentObject(trail, nullptr), 0);
    ASSERT_EQ(db->DestroyObjectByNetID(craft->GetNetID()), 0);
    EXPECT_EQ(Entries(), 0u);
    master->Update(16.0f, 16.0f);
    EXPECT_EQ(trails[0]->GetIntensity(), 1.0f);
}

// Many crafts, more than the table first holds: each trail follows its own
// craft's throttle, the table stays ordered by craft with each craft's two
// trails beside each other (in the order the database added them, which
// follows the craft's child set), and a destroyed craft takes only its own
// entries.
TEST_F(ThrustMaster, ManyCraftsEachDriveOnlyTheirOwnTrails)
{
    constexpr size_t kCrafts = 40;
    craftThrottles = std::make_unique<TestThrottle[]>(kCrafts);
    TestThrottle* throttles = craftThrottles.get();
    std::vector<CCraft*> crafts;
    std::vector<std::vector<CVaporTrail*>> trails(kCrafts);
    for (size_t i = 0; i < kCrafts; ++i) {
        crafts.push_back(CraftWithTrails("fighter" + std::to_string(i), {1.0f + float(i), 100.0f + float(i)}, trails[i]));
        crafts.back()->SetFlightModelLink(&throttles[i]);
        throttles[i].speed = 0.5f + float(i % 3);
    }
    ASSERT_EQ(Entries(), 2 * kCrafts);
    auto ordered = [&] {
        const auto& table = master->GetTrailTable();
        for (const auto& entry : table)
            if (entry.second.pTrail->GetParent() != entry.first) return false;
        for (size_t e = 1; e < table.size(); ++e) {
            if (std::less<const CCraft*>()(table[e].first, table[e - 1].first)) return false;
            if (table[e].first == table[e - 1].first && table[e].second.pTrail == table[e - 1].second.pTrail)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(ordered());
    master->Update(16.0f, 16.0f);
    for (size_t i = 0; i < kCrafts; ++i) {
        EXPECT_FLOAT_EQ(trails[i][0]->GetIntensity(), throttles[i].speed * (1.0f + float(i))) << i;
        EXPECT_FLOAT_EQ(trails[i][1]->GetIntensity(), throttles[i].speed * (100.0f + float(i))) << i;
    }

    for (size_t i = 0; i < kCrafts; i += 2) ASSERT_EQ(db->DestroyObjectByNetID(crafts[i]->GetNetID()), 0);
    ASSERT_EQ(Entries(), kCrafts);
    EXPECT_TRUE(ordered());
    for (size_t i = 1; i < kCrafts; i += 2) {
        EXPECT_EQ(master->CountTrails(crafts[i]), 2u) << i;
        throttles[i].speed = 2.0f;
    }
    master->Update(16.0f, 16.0f);
    for (size_t i = 1; i < kCrafts; i += 2)
        EXPECT_FLOAT_EQ(trails[i][1]->GetIntensity(), 2.0f * (100.0f + float(i))) << i;
}

TEST_F(ThrustMaster, LeavesTheDatabaseEventsWhenDestroyed)
{
    ASSERT_EQ(db->DestroyObjectByNetID(master->GetNetID()), 0);
    master = nullptr;
    // A craft with a trail after it is gone reaches no freed listener.
    std::vector<CVaporTrail*> trails;
    CCraft* craft = CraftWithTrails("fighter", {1.0f}, trails);
    EXPECT_EQ(db->DestroyObjectByNetID(craft->GetNetID()), 0);
}

}  // namespace
