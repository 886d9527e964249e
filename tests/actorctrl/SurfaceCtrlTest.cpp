#include "actorctrl/SurfaceCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "weapons/PlanerSurface.h"
#include "weapons/ViewEffectsFixture.h"

namespace {

// A surface that counts its calls and finishes when told; the database
// knows it under the planar surface's class record.
class CCountingSurface : public CSurface {
public:
    uint32_t GetClassID() const override { return CPlanerSurface::kClassID; }
    bool Update(float ms) override
    {
        times.push_back(ms);
        return !finish;
    }
    void OnPanelDraw(CPanelDrawEvent&, CPanelDrawSource*) override { ++draws; }
    void AddBuiltinPropertyNames(CPropertyNameSet&) override {}
    std::vector<float> times;
    int draws = 0;
    bool finish = false;
};

class SurfaceCtrlTest : public ViewEffectsFixture {
protected:
    void SetUp() override
    {
        ViewEffectsFixture::SetUp();
        ctrl = std::make_unique<CSurfaceCtrl>();
        ASSERT_EQ(db->AddLifecycleSink(CSurface::kClassID, ctrl.get()), 0);
    }
    void TearDown() override
    {
        db->RemoveLifecycleSink(ctrl.get());
        ctrl.reset();
        ViewEffectsFixture::TearDown();
    }
    CCountingSurface* Add(const std::string& name, uint32_t flags)
    {
        auto* surface = new CCountingSurface;
        for (uint32_t bit : {CSurface::kUpdate, CSurface::kPanelDraw})
            if (flags & bit) surface->SetFlag(bit, true);
        surface->SetName(name);
        surface->SetClass(dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CPlanerSurface::kClassID)));
        EXPECT_EQ(db->AddObject(surface, nullptr), 0);
        return surface;
    }
    void Draw(uint8_t phase)
    {
        CCameraView view = ViewFrom(CVector3());
        CPanelDrawEvent draw{0, &view, phase};
        ctrl->HandleEvent(draw, nullptr);
    }

    std::unique_ptr<CSurfaceCtrl> ctrl;
};

TEST_F(SurfaceCtrlTest, UpdatesAndDrawsOnlyTheSurfacesThatAskForIt)
{
    CCountingSurface* neither = Add("neither", 0);
    CCountingSurface* updated = Add("updated", CSurface::kUpdate);
    CCountingSurface* drawn = Add("drawn", CSurface::kPanelDraw);
    EXPECT_EQ(ctrl->GetSurfaces().size(), 3u);
    ctrl->Update(5.0f, 20.0f);
    Draw(kPanelDrawBefore);
    Draw(kPanelDrawAfter);
    EXPECT_TRUE(neither->times.empty());
    EXPECT_EQ(neither->draws, 0);
    // The game milliseconds reach the surface.
    EXPECT_EQ(updated->times, std::vector<float>{20.0f});
    EXPECT_EQ(updated->draws, 0);
    EXPECT_TRUE(drawn->times.empty());
    EXPECT_EQ(drawn->draws, 1);
}

TEST_F(SurfaceCtrlTest, FinishedSurfaceIsDestroyedAfterThePass)
{
    CCountingSurface* done = Add("done", CSurface::kUpdate);
    CCountingSurface* going = Add("going", CSurface::kUpdate);
    done->finish = true;
    ctrl->Update(16.0f, 16.0f);
    EXPECT_EQ(db->FindObjectByName("done"), nullptr);
    EXPECT_EQ(ctrl->GetSurfaces(), std::set<CSurface*>{going});
    EXPECT_EQ(going->times.size(), 1u);
    // A planar surface never finishes.
    CGOBCreateArgs args("sea");
    ASSERT_NE(GetClassManager()->CreateObjectByName("CPlanerSurface", &args), nullptr);
    ctrl->Update(16.0f, 16.0f);
    EXPECT_EQ(ctrl->GetSurfaces().size(), 2u);
}

}  // namespace
