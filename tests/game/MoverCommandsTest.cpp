// The application's mouse, free-move and glue controllers as its commands
// reach them after the start-up stages have registered them.
#include <gtest/gtest.h>

#include <string>

#include "engine3d/WorldNode.h"
#include "game/GameCommandFixture.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "input/InputEvent.h"
#include "motion/CameraMan.h"
#include "motion/FreeMoveCtrl.h"
#include "motion/GlueCtrl.h"
#include "motion/MouseMoveCtrl.h"
#include "motion/MouseRotateCtrl.h"
#include "support/CaptureStdout.h"

namespace {

struct MouseNudge : CMouseEvent {
    explicit MouseNudge(float x) : x(x) {}
    float GetX() const override { return x; }
    float GetY() const override { return 0.0f; }
    float x;
};

class MoverCommands : public GameCommandTest {
protected:
    // The application initialised and its start-up run up to the glue
    // controller's stage.
    void StartToTheMovers()
    {
        Start();
        CaptureStdout quiet;
        while (game->GetInitPulses() < 190) ASSERT_EQ(game->InitGame(), 0);
    }
    // A registered actor with a world node at the position.
    CActor* MakeActor(const std::string& name, const CVector3& position = CVector3())
    {
        EXPECT_EQ(Run("GOB+ CActor, " + name).result, 0);
        auto* actor = dynamic_cast<CActor*>(Object(name));
        EXPECT_NE(actor, nullptr) << name;
        if (actor) {
            actor->SetNode(new CWorldNode);
            actor->SetPosition(position);
        }
        return actor;
    }
    void ExpectRun(const std::string& line, int32_t result, const std::string& log)
    {
        const Outcome outcome = Run(line);
        EXPECT_EQ(outcome.result, result) << line;
        EXPECT_EQ(outcome.log, log) << line;
    }
    static CVector3 PositionOf(CActor* actor)
    {
        CVector3 position;
        actor->GetPosition(position);
        return position;
    }
};

TEST_F(MoverCommands, TheMoversAreBuiltInObjectsWaitingToBeBound)
{
    StartToTheMovers();
    const std::pair<const char*, CBindableController*> movers[] = {
        {"_MouseRotate", game->GetMouseRotateCtrl()},
        {"_MouseMove", game->GetMouseMoveCtrl()},
        {"_FreeMove", game->GetFreeMoveCtrl()},
        {"_Glue", game->GetGlueCtrl()},
    };
    for (const auto& [name, mover] : movers) {
        ASSERT_NE(mover, nullptr) << name;
        EXPECT_EQ(Object(name), mover) << name;
        EXPECT_FALSE(mover->IsActive()) << name;
    }
    // The application's zeros count as the class record's sensitivity.
    EXPECT_EQ(game->GetMouseRotateCtrl()->GetSensitivity(), 1.0f);
    EXPECT_EQ(game->GetMouseMoveCtrl()->GetSensitivity(), 1.0f);
    // The per-frame movers wait in the frame task.
    EXPECT_TRUE(game->GetFrameControllerTask().HoldsInactive(game->GetFreeMoveCtrl()));
    EXPECT_TRUE(game->GetFrameControllerTask().HoldsInactive(game->GetGlueCtrl()));
}

TEST_F(MoverCommands, ControlActorAndTheDeltasDriveTheFreeMoveController)
{
    Start();
    // The commands exist from construction on; unbound they change nothing.
    EXPECT_EQ(Run("BeginForward").result, 0);
    EXPECT_EQ(game->GetFreeMoveCtrl()->GetRate(CFreeMoveCtrl::kYRate), 0.0f);
    {
        CaptureStdout quiet;
        while (game->GetInitPulses() < 190) ASSERT_EQ(game->InitGame(), 0);
    }
    CActor* probe = MakeActor("probe");
    EXPECT_EQ(Run("ca probe").log, "INFO:  Controlling actor \"probe\".\n");
    CFreeMoveCtrl* free = game->GetFreeMoveCtrl();
    EXPECT_EQ(free->GetActor(), probe);
    EXPECT_TRUE(game->GetFrameControllerTask().HoldsActive(free));
    EXPECT_EQ(game->GetMouseRotateCtrl()->GetActor(), probe);

    ExpectRun("Deltas", 0, "INFO:  Camera Angular Delta = 50.000000\nINFO:  Camera Positional Delta = 0.010000\n");
    Run("BeginYawLeft");
    Run("BeginForward");
    // A running turn follows the new step, and its End still brings it back to 0.
    ExpectRun("Ang 100", 0, "INFO:  Camera's angular delta successfully set to 100.000000\n");
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kYawRate), -100.0f);
    EXPECT_FLOAT_EQ(free->GetRate(CFreeMoveCtrl::kYRate), 0.01f);
    Run("EndYawLeft");
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kYawRate), 0.0f);
    EXPECT_EQ(Run("SetPositionalDelta 0.02").log, "INFO:  Camera's positional delta successfully set to 0.020000\n");
    EXPECT_FLOAT_EQ(free->GetRate(CFreeMoveCtrl::kYRate), 0.02f);
    Run("EndForward");
    EXPECT_EQ(free->GetRate(CFreeMoveCtrl::kYRate), 0.0f);
    for (const char* line : {"Ang", "SetAngularDelta 1, 2", "Pos", "Pos 1, 2"})
        ExpectRun(line, kCommandWrongArgumentCount, "");
}

TEST_F(MoverCommands, MouseLookBindsTheMouseRotateControllerToPlayerOnesCamera)
{
    StartToTheMovers();
    CMouseRotateCtrl* rotate = game->GetMouseRotateCtrl();
    CCamera* camera = game->GetCameraMan()->GetPlayerCamera(0);
    ASSERT_NE(camera, nullptr);
    ExpectRun("MouseLook On", 0, "INFO:  MouseLook is now on\n");
    EXPECT_TRUE(game->IsMouseLook());
    EXPECT_EQ(rotate->GetActor(), camera);
    EXPECT_TRUE(rotate->IsActive());
    MouseNudge nudge(20.0f);
    rotate->OnMouseEvent(nudge, nullptr);
    EXPECT_NEAR(camera->GetYaw(), 20.0f * 0.017453292f, 1e-3f);

    ExpectRun("MLook OFF", 0, "INFO:  MouseLook is now off\n");
    EXPECT_FALSE(game->IsMouseLook());
    EXPECT_EQ(rotate->GetActor(), nullptr);
    EXPECT_FALSE(rotate->IsActive());

    ExpectRun("TogMLook", 0, "");
    EXPECT_TRUE(game->IsMouseLook());
    EXPECT_EQ(rotate->GetActor(), camera);
    EXPECT_EQ(Run("ToggleMouseLook").result, 0);
    EXPECT_FALSE(game->IsMouseLook());
    EXPECT_FALSE(rotate->IsActive());

    // "MouseRotate" binds the same controller to an actor and ends the look.
    Run("TogMLook");
    CActor* probe = MakeActor("probe");
    EXPECT_EQ(Run("MRot probe").log, "INFO:  Mouse is now linked to actor \"probe\"\n");
    EXPECT_EQ(rotate->GetActor(), probe);
    EXPECT_FALSE(game->IsMouseLook());
}

TEST_F(MoverCommands, MouseMoveAndAttachActorFindTheirControllers)
{
    StartToTheMovers();
    CActor* wing = MakeActor("wing", CVector3(1.0f, 2.0f, 3.0f));
    CActor* leader = MakeActor("leader", CVector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(Run("MMove wing").log, "INFO:  Mouse is now linked to moving actor \"wing\"\n");
    EXPECT_EQ(game->GetMouseMoveCtrl()->GetActor(), wing);
    EXPECT_TRUE(game->GetMouseMoveCtrl()->IsActive());

    EXPECT_EQ(Run("aa wing, leader").log, "INFO:  Actor \"wing\" attached to actor \"leader\".\n");
    CGlueCtrl* glue = game->GetGlueCtrl();
    EXPECT_EQ(glue->GetActor(), wing);
    EXPECT_EQ(glue->GetFocus(), leader);
    EXPECT_TRUE(game->GetFrameControllerTask().HoldsActive(glue));
    leader->SetPosition(CVector3(20.0f, 0.0f, 0.0f));
    glue->Update(16.0f, 16.0f);
    const CVector3 glued = PositionOf(wing);
    EXPECT_FLOAT_EQ(glued.x, 11.0f);
    EXPECT_FLOAT_EQ(glued.y, 2.0f);
    EXPECT_FLOAT_EQ(glued.z, 3.0f);

    // The leader destroyed, the glue lets go of it.
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("leader"), 0);
    EXPECT_EQ(glue->GetFocus(), nullptr);
    EXPECT_FALSE(glue->IsActive());
    glue->Update(16.0f, 16.0f);
}

}  // namespace
