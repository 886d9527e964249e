// Particle models drawn by the platform renderer into the software frame
// buffer, seen by a camera at the origin looking along +Y.
#include "ParticleScriptFixture.h"
#include "engine3d/CameraNode.h"
#include "engine3d/CameraView.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/Voskar3DEngine.h"
#include "god/GameObjectDB.h"
#include "platform/graphics/FrameBuffer.h"
#include "support/EngineName.h"

namespace {

constexpr int kCentreX = 320, kCentreY = 224;

uint32_t Pixel(int x, int y) { return GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) & 0xFFFFFFu; }

class ParticleDraw : public ParticleScripts {
protected:
    void SetUp() override
    {
        ParticleScripts::SetUp();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new CVoskar3DEngine;
        RegisterEngineName(engine);
        renderer = dynamic_cast<CPS2OpenGLRenderer*>(GetClassManager()->CreateObject(CPS2OpenGLRenderer::kClassID, nullptr));
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->Initialize(), 0);
        CDisplayMode mode;
        mode.width = 640;
        mode.height = 448;
        mode.colorDepth = 32;
        mode.videoFormat = kVideoNTSC;
        mode.bufferValue = 2;
        ASSERT_EQ(renderer->SetDisplayMode(mode), 0);
        engine->SetRenderer(renderer);
        engine->SetViewportCamera(new CCameraNode, 0);  // 70 degrees across
    }
    void TearDown() override
    {
        for (CParticleModel* model : models) DestroyParticleModel(model);
        models.clear();
        engine->GetWorldRootNode()->ReleaseAllChildren();
        engine->ClearRenderer();
        renderer->Shutdown();
        GetClassManager()->DestroyObject(renderer);
        UnregisterEngineName();
        delete engine;
        CAbsGameObjectDB::DeleteGOD();
        ParticleScripts::TearDown();
    }

    CVoskar3DEngine* engine = nullptr;
    CPS2OpenGLRenderer* renderer = nullptr;
};

TEST_F(ParticleDraw, QuadsLinesAndSpritesAppearWhereTheyProjectInTheirColour)
{
    // At distance 10 a world unit is about 46 pixels.
    const struct {
        const char* what;
        const char* system;
        const char* init;
        int inside[2][2];   // pixels offset from the centre that must take the colour
        int outside[2][2];  // and that must stay black
        uint32_t colour;
    } cases[] = {
        {"quads", "prim quads\n", "pos = (2 10 0)\ncolor = (0 1 0 1)\n", {{91, 0}, {91 + 18, 18}}, {{91 + 30, 0}, {0, 0}},
         0x00FF00},
        {"sprites", "prim sprites\n", "pos = (2 10 0)\ncolor = (1 0 0 1)\nscale = (2 1)\n", {{91 + 40, 0}, {91, 18}},
         {{91 + 52, 0}, {91, 30}}, 0x0000FF},
        {"lines", "prim lines\n", "pos = (-2 10 0)\nend = (2 10 0)\ncolor = (0 0 1 1)\n", {{50, 0}, {-50, 0}},
         {{0, 10}, {120, 0}}, 0xFF0000},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = std::to_string(n++);
        LoadPack({{"d" + id + ".pm", std::string("init:\n") + c.init},
                  {"d" + id + ".ps", "model d" + id + ".pm\ncount 1\nmin 1\nmax 1\nfreq 100\nlife 1\n" + c.system}});
        CParticleModel* model = MakeModel(Get<CParticleSystemScript>("d" + id + ".ps"));
        ASSERT_NE(model, nullptr);
        engine->GetWorldRootNode()->AddChild(model->GetNode());
        model->Play();
        ASSERT_TRUE(model->Update(0.1f));
        CCameraView view;
        model->BuildViewGeometry(&view, 0);
        engine->Execute(0, 0);
        for (const auto& p : c.inside) EXPECT_EQ(Pixel(kCentreX + p[0], kCentreY + p[1]), c.colour) << p[0] << "," << p[1];
        for (const auto& p : c.outside) EXPECT_EQ(Pixel(kCentreX + p[0], kCentreY + p[1]), 0u) << p[0] << "," << p[1];
        engine->GetWorldRootNode()->RemoveChild(model->GetNode());
        DestroyParticleModel(model);
        models.clear();
    }
}

}  // namespace
