// The terrain drive: binding onto the ground, the throttle, turning, the
// height held over the ground by exact queries and the plane between them,
// the wandering offset, the slope limits and the script methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/MeshNode.h"
#include "motion/TerrainDriveCtrl.h"
#include "support/CraftFixture.h"
#include "support/MotionTestSupport.h"

namespace {

class TerrainDrive : public CraftFixture {
protected:
    CTerrainDriveCtrl* MakeDriver(const std::string& name, const char* className = "CTerrainDriveCtrl")
    {
        CGOBCreateArgs args(name);
        auto* driver = dynamic_cast<CTerrainDriveCtrl*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(driver, nullptr);
        return driver;
    }
    // Flat ground at the height under the whole play area.
    void AddFlatGround(float height)
    {
        SetFlag(AddScenegraph("ground", collisionfixture::MakeGridMeshNode(-500, -500, 1000, 4, height,
                                                                           kMeshNodeCollidable | kMeshNodeHeightProbes)),
                "terrain", true);
    }
    // Flat ground at 0 for y below 0, rising at the angle (radians) toward +y.
    void AddRamp(float angle)
    {
        auto* node = new CMeshNode;
        CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
        const float top = 500.0f * std::tan(angle);
        for (const auto& [y, z] : {std::pair{-500.0f, 0.0f}, std::pair{0.0f, 0.0f}, std::pair{500.0f, top}}) {
            sub->AddVertex(-500.0f, y, z);
            sub->AddVertex(500.0f, y, z);
        }
        for (uint16_t a : {uint16_t(0), uint16_t(2)}) {
            sub->AddTriangle(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2));
            sub->AddTriangle(static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2));
        }
        node->UpdateRadiusFromMesh();
        node->SetFlags(kMeshNodeCollidable | kMeshNodeHeightProbes);
        SetFlag(AddScenegraph("ramp", node), "terrain", true);
    }
    static void Feed(CTerrainDriveCtrl* driver, TestStick event) { driver->OnJoystickEvent(event, nullptr); }
    static CVector3 At(CActor* actor) { return CVector3::FromArray(GetNodeWorldPosition(actor->GetNode())); }
    static CVector3 Row(CActor* actor, int row)
    {
        return static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation().GetRow(row);
    }
    static void SetFloat(CGameObject* object, const char* name, float value)
    {
        ASSERT_EQ(object->SetBuiltinProperty(name, CValue(value)), 0) << name;
    }
    static float GetFloat(CGameObject* object, const char* name)
    {
        CValue value;
        EXPECT_EQ(object->GetBuiltinProperty(name, value), 0) << name;
        return value.AsFloat();
    }
};

TEST_F(TerrainDrive, AtRestWithoutSlopeLimitsNoGroundQueryMovesIt)
{
    AddFlatGround(10.0f);
    CCraft* tank = AddCraft("tank", kAffiliationHostile, CVector3(0, 0, 50));
    CTerrainDriveCtrl* driver = MakeDriver("drive");
    ASSERT_EQ(driver->SetActor(tank), 0);
    for (int i = 0; i < 5; ++i) driver->Update(16.0f, 100.0f);
    EXPECT_EQ(At(tank), CVector3(0, 0, 50));

    // A slope limit asks for the exact ground under the vehicle every frame.
    SetFloat(driver, "allowedupangle", 30.0f);
    driver->Update(16.0f, 100.0f);
    EXPECT_FLOAT_EQ(At(tank).z, 10.0f);
}

TEST_F(TerrainDrive, BindingSetsTheVehicleDownUnlessTheOffsetIsAnAbsoluteHeight)
{
    AddRamp(0.3f);  // bound over the ramp, the vehicle leans
    struct Case {
        const char* name;
        bool absolute;
        CVector3 expected;
        float tilt;  // the angle of the tilt quaternions
    };
    const Case cases[] = {
        {"over_terrain", false, CVector3(0, 100, 53), 0.3f},
        {"absolute", true, CVector3(0, 100, 50), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCraft* tank = AddCraft(c.name, kAffiliationHostile, CVector3(0, 100, 50));
        CTerrainDriveCtrl* driver = MakeDriver(std::string(c.name) + "_drive");
        SetFloat(driver, "offset", 3.0f);
        SetFloat(driver, "offset", 3.0f);  // the current offset follows the old base
        ASSERT_EQ(driver->GetCurrentOffset(), 3.0f);
        driver->SetBuiltinProperty("offsetiszrelative", CValue(c.absolute));
        ASSERT_EQ(driver->SetActor(tank), 0);
        EXPECT_EQ(At(tank), c.expected);
        EXPECT_EQ(driver->GetCraft(), tank);
        EXPECT_EQ(tank->GetFlightModel(), driver);
        CVector3 axis;
        float angle = 0.0f;
        CQuaternion::ToAxisAngle(driver->GetCurrentTilt(), axis, angle);
        EXPECT_NEAR(angle, c.tilt, 2e-3f);
        EXPECT_EQ(driver->GetTargetTilt().w, driver->GetCurrentTilt().w);
    }
}

TEST_F(TerrainDrive, TheExactQueryRunsOnOneFrameInFiveStaggeredByVehicle)
{
    AddFlatGround(10.0f);
    std::vector<std::pair<CTerrainDriveCtrl*, CCraft*>> vehicles;
    for (const char* name : {"first", "second"}) {
        CCraft* tank = AddCraft(name, kAffiliationHostile, CVector3(0, 0, 50));
        CTerrainDriveCtrl* driver = MakeDriver(std::string(name) + "_drive");
        driver->SetActor(tank);
        vehicles.emplace_back(driver, tank);
    }
    EXPECT_EQ(vehicles[1].first->GetFrameCounter(), (vehicles[0].first->GetFrameCounter() + 1) % 5);
    for (auto& [driver, tank] : vehicles) {
        const uint32_t start = driver->GetFrameCounter();
        std::vector<int> snapped;
        for (int frame = 0; frame < 10; ++frame) {
            // Lifted back each frame: between queries the height follows the
            // plane of the last normal through where the vehicle is.
            tank->SetPosition(CVector3(0, 0, 50));
            tank->SetVelocity(CVector3(0, 10, 0));
            driver->Update(16.0f, 100.0f);
            if (At(tank).z == 10.0f)
                snapped.push_back(frame);
            else
                EXPECT_FLOAT_EQ(At(tank).z, 50.0f) << frame;
        }
        const int first = static_cast<int>((5 - start % 5) % 5);
        EXPECT_EQ(snapped, (std::vector<int>{first, first + 5})) << driver->GetName();
    }
}

TEST_F(TerrainDrive, OffsetHoldsAtThrottleZeroAndSettlesOnTheBaseWithoutVariance)
{
    AddFlatGround(10.0f);
    CCraft* tank = AddCraft("tank", kAffiliationHostile, CVector3(0, -400, 10));
    CTerrainDriveCtrl* driver = MakeDriver("drive");
    driver->SetActor(tank);
    SetFloat(driver, "offset", 5.0f);
    EXPECT_EQ(driver->GetCurrentOffset(), 0.0f);
    EXPECT_EQ(driver->GetTargetOffset(), 5.0f);
    for (int i = 0; i < 10; ++i) driver->Update(16.0f, 100.0f);
    EXPECT_EQ(driver->GetCurrentOffset(), 0.0f);

    Feed(driver, Stick(0, 0, 1));
    for (int i = 0; i < 10; ++i) driver->Update(16.0f, 100.0f);  // 0.5 a step
    EXPECT_EQ(driver->GetCurrentOffset(), 5.0f);
    for (int i = 0; i < 10; ++i) {
        driver->Update(16.0f, 100.0f);
        EXPECT_EQ(driver->GetTargetOffset(), 5.0f);
        EXPECT_EQ(driver->GetCurrentOffset(), 5.0f);
    }
    EXPECT_GT(At(tank).y, -400.0f);
}

TEST_F(TerrainDrive, ButtonThrottleRampsUpAndDownInOneSecond)
{
    CCraft* tank = AddCraft("tank");
    CTerrainDriveCtrl* driver = MakeDriver("drive");
    driver->SetActor(tank);
    ExpectMethodSays(*driver, "ButtonThrottle", {}, 0, kLogInfo, "Terrain driver is now in button throttle mode.");
    Feed(driver, Stick(0, 0, 0.7f));
    EXPECT_EQ(driver->GetThrottle(), 0.0f);  // the third axis is not the throttle now

    CValueList none;
    EXPECT_EQ(driver->InvokeMethod("StartThrottle", none), 0);
    for (int i = 0; i < 9; ++i) driver->Update(16.0f, 100.0f);
    EXPECT_LT(driver->GetThrottle(), 1.0f);
    driver->Update(16.0f, 100.0f);
    EXPECT_EQ(driver->GetThrottle(), 1.0f);
    driver->Update(16.0f, 100.0f);
    EXPECT_EQ(driver->GetThrottle(), 1.0f);

    EXPECT_EQ(driver->InvokeMethod("EndThrottle", none), 0);
    for (int i = 0; i < 9; ++i) driver->Update(16.0f, 100.0f);
    EXPECT_GT(driver->GetThrottle(), 0.0f);
    driver->Update(16.0f, 100.0f);
    EXPECT_EQ(driver->GetThrottle(), 0.0f);

    ExpectMethodSays(*driver, "ButtonThrottle", {"0"}, 0, kLogInfo, "Terrain driver is now in z-axis throttle mode.");
    Feed(driver, Stick(0, 0, -0.5f));
    EXPECT_EQ(driver->GetThrottle(), 0.0f);
    Feed(driver, Stick(0, 0, 0.5f));
    EXPECT_EQ(driver->GetThrottle(), 0.5f);
}

TEST_F(TerrainDrive, ScriptMethodsSetTheirValuesAndRefuseOtherCounts)
{
    CTerrainDriveCtrl* driver = MakeDriver("drive");
    ExpectMethodSays(*driver, "SetTurnRate", {"90"}, 0, kLogInfo,
                     "Terrain driver yaw magnitude set to 90.000000 degrees.");
    EXPECT_FLOAT_EQ(driver->GetYawRate(), 1.5707963f);
    EXPECT_NEAR(GetFloat(driver, "yawrate"), 90.0f, 1e-4f);
    ExpectMethodSays(*driver, "SetMaxVelocity", {"12"}, 0, kLogInfo, "Terrain driver max velocity set to 12.000000.");
    EXPECT_EQ(driver->GetMaxVelocity(), 12.0f);
    ExpectMethodSays(*driver, "SetOffset", {"2"}, 0, kLogInfo, "Terrain driver height offset set to 2.000000 over terrain.");
    driver->SetBuiltinProperty("offsetiszrelative", CValue(true));
    ExpectMethodSays(*driver, "SetOffset", {"4"}, 0, kLogInfo,
                     "Terrain driver height offset set to 4.000000 in absolute Z.");
    EXPECT_EQ(driver->GetBaseOffset(), 4.0f);

    struct Case {
        const char* method;
        std::vector<const char*> args;
        uint8_t level;
        const char* line;
    };
    const Case cases[] = {
        {"SetMaxVelocity", {}, kLogError,
         "Bad terrain driver arguments specified: Specify one argument, the max velocity in meters per second."},
        {"SetTurnRate", {"1", "2"}, kLogError,
         "Bad terrain driver arguments specified: Specify one argument, the maximum yaw in degrees per second."},
        {"SetOffset", {}, kLogError, "Bad terrain driver arguments specified: Specify one argument, the offset in meters."},
        {"SetOffset", {"nan"}, kLogError,
         "Bad terrain driver arguments specified: Specify one argument, the offset in meters."},
        {"ButtonThrottle", {"1", "2"}, kLogInfo, "Try \"ButtonThrottle <bool>\" instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ExpectMethodSays(*driver, c.method, c.args, 0, c.level, c.line);
    }
    EXPECT_EQ(driver->GetMaxVelocity(), 12.0f);
    EXPECT_FLOAT_EQ(driver->GetYawRate(), 1.5707963f);
    EXPECT_EQ(driver->GetBaseOffset(), 4.0f);
    EXPECT_FALSE(driver->IsButtonThrottle());
}

TEST_F(TerrainDrive, SlopeLimitsAllowUpToTheLimitAndZeroAllowsAny)
{
    const float rampAngle = 0.4f;
    AddRamp(rampAngle);
    CVector3 probe(0, 10, 100);
    CVector3 normal(0, 0, 1);
    ASSERT_NE(task->GetTerrainHeight(probe, normal), 0);
    const float slope = FastAcos(std::clamp(normal.z / normal.Length(), -1.0f, 1.0f));
    ASSERT_NEAR(slope, rampAngle, 2e-3f);

    struct Case {
        const char* name;
        float heading;  // 0 faces up the ramp (+y), π down it
        float up, down;
        bool moves;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"up_at_the_limit", 0.0f, slope, 0.0f, true},
        {"up_past_the_limit", 0.0f, std::nextafter(slope, 0.0f), 0.0f, false},
        {"up_unlimited_with_a_down_limit", 0.0f, 0.0f, 0.01f, true},
        {"down_at_the_limit", pi, 0.01f, slope, true},
        {"down_past_the_limit", pi, 1.5f, std::nextafter(slope, 0.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the flat part facing the ramp, or on the ramp facing down it;
        // either way the last up vector (Z) differs from the ground ahead.
        const CVector3 start = c.heading == 0.0f ? CVector3(0, -1, 0) : CVector3(0, 100, 100 * std::tan(rampAngle));
        CCraft* tank = AddCraft(c.name, kAffiliationHostile, start);
        tank->Yaw(c.heading);
        CTerrainDriveCtrl* driver = MakeDriver(std::string(c.name) + "_drive");
        driver->SetActor(tank);
        driver->SetSlopeLimits(c.up, c.down);
        const CVector3 velocity = (c.heading == 0.0f ? CVector3(0, 1, 0) : CVector3(0, -1, 0)) * 20.0f;
        tank->SetVelocity(velocity);
        const CVector3 before = At(tank);
        driver->Update(16.0f, 100.0f);
        if (c.moves)
            EXPECT_NE(At(tank).y, before.y);
        else
            EXPECT_EQ(At(tank), before);
        EXPECT_FALSE(tank->GetVelocity() == velocity);  // the new velocity is kept either way
    }
}

TEST_F(TerrainDrive, WithoutACollisionTaskTheHeightIsKept)
{
    GetClassManager()->UnregisterObject("CollisionTask");
    CCraft* tank = AddCraft("tank", kAffiliationHostile, CVector3(0, 0, 50));
    CTerrainDriveCtrl* driver = MakeDriver("drive");
    SetFloat(driver, "offset", 3.0f);
    SetFloat(driver, "offset", 3.0f);
    driver->SetActor(tank);
    Feed(driver, Stick(0.5f, 0, 1));
    for (int i = 0; i < 10; ++i) {
        driver->Update(16.0f, 100.0f);
        EXPECT_EQ(At(tank).z, 50.0f) << i;
    }
    EXPECT_GT(At(tank).Length(), 5.0f);
    GetClassManager()->RegisterObject("CollisionTask", task);
}

TEST_F(TerrainDrive, AStepThatWouldLeaveTheNumbersIsSkipped)
{
    AddFlatGround(10.0f);
    CCraft* tank = AddCraft("tank", kAffiliationHostile, CVector3(0, 0, 10));
    CTerrainDriveCtrl* driver = MakeDriver("drive");
    driver->SetActor(tank);
    driver->SetMaxVelocity(3e38f);
    Feed(driver, Stick(1, 0, 1));
    for (int i = 0; i < 3; ++i) driver->Update(16.0f, 100.0f);
    EXPECT_TRUE(At(tank).IsFinite());
    EXPECT_TRUE(tank->GetVelocity().IsFinite());
    EXPECT_TRUE(Row(tank, 1).IsFinite());
    // Sensible again, it drives on.
    driver->SetMaxVelocity(30.0f);
    driver->Update(16.0f, 100.0f);
    EXPECT_GT(At(tank).Length(), 0.0f);
    EXPECT_TRUE(At(tank).IsFinite());
}

TEST_F(TerrainDrive, AnActorThatIsNoCraftIsNotDriven)
{
    AddFlatGround(10.0f);
    auto* buoy = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    ASSERT_NE(buoy, nullptr);
    buoy->SetNode(new CWorldNode);
    buoy->SetName("buoy");
    ASSERT_EQ(db->AddObject(buoy, nullptr), 0);
    buoy->SetPosition(CVector3(0, 0, 50));
    buoy->SetVelocity(CVector3(0, 10, 0));
    CTerrainDriveCtrl* driver = MakeDriver("drive");
    ASSERT_EQ(driver->SetActor(buoy), 0);
    EXPECT_EQ(driver->GetCraft(), nullptr);
    const uint32_t counter = driver->GetFrameCounter();
    Feed(driver, Stick(1, 0, 1));
    driver->Update(16.0f, 100.0f);
    EXPECT_EQ(At(buoy), CVector3(0, 0, 50));
    EXPECT_EQ(driver->GetFrameCounter(), counter);
}

TEST_F(TerrainDrive, ANoseStraightUpCountsAsHeadingZero)
{
    CCraft* tank = AddCraft("tank", kAffiliationHostile, CVector3(0, 0, 20));
    tank->Yaw(Deg(30));
    tank->Pitch(Deg(90));
    CTerrainDriveCtrl* driver = MakeDriver("drive");
    driver->SetActor(tank);
    driver->Update(16.0f, 100.0f);
    ExpectVector(Row(tank, 1), 0, 1, 0, 1e-6f);
    ExpectVector(Row(tank, 2), 0, 0, 1, 1e-6f);
}

}  // namespace
