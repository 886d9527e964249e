// Camera commands, run as script lines.
#include <gtest/gtest.h>

#include <string>

#include "core/PropertySet.h"
#include "engine3d/WorldNode.h"
#include "game/GameCommandFixture.h"
#include "geometry/math/Matrix3.h"
#include "god/Actor.h"
#include "engine3d/SGGameObject.h"
#include "god/Camera.h"
#include "god/GameObjectClass.h"

namespace {

CWorldNode* NodeOf(CGameObject* object) { return static_cast<CWorldNode*>(dynamic_cast<CSGGameObject*>(object)->GetNode()); }

class CameraCommands : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        Start();
        for (const char* name : {"cam_a", "cam_b"}) {
            CGOBCreateArgs args(name);
            cameras.push_back(dynamic_cast<CCamera*>(GetClassManager()->CreateObjectByName("CCamera", &args)));
            ASSERT_NE(cameras.back(), nullptr);
            ASSERT_NE(cameras.back()->GetNode(), nullptr);
        }
    }
    // An actor with a node at the position and the bounding radius given.
    static CActor* MakeActor(const std::string& name, const CVector3& position, float radius, bool withNode = true)
    {
        CGOBCreateArgs args(name);
        auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
        EXPECT_NE(actor, nullptr);
        if (withNode && !actor->GetNode()) actor->SetNode(new CWorldNode);
        if (withNode) {
            NodeOf(actor)->SetLocalPosition(position);
            NodeOf(actor)->SetBoundingSphere(0, 0, 0, radius);
        }
        return actor;
    }
    float SceneProperty(const char* name)
    {
        auto* scene = dynamic_cast<CPropertySet*>(game->GetScene());
        return scene ? scene->GetProperty(name).AsFloat() : -1.0f;
    }

    std::vector<CCamera*> cameras;
};

TEST_F(CameraCommands, ClipDistancesAndFieldOfViewReachEveryCameraAndTheScene)
{
    ASSERT_NE(game->GetScene(), nullptr);
    const struct {
        const char* line;
        int32_t result;
        float farClip, nearClip, fov;
        float sceneFar, sceneNear;
    } cases[] = {
        {"SetFarClipMultiplier 2", 0, 20000.0f, -1, -1, 20000.0f, -1},
        {"SetFarClip 5000", 0, 10000.0f, -1, -1, 10000.0f, -1},
        {"farclipmult 0", 0, 10000.0f, -1, -1, 10000.0f, -1},
        {"farclip -3", 0, 10000.0f, -1, -1, 10000.0f, -1},
        {"SetNearClip -2.5", 0, 10000.0f, -2.5f, -1, 10000.0f, -2.5f},
        {"nearclip 0.5", 0, 10000.0f, 0.5f, -1, 10000.0f, 0.5f},
        {"SetAllFOV 90", 0, 10000.0f, 0.5f, 1.5707963f, 10000.0f, 0.5f},
        {"allfov 60", 0, 10000.0f, 0.5f, 1.0471975f, 10000.0f, 0.5f},
        {"allfov", kCommandWrongArgumentCount, 10000.0f, 0.5f, 1.0471975f, 10000.0f, 0.5f},
        {"farclip 1, 2", kCommandWrongArgumentCount, 10000.0f, 0.5f, 1.0471975f, 10000.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.log, "");
        for (CCamera* camera : cameras) {
            EXPECT_FLOAT_EQ(camera->GetFarClip(), c.farClip);
            if (c.nearClip != -1) {
                EXPECT_FLOAT_EQ(camera->GetNearClip(), c.nearClip);
            }
            if (c.fov != -1) {
                EXPECT_NEAR(camera->GetFOV(), c.fov, 1e-6f);
            }
        }
        EXPECT_FLOAT_EQ(SceneProperty("farclip"), c.sceneFar);
        if (c.sceneNear != -1) {
            EXPECT_FLOAT_EQ(SceneProperty("nearclip"), c.sceneNear);
        }
    }
    EXPECT_FLOAT_EQ(game->GetFarClip(), 5000.0f);
    EXPECT_FLOAT_EQ(game->GetFarClipMultiplier(), 2.0f);
}

TEST_F(CameraCommands, CenterViewStandsFourRadiiBackAlongTheCamerasOwnYAxis)
{
    // The camera looks along world +X: its Y axis (row 1) is (1, 0, 0).
    CMatrix3 turned;
    turned.SetRow(0, CVector3(0, -1, 0));
    turned.SetRow(1, CVector3(1, 0, 0));
    turned.SetRow(2, CVector3(0, 0, 1));
    NodeOf(cameras[0])->SetLocalRotation(turned);
    MakeActor("big", CVector3(10, 20, 30), 10.0f);
    MakeActor("point", CVector3(10, 20, 30), 0.0f);
    MakeActor("ghost", CVector3(), 0.0f, false);
    auto* ship = MakeActor("ship", CVector3(), 1.0f);
    const struct {
        const char* line;
        const char* camera;
        CVector3 position;
        const char* log;
    } cases[] = {
        {"CenterView cam_a, big", "cam_a", {-30, 20, 30}, "INFO:  Camera \"cam_a\" centered on actor \"big\".\n"},
        {"cv cam_b, point", "cam_b", {10, 16, 30}, "INFO:  Camera \"cam_b\" centered on actor \"point\".\n"},
        {"cv cam_a, ghost", "cam_a", {-30, 20, 30}, ""},
        {"cv nobody, big", "cam_a", {-30, 20, 30}, "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
        {"cv cam_a, nobody", "cam_a", {-30, 20, 30}, "ERR:   Could not retrieve actor \"nobody\" from the GOD.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.log, c.log);
        auto* camera = dynamic_cast<CActor*>(Object(c.camera));
        ASSERT_NE(camera, nullptr);
        const float* at = NodeOf(camera)->GetLocalPosition();
        EXPECT_NEAR(at[0], c.position.x, 1e-4f);
        EXPECT_NEAR(at[1], c.position.y, 1e-4f);
        EXPECT_NEAR(at[2], c.position.z, 1e-4f);
    }
    const CMatrix3& kept = NodeOf(cameras[0])->GetLocalRotation();
    EXPECT_FLOAT_EQ(kept.m[1][0], 1.0f);
    EXPECT_FLOAT_EQ(kept.m[0][1], -1.0f);

    // A camera hung under another object is refused.
    auto* hung = new CCamera;
    hung->SetName("hung");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(hung, ship), 0);
    hung->OnCreate();
    EXPECT_EQ(Run("cv \"" + hung->GetFullName() + "\", big").log, "ERR:   The camera has a non-null parent.\n");
    EXPECT_EQ(Run("cv cam_a").result, kCommandWrongArgumentCount);
}

}  // namespace
