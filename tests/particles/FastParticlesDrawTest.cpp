// Fast particles as the platform renderer draws them: each live copy of the
// template where its particle is, nothing where there is none.
#include <gtest/gtest.h>

#include <cstdint>

#include "ParticleFixture.h"
#include "engine3d/CameraNode.h"
#include "engine3d/CameraView.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/Viewport.h"
#include "platform/graphics/FrameBuffer.h"

namespace {

class FastParticlesDraw : public ParticleWorld {
protected:
    void SetUp() override
    {
        ParticleWorld::SetUp();
        renderer = dynamic_cast<CPS2OpenGLRenderer*>(
            GetClassManager()->CreateObject(CPS2OpenGLRenderer::kClassID, nullptr));
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->Initialize(), 0);
        renderer->SetProperty("bgcolor", CValue(0xFF808080u));
        CDisplayMode mode;
        mode.width = 640;
        mode.height = 448;
        mode.colorDepth = 32;
        mode.videoFormat = kVideoNTSC;
        mode.bufferValue = 2;
        ASSERT_EQ(renderer->SetDisplayMode(mode), 0);
        engine->SetRenderer(renderer);
        engine->LayoutPanels(640, 448);
        camera = new CCameraNode;  // at the origin, looking along +Y
        engine->GetWorldRootNode()->AddChild(camera);
        engine->SetViewportCamera(camera, 0);
    }
    void TearDown() override
    {
        engine->ClearRenderer();
        if (renderer) {
            renderer->Shutdown();
            GetClassManager()->DestroyObject(renderer);
        }
        CAbsGameObjectDB::GetGOD()->DestroyVolatileObjects(true);
        ParticleWorld::TearDown();
    }
    static uint32_t Pixel(int x, int y) { return GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) & 0xFFFFFFu; }

    CPS2OpenGLRenderer* renderer = nullptr;
    CCameraNode* camera = nullptr;
};

TEST_F(FastParticlesDraw, CopiesAppearWhereTheirParticlesAre)
{
    // Three still particles 20 units ahead: the middle one straight ahead,
    // the others 4 units to each side; each copy a unit-wide quad.
    const float xs[] = {-4.0f, 0.0f, 4.0f};
    for (int i = 0; i < 3; ++i) {
        CFastParticles* p = Fast({{"model", CValue("default.pmdl")},
                                  {"initialspeed", CValue(0.0f)},
                                  {"initialscale", CValue(2.0f)},
                                  {"generatetime", CValue(0.0f)}},
                                 "_copy" + std::to_string(i));
        ASSERT_NE(p, nullptr);
        Node(p)->SetLocalPosition(xs[i], 20.0f, 0.0f);
        ASSERT_TRUE(p->Update(kEighth));
    }
    engine->Execute(0, 0);
    const CCameraView& view = engine->GetViewport(0)->view;
    const uint32_t background = 0x808080u;
    for (float x : xs) {
        CVector3 at, seen;
        CCameraView::WorldToView(seen, view, CVector3(x, 20.0f, 0.0f));
        ASSERT_TRUE(CCameraView::ProjectToScreen(at, view, seen));
        EXPECT_NE(Pixel(int(at.x), int(at.y)), background) << x;
    }
    // Between the copies, and above them, the background.
    for (float x : {-2.0f, 2.0f}) {
        CVector3 at, seen;
        CCameraView::WorldToView(seen, view, CVector3(x, 20.0f, 0.0f));
        ASSERT_TRUE(CCameraView::ProjectToScreen(at, view, seen));
        EXPECT_EQ(Pixel(int(at.x), int(at.y)), background) << x;
    }
    EXPECT_EQ(Pixel(320, 20), background);
}

}  // namespace
