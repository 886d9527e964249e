// The quad widget (its colour properties, the quad built once, its size)
// and the lightning widget's flash from the lightning controller's events.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "actorctrl/LightningCtrl.h"
#include "engine3d/MeshNode.h"
#include "geometry/SubMesh.h"
#include "hud/GaugeFixture.h"
#include "hud/QuadWidget.h"

namespace quadwidgettest {

template <class T>
T* MakeQuad(CAbsGameObjectDB* db, const std::string& name)
{
    auto* quad = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
    EXPECT_NE(quad, nullptr);
    quad->SetName(name);
    EXPECT_EQ(db->AddObject(quad, nullptr), 0);
    return quad;
}

void ExpectQuadOf(const CQuadWidget& quad, float width, float height)
{
    CSubMesh* sub = quad.GetSubMesh();
    ASSERT_EQ(sub->GetNumActiveVertices(), 4u);
    ASSERT_EQ(sub->GetNumActivePrimitives(), 2u);
    const float corners[4][2] = {{0, 0}, {0, height}, {width, 0}, {width, height}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(sub->GetVertexPosition(i)[0], corners[i][0]) << i;
        EXPECT_FLOAT_EQ(sub->GetVertexPosition(i)[1], corners[i][1]) << i;
    }
    const uint16_t triangles[6] = {0, 1, 2, 1, 3, 2};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(sub->GetIndices()[i], triangles[i]) << i;
}

class QuadWidgetTest : public GaugeFixture {};

TEST_F(QuadWidgetTest, PageColourReadsBackByChannelAndColoursTheVertices)
{
    CPage* page = Read("page p\nwidget q, CQuadWidget\nproperty color = 2164195328\n");
    ASSERT_NE(page, nullptr);
    auto* quad = dynamic_cast<CQuadWidget*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("p\\q"));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetProperty("red").AsULong(), 0u);
    EXPECT_EQ(quad->GetProperty("blue").AsULong(), 255u);
    EXPECT_EQ(quad->GetProperty("alpha").AsULong(), 128u);
    ASSERT_NE(quad->GetSubMesh()->GetMaterial(), nullptr);
    ExpectQuadOf(*quad, 640.0f, 448.0f);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(quad->GetSubMesh()->GetVertexColor(i), 0x80FF0000u);
    quad->SetProperty("alpha", CValue("300"));
    EXPECT_EQ(quad->GetColor(), 0x00FF0000u) << "text at or above 256 is byte 0";
    quad->SetProperty("green", CValue(16u));
    EXPECT_EQ(quad->GetSubMesh()->GetVertexColor(3), 0x00FF1000u);
}

TEST_F(QuadWidgetTest, FlashPatternMakesTheMaterialOnce)
{
    auto* quad = MakeQuad<CQuadWidget>(CAbsGameObjectDB::GetGOD(), "flash");
    quad->BuildQuad();
    const CMaterial* material = quad->GetSubMesh()->GetMaterial();
    ASSERT_NE(material, nullptr);
    for (uint32_t alpha : {0u, 64u, 255u}) quad->SetColor(alpha << 24 | 0xFFFFFFu);
    EXPECT_EQ(quad->GetSubMesh()->GetMaterial(), material);
    ExpectQuadOf(*quad, 640.0f, 448.0f);
    EXPECT_EQ(quad->GetSubMesh()->GetVertexColor(0), 0xFFFFFFFFu);
}

TEST_F(QuadWidgetTest, SetSizeKeepsTheVerticesAndSetsTheRadius)
{
    auto* quad = MakeQuad<CQuadWidget>(CAbsGameObjectDB::GetGOD(), "q");
    quad->BuildQuad();
    EXPECT_EQ(quad->SetSize(100.0f, 200.0f), 0);
    ExpectQuadOf(*quad, 640.0f, 448.0f);
    EXPECT_FLOAT_EQ(quad->GetMeshNode()->GetAnimatedMesh()->GetRadius(), 200.0f);
    EXPECT_FLOAT_EQ(quad->GetMeshNode()->GetBoundingSphere().radius, 200.0f);
    EXPECT_EQ(quad->SetPosition(10.0f, 20.0f), 0);
    quad->SetDepth(3.0f);
    const float* at = quad->GetModelNode()->GetLocalPosition();
    EXPECT_FLOAT_EQ(at[0], 10.0f);
    EXPECT_FLOAT_EQ(at[2], 3.0f);
}

// No material generator: every colour change builds the quad again.
class QuadWithoutMaterialTest : public HudFixture {};

TEST_F(QuadWithoutMaterialTest, RebuildsRewriteTheSameFourVertices)
{
    auto* quad = MakeQuad<CQuadWidget>(CAbsGameObjectDB::GetGOD(), "q");
    quad->BuildQuad();
    quad->SetColor(0x11223344u);
    quad->SetColor(0x55667788u);
    EXPECT_EQ(quad->GetSubMesh()->GetMaterial(), nullptr);
    ExpectQuadOf(*quad, 640.0f, 448.0f);
    EXPECT_EQ(quad->GetSubMesh()->GetVertexColor(2), 0x55667788u);
}

class LightningWidgetTest : public GaugeFixture {
protected:
    void SetUp() override
    {
        GaugeFixture::SetUp();
        ctrl = std::make_unique<CLightningCtrl>();
        widget = MakeQuad<CLightningWidget>(CAbsGameObjectDB::GetGOD(), "flash");
        bolt.reset(new CLightning);
        bolt->SetColour(0xFF0000FFu);  // red byte 255
        bolt->SetFlashDuration(50.0f);
    }
    void TearDown() override
    {
        GaugeFixture::TearDown();
        bolt.reset();
        ctrl.reset();
    }
    void Send(float intensity, uint32_t viewport = 0, uint8_t flag = 0)
    {
        CLightningEvent event{bolt.get(), viewport, intensity, flag};
        ctrl->GetLightningSource().SendEvent(event);
    }
    uint32_t Colour() const { return widget->GetSubMesh()->GetVertexColor(0); }

    std::unique_ptr<CLightningCtrl> ctrl;
    std::unique_ptr<CLightning> bolt;
    CLightningWidget* widget = nullptr;
};

TEST_F(LightningWidgetTest, FlashFadesOverTheBoltsDurationInGameTime)
{
    EXPECT_EQ(Colour(), 0xFF000000u) << "idle: black, which adds nothing";
    Send(0.5f);
    widget->Update(16.0f, 25.0f);
    EXPECT_EQ(Colour(), 0xFF3F3F3Fu);  // 0.5 x (25 x 255) / 50 = 63.75
    widget->Update(16.0f, 0.0f);
    EXPECT_EQ(Colour(), 0xFF3F3F3Fu) << "a paused clock holds it";
    widget->Update(16.0f, 100.0f);
    EXPECT_EQ(Colour(), 0xFF000000u);
    EXPECT_FLOAT_EQ(widget->GetRemaining(), 0.0f);
}

TEST_F(LightningWidgetTest, WeakerEventDuringAFlashKeepsTheIntensityAndRestarts)
{
    Send(0.5f);
    widget->Update(16.0f, 40.0f);
    Send(0.2f);
    EXPECT_FLOAT_EQ(widget->GetIntensity(), 0.5f);
    EXPECT_FLOAT_EQ(widget->GetRemaining(), 50.0f);
    widget->Update(16.0f, 60.0f);
    Send(0.2f);
    EXPECT_FLOAT_EQ(widget->GetIntensity(), 0.2f);
}

TEST_F(LightningWidgetTest, OtherViewportsFlagsAndLevelsThatAreNoNumberChangeNothing)
{
    Send(0.5f, 1);
    Send(0.5f, 0, 1);
    EXPECT_FLOAT_EQ(widget->GetRemaining(), 0.0f);
    for (float intensity : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Send(intensity);
        widget->Update(16.0f, 10.0f);
        EXPECT_EQ(Colour(), 0xFF000000u) << intensity;
        widget->Update(16.0f, 100.0f);
    }
    bolt->SetFlashDuration(0.0f);
    Send(1.0f);
    widget->UpdateColor();
    EXPECT_EQ(Colour(), 0xFF000000u) << "no duration";
}

TEST_F(LightningWidgetTest, DestroyedWidgetLeavesTheControllersEvents)
{
    CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(widget->GetNetID());
    Send(1.0f);  // the sanitizer reports a call into the freed widget
    SUCCEED();
}

} // namespace quadwidgettest
