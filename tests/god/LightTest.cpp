#include <gtest/gtest.h>

#include "engine3d/LightNode.h"
#include "god/ActorTestSupport.h"
#include "god/Camera.h"
#include "god/Light.h"
#include "support/CaptureStdout.h"

namespace {
const char kAngleRefusal[] = "INFO:  Light angle must be between 0 and 90 degrees.\n";
using Calls = std::vector<std::string>;

using LightTest = ActorFixture;

TEST_F(LightTest, CreatedByNameItHangsItsNodeUnderTheDynamicGraph)
{
    CLight* light = Create<CLight>("CLight", "sun");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetDispatchName(), "CLight");
    EXPECT_TRUE(light->IsKindOf(16024));
    EXPECT_TRUE(light->IsKindOf(16008));
    ASSERT_NE(light->GetLightNode(), nullptr);
    EXPECT_EQ(light->GetNode()->GetParent(), engine->GetDynamicRootNode());
    EXPECT_EQ(light->GetProperty("type").ToString(), "Directional");
    EXPECT_TRUE(engine->calls.empty());  // the light manager switches lights on, not creation
}

TEST_F(LightTest, PointTypeIsASpotlightWithAHalfTurnCutoff)
{
    CLight* light = Create<CLight>("CLight", "lamp");
    CLightNode* node = light->GetLightNode();
    CaptureStdout out;
    ASSERT_EQ(light->SetProperty("type", CValue("  pOiNt ")), 0);
    EXPECT_EQ(node->GetLightType(), kLightSpot);
    EXPECT_FLOAT_EQ(node->GetSpotCutoff(), 3.1415927f);
    EXPECT_EQ(light->GetProperty("type").ToString(), "Point");
    // Type and cut-off are written one after the other, each announced.
    EXPECT_EQ(engine->calls, (Calls{"update", "update"}));
    EXPECT_EQ(engine->lights, (std::vector<CLightNode*>{node, node}));

    ASSERT_EQ(light->SetProperty("spotangle", CValue(45.0f)), 0);
    EXPECT_EQ(light->GetProperty("type").ToString(), "Spotlight");
    ASSERT_EQ(light->SetProperty("type", CValue("Directional")), 0);
    EXPECT_EQ(light->GetProperty("type").ToString(), "Directional");
    ASSERT_EQ(light->SetProperty("type", CValue("SPOTLIGHT")), 0);
    EXPECT_EQ(node->GetLightType(), kLightSpot);
    EXPECT_EQ(engine->calls.size(), 5u);

    // An unknown word is refused silently and changes nothing.
    EXPECT_EQ(light->SetProperty("type", CValue("strobe")), 1);
    EXPECT_EQ(node->GetLightType(), kLightSpot);
    EXPECT_EQ(engine->calls.size(), 5u);
    EXPECT_EQ(out.Take(), "");
    node->SetLightType(7);
    EXPECT_EQ(light->GetProperty("type").ToString(), "Unknown");
}

TEST_F(LightTest, SpotAngleIsAcceptedFromZeroToNinetyDegrees)
{
    CLight* light = Create<CLight>("CLight", "lamp");
    CLightNode* node = light->GetLightNode();
    const struct {
        float degrees;
        bool accepted;
    } cases[] = {{0.0f, true}, {90.0f, true}, {-1.0f, false}, {90.5f, false}, {30.0f, true}};
    for (const auto& c : cases) {
        const float before = node->GetSpotCutoff();
        const size_t calls = engine->calls.size();
        CaptureStdout out;
        const int32_t result = light->SetProperty("spotangle", CValue(c.degrees));
        EXPECT_EQ(result, c.accepted ? 0 : 1) << c.degrees;
        EXPECT_EQ(out.Take(), c.accepted ? "" : kAngleRefusal) << c.degrees;
        if (c.accepted) {
            EXPECT_FLOAT_EQ(node->GetSpotCutoff(), c.degrees * 0.017453292f) << c.degrees;
            EXPECT_EQ(engine->calls.size(), calls + 1) << c.degrees;
        } else {
            EXPECT_EQ(node->GetSpotCutoff(), before) << c.degrees;
            EXPECT_EQ(engine->calls.size(), calls) << c.degrees;
        }
    }
    EXPECT_FLOAT_EQ(light->GetProperty("spotangle").AsFloat(), 30.0f);
    CPropertyMap all;
    light->GetProperties(all);
    EXPECT_FLOAT_EQ(all["spotangle"].AsFloat(), 30.0f);
}

TEST_F(LightTest, EachDropoffReplacesOnlyItsOwnFactor)
{
    CLight* light = Create<CLight>("CLight", "lamp");
    CLightNode* node = light->GetLightNode();
    node->SetAttenuation(1.0f, 2.0f, 3.0f);
    ASSERT_EQ(light->SetProperty("dropoff2", CValue(0.5f)), 0);
    EXPECT_EQ(node->GetAttenuation()[0], 1.0f);
    EXPECT_EQ(node->GetAttenuation()[1], 0.5f);
    EXPECT_EQ(node->GetAttenuation()[2], 3.0f);
    ASSERT_EQ(light->SetProperty("DropOff3", CValue("0.25")), 0);
    EXPECT_EQ(node->GetAttenuation()[2], 0.25f);
    EXPECT_FLOAT_EQ(light->GetProperty("dropoff1").AsFloat(), 1.0f);
    EXPECT_EQ(engine->calls, (Calls{"update", "update"}));
}

TEST_F(LightTest, ColourAndIntensityAreWrittenIntoTheNode)
{
    CLight* light = Create<CLight>("CLight", "lamp");
    CLightNode* node = light->GetLightNode();
    ASSERT_EQ(light->SetProperty("color", CValue(uint32_t{0xFF0080C0})), 0);
    ASSERT_EQ(light->SetProperty("intensity", CValue("0.75")), 0);
    EXPECT_EQ(node->GetColor(), 0xFF0080C0u);
    EXPECT_FLOAT_EQ(node->GetIntensity(), 0.75f);
    EXPECT_EQ(light->GetProperty("color").AsULong(), 0xFF0080C0u);
    EXPECT_EQ(engine->calls, (Calls{"update", "update"}));

    CPropertyMap all;
    light->GetProperties(all);
    EXPECT_EQ(all["type"].ToString(), "Directional");
    EXPECT_EQ(all["color"].AsULong(), 0xFF0080C0u);
    EXPECT_FLOAT_EQ(all["intensity"].AsFloat(), 0.75f);
    EXPECT_FLOAT_EQ(all["dropoff1"].AsFloat(), 1.0f);
    EXPECT_EQ(all["transparency"].AsULong(), 255u);  // the actor's part follows
}

TEST_F(LightTest, HidingSwitchesTheLightOffAndOnInTheEngine)
{
    CActor* parent = MakeActor("station");
    parent->SetHidden(true);
    auto* light = new CLight;
    light->SetName("beacon");
    ASSERT_EQ(db->AddObject(light, parent), 0);
    engine->calls.clear();
    light->OnCreate();
    ASSERT_NE(light->GetNode(), nullptr);
    EXPECT_TRUE(light->GetNode()->IsHidden());

    parent->SetHidden(false);
    EXPECT_FALSE(light->GetNode()->IsHidden());
    EXPECT_EQ(engine->calls, (Calls{"enable on"}));
    EXPECT_EQ(engine->lights, (std::vector<CLightNode*>{light->GetLightNode()}));
    light->SetHidden(true);
    light->SetHidden(true);
    light->SetHidden(false);
    EXPECT_EQ(engine->calls, (Calls{"enable on", "enable off", "enable off", "enable off"}));
    light->SetHidden(false);
    EXPECT_EQ(engine->calls.back(), "enable on");
}

TEST_F(LightTest, NamesAreRefilledAfterTheSetsAreCleared)
{
    const CPropertyNameSet lightNames = {"type", "color", "intensity", "spotangle", "dropoff1", "dropoff2", "dropoff3"};
    CLight* first = Create<CLight>("CLight", "a");
    for (const std::string& name : lightNames) EXPECT_EQ(first->GetBuiltinPropertyNames().count(name), 1u) << name;
    EXPECT_EQ(first->GetBuiltinPropertyNames().count("collision"), 1u);
    EXPECT_EQ(first->GetBuiltinPropertyNames().count("hidden"), 1u);
    EXPECT_EQ(first->AddProperty("Intensity", CValue(1.0f)), 1);

    ClearStaticNameSets();
    EXPECT_TRUE(first->GetBuiltinPropertyNames().empty());
    CCamera* camera = Create<CCamera>("CCamera", "cam");
    EXPECT_TRUE(first->GetBuiltinPropertyNames().empty());  // a camera fills no light names
    EXPECT_EQ(camera->GetBuiltinPropertyNames().count("fov"), 0u);
    Create<CLight>("CLight", "b");
    EXPECT_EQ(first->GetBuiltinPropertyNames().size(), lightNames.size() + 9);
}

TEST_F(LightTest, WithoutTheEngineTheNodeIsStillWritten)
{
    CLight* light = Create<CLight>("CLight", "lamp");
    CRecordingEngine* old = engine;
    engine = nullptr;
    UnregisterEngineName();
    delete old;
    ASSERT_EQ(light->SetProperty("intensity", CValue(2.0f)), 0);
    EXPECT_FLOAT_EQ(light->GetLightNode()->GetIntensity(), 2.0f);
    light->SetHidden(true);
    EXPECT_TRUE(light->GetNode()->IsHidden());
}

TEST_F(LightTest, WithoutANodeItsPropertiesAreRefused)
{
    CLight light;
    EXPECT_EQ(light.SetProperty("intensity", CValue(2.0f)), 1);
    EXPECT_TRUE(light.GetProperty("type").IsInvalid());
    EXPECT_TRUE(engine->calls.empty());
    light.SetHidden(true);
    EXPECT_TRUE(light.IsHidden());
    EXPECT_TRUE(engine->calls.empty());
}

}  // namespace
