#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine3d/CameraNode.h"
#include "god/ActorTestSupport.h"
#include "god/Camera.h"
#include "support/CaptureStdout.h"

namespace {
const char kFovRefusal[] = "INFO:  Field of view angle must be between 0 and 180 degrees.\n";

using CameraTest = ActorFixture;

TEST_F(CameraTest, CreatedByNameItHangsItsNodeUnderTheDynamicGraph)
{
    CCamera* camera = Create<CCamera>("CCamera", "cam");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetClass(), nullptr);
    EXPECT_STREQ(camera->GetClass()->GetClassName(), "CCamera");
    EXPECT_EQ(camera->GetDispatchName(), "CCamera");
    EXPECT_EQ(camera->GetClassID(), 16010u);
    EXPECT_TRUE(camera->IsKindOf(16010));
    EXPECT_TRUE(camera->IsKindOf(16008));
    EXPECT_TRUE(camera->IsKindOf(15005));
    ASSERT_NE(camera->GetCameraNode(), nullptr);
    EXPECT_EQ(camera->GetNode()->GetParent(), engine->GetDynamicRootNode());
    EXPECT_EQ(camera->GetNode()->GetRefCount(), 1);
    EXPECT_FALSE(camera->GetNode()->IsHidden());
    // Cameras move like any actor.
    camera->SetPosition(CVector3(0, -10, 0));
    camera->LookAt(CVector3(0, 0, 0));
    CVector3 forward;
    camera->GetForwardVector(forward);
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
}

TEST_F(CameraTest, FieldOfViewIsSetInDegreesAndKeptInRadians)
{
    CCamera* camera = Create<CCamera>("CCamera", "cam");
    ASSERT_EQ(camera->SetProperty("fov", CValue(90.0f)), 0);
    EXPECT_FLOAT_EQ(camera->GetFOV(), 1.5707963f);
    EXPECT_FLOAT_EQ(camera->GetCameraNode()->GetFOV(), 1.5707963f);
    EXPECT_FLOAT_EQ(camera->GetProperty("FOV").AsFloat(), 90.0f);

    const float refused[] = {0.0f, 180.0f, -5.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float degrees : refused) {
        CaptureStdout out;
        EXPECT_EQ(camera->SetBuiltinProperty("fov", CValue(degrees)), kPropertyRefused) << degrees;
        EXPECT_EQ(out.Take(), kFovRefusal) << degrees;
        EXPECT_FLOAT_EQ(camera->GetFOV(), 1.5707963f) << degrees;
    }
    {
        CaptureStdout out;
        EXPECT_EQ(camera->SetProperty("fov", CValue("180")), 1);
        EXPECT_EQ(out.Take(), kFovRefusal);
    }
    ASSERT_EQ(camera->SetProperty("fov", CValue("179.9")), 0);
    EXPECT_NEAR(camera->GetFOV(), 179.9f * 0.017453292f, 1e-6f);
}

TEST_F(CameraTest, ClippingDistancesAreProperties)
{
    CCamera* camera = Create<CCamera>("CCamera", "cam");
    ASSERT_EQ(camera->SetProperty("Near Z", CValue(0.5f)), 0);
    ASSERT_EQ(camera->SetProperty("far z", CValue("2500")), 0);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 0.5f);
    EXPECT_FLOAT_EQ(camera->GetCameraNode()->GetFarZ(), 2500.0f);
    EXPECT_FLOAT_EQ(camera->GetProperty("near z").AsFloat(), 0.5f);
    camera->SetNearClip(2.0f);
    camera->SetFarClip(100.0f);
    camera->SetFOV(1.0f);

    CPropertyMap all;
    camera->GetProperties(all);
    EXPECT_FLOAT_EQ(all["near z"].AsFloat(), 2.0f);
    EXPECT_FLOAT_EQ(all["far z"].AsFloat(), 100.0f);
    EXPECT_FLOAT_EQ(all["fov"].AsFloat(), 57.29578f);
    EXPECT_EQ(all["collision"].ToString(), "NonParticipant");  // the actor's part follows
}

TEST_F(CameraTest, ItsPropertiesCannotBeAddedAsStoredOnes)
{
    CCamera* camera = Create<CCamera>("CCamera", "cam");
    EXPECT_EQ(camera->AddProperty("FOV", CValue(10.0f)), 1);
    EXPECT_EQ(camera->AddProperty("near z", CValue(10.0f)), 1);
    EXPECT_EQ(camera->AddProperty(" far Z ", CValue(10.0f)), 1);
    EXPECT_EQ(camera->AddProperty("velocitymag", CValue(10.0f)), 1);
    EXPECT_EQ(camera->AddProperty("zoom", CValue(2.0f)), 0);
    EXPECT_NE(camera->GetFOV(), 10.0f * 0.017453292f);
}

TEST_F(CameraTest, PropertyNamesHoldTheCameraActorAndGameObjectNames)
{
    CCamera* camera = Create<CCamera>("CCamera", "cam");
    camera->AddProperty("zoom", CValue(2.0f));
    CPropertyNameSet names;
    camera->GetAllPropertyNames(names);
    for (const char* name : {"near z", "far z", "fov", "collision", "velocitymag", "transparency", "affiliation",
                             "hidden", "enabled", "zoom"})
        EXPECT_EQ(names.count(name), 1u) << name;
    // The camera's names live in no static set.
    EXPECT_EQ(camera->GetBuiltinPropertyNames().count("fov"), 0u);
}

TEST_F(CameraTest, CreatedHiddenItsNodeIsHidden)
{
    CActor* parent = MakeActor("ship");
    parent->SetHidden(true);
    auto* camera = new CCamera;
    camera->SetName("cam_c");
    ASSERT_EQ(db->AddObject(camera, parent), 0);
    camera->OnCreate();
    ASSERT_NE(camera->GetNode(), nullptr);
    EXPECT_TRUE(camera->GetNode()->IsHidden());
}

TEST_F(CameraTest, WithoutANodeItReadsZeroAndChangesNothing)
{
    CCamera camera;
    EXPECT_EQ(camera.GetFOV(), 0.0f);
    EXPECT_EQ(camera.SetFOV(1.0f), 1);
    EXPECT_EQ(camera.GetNearClip(), 0.0f);
    camera.SetNearClip(3.0f);
    camera.SetFarClip(3.0f);
    EXPECT_EQ(camera.GetProperty("near z").AsFloat(), 0.0f);
    EXPECT_EQ(camera.GetProperty("fov").AsFloat(), 0.0f);
    EXPECT_EQ(camera.SetProperty("fov", CValue(45.0f)), 0);
    EXPECT_EQ(camera.GetFOV(), 0.0f);
    CaptureStdout out;
    EXPECT_EQ(camera.SetProperty("fov", CValue(-1.0f)), 1);
    EXPECT_EQ(out.Take(), kFovRefusal);
}

TEST_F(CameraTest, EveryLoadMakesANewNode)
{
    CCamera* camera = Create<CCamera>("CCamera", "cam");
    CSGNode* root = engine->GetDynamicRootNode();
    const uint32_t children = root->GetNumChildren();
    camera->SetProperty("fov", CValue(30.0f));
    ASSERT_EQ(camera->LoadDefaultModel(), 0);
    EXPECT_EQ(root->GetNumChildren(), children);
    EXPECT_FLOAT_EQ(camera->GetFOV(), CCameraNode::kDefaultFOV);
}

}  // namespace
