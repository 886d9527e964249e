// The crafts' blob shadows: which crafts get one, how a shadow is laid on
// the ground below its craft, faded, stretched and turned, when it shows,
// and how shadows go with their crafts.
#include "actorctrl/ShadowCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "core/ClassManager.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/AbsMesh.h"
#include "geometry/Model.h"
#include "script/scene/Scene.h"
#include "storage/ResourceManager.h"
#include "support/CraftFixture.h"
#include "support/EngineName.h"

namespace {

constexpr float kGround = 10.0f;

class ShadowCtrlTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        RegisterEngineName(engine.get());
        resources = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        AddShadowModel("blob.pmdl");
        AddShadowModel("default.pmdl");
        AddShadowModel("blob.mdl");
        shadows = new CShadowCtrl();
        shadows->RaiseActivation();
        db->AddLifecycleSink(CCraft::kClassID, shadows);
    }
    void TearDown() override
    {
        delete shadows;
        UnregisterEngineName();
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("ResMgr");
        resources.reset();
    }
    // A packed model: a model node whose one level is a small mesh.
    void AddShadowModel(const std::string& name)
    {
        auto* root = new CModelNode;
        auto* mesh = new CMeshNode;
        mesh->GetMesh()->AddSubMesh()->AddVertex(1, 1, 0);
        mesh->UpdateRadiusFromMesh();
        root->AddLODChild(mesh, 0, 0);
        auto* model = new CModel(CModel::kResTypePackedModel);
        model->SetName(name);
        model->SetRoot(root);
        ASSERT_EQ(resources->AddResource(model), 0);
    }
    CCraft* AddShadowedCraft(const std::string& name, const CVector3& position, const char* model = "blob.pmdl")
    {
        BeforeAdding([model](CCraft& craft) { craft.SetProperty("shadowmodel", CValue(model)); });
        return AddCraft(name, kAffiliationHostile, position);
    }
    CShadowCtrl::CShadow& ShadowOf(CCraft* craft)
    {
        const CShadowCtrl::CShadow* shadow = shadows->FindShadow(craft);
        EXPECT_NE(shadow, nullptr);
        return const_cast<CShadowCtrl::CShadow&>(*shadow);
    }
    // Flat terrain under the whole test area at that height.
    void AddGround(float height)
    {
        CScenegraph* ground = AddScenegraph(
            "ground", collisionfixture::MakeGridMeshNode(-500, -500, 1000, 4, height,
                                                         kMeshNodeCollidable | kMeshNodeHeightProbes));
        SetFlag(ground, "terrain", true);
    }
    static uint8_t AlphaOf(const CShadowCtrl::CShadow& shadow) { return shadow.mpNode->GetMesh()->GetAlpha(); }

    std::unique_ptr<CResourceManager> resources;
    CShadowCtrl* shadows = nullptr;
};

TEST_F(ShadowCtrlTest, OnlyCraftsWithAPackedShadowModelGetAShadow)
{
    AddGround(kGround);
    CCraft* plain = AddCraft("plain", kAffiliationHostile, CVector3(0, 0, 20));
    CCraft* wrongKind = AddShadowedCraft("wrongkind", CVector3(0, 0, 20), "blob.mdl");
    CCraft* missing = AddShadowedCraft("missing", CVector3(0, 0, 20), "nothing.pmdl");
    CCraft* blob = AddShadowedCraft("blob", CVector3(0, 0, 20));
    EXPECT_EQ(shadows->FindShadow(plain), nullptr);
    EXPECT_EQ(shadows->FindShadow(wrongKind), nullptr);
    EXPECT_EQ(shadows->FindShadow(missing), nullptr);
    ASSERT_EQ(shadows->GetShadows().size(), 1u);
    const CShadowCtrl::CShadow& shadow = ShadowOf(blob);
    EXPECT_TRUE(shadow.mpNode->IsHidden());  // until it is placed
    EXPECT_EQ(shadow.mpNode->GetParent(), engine->GetWorldRootNode());
    // An empty name takes the default model when asked for directly.
    EXPECT_TRUE(shadows->CreateShadow(plain));
}

TEST_F(ShadowCtrlTest, NoShadowIsMadeWhileInactive)
{
    shadows->LowerActivation();
    CCraft* craft = AddShadowedCraft("craft", CVector3(0, 0, 20));
    EXPECT_EQ(shadows->FindShadow(craft), nullptr);
}

TEST_F(ShadowCtrlTest, ActiveOnlyWhileTheSceneHasGround)
{
    CScene scene;
    GetClassManager()->RegisterObject("Scene", &scene);
    shadows->LowerActivation();
    shadows->SetName("_ShadowCtrl");
    shadows->SetVolatile(false);
    ASSERT_EQ(db->AddObject(shadows, nullptr), 0);
    EXPECT_EQ(shadows->GetScene(), &scene);
    EXPECT_TRUE(scene.HasSink(shadows));

    CSceneChangeEvent event;
    event.pScene = &scene;
    event.ucKind = CSceneChangeEvent::kTerrainDone;
    scene.SendEvent(event);
    EXPECT_FALSE(shadows->IsActive());  // no ground yet
    scene.AddProperty("terrain", CValue("ground"));
    scene.ApplyWorldLimitDefaults();
    ASSERT_TRUE(scene.GetTerrainFlag());
    scene.SendEvent(event);
    scene.SendEvent(event);
    EXPECT_EQ(shadows->GetActivationCount(), 2u);  // every event with ground counts
    CSceneChangeEvent none;  // a scene without ground stops it at once
    none.pScene = nullptr;
    scene.SendEvent(none);
    EXPECT_EQ(shadows->GetActivationCount(), 0u);

    // Leaving the database leaves the scene, which may go first.
    ASSERT_EQ(db->DestroyObjectByNetID(shadows->GetNetID()), 0);
    EXPECT_EQ(shadows->GetScene(), nullptr);
    EXPECT_FALSE(scene.HasSink(shadows));
    GetClassManager()->UnregisterObject("Scene");
}

TEST_F(ShadowCtrlTest, CraftsOfOneModelHoldTheirOwnNodes)
{
    CCraft* a = AddShadowedCraft("a", CVector3(0, 0, 20));
    CCraft* b = AddShadowedCraft("b", CVector3(5, 0, 20));
    EXPECT_NE(ShadowOf(a).mpNode, ShadowOf(b).mpNode);
}

// The height of the craft above the ground and what its shadow shows.
struct SHeightCase {
    const char* name;
    float height;
    bool hidden;
    int alpha;
};

void PrintTo(const SHeightCase& c, std::ostream* os) { *os << c.name; }

class ShadowHeight : public ShadowCtrlTest, public testing::WithParamInterface<SHeightCase> {};

TEST_P(ShadowHeight, FadesWithHeightAndHidesAboveTheEndOrBelowGround)
{
    AddGround(kGround);
    CCraft* craft = AddShadowedCraft("craft", CVector3(20, 30, kGround + GetParam().height));
    CShadowCtrl::CShadow& shadow = ShadowOf(craft);
    shadows->PlaceShadow(shadow);
    EXPECT_EQ(shadow.mpNode->IsHidden(), GetParam().hidden);
    if (GetParam().hidden) return;
    EXPECT_EQ(AlphaOf(shadow), GetParam().alpha);
    const float* p = GetNodeWorldPosition(shadow.mpNode);
    EXPECT_NEAR(p[0], 20.0f, 1e-4f);
    EXPECT_NEAR(p[1], 30.0f, 1e-4f);
    EXPECT_NEAR(p[2], kGround + 1.0f, 1e-4f);  // "shadowheight"
}

INSTANTIATE_TEST_SUITE_P(Heights, ShadowHeight,
                         testing::Values(SHeightCase{"Low", 1.5f, false, 255}, SHeightCase{"Halfway", 202.0f, false, 127},
                                         SHeightCase{"AtTheEnd", 402.0f, false, 0},
                                         SHeightCase{"AboveTheEnd", 403.0f, true, 0},
                                         SHeightCase{"BelowGround", -1.0f, true, 0}),
                         [](const testing::TestParamInfo<SHeightCase>& info) { return std::string(info.param.name); });

TEST_F(ShadowCtrlTest, StartAtOrAboveEndKeepsTheShadowOpaque)
{
    AddGround(kGround);
    CCraft* craft = AddShadowedCraft("craft", CVector3(0, 0, kGround + 300.0f));
    shadows->SetProperty("startalphaheight", CValue(500.0f));
    CShadowCtrl::CShadow& shadow = ShadowOf(craft);
    EXPECT_EQ(shadow.mfFadeSlope, 0.0f);
    EXPECT_EQ(shadow.mfStartAlpha, 500.0f);
    shadows->PlaceShadow(shadow);
    EXPECT_FALSE(shadow.mpNode->IsHidden());
    EXPECT_EQ(AlphaOf(shadow), 255);
}

TEST_F(ShadowCtrlTest, NoGroundHidesTheShadow)
{
    CCraft* craft = AddShadowedCraft("craft", CVector3(0, 0, 20));
    CShadowCtrl::CShadow& shadow = ShadowOf(craft);
    shadow.mpNode->SetHiddenFlag(false);
    shadows->PlaceShadow(shadow);
    EXPECT_TRUE(shadow.mpNode->IsHidden());
}

TEST_F(ShadowCtrlTest, LevelFlightGivesTheBaseScaleAndABankTheMinimum)
{
    AddGround(kGround);
    shadows->SetProperty("basescale", CValue(2.0f));
    CCraft* level = AddShadowedCraft("level", CVector3(0, 0, 20));
    CShadowCtrl::CShadow& flat = ShadowOf(level);
    shadows->PlaceShadow(flat);
    const float* scale = flat.mpNode->GetLocalScale();
    EXPECT_NEAR(scale[0], 2.0f, 1e-4f);
    EXPECT_NEAR(scale[1], 2.0f, 1e-4f);
    EXPECT_NEAR(scale[2], 1.0f, 1e-4f);

    // Banked 90 degrees about its forward axis: its right axis points
    // straight up and lies on the normal.
    CCraft* banked = AddShadowedCraft("banked", CVector3(50, 0, 20));
    CMatrix3 bank;
    CMatrix3::SetAxisAngle(bank, CVector3(0, 1, 0), 1.5707964f);
    static_cast<CWorldNode*>(banked->GetNode())->SetLocalRotation(bank);
    CShadowCtrl::CShadow& steep = ShadowOf(banked);
    shadows->PlaceShadow(steep);
    scale = steep.mpNode->GetLocalScale();
    EXPECT_NEAR(scale[0], 0.2f * 2.0f, 1e-4f);
    EXPECT_NEAR(scale[1], 2.0f, 1e-4f);
    // The shadow still points the way the craft flies, flat on the ground.
    const CMatrix3& turn = steep.mpNode->GetLocalRotation();
    EXPECT_NEAR(turn.GetRow(1).y, 1.0f, 1e-4f);
    EXPECT_NEAR(turn.GetRow(2).z, 1.0f, 1e-4f);
}

TEST_F(ShadowCtrlTest, DestroyedCraftLosesItsShadowEvenWhileInactive)
{
    CCraft* craft = AddShadowedCraft("craft", CVector3(0, 0, 20));
    AddShadowedCraft("other", CVector3(5, 0, 20));
    shadows->LowerActivation();
    ASSERT_FALSE(shadows->IsActive());
    ASSERT_EQ(db->DestroyObjectByNetID(craft->GetNetID()), 0);
    ASSERT_EQ(shadows->GetShadows().size(), 1u);
    EXPECT_NE(shadows->GetShadows()[0]->mpActor, craft);
}

TEST_F(ShadowCtrlTest, OnlyTheViewsThatSeeBelowTheCraftShowItsShadow)
{
    AddGround(kGround);
    auto* camera = new CCameraNode;
    camera->SetLocalPosition(0, -200, 100);  // looking along +y
    engine->SetViewportCamera(camera, 0);
    CCraft* ahead = AddShadowedCraft("ahead", CVector3(0, 0, 40));
    CCraft* behind = AddShadowedCraft("behind", CVector3(0, -400, 40));
    CShadowCtrl::CShadow& seen = ShadowOf(ahead);
    CShadowCtrl::CShadow& unseen = ShadowOf(behind);

    EXPECT_EQ(shadows->Update(16.0f, 0.0f), 0);  // the clock stands: nothing
    EXPECT_TRUE(seen.mpNode->IsHidden());
    EXPECT_FALSE(seen.mbPlaced);

    EXPECT_EQ(shadows->Update(16.0f, 16.0f), 0);
    EXPECT_FALSE(seen.mpNode->IsHidden());
    EXPECT_NEAR(GetNodeWorldPosition(seen.mpNode)[2], kGround + 1.0f, 1e-4f);
    EXPECT_TRUE(unseen.mpNode->IsHidden());
    EXPECT_FALSE(unseen.mbPlaced);

    // Climbing above the end height hides it; standing still there keeps it
    // hidden, and coming down shows it again.
    ahead->SetPosition(CVector3(0, 0, kGround + 450.0f));
    shadows->Update(16.0f, 16.0f);
    EXPECT_TRUE(seen.mpNode->IsHidden());
    shadows->Update(16.0f, 16.0f);
    EXPECT_TRUE(seen.mpNode->IsHidden());
    ahead->SetPosition(CVector3(0, 0, 40));
    shadows->Update(16.0f, 16.0f);
    EXPECT_FALSE(seen.mpNode->IsHidden());
}

TEST_F(ShadowCtrlTest, HiddenCraftHidesItsShadow)
{
    AddGround(kGround);
    CCraft* craft = AddShadowedCraft("craft", CVector3(0, 0, 20));
    CShadowCtrl::CShadow& shadow = ShadowOf(craft);
    shadows->PlaceShadow(shadow);
    ASSERT_FALSE(shadow.mpNode->IsHidden());
    craft->SetHidden(true);
    shadows->PlaceShadow(shadow);
    EXPECT_TRUE(shadow.mpNode->IsHidden());
}

TEST_F(ShadowCtrlTest, PropertiesReachEveryShadow)
{
    CCraft* craft = AddShadowedCraft("craft", CVector3(0, 0, 20));
    const struct {
        const char* key;
        float value;
        float CShadowCtrl::CShadow::*field;
    } kCases[] = {
        {"shadowheight", 3.0f, &CShadowCtrl::CShadow::mfHeight},
        {"startalphaheight", 10.0f, &CShadowCtrl::CShadow::mfStartAlpha},
        {"endalphaheight", 110.0f, &CShadowCtrl::CShadow::mfEndAlpha},
        {"minscale", 0.5f, &CShadowCtrl::CShadow::mfMinScale},
        {"basescale", 4.0f, &CShadowCtrl::CShadow::mfBaseScale},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(shadows->SetProperty(c.key, CValue(c.value)), 0) << c.key;
        EXPECT_FLOAT_EQ(shadows->GetProperty(c.key).AsFloat(), c.value) << c.key;
        EXPECT_FLOAT_EQ(ShadowOf(craft).*c.field, c.value) << c.key;
    }
    EXPECT_FLOAT_EQ(ShadowOf(craft).mfFadeSlope, 0.01f);
    CPropertyMap map;
    shadows->GetBuiltinProperties(map);
    for (const auto& c : kCases) EXPECT_FLOAT_EQ(map[c.key].AsFloat(), c.value) << c.key;
}

TEST_F(ShadowCtrlTest, SettingsThatAreNotFiniteNumbersAreIgnored)
{
    // A height that is not a number would put a shown shadow nowhere.
    AddGround(kGround);
    CCraft* craft = AddShadowedCraft("craft", CVector3(0, 0, 20));
    const float kDefaults[] = {1.0f, 2.0f, 402.0f, 0.2f, 1.0f};
    const char* const kKeys[] = {"shadowheight", "startalphaheight", "endalphaheight", "minscale", "basescale"};
    for (const CValue& bad : {CValue(std::nanf("")), CValue(INFINITY), CValue(-INFINITY), CValue("nan")})
        for (size_t i = 0; i < std::size(kKeys); ++i) {
            SCOPED_TRACE(kKeys[i] + (" = " + bad.ToString()));
            shadows->SetProperty(kKeys[i], bad);
            EXPECT_EQ(shadows->GetProperty(kKeys[i]).AsFloat(), kDefaults[i]);
        }
    CShadowCtrl::CShadow& shadow = ShadowOf(craft);
    EXPECT_EQ(shadow.mfHeight, 1.0f);
    EXPECT_EQ(shadow.mfFadeSlope, 1.0f / 400.0f);
    shadows->PlaceShadow(shadow);
    ASSERT_FALSE(shadow.mpNode->IsHidden());
    EXPECT_NEAR(GetNodeWorldPosition(shadow.mpNode)[2], kGround + 1.0f, 1e-4f);
}

TEST_F(ShadowCtrlTest, CleanupTakesEveryShadowOutOfTheWorld)
{
    CSGNode* world = engine->GetWorldRootNode();
    const uint32_t before = world->GetNumChildren();
    AddShadowedCraft("a", CVector3(0, 0, 20));
    AddShadowedCraft("b", CVector3(5, 0, 20));
    ASSERT_EQ(world->GetNumChildren(), before + 2);
    shadows->Cleanup();
    EXPECT_TRUE(shadows->GetShadows().empty());
    EXPECT_EQ(world->GetNumChildren(), before);
}

}  // namespace
