// The letterbox as the platform renderer draws it: black bars over the top
// and bottom rows of the main viewport, the picture between them left alone.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/ClassManager.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "geometry/Material.h"
#include "platform/graphics/FrameBuffer.h"
#include "storage/ResourceManager.h"
#include "support/GameEngineFixture.h"
#include "weapons/Letterbox.h"

namespace {

class LetterboxDraw : public GameEngineFixture {
protected:
    void SetUp() override
    {
        GameEngineFixture::SetUp();
        resources = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", resources);
        ASSERT_EQ(resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr), 0);
        renderer = dynamic_cast<CPS2OpenGLRenderer*>(
            GetClassManager()->CreateObject(CPS2OpenGLRenderer::kClassID, nullptr));
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->Initialize(), 0);
        renderer->SetProperty("bgcolor", CValue(0xFF808080u));  // grey behind the bars
        CDisplayMode mode;
        mode.width = 640;
        mode.height = 448;
        mode.colorDepth = 32;
        mode.videoFormat = kVideoNTSC;
        mode.bufferValue = 2;
        ASSERT_EQ(renderer->SetDisplayMode(mode), 0);
        engine->SetRenderer(renderer);
        engine->LayoutPanels(640, 448);
    }
    void TearDown() override
    {
        engine->ClearRenderer();
        if (renderer) {
            renderer->Shutdown();
            GetClassManager()->DestroyObject(renderer);
        }
        CAbsGameObjectDB::GetGOD()->DestroyVolatileObjects(true);
        GetClassManager()->UnregisterObject("ResMgr");
        delete resources;
        GameEngineFixture::TearDown();
    }
    static uint32_t Pixel(int x, int y) { return GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) & 0xFFFFFFu; }

    CResourceManager* resources = nullptr;
    CPS2OpenGLRenderer* renderer = nullptr;
};

TEST_F(LetterboxDraw, FullBarsCoverTheTopAndBottomRows)
{
    CGOBCreateArgs args("_letterbox");
    auto* box = dynamic_cast<CLetterbox*>(GetClassManager()->CreateObjectByName("CLetterbox", &args));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetSubMesh()->GetMaterial(), nullptr);
    box->ShowFullNow();
    engine->Execute(0, 0);
    for (int x : {0, 320, 639}) {
        SCOPED_TRACE(x);
        for (int y : {0, 20, 43, 404, 430, 447}) EXPECT_EQ(Pixel(x, y), 0x000000u) << "row " << y;
        for (int y : {45, 224, 402}) EXPECT_NE(Pixel(x, y), 0x000000u) << "row " << y;
    }
}

}  // namespace
