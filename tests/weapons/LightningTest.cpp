#include "weapons/Lightning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/SGNode.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "weapons/ViewEffectsFixture.h"

namespace {

struct FlashLog : CLightningSink {
    std::vector<CLightningEvent> events;
    bool HandleEvent(CLightningEvent& event, CLightningSource*) override
    {
        events.push_back(event);
        return true;
    }
};

class LightningTest : public ViewEffectsFixture {
protected:
    // Lets the present flash fade, then steps once more: with a frequency
    // of 1 that draws a new bolt.
    static void NewBolt(CLightning* bolt)
    {
        if (bolt->GetFlashCountdown() > 0.0f) bolt->GenerateBolt(bolt->GetFlashCountdown());
        bolt->GenerateBolt(1.0f);
    }
    static void ExpectPoint(const CVector3& actual, const CVector3& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f);
        EXPECT_NEAR(actual.y, expected.y, 1e-3f);
        EXPECT_NEAR(actual.z, expected.z, 1e-3f);
    }
    static CAbsSubMesh* Ribbon(CLightning* bolt) { return bolt->GetMesh()->GetSubMesh(0); }
};

TEST_F(LightningTest, EndsFollowThePointsTheObjectsAndTheShields)
{
    struct Case {
        const char* name;
        float shield;
        float half;
        bool oneObject;
        CVector3 start, end;
    } cases[] = {
        // No objects: the stored points.
        {"points", -1, 0, false, {0, 0, 0}, {10, 0, 0}},
        // One unshielded object, source point (0, 5, 0): from above its centre to the centre.
        {"one object", 0, 2, true, {20, 5, 0}, {20, 0, 0}},
        // A shielded target at (10, 0, 0) seen from the origin: on its shell, s = sqrt(1 / (100 / 2)).
        {"shielded", 50, 2, false, {0, 0, 0}, {10.0f - 10.0f * std::sqrt(0.02f), 0, 0}},
        // A flat box has no shell: its centre.
        {"flat box", 50, 0, false, {0, 0, 0}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLightning* bolt = MakeBolt(std::string("bolt ") + c.name);
        ASSERT_NE(bolt, nullptr);
        bolt->SetFrequency(1.0f);
        if (c.shield >= 0.0f) {
            CDestructible* object = MakeTarget(std::string("object ") + c.name,
                                               c.oneObject ? CVector3(20, 0, 0) : CVector3(10, 0, 0), c.shield, c.half);
            bolt->SetTargetObject(object);
            if (c.oneObject) {
                bolt->SetSourceObject(object);
                bolt->SetSourcePoint(CVector3(0, 5, 0));
            }
        }
        NewBolt(bolt);
        ExpectPoint(bolt->GetStartPoint(), c.start);
        ExpectPoint(bolt->GetEndPoint(), c.end);
        if (c.oneObject) ExpectPoint(bolt->GetSourcePoint(), CVector3(0, 5, 0));
        // The middle of the ribbon's last pair is stretched onto the bolt's
        // length, and the turn to a camera lays it on the end point.
        const uint32_t last = 2 * uint32_t(bolt->GetResolution()) - 1;
        const CVector3 tip = (CVector3::FromArray(Ribbon(bolt)->GetVertexPosition(last)) +
                              CVector3::FromArray(Ribbon(bolt)->GetVertexPosition(last - 1))) * 0.5f;
        // (The fast polynomial trigonometry leaves a trace off the axis.)
        const CVector3 stretched = bolt->GetLocalMatrix().Transform(tip);
        EXPECT_NEAR((stretched - CVector3(0, (c.end - c.start).Length(), 0)).Length(), 0.0f, 0.01f);
        CCameraView view = ViewFrom(CVector3(5, -50, 30));
        CPanelDrawEvent draw{0, &view, kPanelDrawBefore};
        bolt->HandlePanelDraw(draw, nullptr);
        const CVector3 reached = bolt->GetNode()->LocalToWorld(tip);
        EXPECT_NEAR((reached - c.end).Length(), 0.0f, 0.05f);
    }
}

TEST_F(LightningTest, EndsTooFarApartToMeasureKeepTheLastBolt)
{
    CLightning* bolt = MakeBolt();
    bolt->SetFrequency(1.0f);
    NewBolt(bolt);
    ASSERT_EQ(bolt->SetProperty("sx", CValue(3e38f)), 0);
    ASSERT_EQ(bolt->SetProperty("tx", CValue(-3e38f)), 0);
    NewBolt(bolt);
    ExpectPoint(bolt->GetStartPoint(), CVector3(0, 0, 0));
    ExpectPoint(bolt->GetEndPoint(), CVector3(10, 0, 0));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(bolt->GetLocalMatrix().m[r][c]));
}

TEST_F(LightningTest, FrequencyDecidesWhetherANewBoltFollowsAFlash)
{
    for (float frequency : {0.0f, 1.0f}) {
        SCOPED_TRACE(frequency);
        CLightning* bolt = MakeBolt(frequency == 0.0f ? "never" : "always");
        ASSERT_EQ(bolt->SetProperty("freq", CValue(frequency)), 0);
        bolt->GenerateBolt(bolt->GetFlashCountdown());
        EXPECT_EQ(bolt->GetFlashCountdown(), 0.0f);
        for (int step = 0; step < 20; ++step) {
            bolt->GenerateBolt(10.0f);
            if (frequency == 0.0f) {
                EXPECT_EQ(bolt->GetFlashCountdown(), 0.0f) << step;
            } else if (step % 6 == 0) {
                // A new bolt on the step after each flash of 50 ms has faded.
                EXPECT_EQ(bolt->GetFlashCountdown(), 50.0f) << step;
            }
        }
    }
}

TEST_F(LightningTest, FlashIsOverdrivenAtOnceAndFadesToBlack)
{
    CLightning* bolt = MakeBolt();
    bolt->SetFrequency(1.0f);
    bolt->SetColour(0xFF804020u);
    NewBolt(bolt);
    // 1.25 x the colour, each byte held to 255.
    EXPECT_EQ(Ribbon(bolt)->GetVertexColor(0), 0xFFA05028u);
    bolt->GenerateBolt(25.0f);
    EXPECT_EQ(Ribbon(bolt)->GetVertexColor(127), 0x9F502814u);
    // No flash duration: the full overdriven colour in the frame it is
    // drawn, and that frame's viewers see it.
    bolt->SetFlashDuration(0.0f);
    bolt->GenerateBolt(25.0f);
    bolt->GenerateBolt(1.0f);
    EXPECT_EQ(Ribbon(bolt)->GetVertexColor(5), 0xFFA05028u);
    FlashLog log;
    bolt->CLightningSource::AddSink(&log);
    CCameraView view = ViewFrom(CVector3(10, -100, 0));
    CPanelDrawEvent draw{0, &view, kPanelDrawBefore};
    bolt->HandlePanelDraw(draw, nullptr);
    EXPECT_EQ(log.events.size(), 1u);
    bolt->CLightningSource::RemoveSink(&log);
}

TEST_F(LightningTest, ResolutionShapesTheRibbonWithinItsRange)
{
    CLightning* bolt = MakeBolt();
    EXPECT_EQ(Ribbon(bolt)->GetNumActiveVertices(), 128u);
    EXPECT_EQ(Ribbon(bolt)->GetNumActivePrimitives(), 126u);
    const uint16_t* t = Ribbon(bolt)->GetIndices(3);
    EXPECT_EQ((std::vector<uint16_t>(t, t + 3)), (std::vector<uint16_t>{1, 2, 3}));
    for (int16_t refused : {0, 257, -1}) EXPECT_EQ(bolt->SetBuiltinProperty("res", CValue(refused)), 2) << refused;
    EXPECT_EQ(bolt->GetResolution(), 64);
    ASSERT_EQ(bolt->SetProperty("res", CValue(int16_t(1))), 0);
    EXPECT_EQ(Ribbon(bolt)->GetNumActiveVertices(), 2u);
    EXPECT_EQ(Ribbon(bolt)->GetNumActivePrimitives(), 0u);
    // A ribbon of one pair still draws a bolt of finite shape.
    bolt->SetFrequency(1.0f);
    NewBolt(bolt);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(bolt->GetLocalMatrix().m[r][c]));
}

TEST_F(LightningTest, LifeEndsTheBoltAndReadsBackInSeconds)
{
    CLightning* bolt = MakeBolt();
    ASSERT_EQ(bolt->SetProperty("life", CValue(2.5f)), 0);
    int steps = 0;
    while (bolt->GenerateBolt(100.0f) && steps < 100) ++steps;
    EXPECT_EQ(steps, 25);

    CLightning* second = MakeBolt("second");
    second->SetProperty("life", CValue(2.5f));
    second->GenerateBolt(1000.0f);
    EXPECT_NEAR(second->GetProperty("life").AsFloat(), 1.5f, 1e-4f);
    // A hidden bolt does not age.
    second->SetHidden(true);
    second->GenerateBolt(1000.0f);
    EXPECT_NEAR(second->GetProperty("life").AsFloat(), 1.5f, 1e-4f);
}

TEST_F(LightningTest, DestroyedTargetEndsTheBoltAtItsNextStep)
{
    CLightning* bolt = MakeBolt();
    MakeTarget("victim", CVector3(0, 30, 0), 0.0f);
    ASSERT_EQ(bolt->SetProperty("target", CValue("victim")), 0);
    EXPECT_EQ(bolt->GetProperty("target").ToString(), "victim");
    ASSERT_EQ(db->DestroyObjectByName("victim"), 0);
    EXPECT_EQ(bolt->GetTargetObject(), nullptr);
    EXPECT_EQ(bolt->GetProperty("target").ToString(), "NULL");
    EXPECT_FALSE(bolt->GenerateBolt(1.0f));
}

TEST_F(LightningTest, FlashEventCarriesTheViewersIntensity)
{
    struct Case {
        const char* name;
        float distance;  // of the camera behind the end point
        bool flagged;
        bool facingAway;
        int events;
        float intensity;
    } cases[] = {
        {"near", 100.0f, true, false, 1, 1.0f},
        {"400 away", 400.0f, true, false, 1, 0.25f},
        {"beyond 2000", 2100.0f, true, false, 0, 0.0f},
        {"unflagged", 100.0f, false, false, 0, 0.0f},
        {"outside the frustum", 100.0f, true, true, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLightning* bolt = MakeBolt(std::string("bolt ") + c.name);
        FlashLog log;
        bolt->CLightningSource::AddSink(&log);
        bolt->SetRaisesFlashEvents(c.flagged);
        bolt->SetFrequency(1.0f);
        NewBolt(bolt);
        // The view looks along +y at the end point (10, 0, 0) from behind it,
        // or away from it.
        CCameraView view = ViewFrom(CVector3(10.0f, c.facingAway ? c.distance : -c.distance, 0.0f));
        CPanelDrawEvent draw{1, &view, kPanelDrawBefore};
        bolt->HandlePanelDraw(draw, nullptr);
        ASSERT_EQ(int(log.events.size()), c.events);
        if (c.events) {
            EXPECT_EQ(log.events[0].pLightning, bolt);
            EXPECT_EQ(log.events[0].viewport, 1u);
            EXPECT_NEAR(log.events[0].intensity, c.intensity, 1e-4f);
            EXPECT_EQ(log.events[0].flag, 0);
            // Only in the frame the bolt was drawn.
            bolt->GenerateBolt(10.0f);
            bolt->HandlePanelDraw(draw, nullptr);
            EXPECT_EQ(log.events.size(), 1u);
        }
        bolt->CLightningSource::RemoveSink(&log);
    }
}

TEST_F(LightningTest, SharedMaterialCarriesTheGlowTextureOfTheRadii)
{
    CLightning* first = MakeBolt("first");
    CLightning* second = MakeBolt("second");
    CMaterial* material = Ribbon(first)->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Ribbon(second)->GetMaterial(), material);
    EXPECT_EQ(material->GetNameText(), "_lightningmaterial");
    EXPECT_EQ(material->GetFlags() & (kMaterialTwoSided | kMaterialAdditive | kMaterialUnlit),
              kMaterialTwoSided | kMaterialAdditive | kMaterialUnlit);
    ASSERT_EQ(material->GetNumLayers(), 1u);
    const CTextureLayer* layer = material->GetLayer(0);
    EXPECT_EQ(layer->kind, kLayerBase2);
    ASSERT_NE(layer->texture, nullptr);
    EXPECT_EQ(layer->texture->GetNameText(), "_lightningtexture");
    // The image went to the device; its bytes count for the texture.
    EXPECT_EQ(layer->texture->pixels, nullptr);
    CResource* plain = nullptr;
    ASSERT_EQ(manager->CreateResource(CTexture::kResType, plain, nullptr), 0);
    EXPECT_EQ(layer->texture->GetSize(), plain->GetSize() + 32u * 16u * 4u);
    delete plain;

    const std::vector<uint32_t> half = {0, 4, 8, 12, 16, 20, 24, 28, 32, 52, 72, 92, 112, 132, 152, 255};
    ASSERT_EQ(renderer.pixels.size(), 512u);
    for (uint32_t row : {0u, 15u}) {
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t v = half[i];
            EXPECT_EQ(renderer.pixels[row * 32 + i], v | v << 8 | v << 16 | v << 24) << i;
            EXPECT_EQ(renderer.pixels[row * 32 + 31 - i], renderer.pixels[row * 32 + i]) << i;
        }
    }
}

TEST_F(LightningTest, WideGlowStaysWithinTheHalfRow)
{
    CLightning* bolt = MakeBolt();
    ASSERT_EQ(bolt->SetProperty("radius2", CValue(3.0f)), 0);  // 1.5 x "radius3"
    uint32_t image[CLightning::kGlowWidth * CLightning::kGlowHeight];
    CLightning::FillGlowImage(image);
    // The band fills the half row: 4i + 8i, the core's last pixel white.
    for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(image[i] & 0xFF, 12 * i) << i;
    EXPECT_EQ(image[15], 0xFFFFFFFFu);
    bolt->SetProperty("radius2", CValue(0.5f));
}

TEST_F(LightningTest, PropertiesRefuseValuesOutsideTheirRanges)
{
    CLightning* bolt = MakeBolt();
    MakeTarget("hull", CVector3(), 0.0f);
    MakeBolt("not a destructible");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* key;
        CValue value;
        uint8_t result;
    } cases[] = {
        {"od", CValue(-0.5f), 2},       {"od", CValue(2.0f), 0},          {"radius1", CValue(0.0f), 2},
        {"radius3", CValue(-1.0f), 2},  {"freq", CValue(1.5f), 2},        {"freq", CValue(-0.1f), 2},
        {"freq", CValue(0.25f), 0},     {"vari", CValue(-1.0f), 2},       {"srcvari", CValue(-1.0f), 2},
        {"tgtvari", CValue(1.0f), 0},   {"life", CValue(-1.0f), 2},       {"scalefactor", CValue(nan), 2},
        {"sx", CValue(nan), 2},         {"source", CValue("missing"), 2}, {"target", CValue("not a destructible"), 2},
        {"source", CValue("hull"), 0},  {"length", CValue(3.0f), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bolt->SetBuiltinProperty(c.key, c.value), c.result) << c.key << " " << c.value.ToString();
    EXPECT_EQ(bolt->GetProperty("freq").AsFloat(), 0.25f);
    EXPECT_EQ(bolt->GetProperty("source").ToString(), "hull");
    // A point coordinate lets go of the object.
    ASSERT_EQ(bolt->SetProperty("sy", CValue(4.0f)), 0);
    EXPECT_EQ(bolt->GetProperty("source").ToString(), "NULL");
    // The channels are bytes of the colour word.
    ASSERT_EQ(bolt->SetProperty("green", CValue(uint8_t(0x12))), 0);
    EXPECT_EQ(bolt->GetProperty("color").AsULong(), 0xFFFF12FFu);
    EXPECT_EQ(bolt->GetProperty("blue").AsULong(), 0xFFu);
}

TEST_F(LightningTest, ClassIsCreatedByNameAndByIDAsAMeshObject)
{
    EXPECT_EQ(db->GetBaseClassID(CLightning::kClassID), CAbsMeshObject::kClassID);
    CLightning* byName = MakeBolt("named");
    EXPECT_TRUE(byName->IsInDatabase());
    std::unique_ptr<CGameObject> byID(dynamic_cast<CGameObject*>(GetClassManager()->CreateObject(16154, nullptr)));
    ASSERT_NE(byID, nullptr);
    EXPECT_FALSE(byID->IsInDatabase());
    EXPECT_TRUE(byID->IsKindOf(CAbsMeshObject::kClassID));
    EXPECT_TRUE(GetClassManager()->FindFactory(16154)->HasCategory("GOBClass"));
}

}  // namespace
