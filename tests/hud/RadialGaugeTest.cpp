// The radial gauge's clock wipe: octants, fixed points, the moving edge,
// the texture mapping of quarter, half and full gauges, the direction and
// the rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "engine3d/ModelNode.h"
#include "engine3d/Viewport.h"
#include "hud/GaugeFixture.h"
#include "hud/LinearGauge.h"
#include "hud/RadialGauge.h"

namespace {

class RadialGaugeTest : public GaugeFixture {
protected:
    static testing::AssertionResult At(const CRadialGauge& gauge, uint32_t vertex, float x, float y,
                                       float tolerance = 0.02f) {
        const float* p = Position(gauge, vertex);
        if (std::fabs(p[0] - x) <= tolerance && std::fabs(p[1] - y) <= tolerance && p[2] == 0.0f)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "vertex " << vertex << " at (" << p[0] << ", " << p[1] << ", " << p[2]
                                           << ") not (" << x << ", " << y << ")";
    }
};

TEST_F(RadialGaugeTest, NewGaugeReadsItsDefaults) {
    CRadialGauge* gauge = Make<CRadialGauge>();
    EXPECT_EQ(gauge->GetProperty("minvalue").AsFloat(), 0.0f);
    EXPECT_EQ(gauge->GetProperty("maxvalue").AsFloat(), 100.0f);
    EXPECT_EQ(gauge->GetProperty("currentvalue").AsFloat(), 100.0f);
    EXPECT_EQ(gauge->GetProperty("rotation").AsFloat(), 0.0f);
    EXPECT_EQ(gauge->GetProperty("texture").ToString(), "default.tga");
    EXPECT_NEAR(gauge->GetProperty("angle").AsFloat(), 90.0f, 1e-4f);
    EXPECT_EQ(gauge->GetProperty("direction").ToString(), "Clockwise");
    // The engine's fast arc tangent: about pi/4.
    EXPECT_NEAR(gauge->GetCornerAngle(), 0.7853982f, 2e-3f);
    EXPECT_TRUE(Material(*gauge)->GetFlags() & kMaterialTwoSided);
    // Laid out at once: the full quarter reaches the right middle.
    EXPECT_TRUE(At(*gauge, 3, 50.0f, 0.0f));
}

TEST_F(RadialGaugeTest, QuarterOfAQuarterGaugeSweepsInTheFirstOctant) {
    CRadialGauge* gauge = Make<CRadialGauge>();
    gauge->SetCurrentValue(25.0f);
    EXPECT_TRUE(At(*gauge, 0, 0.0f, 0.0f));
    EXPECT_TRUE(At(*gauge, 1, 0.0f, -50.0f));
    // tan(22.5 degrees) x 50.
    for (uint32_t i = 2; i < 10; ++i) EXPECT_TRUE(At(*gauge, i, 20.71f, -50.0f));
    // Texture u of the moving point: a fifth of the half width past the centre's 0.
    EXPECT_NEAR(TexCoord(*gauge, 2)[0], 2 * 20.71f / 100.0f, 1e-3f);
    EXPECT_EQ(TexCoord(*gauge, 2)[1], 0.0f);

    gauge->SetCurrentValue(0.0f);
    for (uint32_t i = 2; i < 10; ++i) EXPECT_TRUE(At(*gauge, i, 0.0f, -50.0f)); // nothing shows
}

TEST_F(RadialGaugeTest, FullTurnAtTheMaximumReturnsToTheTopCentre) {
    CRadialGauge* gauge = Make<CRadialGauge>();
    ASSERT_EQ(gauge->SetProperty("angle", CValue(360.0f)), 0);
    const float fixed[7][2] = {{50, -50}, {50, 0}, {50, 50}, {0, 50}, {-50, 50}, {-50, 0}, {-50, -50}};
    for (uint32_t i = 0; i < 7; ++i) EXPECT_TRUE(At(*gauge, i + 2, fixed[i][0], fixed[i][1]));
    // Back at the top centre, as near as the fast arc tangent of the corner allows.
    EXPECT_TRUE(At(*gauge, 9, 0.0f, -50.0f, 0.2f));
    EXPECT_NEAR(TexCoord(*gauge, 9)[0], 0.5f, 2e-3f);
}

TEST_F(RadialGaugeTest, AngleAboveAFullTurnBehavesAsAFullTurn) {
    CRadialGauge* full = Make<CRadialGauge>();
    CRadialGauge* beyond = Make<CRadialGauge>();
    ASSERT_EQ(full->SetProperty("angle", CValue(360.0f)), 0);
    ASSERT_EQ(beyond->SetProperty("angle", CValue(450.0f)), 0);
    EXPECT_FLOAT_EQ(beyond->GetSweepAngle(), full->GetSweepAngle());
    for (const float value : {100.0f, 60.0f}) {
        full->SetCurrentValue(value);
        beyond->SetCurrentValue(value);
        for (uint32_t i = 0; i < 10; ++i)
            EXPECT_TRUE(At(*beyond, i, Position(*full, i)[0], Position(*full, i)[1])) << value;
    }
    ASSERT_EQ(beyond->SetProperty("angle", CValue(-30.0f)), 0);
    EXPECT_EQ(beyond->GetSweepAngle(), 0.0f);
    for (const char* text : {"nan", "inf", "1e39"})
        EXPECT_EQ(beyond->SetBuiltinProperty("angle", CValue(text)), kPropertyRefused) << text;
    EXPECT_EQ(beyond->GetSweepAngle(), 0.0f);
}

struct SCentreCase {
    float degrees;
    float u, v;
};

TEST_F(RadialGaugeTest, CentreTextureCoordinatesFollowTheSweep) {
    CRadialGauge* gauge = Make<CRadialGauge>();
    for (const SCentreCase& c : {SCentreCase{90, 1, 1}, {180, 1, 0.5f}, {270, 0.5f, 0.5f}, {45, 1, 1}}) {
        ASSERT_EQ(gauge->SetProperty("angle", CValue(c.degrees)), 0);
        EXPECT_EQ(gauge->GetCentreU(), c.u) << c.degrees;
        EXPECT_EQ(gauge->GetCentreV(), c.v) << c.degrees;
        // The centre and the start point take the mirrored u of a clockwise gauge.
        EXPECT_EQ(TexCoord(*gauge, 0)[0], 1 - c.u) << c.degrees;
        EXPECT_EQ(TexCoord(*gauge, 0)[1], c.v) << c.degrees;
        EXPECT_EQ(TexCoord(*gauge, 1)[1], 0.0f) << c.degrees;
    }
}

TEST_F(RadialGaugeTest, CounterclockwiseInAnyCaseGrowsToTheLeft) {
    for (const char* word : {"counterclockwise", "  CounterClockwise ", "COUNTERCLOCKWISE"}) {
        CRadialGauge* gauge = Make<CRadialGauge>();
        gauge->SetCurrentValue(25.0f);
        EXPECT_EQ(gauge->SetBuiltinProperty("direction", CValue(word)), 0) << word;
        EXPECT_EQ(gauge->GetProperty("direction").ToString(), "Counterclockwise") << word;
        EXPECT_TRUE(At(*gauge, 2, -20.71f, -50.0f)) << word;
        // The mirror image of the texture too.
        EXPECT_NEAR(TexCoord(*gauge, 2)[0], 1 - 2 * 20.71f / 100.0f, 1e-3f) << word;
        EXPECT_EQ(TexCoord(*gauge, 0)[0], 1.0f) << word;
    }
    CRadialGauge* gauge = Make<CRadialGauge>();
    EXPECT_EQ(gauge->SetBuiltinProperty("direction", CValue("widdershins")), kPropertyRefused);
    EXPECT_EQ(gauge->GetProperty("direction").ToString(), "Clockwise");
}

TEST_F(RadialGaugeTest, RotationTurnsTheVerticesNotTheNode) {
    CRadialGauge* gauge = Make<CRadialGauge>();
    ASSERT_EQ(gauge->SetProperty("rotation", CValue(90.0f)), 0);
    EXPECT_TRUE(At(*gauge, 1, 50.0f, 0.0f));
    EXPECT_TRUE(At(*gauge, 3, 0.0f, 50.0f)); // the quarter now ends at the bottom middle
    const CMatrix3& node = gauge->GetModelNode()->GetLocalRotation();
    EXPECT_EQ(node.m[0][0], 1.0f);
    EXPECT_EQ(node.m[0][1], 0.0f);
}

TEST_F(RadialGaugeTest, SizesAreKeptInDesignUnitsAndRefusedOnceAZeroSizeIsStored) {
    CRadialGauge* gauge = Make<CRadialGauge>();
    CViewport* viewport = engine->GetViewport(0);
    ASSERT_NE(viewport, nullptr);
    viewport->width = 320;
    viewport->height = 224;
    ASSERT_EQ(gauge->SetSize(50.0f, 100.0f), 0);
    EXPECT_EQ(gauge->GetWidth(), 200.0f);
    EXPECT_EQ(gauge->GetHeight(), 100.0f);
    EXPECT_NEAR(gauge->GetCornerAngle(), std::atan2(200.0f, 100.0f), 2e-3f);
    EXPECT_TRUE(At(*gauge, 3, 100.0f, 0.0f)); // the quarter's fixed point at the right middle

    // Sides that are no length are refused.
    for (const auto& [h, w] : {std::pair{NAN, 100.0f}, {5.0f, -1e38f}, {-1.0f, 50.0f}, {5.0f, 3e38f}}) {
        EXPECT_EQ(gauge->SetSize(h, w), 1) << h << " x " << w;
        EXPECT_EQ(gauge->GetWidth(), 200.0f);
        gauge->SetCurrentValue(gauge->GetCurrentValue() == 100.0f ? 90.0f : 100.0f);
        for (uint32_t i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(Position(*gauge, i)[0])) << h << " x " << w;
    }
    ASSERT_EQ(gauge->SetSize(0.0f, 100.0f), 0);
    EXPECT_EQ(gauge->SetSize(50.0f, 100.0f), 1);
    EXPECT_EQ(gauge->GetHeight(), 0.0f);
    // Nothing to map on a side without length, and no number lost on it.
    for (const float value : {0.0f, 30.0f, 100.0f}) {
        gauge->SetCurrentValue(value);
        for (uint32_t i = 0; i < 10; ++i) {
            EXPECT_TRUE(std::isfinite(TexCoord(*gauge, i)[0]) && std::isfinite(TexCoord(*gauge, i)[1])) << value;
            EXPECT_TRUE(std::isfinite(Position(*gauge, i)[0]) && std::isfinite(Position(*gauge, i)[1])) << value;
        }
    }
}

} // namespace

namespace {

class GaugePanelScaleTest : public GaugeFixture {};

TEST_F(GaugePanelScaleTest, PanelScaleReachesTheRadialGaugeButNotTheLinearOne) {
    ASSERT_EQ(Run("SetNumPanels 2"), 0);
    const CViewport* viewport = engine->GetViewport(0);
    ASSERT_NE(viewport, nullptr);
    const float expectedY = float(viewport->height) / CScreenWidget::kDesignHeight;
    ASSERT_NE(expectedY, 1.0f);
    CRadialGauge* radial = Make<CRadialGauge>();
    CLinearGauge* linear = Make<CLinearGauge>();
    radial->Show(0);
    linear->Show(0);
    ASSERT_TRUE(radial->IsShown() && linear->IsShown());
    EXPECT_FLOAT_EQ(radial->GetNode()->GetLocalScale()[1], expectedY);
    EXPECT_EQ(linear->GetNode()->GetLocalScale()[1], 1.0f); // its sizes arrive in pixels
    radial->Hide(0);
    linear->Hide(0);
}

} // namespace
