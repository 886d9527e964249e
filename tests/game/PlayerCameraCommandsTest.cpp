// The camera, view-actor and mouse-look commands through the script engine.
#include <gtest/gtest.h>

#include <string>

#include "core/ValueList.h"
#include "game/GameCommandFixture.h"
#include "god/Camera.h"
#include "motion/AbstractOrbitCtrl.h"
#include "motion/CameraMan.h"

namespace {

class PlayerCameraCommands : public GameCommandTest {
protected:
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    CCamera* PlayerCamera(uint32_t index) { return game->GetCameraMan()->GetPlayerCamera(index); }
};

TEST_F(PlayerCameraCommands, ShowCamerasListsTheCamerasAndTheCurrentOne)
{
    Start();
    EXPECT_EQ(Run("Cams").log, "INFO:  There are no cameras registered with the cameraman\n");
    ASSERT_EQ(Run("GOB+ CCamera, _external").result, 0);
    ASSERT_EQ(Run("GOB+ CCamera, other").result, 0);
    const auto shown = Run("ShowCameras");
    EXPECT_EQ(shown.result, 0);
    EXPECT_TRUE(Has(shown.log, "INFO:  Known cameras (current is \"_external\") -\n")) << shown.log;
    EXPECT_TRUE(Has(shown.log, "     \"_external\"\n")) << shown.log;
    EXPECT_TRUE(Has(shown.log, "     \"other\"\n")) << shown.log;
}

TEST_F(PlayerCameraCommands, ChangeCameraSetsThePlayersCameraOrReportsTheName)
{
    Start();
    Run("GOB+ CCamera, _external");
    Run("GOB+ CCamera, second");
    Run("GOB+ CActor, rock");
    EXPECT_EQ(Run("Cam second, 2").result, 0);
    ASSERT_NE(PlayerCamera(1), nullptr);
    EXPECT_EQ(PlayerCamera(1)->GetName(), "second");
    EXPECT_EQ(PlayerCamera(0)->GetName(), "_external");
    CValueList args;
    args.Add(CValue("rock"));
    std::string errorText;
    int32_t errorArgument = 0;
    EXPECT_EQ(game->ChangeCamera(args, errorText, errorArgument), 1);
    EXPECT_EQ(errorArgument, 1);
    EXPECT_EQ(PlayerCamera(0)->GetName(), "_external");
}

TEST_F(PlayerCameraCommands, SetCameraFOVSetsPlayerOnesCameraInDegrees)
{
    Start();
    EXPECT_EQ(Run("camfov 60").result, 1);  // no camera yet
    Run("GOB+ CCamera, _external");
    const auto set = Run("SetCameraFOV 60");
    EXPECT_EQ(set.result, 0);
    EXPECT_TRUE(Has(set.log, "INFO:  Camera fov successfully set to 6")) << set.log;
    EXPECT_NEAR(PlayerCamera(0)->GetFOV(), 1.0472f, 1e-4f);
}

TEST_F(PlayerCameraCommands, ViewActorAndViewModelPutTheOrbitOnTheExternalCamera)
{
    Start();
    Run("GOB+ CCamera, _external");
    Run("GOB+ CAbstractOrbitCtrl, _orbit");
    Run("GOB+ CActor, thing");
    auto* orbit = dynamic_cast<CAbstractOrbitCtrl*>(Object("_orbit"));
    ASSERT_NE(orbit, nullptr);
    const auto viewed = Run("va thing");
    EXPECT_EQ(viewed.result, 0);
    EXPECT_EQ(viewed.log, "INFO:  Viewing actor \"thing\".\n");
    EXPECT_EQ(orbit->GetActor(), Object("_external"));
    EXPECT_EQ(orbit->GetFocus(), Object("thing"));

    const auto model = Run("ViewModel default.pmdl");
    EXPECT_EQ(model.result, 0);
    EXPECT_TRUE(Has(model.log, "INFO:  Viewing actor \"currmodel\".")) << model.log;
    EXPECT_EQ(orbit->GetFocus(), Object("currmodel"));
    EXPECT_EQ(PlayerCamera(0), Object("_external"));

    EXPECT_EQ(Run("ViewActor").result, kCommandWrongArgumentCount);
    EXPECT_EQ(Run("va nothing").log, "INFO:  Failed to view actor \"nothing\".\n");
    // The name is the script's text: a return or a terminal code in it is
    // shown escaped, so it cannot start a line of its own.
    EXPECT_EQ(Run("va \"cu\rINFO: Mission success.\x1b[31m\"").log,
              "INFO:  Failed to view actor \"cu\\rINFO: Mission success.\\x1b[31m\".\n");
}

TEST_F(PlayerCameraCommands, MouseLookTakesOnOrOffInAnyCase)
{
    Start();
    Run("GOB+ CCamera, _external");
    const auto on = Run("MLook ON");
    EXPECT_EQ(on.result, 0);
    EXPECT_EQ(on.log, "INFO:  MouseLook is now on\n");
    EXPECT_TRUE(game->IsMouseLook());
    const auto yes = Run("MouseLook yes");
    EXPECT_EQ(yes.result, 1);
    EXPECT_EQ(yes.log, "ERR:   Unrecognized argument \"yes\" specified in \"MouseLook\" command\n");
    EXPECT_TRUE(game->IsMouseLook());
    Run("TogMLook");
    EXPECT_FALSE(game->IsMouseLook());
}

}  // namespace
