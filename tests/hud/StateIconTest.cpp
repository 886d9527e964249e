// The state icon (its numbered state list, deferred loading, blinking on
// game time, the entries it rewrites and the models it gives back) and the
// dynamic reticle that carries one over the point its owner aims at.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/ValueList.h"
#include "hud/DynamicReticle.h"
#include "hud/StateIcon.h"
#include "hud/TrackerFixture.h"
#include "support/LogRecorder.h"

namespace stateicontest {

using Properties = std::vector<std::pair<std::string, std::string>>;

class StateIconTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        for (const char* model : {"a.pmdl", "b.pmdl", "c.pmdl"}) AddModel(model, 4.0f);
    }
    CStateIcon* MakeIcon(const Properties& properties) { return Place<CStateIcon>("icon", properties); }

    static std::vector<std::string> Names(const CStateIcon& icon)
    {
        std::vector<std::string> names;
        for (const CStateIcon::StateEntry& entry : icon.GetStates()) names.push_back(entry.name);
        return names;
    }
    static bool Shown(const CStateIcon& icon, size_t index)
    {
        const CWorldNode* model = icon.GetStates().at(index).pModel;
        return model && !model->IsHidden();
    }
    static uint32_t Children(const CStateIcon& icon) { return icon.GetNode()->GetNumChildren(); }
};

struct SListCase {
    const char* what;
    Properties properties;
    std::vector<std::string> names;
    const char* leftOver;  // the numbered property that stays stored
};
void PrintTo(const SListCase& c, std::ostream* out) { *out << c.what; }

class StateListTest : public StateIconTest, public testing::WithParamInterface<SListCase> {};

TEST_P(StateListTest, ReadsNumberedStatesUpToTheFirstGapOrBadEntry)
{
    CStateIcon* icon = MakeIcon(GetParam().properties);
    EXPECT_EQ(Names(*icon), GetParam().names);
    EXPECT_EQ(Children(*icon), GetParam().names.size());
    EXPECT_FALSE(icon->GetProperty(GetParam().leftOver).IsEmpty());
    EXPECT_TRUE(icon->GetProperty("state1").IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, StateListTest,
    testing::Values(SListCase{"GapAfterTwo",
                              {{"state1", "a.pmdl, On"}, {"state2", "b.pmdl,off"}, {"state4", "c.pmdl, x"}},
                              {"on", "off"},
                              "state4"},
                    SListCase{"OnePartEntry", {{"state1", "a.pmdl, on"}, {"state2", "b.pmdl"}}, {"on"}, "state2"},
                    SListCase{"MissingModel",
                              {{"state1", "a.pmdl, on"}, {"state2", "none.pmdl, off"}, {"state3", "c.pmdl, x"}},
                              {"on"},
                              "state3"}),
    [](const testing::TestParamInfo<SListCase>& info) { return std::string(info.param.what); });

TEST_F(StateIconTest, CurrentStateShowsItsModelAndAChangeSelectsAnother)
{
    CStateIcon* icon =
        MakeIcon({{"CurrentState", "off"}, {"state1", "a.pmdl, on"}, {"state2", "b.pmdl, off"}});
    ASSERT_NE(icon->GetCurrentState(), nullptr);
    EXPECT_EQ(icon->GetCurrentState()->name, "off");
    EXPECT_FALSE(Shown(*icon, 0));
    EXPECT_TRUE(Shown(*icon, 1));
    icon->SetProperty("CurrentState", CValue("ON"));
    EXPECT_TRUE(Shown(*icon, 0));
    EXPECT_FALSE(Shown(*icon, 1));
    EXPECT_EQ(icon->SetStateByName("nothing"), 1);
    EXPECT_EQ(icon->SetState(2), 1) << "an index at the count changes nothing";
    EXPECT_EQ(icon->GetCurrentState()->name, "on");
    EXPECT_TRUE(Shown(*icon, 0));
}

TEST_F(StateIconTest, DeferredLoadingLoadsOnlyTheCurrentAndBlinkStatesUntilNeeded)
{
    CStateIcon* icon = MakeIcon({{"deferredloading", "1"},
                                 {"blinkstate", "off"},
                                 {"CurrentState", "on"},
                                 {"state1", "a.pmdl, on"},
                                 {"state2", "b.pmdl, off"},
                                 {"state3", "c.pmdl, Other"}});
    ASSERT_EQ(Names(*icon), (std::vector<std::string>{"on", "off", "other"}));
    EXPECT_NE(icon->GetStates()[0].pModel, nullptr);
    EXPECT_NE(icon->GetStates()[1].pModel, nullptr);
    EXPECT_EQ(icon->GetStates()[2].pModel, nullptr);
    EXPECT_EQ(icon->GetStates()[2].modelID, "c.pmdl");
    EXPECT_EQ(icon->SetState(2), 0);
    EXPECT_TRUE(Shown(*icon, 2));
    EXPECT_EQ(Children(*icon), 3u);
}

TEST_F(StateIconTest, BlinksOnGameTimeCurrentModelDisappearingFirst)
{
    CStateIcon* icon = MakeIcon(
        {{"blinktime", "0.5"}, {"blinkstate", "off"}, {"CurrentState", "on"}, {"state1", "a.pmdl, on"},
         {"state2", "b.pmdl, off"}});
    icon->Update(16, 0);
    icon->Update(16, 499);
    EXPECT_TRUE(Shown(*icon, 0));
    EXPECT_FALSE(Shown(*icon, 1));
    icon->Update(16, 1);
    EXPECT_FALSE(Shown(*icon, 0));
    EXPECT_TRUE(Shown(*icon, 1));
    icon->Update(16, 500);
    EXPECT_TRUE(Shown(*icon, 0));
    EXPECT_FALSE(Shown(*icon, 1));
    icon->Update(16, 500);
    // A stopped blink shows the current model alone.
    EXPECT_EQ(icon->SetProperty("blinktime", CValue(0.0f)), 0);
    EXPECT_TRUE(Shown(*icon, 0));
    EXPECT_FALSE(Shown(*icon, 1));
    icon->Update(16, 5000);
    EXPECT_TRUE(Shown(*icon, 0));
}

TEST_F(StateIconTest, ShowStatesLogsTheHeadingAndEachName)
{
    CStateIcon* icon = MakeIcon({{"state1", "a.pmdl, on"}, {"state2", "b.pmdl, off"}});
    CLogRecorder log;
    EXPECT_EQ(icon->InvokeMethod("ShowStates", CValueList()), 0);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], std::make_pair(uint8_t(kLogInfo), std::string("Possible states for state icon icon:")));
    EXPECT_EQ(log.lines[1].second, "on");
    EXPECT_EQ(log.lines[2].second, "off");
}

TEST_F(StateIconTest, RewrittenAndRemovedEntriesGiveTheirModelsBack)
{
    CStateIcon* icon = MakeIcon({{"CurrentState", "c"},
                                 {"blinkstate", "c"},
                                 {"state1", "a.pmdl, a"},
                                 {"state2", "b.pmdl, b"},
                                 {"state3", "c.pmdl, c"}});
    ASSERT_EQ(Children(*icon), 3u);
    EXPECT_EQ(icon->SetStateEntry(0, "z", "c.pmdl"), 0);
    EXPECT_EQ(Children(*icon), 3u) << "the old model of the entry went";
    EXPECT_EQ(icon->SetStateEntry(3, "y", "c.pmdl"), 1);
    EXPECT_EQ(icon->SetStateEntry(1, "y", "none.pmdl"), 1);
    EXPECT_EQ(icon->GetStates()[1].name, "b");
    EXPECT_EQ(icon->ResizeStates(1), 0);
    EXPECT_EQ(Children(*icon), 1u);
    EXPECT_EQ(icon->GetCurrentState(), nullptr);
    EXPECT_EQ(icon->GetBlinkState(), nullptr);
    EXPECT_EQ(icon->ResizeStates(3), 0);
    EXPECT_EQ(icon->GetStates()[2].pModel, nullptr);
    EXPECT_EQ(icon->ResizeStates(CStateIcon::kMaxStates + 1), 1);
    EXPECT_EQ(icon->SetState(2), 1) << "an empty entry has no model to show";
    icon->Update(16, 16);
}

class DynamicReticleTest : public StateIconTest {
protected:
    CDynamicReticle* MakeReticle(const CVector3& ownerAt, const Properties& properties = {})
    {
        owner = AddActor("owner", 0, new CWorldNode, ownerAt);
        return Place<CDynamicReticle>("reticle", properties, owner);
    }
    const float* IconPosition(CDynamicReticle* reticle) { return reticle->GetIcon().GetNode()->GetLocalPosition(); }

    CActor* owner = nullptr;
};

TEST_F(DynamicReticleTest, SitsOverItsOwnerEvenWhilePausedAndStaysPutWhenBehind)
{
    CDynamicReticle* reticle = MakeReticle(PointAt(100, 50, 40), {{"apparentdistance", "0"}, {"depth", "3"}});
    reticle->Update(16, 0);
    EXPECT_EQ(reticle->GetOwner(), owner);
    EXPECT_NEAR(IconPosition(reticle)[0], 100.0f, 0.05f);
    EXPECT_NEAR(IconPosition(reticle)[1], 50.0f, 0.05f);
    EXPECT_EQ(IconPosition(reticle)[2], 3.0f);
    owner->SetPosition(CVector3(0, -40, 0));
    reticle->Update(16, 16);
    EXPECT_NEAR(IconPosition(reticle)[0], 100.0f, 0.05f);
    EXPECT_NEAR(IconPosition(reticle)[1], 50.0f, 0.05f);
}

TEST_F(DynamicReticleTest, AimsAheadOfItsOwnerByTheApparentDistance)
{
    CDynamicReticle* reticle = MakeReticle(PointAt(400, 224, 20), {{"apparentdistance", "20"}});
    EXPECT_FLOAT_EQ(reticle->GetProperty("apparentdistance").AsFloat(), 20.0f);
    reticle->Update(16, 16);
    const CVector3 aimed = PointAt(400, 224, 20) + CVector3(0, 20, 0);
    EXPECT_NEAR(IconPosition(reticle)[0], 320.0f + 80.0f * 20.0f / aimed.y, 0.05f);
}

TEST_F(DynamicReticleTest, StatePropertiesAndNamesReachItsIcon)
{
    CDynamicReticle* reticle = MakeReticle(CVector3(0, 40, 0), {{"state1", "a.pmdl, near"},
                                                                {"state2", "b.pmdl, far"},
                                                                {"CurrentState", "near"},
                                                                {"blinktime", "1"}});
    CStateIcon& icon = reticle->GetIcon();
    EXPECT_EQ(Names(icon), (std::vector<std::string>{"near", "far"}));
    EXPECT_FLOAT_EQ(reticle->GetProperty("blinktime").AsFloat(), 1.0f);
    EXPECT_EQ(reticle->SetStateByName("FAR"), 0);
    EXPECT_EQ(icon.GetCurrentState()->name, "far");
    reticle->SetProperty("CurrentState", CValue("near"));
    EXPECT_EQ(icon.GetCurrentState()->name, "near");
    reticle->Update(16, 5000);
    EXPECT_TRUE(Shown(icon, 0)) << "a reticle's looks never blink";
    EXPECT_EQ(reticle->InvokeMethod("ShowStates", CValueList()), 101);
}

} // namespace stateicontest
