#include "actorctrl/LightManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "god/ActorTestSupport.h"
#include "god/Light.h"

namespace {

using Strings = std::vector<std::string>;

class LightManagerTest : public ActorFixture {
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        // Light is linked under the actor once per program; each test's new
        // database needs the link again.
        db->RegisterClassID(CActor::kClassID, CLight::kClassID, nullptr);
        manager = std::make_unique<CLightManager>();
    }
    void TearDown() override
    {
        manager.reset();
        ActorFixture::TearDown();
    }
    CLight* AddLight(const std::string& name)
    {
        CLight* light = Create<CLight>("CLight", name);
        EXPECT_NE(light->GetLightNode(), nullptr);
        return light;
    }

    std::unique_ptr<CLightManager> manager;
};

TEST_F(LightManagerTest, ALightEnteringTheDatabaseIsRegisteredAndHeldOnce)
{
    CLight* light = AddLight("sun");
    EXPECT_TRUE(manager->HoldsLight(light));
    // Held by the database and the manager.
    EXPECT_EQ(light->GetRefCount(), 2);
    ASSERT_FALSE(engine->calls.empty());
    EXPECT_EQ(engine->calls.back(), "enable on");
    EXPECT_EQ(engine->lights.back(), light->GetLightNode());

    EXPECT_EQ(manager->AddLight(light, nullptr), 1);
    EXPECT_EQ(light->GetRefCount(), 2);
    EXPECT_EQ(manager->GetLightCount(), 1u);
}

TEST_F(LightManagerTest, ALightGivenAParentHangsUnderIt)
{
    CLight* light = AddLight("lamp");
    ASSERT_EQ(manager->RemoveLight(light), 0);
    EXPECT_EQ(manager->RemoveLight(light), 1);
    auto* parent = new CWorldNode;
    engine->GetDynamicRootNode()->AddChild(parent);
    EXPECT_EQ(manager->AddLight(light, parent), 0);
    EXPECT_EQ(light->GetLightNode()->GetParent(), parent);
}

struct SRenderChangeCase {
    const char* name;
    uint8_t kind;
    bool registersAgain;
};

void PrintTo(const SRenderChangeCase& c, std::ostream* os) { *os << c.name; }

class LightRenderChange : public LightManagerTest, public testing::WithParamInterface<SRenderChangeCase> {};

TEST_P(LightRenderChange, EveryLightIsRegisteredAgainOnlyForANewRendererOrMode)
{
    CLight* sun = AddLight("sun");
    CLight* moon = AddLight("moon");
    engine->calls.clear();
    engine->lights.clear();
    CRenderChangeEvent event;
    event.kind = GetParam().kind;
    EXPECT_TRUE(manager->HandleEvent(event, nullptr));
    if (!GetParam().registersAgain) {
        EXPECT_TRUE(engine->calls.empty());
        return;
    }
    EXPECT_EQ(engine->calls, (Strings{"enable off", "enable on", "enable off", "enable on"}));
    // Each light once, taken off before it is given again.
    ASSERT_EQ(engine->lights.size(), 4u);
    EXPECT_EQ(engine->lights[0], engine->lights[1]);
    EXPECT_EQ(engine->lights[2], engine->lights[3]);
    EXPECT_NE(engine->lights[0], engine->lights[2]);
    for (CLight* light : {sun, moon})
        EXPECT_TRUE(engine->lights[0] == light->GetLightNode() || engine->lights[2] == light->GetLightNode());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LightRenderChange,
                         testing::Values(SRenderChangeCase{"Selected", kRenderChangeSelected, true},
                                         SRenderChangeCase{"Destroying", kRenderChangeDestroying, false},
                                         SRenderChangeCase{"ModeChanged", kRenderChangeModeChanged, true}),
                         [](const testing::TestParamInfo<SRenderChangeCase>& info) { return info.param.name; });

TEST_F(LightManagerTest, DestroyingALightTakesItOffTheEngineAndGivesItsReferenceBackOnce)
{
    AddLight("sun");
    CLight* lamp = AddLight("lamp");
    CLightNode* node = lamp->GetLightNode();
    engine->calls.clear();
    engine->lights.clear();
    ASSERT_EQ(db->DestroyObjectByName("lamp"), 0);
    EXPECT_EQ(manager->GetLightCount(), 1u);
    EXPECT_EQ(engine->calls, Strings{"enable off"});
    EXPECT_EQ(engine->lights, std::vector<CLightNode*>{node});
}

TEST_F(LightManagerTest, WithoutAnEngineLightsAreHeldAndRegisteredWithTheNextRenderer)
{
    UnregisterEngineName();
    CLight* light = AddLight("sun");
    EXPECT_TRUE(manager->HoldsLight(light));
    CRenderChangeEvent event;
    event.kind = kRenderChangeSelected;
    manager->HandleEvent(event, nullptr);
    EXPECT_TRUE(engine->calls.empty());
    RegisterEngineName(engine);
    manager->HandleEvent(event, nullptr);
    EXPECT_EQ(engine->calls, (Strings{"enable off", "enable on"}));
    EXPECT_EQ(engine->lights.back(), light->GetLightNode());
}

TEST_F(LightManagerTest, AManagerOutlivingItsDatabaseTouchesNoLightOfIt)
{
    AddLight("sun");
    AddLight("moon");
    CAbsGameObjectDB::DeleteGOD();
    db = nullptr;
    engine->calls.clear();
    manager.reset();  // a freed light or database would be reported here
    EXPECT_TRUE(engine->calls.empty());
}

TEST_F(LightManagerTest, TheManagerGoingFirstTakesItsLightsOffAndLetsGoOfThem)
{
    CLight* light = AddLight("sun");
    engine->calls.clear();
    manager.reset();
    EXPECT_EQ(engine->calls, Strings{"enable off"});
    EXPECT_EQ(light->GetRefCount(), 1);
    // Lights made afterwards are no longer heard of.
    CLight* later = AddLight("later");
    EXPECT_EQ(later->GetRefCount(), 1);
}

}  // namespace
