#pragma once
// A page fixture (by default the plain one) whose engine draws through the
// platform renderer at 640 x 448, with helpers for what the suites draw and
// read back: opaque colours, flat rectangles in overlay coordinates and a
// pixel test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "engine3d/MeshNode.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/WorldNode.h"
#include "hud/HudFixture.h"
#include "platform/graphics/FrameBuffer.h"

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 0xFF000000u; }

// A rectangle of one colour in overlay coordinates (pixels, y down) at z.
inline CWorldNode* Rectangle(float x, float y, float width, float height, float z, uint32_t colour) {
    auto* place = new CWorldNode;
    place->SetLocalPosition(x, y, z);
    auto* node = new CMeshNode;
    CAbsSubMesh* s = node->GetMesh()->AddSubMesh();
    for (const auto& [u, v] : {std::pair{0.f, 0.f}, {width, 0.f}, {width, height}, {0.f, height}}) s->AddVertex(u, v, 0);
    s->EnableVertexColors(true);
    for (uint32_t i = 0; i < 4; ++i) s->SetVertexColor(i, colour);
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
    node->UpdateRadiusFromMesh();
    place->AddChild(node);
    return place;
}

template <class Base = HudFixture>
class PanelRendererFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        renderer = dynamic_cast<CPS2OpenGLRenderer*>(GetClassManager()->CreateObject(CPS2OpenGLRenderer::kClassID,
                                                                                      nullptr));
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->Initialize(), 0);
        CDisplayMode mode;
        mode.width = 640;
        mode.height = 448;
        mode.colorDepth = 32;
        mode.videoFormat = kVideoNTSC;
        mode.bufferValue = 2;
        ASSERT_EQ(renderer->SetDisplayMode(mode), 0);
        this->engine->SetRenderer(renderer);
    }
    void TearDown() override {
        this->engine->ClearRenderer();
        if (renderer) {
            renderer->Shutdown();
            GetClassManager()->DestroyObject(renderer);
        }
        Base::TearDown();
    }
    static testing::AssertionResult Near(int x, int y, uint32_t expected) {
        const uint32_t actual = GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) | 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2)
                return testing::AssertionFailure() << x << "," << y << ": " << std::hex << actual << " not " << expected;
        return testing::AssertionSuccess();
    }

    CPS2OpenGLRenderer* renderer = nullptr;
};
