#include "actorctrl/LightningCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "weapons/ViewEffectsFixture.h"

namespace {

// The bolts of one of the controller's sets, as a plain set.
std::set<CLightning*> BoltsOf(const CLightningCtrl::CBoltSet& bolts) { return {bolts.begin(), bolts.end()}; }

struct FlashListener : CLightningSink {
    std::vector<CLightning*> bolts;
    bool HandleEvent(CLightningEvent& event, CLightningSource*) override
    {
        bolts.push_back(event.pLightning);
        return true;
    }
};

// A lightning controller wired as the game wires it: to the lifecycle of
// bolts and to the engine's panel draws.
class LightningCtrlTest : public ViewEffectsFixture {
protected:
    void SetUp() override
    {
        ViewEffectsFixture::SetUp();
        ctrl = std::make_unique<CLightningCtrl>();
        ASSERT_EQ(db->AddLifecycleSink(CLightning::kClassID, ctrl.get()), 0);
        engine->CPanelDrawSource::AddSink(ctrl.get());
    }
    void TearDown() override
    {
        engine->CPanelDrawSource::RemoveSink(ctrl.get());
        db->RemoveLifecycleSink(ctrl.get());
        ctrl.reset();
        ViewEffectsFixture::TearDown();
    }
    int CountBolts()
    {
        int count = 0;
        std::vector<CGameObject*> objects;
        db->GetAllObjects(objects);
        for (CGameObject* object : objects)
            if (dynamic_cast<CLightning*>(object)) ++count;
        return count;
    }
    // A panel draw before viewport 0, seen from behind the default bolts.
    void DrawViewport()
    {
        CCameraView view = ViewFrom(CVector3(5, -50, 0));
        CPanelDrawEvent draw{0, &view, kPanelDrawBefore};
        engine->CPanelDrawSource::SendEvent(draw);
    }
    // A bolt drawn new in this frame.
    static void Flash(CLightning* bolt)
    {
        bolt->SetFrequency(1.0f);
        bolt->GenerateBolt(bolt->GetFlashCountdown());
        bolt->GenerateBolt(1.0f);
    }

    std::unique_ptr<CLightningCtrl> ctrl;
};

// Bolts made before play wait idle and hidden, built at the strike's
// resolution, and a strike takes them before it makes any; the count asked
// for is capped, and asking again makes none more.
TEST_F(LightningCtrlTest, PreparedBoltsWaitIdleAtTheResolutionAndAreTakenBeforeAnyIsMade)
{
    ctrl->PrepareBolts(3, 32);
    const std::set<CLightning*> prepared = BoltsOf(ctrl->GetPool());
    ASSERT_EQ(prepared.size(), 3u);
    EXPECT_TRUE(ctrl->GetActive().empty());
    for (CLightning* bolt : prepared) {
        EXPECT_TRUE(bolt->IsHidden());
        EXPECT_TRUE(bolt->IsInDatabase());
        EXPECT_EQ(bolt->GetResolution(), 32);
        EXPECT_FALSE(bolt->CLightningSource::HasSink(ctrl.get()));
    }
    ctrl->PrepareBolts(3, 32);
    EXPECT_EQ(ctrl->GetPool().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        CLightning* bolt = ctrl->AcquireLightning();
        EXPECT_TRUE(prepared.count(bolt));
        EXPECT_FALSE(bolt->IsHidden());
    }
    EXPECT_EQ(BoltsOf(ctrl->GetActive()), prepared);
    ctrl->PrepareBolts(1000, 32);
    EXPECT_EQ(ctrl->GetPool().size(), CLightningCtrl::kMaxPreparedBolts);
}

TEST_F(LightningCtrlTest, AcquireFromAnEmptyPoolMakesABoltNamedByItsNetIDInUse)
{
    EXPECT_EQ(CLightningCtrl::GetInstance(), ctrl.get());
    CLightning* bolt = ctrl->AcquireLightning();
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->GetFullName(), std::to_string(bolt->GetNetID()));
    EXPECT_TRUE(bolt->IsInDatabase());
    EXPECT_EQ(BoltsOf(ctrl->GetActive()), std::set<CLightning*>{bolt});
    EXPECT_EQ(BoltsOf(ctrl->GetPool()), std::set<CLightning*>{bolt});
    EXPECT_TRUE(bolt->CLightningSource::HasSink(ctrl.get()));
}

TEST_F(LightningCtrlTest, RunOutBoltsAreHiddenThatFrameAndHandedOutAgain)
{
    std::set<CLightning*> first;
    for (int i = 0; i < 3; ++i) {
        CLightning* bolt = ctrl->AcquireLightning();
        bolt->SetLifeMs(10.0f);
        first.insert(bolt);
    }
    ctrl->Update(20.0f, 20.0f);
    EXPECT_TRUE(ctrl->GetActive().empty());
    EXPECT_EQ(BoltsOf(ctrl->GetPool()), first);
    for (CLightning* bolt : first) {
        EXPECT_TRUE(bolt->IsHidden());
        EXPECT_FALSE(bolt->CLightningSource::HasSink(ctrl.get()));
    }
    std::set<CLightning*> second;
    for (int i = 0; i < 3; ++i) second.insert(ctrl->AcquireLightning());
    EXPECT_EQ(second, first);
    EXPECT_EQ(CountBolts(), 3);
    for (CLightning* bolt : second) EXPECT_FALSE(bolt->IsHidden());
}

TEST_F(LightningCtrlTest, ListenerHearsEveryBoltInUseAndNoIdleOne)
{
    FlashListener listener;
    ctrl->CLightningSource::AddSink(&listener);
    CLightning* early = ctrl->AcquireLightning();
    CLightning* late = ctrl->AcquireLightning();
    Flash(early);
    Flash(late);
    DrawViewport();
    EXPECT_EQ((std::multiset<CLightning*>(listener.bolts.begin(), listener.bolts.end())),
              (std::multiset<CLightning*>{early, late}));

    // Run out: idle bolts neither draw nor tell.
    listener.bolts.clear();
    early->SetLifeMs(1.0f);
    late->SetLifeMs(1.0f);
    ctrl->Update(5.0f, 5.0f);
    Flash(early);
    DrawViewport();
    EXPECT_TRUE(listener.bolts.empty());
    ctrl->CLightningSource::RemoveSink(&listener);
}

TEST_F(LightningCtrlTest, DestroyedBoltsLeaveBothSets)
{
    CLightning* kept = ctrl->AcquireLightning();
    CLightning* doomed = ctrl->AcquireLightning();
    ASSERT_EQ(db->DestroyObjectByNetID(doomed->GetNetID()), 0);
    EXPECT_EQ(BoltsOf(ctrl->GetActive()), std::set<CLightning*>{kept});
    EXPECT_EQ(BoltsOf(ctrl->GetPool()), std::set<CLightning*>{kept});

    ctrl->AcquireLightning()->SetLifeMs(1.0f);
    ctrl->Update(5.0f, 5.0f);
    ctrl->DestroyAllLightning();
    EXPECT_TRUE(ctrl->GetActive().empty());
    EXPECT_TRUE(ctrl->GetPool().empty());
    EXPECT_EQ(CountBolts(), 0);
}

TEST_F(LightningCtrlTest, InstanceIsGoneWithItsController)
{
    auto other = std::make_unique<CLightningCtrl>();
    EXPECT_EQ(CLightningCtrl::GetInstance(), other.get());
    other.reset();
    EXPECT_EQ(CLightningCtrl::GetInstance(), nullptr);
}

}  // namespace
