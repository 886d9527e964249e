// Gauges drawn by the platform renderer on the full-screen panel: the fill
// shows the texture where the value reaches and the background beyond.
#include <gtest/gtest.h>

#include <utility>

#include "engine3d/Abs3DEngine.h"
#include "hud/DigitalGauge.h"
#include "hud/GaugeFixture.h"
#include "hud/LinearGauge.h"
#include "hud/PanelRendererFixture.h"
#include "hud/RadialGauge.h"

namespace {

constexpr int32_t kFullScreenPanel = 2;

class GaugeScreenTest : public PanelRendererFixture<GaugeFixture> {
protected:
    void SetUp() override {
        PanelRendererFixture<GaugeFixture>::SetUp();
        AddTexture("solid.tga", Rgb(255, 0, 0));
    }
    // The colour of the cleared panel, read where nothing is drawn.
    static uint32_t Background() { return GetFrameBuffer().GetFrontPixel(5, 5) | 0xFF000000u; }
};

TEST_F(GaugeScreenTest, LinearGaugeAtAQuarterColoursOnlyItsFirstQuarter) {
    CLinearGauge* gauge = Make<CLinearGauge>();
    ASSERT_EQ(gauge->SetProperty("texture", CValue("solid.tga")), 0);
    ASSERT_EQ(gauge->SetPosition(100.0f, 100.0f), 0);
    ASSERT_EQ(gauge->SetSize(20.0f, 200.0f), 0);
    gauge->SetCurrentValue(25.0f);
    gauge->Show(kFullScreenPanel);
    engine->Execute(0, 0);
    for (const auto& [x, y] : {std::pair{102, 102}, {148, 118}, {125, 110}}) EXPECT_TRUE(Near(x, y, Rgb(255, 0, 0)));
    for (const auto& [x, y] : {std::pair{153, 110}, {290, 110}, {125, 123}}) EXPECT_TRUE(Near(x, y, Background()));
}

TEST_F(GaugeScreenTest, RadialGaugeAtAQuarterOfAFullSweepColoursItsTopRightQuarter) {
    CRadialGauge* gauge = Make<CRadialGauge>();
    ASSERT_EQ(gauge->SetProperty("texture", CValue("solid.tga")), 0);
    ASSERT_EQ(gauge->SetProperty("angle", CValue(360.0f)), 0);
    ASSERT_EQ(gauge->SetPosition(320.0f, 224.0f), 0);
    gauge->SetCurrentValue(25.0f);
    gauge->Show(kFullScreenPanel);
    engine->Execute(0, 0);
    for (const auto& [x, y] : {std::pair{345, 199}, {366, 180}, {325, 178}, {366, 220}})
        EXPECT_TRUE(Near(x, y, Rgb(255, 0, 0)));
    for (const auto& [x, y] : {std::pair{295, 199}, {345, 249}, {295, 249}, {380, 199}})
        EXPECT_TRUE(Near(x, y, Background()));
}

TEST_F(GaugeScreenTest, HiddenDigitalSegmentIsNotDrawn) {
    auto* segment = new CModel(CModel::kResTypePackedModel);
    segment->SetName("block.pmdl");
    segment->SetRoot(Rectangle(0, 0, 20, 20, 0, Rgb(0, 0, 255)));
    ASSERT_EQ(resources->AddResource(segment), 0);
    CDigitalGauge* gauge = Make<CDigitalGauge>();
    gauge->SetProperty("model1", CValue("block.pmdl, 0, 0"));
    gauge->SetProperty("model2", CValue("block.pmdl, 40, 0"));
    gauge->ApplyProperties();
    ASSERT_EQ(gauge->SetPosition(200.0f, 300.0f), 0);
    gauge->SetCurrentValue(50.0f);
    gauge->Show(kFullScreenPanel);
    engine->Execute(0, 0);
    EXPECT_TRUE(Near(210, 310, Rgb(0, 0, 255)));
    EXPECT_TRUE(Near(250, 310, Background()));
}

} // namespace
