// The gauge base through the linear gauge: range, value, rotation, texture
// and the bar's layout, colour and blending.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine3d/ModelNode.h"
#include "engine3d/Viewport.h"
#include "hud/GaugeFixture.h"
#include "hud/LinearGauge.h"
#include "hud/RadialGauge.h"
#include "support/LogRecorder.h"

namespace {

// Counts the layouts a linear gauge makes.
class CCountingGauge : public CLinearGauge {
public:
    void UpdateGeometry(float previous) override {
        ++layouts;
        CLinearGauge::UpdateGeometry(previous);
    }
    int layouts = 0;
};

class LinearGaugeTest : public GaugeFixture {};

float Float(CGameObject& object, const char* name) { return object.GetProperty(name).AsFloat(); }

TEST_F(LinearGaugeTest, NewGaugeReadsItsDefaults) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    EXPECT_EQ(Float(*gauge, "minvalue"), 0.0f);
    EXPECT_EQ(Float(*gauge, "maxvalue"), 100.0f);
    EXPECT_EQ(Float(*gauge, "currentvalue"), 100.0f);
    EXPECT_EQ(Float(*gauge, "rotation"), 0.0f);
    EXPECT_EQ(gauge->GetProperty("texture").ToString(), "default.tga");
    EXPECT_FALSE(gauge->GetProperty("additive").AsBool());
    EXPECT_EQ(gauge->GetProperty("color").ToString(), "NONE");
    // Laid out for 100 x 20 at its full value, textured with "default.tga".
    EXPECT_EQ(Position(*gauge, 3)[0], 100.0f);
    EXPECT_EQ(Position(*gauge, 3)[1], 20.0f);
    EXPECT_EQ(LayerTexture(*gauge), defaultTexture);
    const CMaterial* material = Material(*gauge);
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->GetFlags() & kMaterialUnlit);
    EXPECT_FALSE(material->GetFlags() & kMaterialFogged);
    EXPECT_EQ(material->GetLayer(0)->kind, kLayerBase2);
    // Rewritten while shown, so never captured into a display list.
    EXPECT_EQ(gauge->GetSubMesh()->GetFlags() & 3u, kSubMeshDynamicPositions | kSubMeshDynamicTexCoords0);
}

TEST_F(LinearGaugeTest, ValueIsClampedAndAnUnchangedValueIsNotLaidOutAgain) {
    auto* gauge = new CCountingGauge;
    gauge->SetName("counting");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(gauge, nullptr), 0);
    gauge->layouts = 0;
    EXPECT_EQ(gauge->SetProperty("currentvalue", CValue(150.0f)), 0);
    EXPECT_EQ(Float(*gauge, "currentvalue"), 100.0f);
    EXPECT_EQ(gauge->layouts, 0);
    gauge->SetCurrentValue(40.0f);
    EXPECT_EQ(gauge->layouts, 1);
    gauge->SetCurrentValue(40.0f);
    gauge->SetCurrentValue(-5.0f);
    EXPECT_EQ(gauge->layouts, 2);
    EXPECT_EQ(gauge->GetCurrentValue(), 0.0f);
}

TEST_F(LinearGaugeTest, RangeSettersMoveTheValueInsideOrAreRefused) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    gauge->SetCurrentValue(20.0f);
    EXPECT_EQ(gauge->SetBuiltinProperty("minvalue", CValue(50.0f)), 0);
    EXPECT_EQ(gauge->GetCurrentValue(), 50.0f);
    EXPECT_EQ(Position(*gauge, 2)[0], 0.0f); // the layout follows the raised value
    EXPECT_EQ(gauge->SetBuiltinProperty("minvalue", CValue(100.0f)), kPropertyRefused);
    EXPECT_EQ(gauge->GetMinimum(), 50.0f);
    EXPECT_EQ(gauge->SetBuiltinProperty("maxvalue", CValue(50.0f)), kPropertyRefused);
    EXPECT_EQ(gauge->SetBuiltinProperty("minvalue", CValue(0.0f)), 0);
    gauge->SetCurrentValue(100.0f);
    EXPECT_EQ(gauge->SetBuiltinProperty("maxvalue", CValue(40.0f)), 0);
    EXPECT_EQ(gauge->GetCurrentValue(), 40.0f);
    EXPECT_EQ(Position(*gauge, 2)[0], 100.0f);
}

TEST_F(LinearGaugeTest, NumbersThatAreNotFiniteAreRefusedByEveryFloatProperty) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    gauge->SetCurrentValue(30.0f);
    for (const char* name : {"currentvalue", "minvalue", "maxvalue", "rotation"})
        for (const CValue& value : {CValue("nan"), CValue(" -inf"), CValue("1e39"), CValue("12abc"), CValue(NAN)}) {
            EXPECT_EQ(gauge->SetBuiltinProperty(name, value), kPropertyRefused) << name << " " << value.ToString();
        }
    // A range too wide for the fill fraction to be a number.
    EXPECT_EQ(gauge->SetBuiltinProperty("minvalue", CValue(-3e38f)), 0);
    EXPECT_EQ(gauge->SetBuiltinProperty("maxvalue", CValue(3e38f)), kPropertyRefused);
    gauge->SetCurrentValue(NAN);
    EXPECT_EQ(gauge->GetCurrentValue(), 30.0f);
    EXPECT_EQ(gauge->GetMaximum(), 100.0f);
    EXPECT_EQ(gauge->GetRotation(), 0.0f);
    EXPECT_EQ(gauge->SetBuiltinProperty("currentvalue", CValue(" 25 ")), 0);
    EXPECT_EQ(gauge->GetCurrentValue(), 25.0f);
}

TEST_F(LinearGaugeTest, RotationReadsBackInDegreesAndTurnsTheNodeAQuarterTurn) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    EXPECT_EQ(gauge->SetProperty("rotation", CValue(90.0f)), 0);
    EXPECT_NEAR(Float(*gauge, "rotation"), 90.0f, 1e-4f);
    const CMatrix3& m = gauge->GetModelNode()->GetLocalRotation();
    const float expected[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], expected[i][j], 1e-3f) << i << "," << j;
}

TEST_F(LinearGaugeTest, FillMovesTheRightEdgeAndShowsTheLeftOfTheTexture) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    ASSERT_EQ(gauge->SetSize(12.0f, 200.0f), 0);
    gauge->SetCurrentValue(25.0f);
    const float expected[4][4] = {{0, 0, 0, 0}, {0, 12, 0, 1}, {50, 0, 0.25f, 0}, {50, 12, 0.25f, 1}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Position(*gauge, i)[0], expected[i][0]) << i;
        EXPECT_EQ(Position(*gauge, i)[1], expected[i][1]) << i;
        EXPECT_EQ(TexCoord(*gauge, i)[0], expected[i][2]) << i;
        EXPECT_EQ(TexCoord(*gauge, i)[1], expected[i][3]) << i;
    }
    float height = 0, width = 0;
    EXPECT_EQ(gauge->GetRange(&height, &width), 0);
    EXPECT_EQ(height, 12.0f);
    EXPECT_EQ(width, 200.0f);
}

TEST_F(LinearGaugeTest, SizesWithoutRotationAreKeptExactlyAndTheRotatedOnesKeepTheirExtent) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    CViewport* viewport = engine->GetViewport(0);
    ASSERT_NE(viewport, nullptr);
    viewport->width = 503;
    viewport->height = 311;
    for (const auto& [h, w] : {std::pair{12.3f, 201.7f}, {0.1f, 639.9f}, {33.0f, 7.0f}}) {
        ASSERT_EQ(gauge->SetSize(h, w), 0);
        EXPECT_EQ(gauge->GetHeight(), h);
        EXPECT_EQ(gauge->GetWidth(), w);
    }
    // A quarter turn: the pixel extents swap through the design space and back.
    viewport->width = 640;
    viewport->height = 448;
    gauge->SetRotation(1.5707964f);
    ASSERT_EQ(gauge->SetSize(20.0f, 100.0f), 0);
    EXPECT_NEAR(gauge->GetWidth(), 100.0f, 0.1f);
    EXPECT_NEAR(gauge->GetHeight(), 20.0f, 0.1f);
    EXPECT_EQ(gauge->SetSize(NAN, 10.0f), 2);
    EXPECT_NEAR(gauge->GetWidth(), 100.0f, 0.1f);
}

TEST_F(LinearGaugeTest, WithoutTheEngineSizesAreTakenAsGiven) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    CRadialGauge* radial = Make<CRadialGauge>();
    GetClassManager()->UnregisterObject("3DEngine");
    gauge->SetRotation(0.5f);
    const int32_t result = gauge->SetSize(20.0f, 100.0f);
    const int32_t radialResult = radial->SetSize(30.0f, 70.0f);
    RegisterEngineName(engine);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(radialResult, 0);
    EXPECT_EQ(radial->GetWidth(), 70.0f);
    EXPECT_EQ(radial->GetHeight(), 30.0f);
    // The extent of the turned bar turned back: larger than the bar itself.
    EXPECT_GT(gauge->GetWidth(), 100.0f);
    EXPECT_TRUE(std::isfinite(gauge->GetWidth()));
}

struct SColourCase {
    const char* name;
    CValue value;
    uint32_t colour;
    bool translucent;
};

TEST_F(LinearGaugeTest, ColourIsReadFromComponentsOrAWord) {
    const SColourCase cases[] = {
        {"three components: opaque", CValue("255, 128, 0"), 0xFF0080FFu, true},
        {"four components", CValue("0,0,255,128"), 0x80FF0000u, true},
        {"two components: colour 0", CValue("1, 2"), 0u, false},
        {"a number: the word itself", CValue(0x11223344u), 0x11223344u, true},
    };
    for (const SColourCase& c : cases) {
        CLinearGauge* gauge = Make<CLinearGauge>();
        gauge->GetSubMesh()->SetVertexAlpha(!c.translucent);
        EXPECT_EQ(gauge->SetBuiltinProperty("color", c.value), 0) << c.name;
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(gauge->GetSubMesh()->GetVertexColor(i), c.colour) << c.name;
        EXPECT_EQ(gauge->GetSubMesh()->HasVertexAlpha(), c.translucent) << c.name;
        EXPECT_EQ(gauge->GetProperty("color").AsULong(), c.colour) << c.name;
    }
}

TEST_F(LinearGaugeTest, ColourTextReadsBackInComponentsAndBadComponentsAreRefused) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    ASSERT_EQ(gauge->SetProperty("color", CValue("255, 0, 0")), 0);
    CPropertyMap properties;
    gauge->GetBuiltinProperties(properties);
    EXPECT_EQ(properties["color"].ToString(), "255, 0, 0, 255");
    for (const char* text : {"256, 0, 0", "-1, 0, 0", "1.5, 0, 0", "red, 0, 0", "0, 0, 0, 1000"})
        EXPECT_EQ(gauge->SetBuiltinProperty("color", CValue(text)), kPropertyRefused) << text;
    EXPECT_EQ(gauge->GetSubMesh()->GetVertexColor(0), 0xFF0000FFu);
    // What was written reads back to the same colour.
    ASSERT_EQ(gauge->SetProperty("color", properties["color"]), 0);
    EXPECT_EQ(gauge->GetSubMesh()->GetVertexColor(3), 0xFF0000FFu);
}

TEST_F(LinearGaugeTest, AdditiveReachesTheMaterialsPasses) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    ASSERT_EQ(gauge->SetProperty("additive", CValue(true)), 0);
    EXPECT_TRUE(gauge->GetProperty("additive").AsBool());
    EXPECT_TRUE(Material(*gauge)->IsAdditive());
    ASSERT_FALSE(Material(*gauge)->GetRenderPasses().empty());
    EXPECT_EQ(Material(*gauge)->GetRenderPasses()[0].blend, kBlendAdditive);
    ASSERT_EQ(gauge->SetProperty("additive", CValue(false)), 0);
    EXPECT_EQ(Material(*gauge)->GetRenderPasses()[0].blend, kBlendNone);
}

TEST_F(LinearGaugeTest, TextureReloadsAndAFailedOneLogsAndDrawsUntextured) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    const uint32_t heldElsewhere = otherTexture->GetRefCount();
    ASSERT_EQ(gauge->SetProperty("texture", CValue("other.tga")), 0);
    EXPECT_EQ(LayerTexture(*gauge), otherTexture);
    EXPECT_EQ(Material(*gauge)->GetRenderPasses()[0].texture, otherTexture);
    CLogRecorder log;
    ASSERT_EQ(gauge->SetProperty("texture", CValue("missing.tga")), 0);
    EXPECT_TRUE(log.Has(kLogError, "Gauge couldn't load texture missing.tga"));
    EXPECT_EQ(LayerTexture(*gauge), nullptr);
    ASSERT_EQ(Material(*gauge)->GetRenderPasses().size(), 1u);
    EXPECT_EQ(Material(*gauge)->GetRenderPasses()[0].texture, nullptr);
    EXPECT_EQ(otherTexture->GetRefCount(), heldElsewhere); // given back
}

class LinearGaugeWithoutMaterialsTest : public HudFixture {};

TEST_F(LinearGaugeWithoutMaterialsTest, GaugeWhoseMaterialCannotBeMadeKeepsItsLayout) {
    auto* gauge = dynamic_cast<CLinearGauge*>(GetClassManager()->CreateObject(CLinearGauge::kClassID, nullptr));
    ASSERT_NE(gauge, nullptr);
    gauge->SetName("plain");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(gauge, nullptr), 0);
    EXPECT_EQ(gauge->GetSubMesh()->GetMaterial(), nullptr);
    gauge->SetCurrentValue(50.0f);
    EXPECT_EQ(gauge->GetSubMesh()->GetVertexPosition(2)[0], 50.0f);
    EXPECT_EQ(gauge->SetProperty("additive", CValue(true)), 0);
    EXPECT_EQ(gauge->SetProperty("texture", CValue("other.tga")), 0);
}

} // namespace

namespace {

class GaugeCleanupTest : public GaugeFixture {};

TEST_F(GaugeCleanupTest, CleanedUpGaugeNoLongerReachesTheNodesItGaveBack) {
    for (const uint32_t id : {CLinearGauge::kClassID, CRadialGauge::kClassID}) {
        auto* gauge = dynamic_cast<CAbsGauge*>(GetClassManager()->CreateObject(id, nullptr));
        ASSERT_NE(gauge, nullptr);
        gauge->Cleanup();
        EXPECT_EQ(gauge->GetNode(), nullptr);
        EXPECT_EQ(gauge->GetSubMesh(), nullptr);
        // Nothing left to lay out, turn or texture.
        gauge->SetCurrentValue(10.0f);
        gauge->SetRotation(1.0f);
        gauge->SetSize(10.0f, 10.0f);
        gauge->SetDepth(2.0f);
        EXPECT_EQ(gauge->SetProperty("texture", CValue("other.tga")), 0);
        GetClassManager()->DestroyObject(gauge);
    }
}

} // namespace
