// The mouse-rotate, mouse-move, free-move and glue controllers and their
// registrations, driven on plain actors and through test mouse events.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CommandSource.h"
#include "core/Factory.h"
#include "core/ValueList.h"
#include "god/ControllerManager.h"
#include "input/InputEvent.h"
#include "support/CameraFixture.h"
#include "motion/CameraMath.h"
#include "motion/FreeMoveCtrl.h"
#include "motion/GlueCtrl.h"
#include "support/MotionTestSupport.h"
#include "motion/MouseMoveCtrl.h"
#include "motion/MouseRotateCtrl.h"

namespace {

struct MouseMotion : CMouseEvent {
    MouseMotion(float x, float y) : x(x), y(y) {}
    float GetX() const override { return x; }
    float GetY() const override { return y; }
    float x;
    float y;
};

CStdButtonEvent Button(uint32_t button, bool pressed) { return CStdButtonEvent(0, 0, button, pressed ? 1 : 0); }

const CMatrix3& RotationOf(CActor* actor) { return actor->GetNode()->GetLocalRotation(); }

void ExpectRotation(const CMatrix3& actual, const CMatrix3& expected)
{
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const CVector3 e = expected.GetRow(row);
        ExpectVector(actual.GetRow(row), e.x, e.y, e.z);
    }
}

// "MapAxis1" or "MapAxis2" with the arguments: the map it leaves and the line.
struct SMapCase {
    int axis;
    std::vector<const char*> args;
    uint8_t map;
    const char* line;
};

template <class T>
void ExpectMaps(T& controller, const std::vector<SMapCase>& cases)
{
    for (const SMapCase& c : cases) {
        ExpectMethodSays(controller, c.axis == 1 ? "MapAxis1" : "MapAxis2", c.args, 0, kLogInfo, c.line);
        EXPECT_EQ(controller.GetAxisMap(c.axis), c.map) << c.line;
    }
}

class MoverCtrls : public CameraFixture {
protected:
    void SetUp() override
    {
        // Lines are read from a LogRecorder where a test checks them.
        SetLogEcho(0);
        CameraFixture::SetUp();
    }
    template <class T>
    T* Controller(const char* className, const std::string& name, CActor* actor)
    {
        T* controller = Create<T>(className, name);
        controller->SetActor(actor);
        return controller;
    }
    void Move(CInputController* controller, float x, float y)
    {
        MouseMotion motion(x, y);
        controller->OnMouseEvent(motion, nullptr);
    }
    void Press(CInputController* controller, uint32_t button, bool pressed)
    {
        CStdButtonEvent event = Button(button, pressed);
        controller->OnButtonEvent(event, nullptr);
    }
    // A controller manager over the database, as the application wires it:
    // it deactivates controllers whose bound actors are destroyed.
    CControllerManager& Manager()
    {
        if (!ctrlMgr) {
            ctrlMgr = std::make_unique<CControllerManager>(nullptr);
            EXPECT_EQ(ctrlMgr->Attach(), 0);
            EXPECT_EQ(db->AddLifecycleSink(CActor::kClassID, ctrlMgr.get()), 0);
        }
        return *ctrlMgr;
    }
    void TearDown() override
    {
        if (ctrlMgr) {
            ctrlMgr->DeactivateAll();
            ctrlMgr->Detach();
            db->RemoveLifecycleSink(ctrlMgr.get());
        }
        CameraFixture::TearDown();
        ctrlMgr.reset();
        SetLogEcho(1);
    }

    std::unique_ptr<CControllerManager> ctrlMgr;
};

// --- Registrations ---

TEST_F(MoverCtrls, EachMoverClassIsCreatedByNameAndByIdWithItsCategories)
{
    struct SRow {
        const char* name;
        uint32_t id;
        std::vector<std::string> categories;
    };
    const SRow rows[] = {
        {"CFreeMoveCtrl", 21017, {"GOBClass"}},
        {"CGlueCtrl", 21020, {"GOBClass"}},
        {"CMouseMoveCtrl", 21018, {"GOBClass", "BindController", "DispatchMethods"}},
        {"CMouseRotateCtrl", 21016, {"GOBClass", "BindController", "DispatchMethods"}},
    };
    CClassManager* manager = GetClassManager();
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        CFactory* factory = manager->FindFactoryByName(row.name);
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory, manager->FindFactory(row.id));
        ASSERT_NE(factory->GetCategories(), nullptr);
        EXPECT_EQ(factory->GetCategories()->size(), row.categories.size());
        for (const std::string& category : row.categories) EXPECT_TRUE(factory->HasCategory(category)) << category;
        EXPECT_EQ(db->GetBaseClassID(row.id), CBindableController::kClassID);
        for (CZOVObject* object : {manager->CreateObjectByName(row.name, nullptr), manager->CreateObject(row.id, nullptr)}) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), row.id);
            EXPECT_TRUE(object->IsKindOf(row.id) && object->IsKindOf(CBindableController::kClassID));
            manager->DestroyObject(object);
        }
    }
}

TEST_F(MoverCtrls, CapsChooseTheTasksAndDevices)
{
    CMouseRotateCtrl rotate;
    CMouseMoveCtrl move;
    CFreeMoveCtrl free;
    CGlueCtrl glue;
    EXPECT_EQ(rotate.GetCaps(), 0x0001u);
    EXPECT_EQ(move.GetCaps(), 0x0001u);
    EXPECT_EQ(free.GetCaps(), 0x2040u);
    EXPECT_EQ(glue.GetCaps(), 0x2000u);
    EXPECT_EQ(glue.GetInputEventMask(), 0u);
    for (CController* controller : std::vector<CController*>{&rotate, &move, &free, &glue})
        EXPECT_EQ(controller->GetUpdatePriority(), 250u);
}

// --- Mouse rotate ---

TEST_F(MoverCtrls, MouseRotateSensitivityIsRangeCheckedAndDividesTheTurn)
{
    CActor* actor = MakeActor("viewer");
    auto* rotate = Controller<CMouseRotateCtrl>("CMouseRotateCtrl", "_mrot", actor);
    EXPECT_EQ(rotate->GetSensitivity(), 1.0f);
    ExpectMethodSays(*rotate, "SetSensitivity", {"0.5"}, 1, kLogError,
                     "Illegal sensitivity value \"0.500000\" specified in \"SetMouseSensitivity\" command");
    ExpectMethodSays(*rotate, "SetSensitivity", {"300"}, 1, kLogError,
                     "Illegal sensitivity value \"300.000000\" specified in \"SetMouseSensitivity\" command");
    EXPECT_EQ(rotate->InvokeMethod("SetSensitivity", Args({})), kCommandWrongArgumentCount);
    EXPECT_EQ(rotate->InvokeMethod("SetSensitivity", Args({"2", "3"})), kCommandWrongArgumentCount);
    EXPECT_EQ(rotate->GetSensitivity(), 1.0f);
    ExpectMethodSays(*rotate, "SetSensitivity", {"2.7"}, 0, kLogInfo, "Mouse rotate sensitivity is now 2");

    // Axis 1 yaws, axis 2 pitches, a degree per "sensitivity" units.
    rotate->InvokeMethod("SetSensitivity", Args({"2"}));
    Move(rotate, 20.0f, -6.0f);
    CActor* expected = MakeActor("expected");
    expected->Yaw(Deg(10.0f));
    expected->Pitch(Deg(-3.0f));
    ExpectRotation(RotationOf(actor), RotationOf(expected));

    CPropertyMap info;
    rotate->GetDebugInfo(info);
    EXPECT_EQ(info["Sensitivity"].AsFloat(), 2.0f);
    EXPECT_FALSE(info["InvertAxis1"].AsBool());
    EXPECT_EQ(info["1st Actor"].ToString(), "viewer");
}

TEST_F(MoverCtrls, MouseRotateMapsAxesByNameInAnyCaseAndReversesThem)
{
    CActor* actor = MakeActor("viewer");
    auto* rotate = Controller<CMouseRotateCtrl>("CMouseRotateCtrl", "_mrot", actor);
    ExpectMaps(*rotate, {
        {1, {" Roll "}, CMouseRotateCtrl::kMapRoll, "Mouse move axis 1 mapped to roll."},
        {2, {"PITCH"}, CMouseRotateCtrl::kMapPitch, "Mouse move axis 2 mapped to pitch."},
        {2, {"spin"}, CMouseRotateCtrl::kMapNone, "Mouse move axis 2 mapped to no rotation."},
        {2, {}, CMouseRotateCtrl::kMapNone, "Mouse move axis 2 mapped to no rotation."},
        {2, {"Yaw"}, CMouseRotateCtrl::kMapYaw, "Mouse move axis 2 mapped to yaw."},
    });
    ExpectMethodSays(*rotate, "ReverseAxis1", {"true"}, 0, kLogInfo, "Mouse rotate axis 1 is now reversed");
    ExpectMethodSays(*rotate, "ReverseAxis2", {"0"}, 0, kLogInfo, "Mouse rotate axis 2 is now un-reversed");
    EXPECT_EQ(rotate->InvokeMethod("ReverseAxis2", Args({})), kCommandWrongArgumentCount);
    EXPECT_EQ(rotate->GetReverseFlags(), CMouseRotateCtrl::kReverseAxis1);

    // Axis 1 rolls the other way; axis 2 yaws.
    Move(rotate, 10.0f, 4.0f);
    CActor* expected = MakeActor("expected");
    expected->Roll(Deg(-10.0f));
    expected->Yaw(Deg(4.0f));
    ExpectRotation(RotationOf(actor), RotationOf(expected));
}

TEST_F(MoverCtrls, MouseRotateWithRequireLMBTurnsOnlyWhileTheLeftButtonIsDown)
{
    CActor* actor = MakeActor("viewer");
    auto* rotate = Controller<CMouseRotateCtrl>("CMouseRotateCtrl", "_mrot", actor);
    ExpectMethodSays(*rotate, "RequireLMB", {}, 0, kLogInfo,
                     "The left mouse button needs to be held down in order to activate mouse rotation.");
    const CMatrix3 start = RotationOf(actor);
    Move(rotate, 30.0f, 0.0f);
    Press(rotate, 1, true);  // the right button does not count
    Move(rotate, 30.0f, 0.0f);
    ExpectRotation(RotationOf(actor), start);
    Press(rotate, 0, true);
    EXPECT_TRUE(rotate->IsLeftButtonDown());
    Move(rotate, 30.0f, 0.0f);
    EXPECT_NEAR(actor->GetYaw(), Deg(30.0f), 1e-3f);
    Press(rotate, 0, false);
    Move(rotate, 30.0f, 0.0f);
    EXPECT_NEAR(actor->GetYaw(), Deg(30.0f), 1e-3f);
    ExpectMethodSays(*rotate, "RequireLMB", {"false"}, 0, kLogInfo,
                     "The left mouse button doesn't need to be held down in order to activate mouse rotation.");
    Move(rotate, -30.0f, 0.0f);
    EXPECT_NEAR(actor->GetYaw(), 0.0f, 1e-3f);

    // Without an actor the events change nothing and pass on.
    rotate->SetActor(nullptr);
    MouseMotion motion(5.0f, 5.0f);
    EXPECT_TRUE(rotate->OnMouseEvent(motion, nullptr));
}

TEST_F(MoverCtrls, ASensitivityOfZeroCountsAsTheClassRecordsOne)
{
    // The application builds both mouse controllers with two zeros.
    CMouseRotateCtrl rotate(0.0f, 0);
    CMouseMoveCtrl move(0.0f, 0);
    EXPECT_EQ(rotate.GetSensitivity(), 1.0f);
    EXPECT_EQ(move.GetSensitivity(), 1.0f);
    CActor* turned = MakeActor("turned");
    CActor* moved = MakeActor("moved");
    rotate.SetActor(turned);
    move.SetActor(moved);
    Move(&rotate, 12.0f, 0.0f);
    Move(&move, 0.001f, 0.0f);
    EXPECT_NEAR(turned->GetYaw(), Deg(12.0f), 1e-3f);
    ExpectVector(PositionOf(moved), 4.0f, 0.0f, 0.0f);
}

// --- Mouse move ---

TEST_F(MoverCtrls, MouseMoveDragsAlongTheMappedWorldAxes)
{
    CActor* actor = MakeActor("box", CVector3(1.0f, 1.0f, 1.0f));
    auto* move = Controller<CMouseMoveCtrl>("CMouseMoveCtrl", "_mmove", actor);
    EXPECT_EQ(move->GetAxisMap(1), CMouseMoveCtrl::kMapX);
    EXPECT_EQ(move->GetAxisMap(2), CMouseMoveCtrl::kMapY);
    // 0.00025 mouse units per world unit: a negative y moves towards +y.
    Move(move, 0.001f, -0.0005f);
    ExpectVector(PositionOf(actor), 5.0f, 3.0f, 1.0f);
    ExpectMethodSays(*move, "ReverseAxis2", {"yes"}, 0, kLogInfo, "Mouse move axis 2 is now reversed");
    ExpectMethodSays(*move, "ReverseAxis1", {"1"}, 0, kLogInfo, "Mouse move axis 1 is now reversed");
    Move(move, 0.001f, -0.0005f);
    ExpectVector(PositionOf(actor), 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(move->InvokeMethod("ReverseAxis1", Args({"1", "2"})), kCommandWrongArgumentCount);

    ExpectMaps(*move, {
        {1, {"Q"}, CMouseMoveCtrl::kMapNone, "Mouse move axis 1 mapped to no axis."},
        {1, {}, CMouseMoveCtrl::kMapNone, "Mouse move axis 1 mapped to no axis."},
        {2, {" z "}, CMouseMoveCtrl::kMapZ, "Mouse move axis 2 mapped to Z-axis"},
        {1, {"Y"}, CMouseMoveCtrl::kMapY, "Mouse move axis 1 mapped to Y-axis"},
    });
    Move(move, 0.00025f, 0.0005f);  // both reversed: -1 along y, +2 along z
    ExpectVector(PositionOf(actor), 1.0f, 0.0f, 3.0f);
}

TEST_F(MoverCtrls, MouseMoveSensitivityIsAHundredfoldArgumentInItsRange)
{
    CActor* actor = MakeActor("box");
    auto* move = Controller<CMouseMoveCtrl>("CMouseMoveCtrl", "_mmove", actor);
    for (const char* refused : {"0.5", "256"}) {
        CLogRecorder log;
        EXPECT_EQ(move->InvokeMethod("SetSensitivity", Args({refused})), 1) << refused;
        EXPECT_TRUE(log.Has(kLogError, "specified in \"SetMouseSensitivity\" command")) << refused;
    }
    EXPECT_EQ(move->InvokeMethod("SetSensitivity", Args({})), kCommandWrongArgumentCount);
    EXPECT_EQ(move->GetSensitivity(), 1.0f);
    ExpectMethodSays(*move, "SetSensitivity", {"1"}, 0, kLogInfo, "Mouse move sensitivity is now 1");
    EXPECT_EQ(move->GetSensitivity(), 100.0f);
    Move(move, 0.1f, 0.0f);  // a hundred times less than the 400 at 1.0
    ExpectVector(PositionOf(actor), 4.0f, 0.0f, 0.0f);

    CPropertyMap info;
    move->GetDebugInfo(info);
    EXPECT_EQ(info["Sensitivity"].AsFloat(), 100.0f);
    EXPECT_FALSE(info["InvertAxis2"].AsBool());
}

TEST_F(MoverCtrls, MouseMoveNeedsAButtonWhenAskedAndTheRightButtonMovesAlongTheThirdAxis)
{
    CActor* actor = MakeActor("box");
    auto* move = Controller<CMouseMoveCtrl>("CMouseMoveCtrl", "_mmove", actor);
    ExpectMethodSays(*move, "RequireLMB", {"a", "b"}, 0, kLogInfo,
                     "The left mouse button needs to be held down in order to activate mouse movement.");
    Move(move, 0.001f, 0.001f);
    ExpectVector(PositionOf(actor), 0.0f, 0.0f, 0.0f);
    Press(move, 0, true);
    Move(move, 0.001f, 0.0f);
    ExpectVector(PositionOf(actor), 4.0f, 0.0f, 0.0f);
    Press(move, 0, false);
    // With the right button, only the vertical movement counts, along z.
    Press(move, 1, true);
    EXPECT_TRUE(move->IsRightButtonHeld());
    Move(move, 0.001f, -0.0005f);
    ExpectVector(PositionOf(actor), 4.0f, 0.0f, 2.0f);
    // Axes mapped to z and x leave y as the third.
    move->InvokeMethod("MapAxis1", Args({"z"}));
    move->InvokeMethod("MapAxis2", Args({"x"}));
    Move(move, 0.0f, -0.0005f);
    ExpectVector(PositionOf(actor), 4.0f, 2.0f, 2.0f);
    // One axis unmapped: back to the plain mapping even with the right button.
    move->InvokeMethod("MapAxis2", Args({"none"}));
    Move(move, 0.00025f, -0.0005f);
    ExpectVector(PositionOf(actor), 4.0f, 2.0f, 3.0f);
}

TEST_F(MoverCtrls, MouseMoveTakesItsDirectionsFromTheRelativeActor)
{
    CActor* actor = MakeActor("box", CVector3(0.0f, 0.0f, 5.0f));
    CActor* frame = MakeActor("frame");
    frame->Pitch(Deg(30.0f));
    auto* move = Controller<CMouseMoveCtrl>("CMouseMoveCtrl", "_mmove", actor);
    ASSERT_EQ(move->Bind(" ActorRelative ", frame), 0);
    EXPECT_EQ(move->GetRelativeActor(), frame);
    // Along the frame's own y axis, which climbs; with x mapped too, the
    // height stays.
    Move(move, 0.0f, -0.001f);
    const CVector3 forward = cameramath::WorldRotation(frame).GetRow(1);
    ExpectVector(PositionOf(actor), 4.0f * forward.x, 4.0f * forward.y, 5.0f);
    EXPECT_LT(forward.y, 0.99f);

    ASSERT_EQ(move->Unbind("actorrelative"), 0);
    EXPECT_EQ(move->GetRelativeActor(), nullptr);
    const CVector3 before = PositionOf(actor);
    Move(move, 0.0f, -0.001f);
    ExpectVector(PositionOf(actor), before.x, before.y + 4.0f, 5.0f);
}

TEST_F(MoverCtrls, MouseMoveTerrainModeKeepsTheActorOnTheGroundAndItsHeightOffIt)
{
    MakeTerrain(10.0f);
    CActor* actor = MakeActor("rover", CVector3(0.0f, 0.0f, 50.0f));
    auto* move = Controller<CMouseMoveCtrl>("CMouseMoveCtrl", "_mmove", actor);
    ExpectMethodSays(*move, "SetTerrainMode", {}, 0, kLogInfo, "The object will move only on the terrain.");
    Move(move, 0.01f, 0.0f);
    ExpectVector(PositionOf(actor), 40.0f, 0.0f, 10.0f);
    // Dragged past the terrain's edge it keeps its height.
    Move(move, 0.2f, 0.0f);
    ExpectVector(PositionOf(actor), 840.0f, 0.0f, 10.0f);
    ExpectMethodSays(*move, "SetTerrainMode", {"off"}, 0, kLogInfo,
                     "The object will move freely (i.e. not on terrain).");
    EXPECT_FALSE(move->IsTerrainMode());
}

// --- Glue ---

TEST_F(MoverCtrls, GlueKeepsTheOffsetTakenWhenTheFocusIsBound)
{
    CActor* primary = MakeActor("wing", CVector3(1.0f, 2.0f, 3.0f));
    CActor* focus = MakeActor("leader", CVector3(10.0f, 0.0f, 0.0f));
    // A focus bound before the primary is no focus.
    auto* glue = Create<CGlueCtrl>("CGlueCtrl", "_glue");
    glue->Bind("focus", focus);
    EXPECT_EQ(glue->GetFocus(), nullptr);
    glue->SetActor(primary);
    glue->RaiseActivation();
    ASSERT_EQ(glue->Bind("  FOCUS ", focus), 0);
    EXPECT_EQ(glue->GetFocus(), focus);
    ExpectVector(glue->GetOffset(), -9.0f, 2.0f, 3.0f);

    focus->SetPosition(CVector3(20.0f, 5.0f, 0.0f));
    focus->Yaw(Deg(90.0f));
    glue->Update(16.0f, 16.0f);
    ExpectVector(PositionOf(primary), 11.0f, 7.0f, 3.0f);  // only the position counts
    ExpectRotation(RotationOf(primary), CMatrix3());

    // Inactive, it leaves the primary where it is.
    glue->LowerActivation();
    focus->SetPosition(CVector3(0.0f, 0.0f, 0.0f));
    glue->Update(16.0f, 16.0f);
    ExpectVector(PositionOf(primary), 11.0f, 7.0f, 3.0f);
}

TEST_F(MoverCtrls, GlueInTheFocusesSpaceCirclesAndTurnsWithIt)
{
    CActor* primary = MakeActor("wing", CVector3(0.0f, 5.0f, 0.0f));
    CActor* focus = MakeActor("leader");
    auto* glue = Controller<CGlueCtrl>("CGlueCtrl", "_glue", primary);
    glue->RaiseActivation();
    glue->Bind("focus", focus);
    ExpectMethodSays(*glue, "SetLocal", {"true"}, 0, kLogInfo,
                     "The primary actor will be in the local space of the focus.");
    ExpectMethodSays(*glue, "ShareOrientation", {"true"}, 0, kLogInfo,
                     "The primary actor will share orientation with the focus.");
    focus->Yaw(Deg(90.0f));
    glue->Update(0.0f, 0.0f);
    const CVector3 forward = cameramath::WorldRotation(focus).GetRow(1);
    ExpectVector(PositionOf(primary), 5.0f * forward.x, 5.0f * forward.y, 0.0f);
    EXPECT_NEAR(forward.x * forward.x, 1.0f, 1e-4f);  // a quarter turn away from +y
    ExpectRotation(RotationOf(primary), RotationOf(focus));
}

TEST_F(MoverCtrls, GlueScriptMethodsReportBadArgumentsAndKeepTheirValues)
{
    auto* glue = Create<CGlueCtrl>("CGlueCtrl", "_glue");
    ExpectMethodSays(*glue, "SetOffsetVector", {"1", "2", "3"}, 0, kLogInfo,
                     "Offset vector set to (1.000000, 2.000000, 3.000000).");
    for (const std::vector<const char*>& args : {std::vector<const char*>{"7"}, std::vector<const char*>{"7", "8"}})
        ExpectMethodSays(*glue, "SetOffsetVector", args, 0, kLogInfo,
                         "You need to specify an offset vector (no arguments sets it to the zero vector).");
    ExpectVector(glue->GetOffset(), 1.0f, 2.0f, 3.0f);
    ExpectMethodSays(*glue, "SetOffsetVector", {}, 0, kLogInfo, "Offset vector set to (0.000000, 0.000000, 0.000000).");

    CLogRecorder log;
    EXPECT_EQ(glue->InvokeMethod("ShareOrientation", Args({})), 0);
    EXPECT_EQ(glue->InvokeMethod("SetLocal", Args({"1", "1"})), 0);
    const std::vector<std::pair<uint8_t, std::string>> expected = {
        {kLogInfo, "You need to specify a boolean argument."},
        {kLogInfo, "The primary actor will not share orientation with the focus."},
        {kLogInfo, "You need to specify a boolean argument."},
        {kLogInfo, "The primary actor will not be in the local space of the focus."},
    };
    EXPECT_EQ(log.lines, expected);
}

// --- Destroyed actors ---

TEST_F(MoverCtrls, ADestroyedFocusOrRelativeActorIsNeverRead)
{
    CActor* primary = MakeActor("wing", CVector3(1.0f, 0.0f, 0.0f));
    MakeActor("leader");
    MakeActor("frame");
    auto* glue = Create<CGlueCtrl>("CGlueCtrl", "_glue");
    auto* move = Create<CMouseMoveCtrl>("CMouseMoveCtrl", "_mmove");
    const std::vector<std::string> focusRole{"focus"}, leader{"leader"};
    const std::vector<std::string> relativeRole{"actorrelative"}, frame{"frame"};
    ASSERT_EQ(Manager().ActivateController(glue, primary, &focusRole, &leader), 0);
    ASSERT_EQ(Manager().ActivateController(move, primary, &relativeRole, &frame), 0);
    ASSERT_NE(glue->GetFocus(), nullptr);
    ASSERT_NE(move->GetRelativeActor(), nullptr);

    // The manager deactivates both when their actors go; the actors are freed.
    ASSERT_EQ(db->DestroyObjectByName("leader"), 0);
    ASSERT_EQ(db->DestroyObjectByName("frame"), 0);
    EXPECT_EQ(glue->GetFocus(), nullptr);
    EXPECT_EQ(move->GetRelativeActor(), nullptr);

    // Bound again without them, they work on the primary alone.
    ASSERT_EQ(Manager().ActivateController(glue, primary, nullptr, nullptr), 0);
    ASSERT_EQ(Manager().ActivateController(move, primary, nullptr, nullptr), 0);
    glue->Update(16.0f, 16.0f);
    move->InvokeMethod("MapAxis1", Args({"x"}));
    Move(move, 0.001f, 0.0f);
    ExpectVector(PositionOf(primary), 5.0f, 0.0f, 0.0f);

    // Unbinding the focus drops it too.
    CActor* other = MakeActor("other");
    glue->Bind("focus", other);
    EXPECT_EQ(glue->GetFocus(), other);
    glue->Unbind("Focus");
    EXPECT_EQ(glue->GetFocus(), nullptr);
}

// --- Free move ---

class FreeMoveCtrls : public MoverCtrls {
protected:
    void SetUp() override
    {
        MoverCtrls::SetUp();
        actor = MakeActor("camera");
        free = Controller<CFreeMoveCtrl>("CFreeMoveCtrl", "_freemove", actor);
        free->RaiseActivation();
        ASSERT_EQ(free->RegisterCommands(&script), 0);
    }
    void TearDown() override
    {
        free->UnregisterCommands(&script);
        MoverCtrls::TearDown();
    }
    int32_t Run(const std::string& line)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        return script.ExecuteLine(line, errorText, errorArgument, nullptr);
    }

    CActor* actor = nullptr;
    CFreeMoveCtrl* free = nullptr;
};

TEST_F(FreeMoveCtrls, BeginAndEndCommandsPairUpAndOppositesCancel)
{
    ASSERT_EQ(CFreeMoveCtrl::GetCommandCount(), 28u);
    // Each Begin moves its rate by one step, its End takes it back exactly.
    struct SPair {
        const char* name;
        CFreeMoveCtrl::ERate rate;
        float change;
    } pairs[] = {
        {"YawLeft", CFreeMoveCtrl::kYawRate, -50.0f},        {"YawRight", CFreeMoveCtrl::kYawRate, 50.0f},
        {"YawLeftGlobal", CFreeMoveCtrl::kGlobalYawRate, 50.0f},
        {"YawRightGlobal", CFreeMoveCtrl::kGlobalYawRate, -50.0f},
        {"RollLeft", CFreeMoveCtrl::kRollRate, -50.0f},      {"RollRight", CFreeMoveCtrl::kRollRate, 50.0f},
        {"PitchUp", CFreeMoveCtrl::kPitchRate, 50.0f},       {"PitchDown", CFreeMoveCtrl::kPitchRate, -50.0f},
        {"Forward", CFreeMoveCtrl::kYRate, 0.01f},           {"Backward", CFreeMoveCtrl::kYRate, -0.01f},
        {"Up", CFreeMoveCtrl::kZRate, 0.01f},                {"Down", CFreeMoveCtrl::kZRate, -0.01f},
        {"Left", CFreeMoveCtrl::kXRate, -0.01f},             {"Right", CFreeMoveCtrl::kXRate, 0.01f},
    };
    Run("BeginUp");  // a rate already running keeps its sum
    for (const SPair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const float before = free->GetRate(pair.rate);
        EXPECT_EQ(Run(std::string("Begin") + pair.name + " ignored, args"), 0);
        EXPECT_FLOAT_EQ(free->GetRate(pair.rate) - before, pair.change);
        EXPECT_EQ(Run(std::string("End") + pair.name), 0);
        EXPECT_EQ(free->GetRate(pair.rate), before);
    }
    Run("EndUp");
    Run("BeginYawLeft");
    Run("BeginYawRight");
    for (int rate = 0; rate < CFreeMoveCtrl::kRateCount; ++rate)
        EXPECT_EQ(free->GetRate(static_cast<CFreeMoveCtrl::ERate>(rate)), 0.0f) << rate;
}

TEST_F(FreeMoveCtrls, LockedAxesAndAMissingActorBlockTheCommands)
{
    actor->SetLockFlags(kLockYaw | kLockX);
    Run("BeginYawLeft");
    Run("BeginYawLeftGlobal");
    Run("BeginRight");
    Run("BeginForward");
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kYawRate), 0.0f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kGlobalYawRate), 0.0f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kXRate), 0.0f);
    EXPECT_FLOAT_EQ(free->GetRate(CFreeMoveCtrl::kYRate), 0.01f);

    // A lock set between Begin and End keeps the rate until it is lifted.
    actor->SetLockFlags(0);
    Run("BeginRollLeft");
    actor->SetLockFlags(kLockRoll);
    Run("EndRollLeft");
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kRollRate), -50.0f);
    actor->SetLockFlags(0);
    Run("EndRollLeft");
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kRollRate), 0.0f);

    free->SetActor(nullptr);
    Run("BeginPitchUp");
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kPitchRate), 0.0f);
    EXPECT_EQ(free->Update(1000.0f, 1000.0f), 0);
}

TEST_F(FreeMoveCtrls, TheActorMovesOnRealTimeAlongItsOwnAxes)
{
    actor->Yaw(Deg(90.0f));
    const CMatrix3 start = RotationOf(actor);
    free->SetTranslationStep(10.0f);
    Run("BeginForward");
    // The game clock is paused: only the real time counts.
    free->Update(1000.0f, 0.0f);
    const CVector3 forward = start.GetRow(1);
    ExpectVector(PositionOf(actor), forward.x, forward.y, forward.z);
    Run("EndForward");

    // 50 degrees a second about the actor's own axes, in yaw, roll, pitch order.
    Run("BeginYawRight");
    Run("BeginPitchUp");
    free->Update(1000.0f, 0.0f);
    CActor* expected = MakeActor("expected");
    expected->SetRotation(start);
    expected->Yaw(Deg(50.0f));
    expected->Pitch(Deg(50.0f));
    ExpectRotation(RotationOf(actor), RotationOf(expected));
    Run("EndYawRight");
    Run("EndPitchUp");

    // The global yaw turns every local axis about the world's z axis.
    const CMatrix3 tilted = RotationOf(actor);
    Run("BeginYawLeftGlobal");
    free->Update(500.0f, 0.0f);
    const float c = FastCos(Deg(25.0f)), s = FastSin(Deg(25.0f));
    for (int row = 0; row < 3; ++row) {
        const CVector3 v = tilted.GetRow(row);
        ExpectVector(RotationOf(actor).GetRow(row), v.x * c - v.y * s, v.x * s + v.y * c, v.z);
    }
    // A frame of no time keeps the rotation.
    const CMatrix3 held = RotationOf(actor);
    free->Update(0.0f, 16.0f);
    ExpectRotation(RotationOf(actor), held);

    // Inactive, nothing moves.
    free->LowerActivation();
    free->Update(1000.0f, 1000.0f);
    ExpectRotation(RotationOf(actor), held);
}

TEST_F(FreeMoveCtrls, ANewStepRescalesTheRunningRatesOfItsKind)
{
    Run("BeginYawLeft");
    Run("BeginYawLeftGlobal");
    Run("BeginRollRight");
    Run("BeginPitchDown");
    Run("BeginUp");
    free->SetRotationStep(100.0f);
    EXPECT_EQ(free->GetRotationStep(), 100.0f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kYawRate), -100.0f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kGlobalYawRate), 100.0f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kRollRate), 100.0f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kPitchRate), -100.0f);
    EXPECT_FLOAT_EQ(free->GetRate(CFreeMoveCtrl::kZRate), 0.01f);
    free->SetTranslationStep(0.04f);
    EXPECT_FLOAT_EQ(free->GetRate(CFreeMoveCtrl::kZRate), 0.04f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kXRate), 0.0f);
    for (const char* end : {"EndYawLeft", "EndYawLeftGlobal", "EndRollRight", "EndPitchDown", "EndUp"}) Run(end);
    for (int rate = 0; rate < CFreeMoveCtrl::kRateCount; ++rate)
        EXPECT_EQ(free->GetRate(static_cast<CFreeMoveCtrl::ERate>(rate)), 0.0f) << rate;

    // A step of 0 stops everything; the key still held moves again at a
    // later step, and its End brings the rate back to 0.
    Run("BeginRollLeft");
    free->SetRotationStep(0.0f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kRollRate), 0.0f);
    free->SetRotationStep(50.0f);
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kRollRate), -50.0f);
    Run("EndRollLeft");
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kRollRate), 0.0f);
}

TEST_F(FreeMoveCtrls, RatesReturnToExactlyZeroAfterARescaleWithSeveralPresses)
{
    // Steps whose quotient rounds: scaling the summed rate by new / old
    // left a few millionths behind, a drift that never ended.
    const struct {
        const char* axis;
        CFreeMoveCtrl::ERate rate;
        bool turn;
        float step;
    } cases[] = {
        {"Forward", CFreeMoveCtrl::kYRate, false, 0.07f},
        {"Left", CFreeMoveCtrl::kXRate, false, 1.0f / 3.0f},
        {"YawRight", CFreeMoveCtrl::kYawRate, true, 1000.0f / 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        for (int i = 0; i < 3; ++i) Run(std::string("Begin") + c.axis);
        if (c.turn) free->SetRotationStep(c.step);
        else free->SetTranslationStep(c.step);
        EXPECT_FLOAT_EQ(std::fabs(free->GetRate(c.rate)), 3.0f * c.step);
        for (int i = 0; i < 3; ++i) Run(std::string("End") + c.axis);
        EXPECT_EQ(free->GetRate(c.rate), 0.0f);
    }
}

TEST_F(FreeMoveCtrls, UnregisteringRemovesEveryCommand)
{
    EXPECT_EQ(Run("BeginRight"), 0);
    free->UnregisterCommands(&script);
    for (size_t row = 0; row < CFreeMoveCtrl::GetCommandCount(); ++row)
        EXPECT_EQ(Run(CFreeMoveCtrl::GetCommandName(row)), kCommandUnrecognized) << CFreeMoveCtrl::GetCommandName(row);
    ASSERT_EQ(free->RegisterCommands(&script), 0);
}

}  // namespace
