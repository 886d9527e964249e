// The chase, orbit and track cameras and their registrations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "collision/CollisionTask.h"
#include "core/CommandSource.h"
#include "core/Factory.h"
#include "core/ValueList.h"
#include "engine3d/MeshNode.h"
#include "geometry/math/Angles.h"
#include "input/InputEvent.h"
#include "motion/AbstractOrbitCtrl.h"
#include "motion/ChaseCtrl.h"
#include "support/CameraFixture.h"
#include "motion/MovingOrbitCtrl.h"
#include "motion/TrackCtrl.h"
#include "script/scene/Scene.h"
#include "support/CaptureStdout.h"
#include "support/CollisionFixture.h"
#include "support/CountingMemoryHooks.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

struct SMouse : CMouseEvent {
    SMouse(float x, float y) : x(x), y(y) {}
    float GetX() const override { return x; }
    float GetY() const override { return y; }
    float x;
    float y;
};

CKeyboardEvent Key(uint8_t code, bool pressed)
{
    return CKeyboardEvent(pressed ? CKeyboardEvent::kKeyPressed : CKeyboardEvent::kKeyReleased, code);
}

class CameraCtrls : public CameraFixture {
protected:
    // An actor whose node is a box, so it has a bounding radius.
    CActor* MakeBox(const std::string& name, float half, const CVector3& position)
    {
        CActor* actor = Create<CActor>("CActor", name);
        CMeshNode* node = collisionfixture::MakeBoxMeshNode(half, 0);
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        actor->SetPosition(position);
        node->GetBoundingSphere();
        return actor;
    }
    template <class T>
    T* Controller(const char* className, const std::string& name, CActor* camera)
    {
        T* controller = Create<T>(className, name);
        controller->SetActor(camera);
        return controller;
    }
};

TEST_F(CameraCtrls, EachCameraClassIsCreatedByNameAndByIdWithItsCategories)
{
    struct SRow {
        const char* name;
        uint32_t id;
        uint32_t base;
        bool bindController;
    };
    const SRow rows[] = {
        {"CChaseCtrl", 21000, 16014, true},         {"CChaseTerrainCtrl", 21034, 21000, true},
        {"CAbstractOrbitCtrl", 21015, 16014, false}, {"CMovingOrbitCtrl", 21026, 16014, true},
        {"CMovingOrbitTerrainCtrl", 21032, 21026, true}, {"CTrackCtrl", 21005, 16014, true},
        {"CTrackTerrainCtrl", 21033, 21005, true},
    };
    CClassManager* manager = GetClassManager();
    for (const SRow& row : rows) {
        CZOVObject* byName = manager->CreateObjectByName(row.name, nullptr);
        CZOVObject* byId = manager->CreateObject(row.id, nullptr);
        ASSERT_NE(byName, nullptr) << row.name;
        ASSERT_NE(byId, nullptr) << row.name;
        EXPECT_EQ(byName->GetClassID(), row.id) << row.name;
        EXPECT_EQ(byId->GetClassID(), row.id) << row.name;
        EXPECT_TRUE(byName->IsKindOf(row.base) && byName->IsKindOf(16014)) << row.name;
        CFactory* factory = manager->FindFactory(row.id);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->HasCategory("GOBClass")) << row.name;
        EXPECT_EQ(factory->HasCategory("BindController"), row.bindController) << row.name;
        manager->DestroyObject(byName);
        manager->DestroyObject(byId);
    }
}

// --- Chase ---

TEST_F(CameraCtrls, TheChaseZoomStopsAtItsFloorAndTheFocusMayCarryItsOwn)
{
    CActor* camera = MakeActor("camera");
    CActor* craft = MakeActor("craft", CVector3(0, 0, 0));
    auto* chase = Controller<CChaseCtrl>("CChaseCtrl", "_chase", camera);
    chase->Bind("focus", craft);
    EXPECT_FLOAT_EQ(chase->GetZoom(), 15.0f);
    EXPECT_EQ(chase->InvokeMethod("BeginZoomIn", CValueList()), 0);
    for (int i = 0; i < 20; ++i) chase->Update(100.0f, 100.0f);
    EXPECT_FLOAT_EQ(chase->GetZoom(), CChaseCtrl::kMinZoom);

    CActor* big = MakeActor("big");
    big->SetProperty("chasezoom", CValue(30.0f));
    chase->Bind("focus", big);
    EXPECT_FLOAT_EQ(chase->GetZoom(), 30.0f);
    EXPECT_FLOAT_EQ(chase->GetProperty("zoom").AsFloat(), 30.0f);
    chase->SetProperty("rollspring", CValue(4.0f));
    EXPECT_FLOAT_EQ(chase->GetProperty("rollspring").AsFloat(), 4.0f);
}

// A view change in play binds the chase to its focus again: reading the
// focus's five chase settings builds no names.
TEST_F(CameraCtrls, AChaseBindReadsTheFocusSettingsWithoutAllocating)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CActor* camera = MakeActor("camera");
    CActor* craft = MakeActor("craft", CVector3(0, 0, 0));
    const char* settings[] = {"chasezoom", "chaseelevation", "chasefocaldistance", "chaseheadingspring",
                              "chaserollspring"};
    for (const char* name : settings) craft->SetProperty(name, CValue(20.0f));
    auto* chase = Controller<CChaseCtrl>("CChaseCtrl", "_chase", camera);
    chase->Bind("focus", craft);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        chase->Bind("focus", craft);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_FLOAT_EQ(chase->GetZoom(), 20.0f);
    EXPECT_FLOAT_EQ(chase->GetProperty("focaldistance").AsFloat(), 20.0f);
}

TEST_F(CameraCtrls, AChaseOfAStraightFlightKeepsItsOffsetOnGameOrWallClockTime)
{
    CActor* camera = MakeActor("camera");
    CActor* craft = MakeActor("craft", CVector3(0, 0, 0));
    auto* chase = Controller<CChaseCtrl>("CChaseCtrl", "_chase", camera);
    chase->Bind("focus", craft);
    // Bound: zoom behind, elevation above.
    EXPECT_NEAR(PositionOf(camera).y, -15.0f, 1e-4f);
    EXPECT_NEAR(PositionOf(camera).z, 5.0f, 1e-4f);
    for (int i = 1; i <= 10; ++i) {
        craft->SetPosition(CVector3(0, 10.0f * i, 0));
        chase->Update(16.0f, 16.0f);
    }
    EXPECT_NEAR(PositionOf(camera).x, 0.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(camera).y, 100.0f - 15.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(camera).z, 5.0f, 1e-3f);

    // A paused game clock holds the camera; on wall-clock time it follows.
    craft->SetPosition(CVector3(0, 200, 0));
    chase->Update(16.0f, 0.0f);
    EXPECT_NEAR(PositionOf(camera).y, 85.0f, 1e-3f);
    {
        CaptureStdout out;
        CValueList args;
        args.Add(CValue(int32_t{0}));
        chase->InvokeMethod("UseGameTime", args);
        EXPECT_EQ(out.Take(), "INFO:  Chase controller is now using wall-clock time.\n");
    }
    chase->Update(16.0f, 0.0f);
    EXPECT_NEAR(PositionOf(camera).y, 185.0f, 1e-3f);
}

TEST_F(CameraCtrls, TheHeadingSpringClosesItsShareOfTheAngleEachUpdate)
{
    CActor* camera = MakeActor("camera");
    CActor* craft = MakeActor("craft", CVector3(0, 0, 0));
    auto* chase = Controller<CChaseCtrl>("CChaseCtrl", "_chase", camera);
    chase->SetProperty("elevation", CValue(0.0f));
    chase->Bind("focus", craft);
    // The craft turns 90 degrees at once.
    craft->Yaw(-kPi / 2);
    chase->Update(1000.0f / 60.0f, 1000.0f / 60.0f);  // the previous rotation is the old one
    const float dt = 1.0f / 60.0f;
    CVector3 before = PositionOf(camera);
    chase->Update(1000.0f * dt, 1000.0f * dt);
    CVector3 after = PositionOf(camera);
    CVector3 forward;
    craft->GetForwardVector(forward);
    const CVector3 behind = forward * -1.0f;
    ASSERT_NEAR(std::fabs(behind.x), 1.0f, 1e-3f);
    const float angleBefore = std::acos(CVector3::Dot(CVector3::Normalize(before), behind));
    const float angleAfter = std::acos(CVector3::Dot(CVector3::Normalize(after), behind));
    EXPECT_NEAR(angleAfter, angleBefore * (1.0f - 0.5f * 13.0f * dt), 0.01f);
    EXPECT_NEAR(after.Length(), 15.0f, 1e-2f);
}

TEST_F(CameraCtrls, ChaseScriptMethodsReportBadArguments)
{
    CActor* camera = MakeActor("camera");
    auto* chase = Controller<CChaseCtrl>("CChaseCtrl", "_chase", camera);
    CaptureStdout out;
    CValueList none;
    chase->InvokeMethod("SetZoomDamping", none);
    CValueList two;
    two.Add(CValue(int32_t{1}));
    two.Add(CValue(int32_t{2}));
    chase->InvokeMethod("UseGameTime", two);
    EXPECT_EQ(out.Take(), "INFO:  Specify zoom damping as a single floating-point argument.\n"
                          "INFO:  Call UseGameTime [ boolean ]: there is one optional argument.\n");
    EXPECT_FLOAT_EQ(chase->GetZoomDamping(), 0.9f);
    EXPECT_TRUE(chase->IsUsingGameTime());
}

// --- Orbits ---

TEST_F(CameraCtrls, AnAbstractOrbitStartsFromTheFocusSizeOrFromWhereTheCameraIs)
{
    CActor* camera = MakeActor("camera", CVector3(0, -10, 0));
    CActor* focus = MakeBox("focus", 5.0f / std::sqrt(3.0f), CVector3(0, 0, 0));
    auto* orbit = Controller<CAbstractOrbitCtrl>("CAbstractOrbitCtrl", "_orbit", camera);
    ASSERT_GT(focus->GetBoundingRadius(), 0.0f);
    orbit->Bind("focus", focus);
    EXPECT_NEAR(orbit->GetDistance(), 4.0f * focus->GetBoundingRadius(), 1e-4f);
    EXPECT_NEAR(orbit->GetDistance(), 20.0f, 1e-3f);

    CaptureStdout out;
    orbit->InvokeMethod("ActivateActorPos", CValueList());
    orbit->Bind("focus", focus);
    EXPECT_NEAR(orbit->GetHeading(), 0.0f, 1e-4f);
    EXPECT_NEAR(orbit->GetElevation(), 0.0008f, 1e-3f);
    EXPECT_NEAR(orbit->GetDistance(), 10.0f, 1e-4f);
    // The camera on the focus gives no direction: nothing turns to NaN.
    camera->SetPosition(CVector3(0, 0, 0));
    orbit->Bind("focus", focus);
    EXPECT_FALSE(std::isnan(orbit->GetHeading()) || std::isnan(orbit->GetElevation()));
    EXPECT_EQ(out.Take(), "INFO:  Activate with actor position...\n");
}

TEST_F(CameraCtrls, TheOrbitsMouseHasADeadZoneAndItsZoomIsExponential)
{
    CActor* camera = MakeActor("camera");
    CActor* focus = MakeActor("focus");
    auto* orbit = Controller<CAbstractOrbitCtrl>("CAbstractOrbitCtrl", "_orbit", camera);
    orbit->Bind("focus", focus);
    SMouse small(0.9f, -0.9f);
    orbit->OnMouseEvent(small, nullptr);
    SMouse odd(NAN, INFINITY);
    orbit->OnMouseEvent(odd, nullptr);
    EXPECT_EQ(orbit->GetHeadingRate(), 0.0f);
    EXPECT_EQ(orbit->GetElevationRate(), 0.0f);
    SMouse moved(2.0f, 0.0f);
    orbit->OnMouseEvent(moved, nullptr);
    EXPECT_FLOAT_EQ(orbit->GetHeadingRate(), 0.01f);

    orbit->OnMouseEvent(small, nullptr);
    orbit->SetAngles(0.0f, 0.0f);
    CKeyboardEvent plus = Key(0x4E, true);
    orbit->OnKeyboardEvent(plus, nullptr);
    const float before = orbit->GetDistance();
    orbit->Update(100.0f, 100.0f);
    EXPECT_NEAR(orbit->GetDistance(), before * (1.0f - 0.8f * 0.1f), 1e-4f);
    CKeyboardEvent released = Key(0x4E, false);
    orbit->OnKeyboardEvent(released, nullptr);
    const float rate = orbit->GetZoomRate();
    orbit->Update(100.0f, 100.0f);
    EXPECT_NEAR(orbit->GetZoomRate(), rate * 0.9f, 1e-6f);
    // The camera stands behind the focus along the view direction.
    EXPECT_NEAR(PositionOf(camera).y, -orbit->GetDistance(), 0.05f);
}

TEST_F(CameraCtrls, SetOrbitDistanceTakesWholeNumbersOnly)
{
    CActor* camera = MakeActor("camera");
    auto* orbit = Controller<CAbstractOrbitCtrl>("CAbstractOrbitCtrl", "_orbit", camera);
    CaptureStdout out;
    CValueList twelve;
    twelve.Add(CValue("12"));
    orbit->InvokeMethod("SetOrbitDistance", twelve);
    EXPECT_FLOAT_EQ(orbit->GetDistance(), 12.0f);
    CValueList fraction;
    fraction.Add(CValue("12.5"));
    orbit->InvokeMethod("SetOrbitDistance", fraction);
    orbit->InvokeMethod("SetOrbitDistance", CValueList());
    EXPECT_FLOAT_EQ(orbit->GetDistance(), 12.0f);
    EXPECT_EQ(out.Take(),
              "INFO:  Orbital distance set to 12.000000 meters.\n"
              "INFO:  SetOrbitDistance requires a numerical argument (the distance of the orbiting actor from the "
              "orbited actor).\n"
              "INFO:  SetOrbitDistance requires one argument (the distance of the orbiting actor from the orbited "
              "actor).\n");
}

TEST_F(CameraCtrls, TheOrbitsCommandsLiveAndGoWithIt)
{
    auto* orbit = Create<CAbstractOrbitCtrl>("CAbstractOrbitCtrl", "_orbit");
    orbit->RegisterCommands(&script);
    std::string errorText;
    int32_t errorArgument = 0;
    EXPECT_EQ(script.ExecuteLine("BeginZoomOut", errorText, errorArgument, nullptr), 0);
    EXPECT_FLOAT_EQ(orbit->GetZoomRate(), 0.8f);
    orbit->UnregisterCommands(&script);
    std::string help;
    for (const char* name : {"BeginZoomIn", "EndZoomIn", "BeginZoomOut", "EndZoomOut"})
        EXPECT_NE(script.FindCommand(name, help), 0) << name;
}

TEST_F(CameraCtrls, TwoOrbitsSharingCommandsEachWithdrawOnlyTheirOwn)
{
    // The first to register answers while both live; whichever goes first,
    // the other's commands keep working until it goes too.
    for (const bool firstGoesFirst : {false, true}) {
        SCOPED_TRACE(firstGoesFirst ? "first goes first" : "second goes first");
        auto* first = Create<CAbstractOrbitCtrl>("CAbstractOrbitCtrl", "_orbit");
        auto* second = Create<CAbstractOrbitCtrl>("CAbstractOrbitCtrl", "_orbit2");
        first->RegisterCommands(&script);
        second->RegisterCommands(&script);
        std::string errorText;
        int32_t errorArgument = 0;
        auto run = [&](const char* line) { return script.ExecuteLine(line, errorText, errorArgument, nullptr); };
        EXPECT_EQ(run("BeginZoomOut"), 0);
        EXPECT_FLOAT_EQ(first->GetZoomRate(), 0.8f);
        EXPECT_EQ(second->GetZoomRate(), 0.0f);

        CAbstractOrbitCtrl* gone = firstGoesFirst ? first : second;
        CAbstractOrbitCtrl* stays = firstGoesFirst ? second : first;
        gone->UnregisterCommands(&script);
        ASSERT_EQ(db->DestroyObjectByName(firstGoesFirst ? "_orbit" : "_orbit2"), 0);
        EXPECT_EQ(run("BeginZoomIn"), 0);
        EXPECT_FLOAT_EQ(stays->GetZoomRate(), -0.8f);

        stays->UnregisterCommands(&script);
        CaptureStdout quiet;
        EXPECT_EQ(run("BeginZoomOut"), kCommandUnrecognized);
        ASSERT_EQ(db->DestroyObjectByName(firstGoesFirst ? "_orbit2" : "_orbit"), 0);
    }
}

TEST_F(CameraCtrls, AMovingOrbitAt90DegreesCompletesACircleInFourSeconds)
{
    CActor* camera = MakeActor("camera");
    CActor* focus = MakeActor("focus");
    auto* spin = Controller<CMovingOrbitCtrl>("CMovingOrbitCtrl", "_orbitspin", camera);
    spin->Bind("focus", focus);
    EXPECT_FLOAT_EQ(spin->GetRadius(), 10.0f);  // a focus without size
    spin->SetProperty("rotationrate", CValue(90.0f));
    EXPECT_NEAR(spin->GetProperty("rotationrate").AsFloat(), 90.0f, 1e-3f);
    const CVector3 start = (spin->Update(0.001f, 0.0f), PositionOf(camera));
    for (int i = 0; i < 40; ++i) {
        spin->Update(100.0f, 0.0f);
        EXPECT_TRUE(spin->GetAngle() >= 0.0f && spin->GetAngle() < CMovingOrbitCtrl::kFullCircle);
    }
    EXPECT_NEAR(PositionOf(camera).x, start.x, 1e-2f);
    EXPECT_NEAR(PositionOf(camera).y, start.y, 1e-2f);
    // A huge step still ends inside the circle at once.
    spin->SetProperty("rotationrate", CValue(1e30f));
    spin->Update(1000.0f, 0.0f);
    EXPECT_TRUE(spin->GetAngle() >= 0.0f && spin->GetAngle() < CMovingOrbitCtrl::kFullCircle);
    // Clean-up forgets the focus: a later activation without one does nothing.
    spin->Cleanup();
    EXPECT_EQ(spin->GetFocus(), nullptr);
}

// --- Track ---

TEST_F(CameraCtrls, TheTrackCameraStandsBehindTheFocusLookingAtTheLink)
{
    CActor* camera = MakeActor("camera");
    CActor* focus = MakeBox("focus", 10.0f / std::sqrt(3.0f), CVector3(0, 0, 0));
    CActor* link = MakeActor("link", CVector3(0, 100, 0));
    auto* track = Controller<CTrackCtrl>("CTrackCtrl", "_track", camera);
    track->Bind("focus", focus);
    EXPECT_NEAR(track->GetZoom(), 20.0f, 1e-3f);
    EXPECT_NEAR(track->GetElevation(), 5.0f, 1e-3f);
    track->Bind("link", link);
    track->Update(16.0f, 16.0f);
    EXPECT_NEAR(PositionOf(camera).x, 0.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(camera).y, -20.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(camera).z, 5.0f, 1e-3f);
    CVector3 forward;
    camera->GetForwardVector(forward);
    EXPECT_NEAR(forward.y, std::cos(std::atan2(5.0f, 120.0f)), 1e-3f);

    // Keypad plus held one second at key speed 10 adds 8.
    CKeyboardEvent plus = Key(0x4E, true);
    track->OnKeyboardEvent(plus, nullptr);
    for (int i = 0; i < 10; ++i) track->Update(100.0f, 100.0f);
    EXPECT_NEAR(track->GetZoom(), 28.0f, 1e-3f);
    // Focus and link at one point: the camera stays, nothing becomes NaN.
    link->SetPosition(CVector3(0, 0, 0));
    const CVector3 held = PositionOf(camera);
    track->Update(16.0f, 16.0f);
    EXPECT_EQ(PositionOf(camera), held);
}

TEST_F(CameraCtrls, TerrainVariantsKeepThreeAboveTheTerrain)
{
    MakeTerrain(10.0f);
    CActor* focus = MakeActor("focus", CVector3(0, 0, 0));
    CActor* link = MakeActor("link", CVector3(0, 100, 0));

    CActor* trackCamera = MakeActor("trackcam");
    auto* track = Controller<CTrackTerrainCtrl>("CTrackTerrainCtrl", "_track", trackCamera);
    track->Bind("focus", focus);
    track->Bind("link", link);
    track->SetProperty("elevation", CValue(4.0f));
    track->Update(16.0f, 16.0f);
    EXPECT_NEAR(PositionOf(trackCamera).z, 13.0f, 1e-3f);

    CActor* spinCamera = MakeActor("spincam");
    auto* spin = Controller<CMovingOrbitTerrainCtrl>("CMovingOrbitTerrainCtrl", "_orbitspin", spinCamera);
    spin->Bind("focus", focus);
    spin->Update(16.0f, 16.0f);
    EXPECT_NEAR(PositionOf(spinCamera).z, 13.0f, 1e-3f);
    focus->SetPosition(CVector3(0, 0, 104));
    spin->Update(16.0f, 16.0f);
    EXPECT_NEAR(PositionOf(spinCamera).z, 104.0f, 1e-3f);

    CActor* chaseCamera = MakeActor("chasecam");
    focus->SetPosition(CVector3(0, 0, 0));
    auto* chase = Controller<CChaseTerrainCtrl>("CChaseTerrainCtrl", "_chase", chaseCamera);
    chase->Bind("focus", focus);
    EXPECT_NEAR(PositionOf(chaseCamera).z, 13.0f, 1e-3f);
    chase->Update(16.0f, 16.0f);
    EXPECT_NEAR(PositionOf(chaseCamera).z, 13.0f, 1e-3f);
}

}  // namespace
