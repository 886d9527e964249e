// Sprite particles: one sprite vertex per particle, its size, colour and
// fading, the texture property and what the renderer draws of them.
#include <gtest/gtest.h>

#include <string>

#include "ParticleFixture.h"
#include "engine3d/CameraNode.h"
#include "engine3d/CameraView.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/Texture.h"
#include "engine3d/Viewport.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "particles/SpriteParticles.h"
#include "platform/graphics/FrameBuffer.h"
#include "support/LogRecorder.h"

namespace {

class SpriteParticles : public ParticleWorld {
protected:
    void SetUp() override
    {
        ParticleWorld::SetUp();
        auto* texture = new CTexture;
        texture->Allocate(2, 2, 32);
        auto* pixels = static_cast<uint32_t*>(texture->pixels);
        for (int i = 0; i < 4; ++i) pixels[i] = 0xFFFFFFFFu;
        texture->SetName("spark.tex");
        ASSERT_EQ(manager->AddResource(texture), 0);
    }
    CSpriteParticles* Sprites(std::initializer_list<SProperty> properties = {}, const std::string& name = "_sprites")
    {
        return Make<CSpriteParticles>("CSpriteParticles", name, properties);
    }
    static float Size(CSpriteParticles* p, uint32_t i) { return p->GetSubMesh()->GetTexCoords(0)[2 * i]; }
    static uint32_t Colour(CSpriteParticles* p, uint32_t i) { return p->GetSubMesh()->GetVertexColor(i); }
};

TEST_F(SpriteParticles, PoolIsOneSpriteVertexPerParticleWithItsOwnMaterial)
{
    CSpriteParticles* p = Sprites({{"numparticles", CValue(5u)}});
    ASSERT_NE(p, nullptr);
    CAbsSubMesh* sub = p->GetSubMesh();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetPrimitiveType(), kPrimSprites);
    EXPECT_EQ(sub->GetNumActiveVertices(), 5u);
    EXPECT_EQ(sub->GetNumActivePrimitives(), 5u);
    EXPECT_EQ(sub->GetFlags() & 0x0Bu, 0x0Bu);
    ASSERT_NE(sub->GetMaterial(), nullptr);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Size(p, i), 1.0f);
        EXPECT_EQ(Colour(p, i), 0u);
    }
    ASSERT_EQ(p->SetProperty("additive", CValue(true)), 0);
    EXPECT_TRUE(sub->GetMaterial()->IsAdditive());
}

TEST_F(SpriteParticles, ParticleSizeRebuildsAndKillsEveryParticle)
{
    CSpriteParticles* p = Sprites({{"numparticles", CValue(3u)}, {"generatetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 1, kEighth));
    EXPECT_EQ(p->GetLiveCount(), 3u);
    ASSERT_EQ(p->SetProperty("particlesize", CValue(4.0f)), 0);
    EXPECT_EQ(p->GetLiveCount(), 0u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(p->IsAlive(i));
        EXPECT_EQ(Size(p, i), 4.0f);
        EXPECT_EQ(p->GetSubMesh()->GetTexCoords(0)[2 * i + 1], 4.0f);
        EXPECT_EQ(Colour(p, i), 0u);
    }
    ASSERT_TRUE(Run(p, 2, kEighth));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Size(p, i), 4.0f) << "no scaling";
    // A size that is not a number changes nothing.
    ASSERT_EQ(p->SetProperty("particlesize", CValue(NAN)), 0);
    EXPECT_EQ(p->GetParticleSize(), 4.0f);
    EXPECT_EQ(p->GetLiveCount(), 3u);
}

TEST_F(SpriteParticles, FadeColourFollowsTheBlend)
{
    // Age 0.5 of a one-second fade: alpha 127 (255 x 0.5, truncated) ...
    struct SCase {
        bool additive;
        bool useColours;
        uint32_t colour;
    };
    const SCase cases[] = {
        {true, false, 0xFF7F7F7Fu},
        {false, false, 0x7FFFFFFFu},
        {false, true, 0x7F00FF00u},
    };
    int n = 0;
    for (const SCase& c : cases) {
        CSpriteParticles* p = Sprites({{"initialspeed", CValue(0.0f)},
                                       {"additive", CValue(c.additive)},
                                       {"fadetime", CValue(1.0f)},
                                       {"usecolors", CValue(c.useColours)},
                                       {"color2", CValue(0xFF00FF00u)}},
                                      "_fade" + std::to_string(n++));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(Run(p, 4, kEighth));
        ASSERT_FLOAT_EQ(p->GetAge(0), 0.5f);
        EXPECT_EQ(Colour(p, 0), c.colour) << c.additive << c.useColours;
        EXPECT_TRUE(p->GetSubMesh()->HasVertexAlpha());
    }
    // ... and alpha 128 at 0.498 s into a fade of 1 s.
    CSpriteParticles* p = Sprites({{"initialspeed", CValue(0.0f)},
                                   {"additive", CValue(true)},
                                   {"fadedelay", CValue(0.002f)},
                                   {"fadetime", CValue(1.0f)}},
                                  "_fade128");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 4, kEighth));
    EXPECT_EQ(Colour(p, 0), 0xFF808080u);
}

TEST_F(SpriteParticles, DeadSpriteStaysTransparentUntilItsSlotIsReused)
{
    CSpriteParticles* p = Sprites({{"particlelifetime", CValue(0.25f)}, {"generatetime", CValue(1.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 8, kEighth));  // emitted at 1 s
    ASSERT_TRUE(p->IsAlive(0));
    EXPECT_EQ(Colour(p, 0), kParticleOpaqueWhite);
    ASSERT_TRUE(Run(p, 1, kEighth));  // dies at age 0.25
    EXPECT_FALSE(p->IsAlive(0));
    EXPECT_EQ(Colour(p, 0), 0u);
    ASSERT_TRUE(Run(p, 7, kEighth));
    EXPECT_EQ(Colour(p, 0), 0u);
    ASSERT_TRUE(Run(p, 1, kEighth));  // the clock ran a second since
    EXPECT_TRUE(p->IsAlive(0));
    EXPECT_EQ(Colour(p, 0), kParticleOpaqueWhite);
}

TEST_F(SpriteParticles, ScalingWritesTheSizeOfEachSprite)
{
    CSpriteParticles* p = Sprites({{"particlesize", CValue(2.0f)},
                                   {"particlelifetime", CValue(10.0f)},
                                   {"scalefactor", CValue(4.0f)},
                                   {"initialscale", CValue(1.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 4, kEighth));  // age 0.5: 4^0.5 = 2
    EXPECT_NEAR(Size(p, 0), 4.0f, 1e-3f);
}

TEST_F(SpriteParticles, TextureLoadsIntoTheMaterialWithoutAnAttributeNotice)
{
    CSpriteParticles* p = Sprites();
    ASSERT_NE(p, nullptr);
    CMaterial* material = p->GetSubMesh()->GetMaterial();
    ASSERT_NE(material, nullptr);
    struct SRecorder : CAttributeChangeSink {
        std::vector<std::string> names;
        bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*) override
        {
            names.push_back(event.name);
            return true;
        }
    } notices;
    p->AddSink(&notices);
    ASSERT_EQ(p->SetProperty("texture", CValue("spark.tex")), 0);
    ASSERT_EQ(material->GetNumLayers(), 1u);
    EXPECT_EQ(material->GetLayer(0)->kind, kLayerBase2);
    ASSERT_NE(material->GetLayer(0)->texture, nullptr);
    EXPECT_EQ(material->GetRenderPasses().front().texture, material->GetLayer(0)->texture);

    CLogRecorder log;
    ASSERT_EQ(p->SetProperty("texture", CValue("nosuch.tex")), 0);
    EXPECT_TRUE(log.Has(kLogError, "Particle system couldn't load texture nosuch.tex"));
    ASSERT_EQ(material->GetNumLayers(), 1u);
    EXPECT_EQ(material->GetLayer(0)->texture, nullptr);
    EXPECT_TRUE(notices.names.empty());
    p->RemoveSink(&notices);
}

TEST_F(SpriteParticles, PoolTooLargeForIndicesIsNotBuilt)
{
    CLogRecorder log;
    CSpriteParticles* p = Sprites({{"numparticles", CValue(65537u)}, {"generatetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.Has(kLogWarning, "_sprites"));
    EXPECT_EQ(p->GetPoolSize(), 0u);
    EXPECT_TRUE(Run(p, 2, kEighth));
    EXPECT_EQ(p->GetLiveCount(), 0u);
    ASSERT_EQ(p->SetProperty("numparticles", CValue(65536u)), 0);
    EXPECT_EQ(p->GetPoolSize(), 65536u);
}

class SpriteParticlesDraw : public SpriteParticles {
protected:
    void SetUp() override
    {
        SpriteParticles::SetUp();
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
        SpriteParticles::TearDown();
    }
    static uint32_t Pixel(int x, int y) { return GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) & 0xFFFFFFu; }
    CVector3 Screen(float x, float z) const
    {
        const CCameraView& view = engine->GetViewport(0)->view;
        CVector3 at, seen;
        CCameraView::WorldToView(seen, view, CVector3(x, 20.0f, z));
        EXPECT_TRUE(CCameraView::ProjectToScreen(at, view, seen));
        return at;
    }

    CPS2OpenGLRenderer* renderer = nullptr;
    CCameraNode* camera = nullptr;
};

TEST_F(SpriteParticlesDraw, SpritesAppearAtTheirParticles)
{
    const float xs[] = {-4.0f, 4.0f};
    for (int i = 0; i < 2; ++i) {
        CSpriteParticles* p = Sprites({{"initialspeed", CValue(0.0f)},
                                       {"particlesize", CValue(2.0f)},
                                       {"generatetime", CValue(0.0f)},
                                       {"texture", CValue("spark.tex")}},
                                      "_sprite" + std::to_string(i));
        ASSERT_NE(p, nullptr);
        Node(p)->SetLocalPosition(xs[i], 20.0f, 0.0f);
        ASSERT_TRUE(p->Update(kEighth));
    }
    engine->Execute(0, 0);
    const uint32_t background = 0x808080u;
    for (float x : xs) {
        const CVector3 at = Screen(x, 0.0f);
        EXPECT_EQ(Pixel(int(at.x), int(at.y)), 0xFFFFFFu) << x;
    }
    const CVector3 between = Screen(0.0f, 0.0f);
    EXPECT_EQ(Pixel(int(between.x), int(between.y)), background);
    const CVector3 above = Screen(-4.0f, 3.0f);
    EXPECT_EQ(Pixel(int(above.x), int(above.y)), background);
}

}  // namespace
