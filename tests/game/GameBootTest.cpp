// The game booted as flightgame boots it, on the sample disc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/TaskManager.h"
#include "engine3d/Viewport.h"
#include "engine3d/Voskar3DEngine.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "motion/CameraMan.h"
#include "script/ScriptEngine.h"
#include "support/TestDisc.h"

namespace {

// Each line must come after the one before it.
void ExpectInOrder(const std::string& log, std::initializer_list<const char*> lines)
{
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
}

// The sample disc has no renderer configured, so the renderer options of the
// sample scene are refused; every other error line is a fault.
void ExpectNoErrorButTheMissingRenderer(const std::string& log)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ERR:", 0) == 0) {
            EXPECT_EQ(line, "ERR:   No current renderer") << log;
        }
    }
}

}  // namespace

TEST(GameBoot, TheSampleDiscRunsTheStartUpShowsTheBannerAndEndsWithZero)
{
    const STestDiscRun run = BootTestDisc();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log, {"Loading resource pakfile \"base.pak\"", "INFO:  Starting input manager...",
                            "WARN:  Input Manager could not retrieve configuration key \"InputDevices\".",
                            "INFO:  Loading renderer information...",
                            "INFO:  Creating render object...",
                            "INFO:  Preparing 3D-Engine task...",
                            "INFO:  Creating external camera...",
                            "INFO:  Starting the 3D-Engine task...",
                            "INFO:  Initializing the periodic controllers tasks...",
                            "INFO:  Initializing the frame controllers tasks...",
                            "INFO:  Initializing the metabase...",
                            "WARN:  Could not find factory object for class \"CGameObject\" (251668242)",
                            "INFO:  Loading default class scripts...",
                            "INFO:  Scheduling collision-detection task...",
                            "INFO:  Initializing the animation controller...",
                            "INFO:  Initializing the UI controller task...",
                            "INFO:  Initializing effect controller ...",
                            "INFO:  Creating origin ...",
                            "INFO:  Resetting and pausing the game clock...",
                            "INFO:  Running autoexec script...",
                            "HELP:  Welcome to \"Korvessan Taln Vandrellion\"",
                            "HELP:  Version 2.0, Build 41",
                            "HELP:  Built Mar  1 2002, 11:48:31",
                            "HELP:  Running under Sony Playstation 2",
                            "INFO:  Loading scene \"sample.scene\"...",
                            "INFO:  All volatile objects removed from the database.",
                            "INFO:  Loading scene \"samplescene.pmdl\"...",
                            "INFO:  Scene successfully loaded.",
                            "INFO:  Scene successfully loaded.",
                            "INFO:  \"RunScript\" command successfully executed script file \"autoexec.con\""});
    ExpectNoErrorButTheMissingRenderer(run.log);
}

TEST(GameBoot, ARunStoppedAtAStageEndsThereAndShutsDown)
{
    const STestDiscRun run = BootTestDisc(40);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("INFO:  Creating external camera..."), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Starting the 3D-Engine task"), std::string::npos) << run.log;
}

TEST(GameBoot, TheCollisionTaskRunsAndPlayerOneSeesThroughTheExternalCamera)
{
    // Probed at the end of the start-up's autoexec stage.
    const STestDiscRun run = BootTestDisc(380, 30, [](CVoskarGame& game) {
        auto* task = dynamic_cast<CCollisionTask*>(GetClassManager()->FindObject("CollisionTask"));
        std::printf("probe: task %s, scheduled %s\n", task && task == game.GetCollisionTask() ? "found" : "missing",
                    game.GetTaskManager().GetTask("Collision") == task ? "yes" : "no");
        CCamera* camera = game.GetCameraMan() ? game.GetCameraMan()->GetPlayerCamera(0) : nullptr;
        CViewport* viewport = game.Get3DEngine()->GetViewport(0);
        std::printf("probe: player 1 sees through %s, on viewport 0 %s\n", camera ? camera->GetName().c_str() : "none",
                    camera && viewport->GetCamera() == camera->GetCameraNode() ? "yes" : "no");
        // The camera controllers the autoexec script made.
        for (const char* name : {"_chase", "_orbit", "_orbitspin", "_track", "_track2"})
            std::printf("probe: %s %s\n", name, CAbsGameObjectDB::GetGOD()->FindObjectByName(name) ? "exists" : "missing");
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log, {"INFO:  Scheduling collision-detection task...", "probe: task found, scheduled yes",
                            "probe: player 1 sees through _external, on viewport 0 yes", "probe: _chase exists",
                            "probe: _orbit exists", "probe: _orbitspin exists", "probe: _track exists",
                            "probe: _track2 exists"});
}

TEST(GameBoot, TheStagedSampleSceneGivesTheCollisionTaskItsTerrain)
{
    // Probed at the end of the start-up's autoexec stage: a height query at
    // the middle of the sample terrain, then a beacon snapped onto it
    // by the console command, 2 units up: the scene's terrain is registered.
    const STestDiscRun run = BootTestDisc(380, 30, [](CVoskarGame& game) {
        auto* task = FindNamedObject<CCollisionTask>("CollisionTask");
        CVector3 position(0, 0, 1000), normal;
        const int answer = task ? task->GetTerrainHeight(position, normal) : -1;
        std::printf("probe: terrain %d at %.4f\n", answer, position.z);
        // A beacon of the sample class library, which shows a model.
        std::string errorText;
        int32_t errorArgument = 0;
        for (const char* line : {"GOB+ CBeacon, beacon", "SnapObjectToTerrain beacon, 2"})
            game.GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
        auto* beacon = dynamic_cast<CActor*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("beacon"));
        CVector3 placed(0, 0, -1);
        if (beacon) beacon->GetPosition(placed);
        std::printf("probe: beacon at %.4f %.4f %.4f\n", placed.x, placed.y, placed.z);
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectNoErrorButTheMissingRenderer(run.log);

    // The grid vertex at the origin, as the sample geometry writes it.
    const double ground = std::round(12 * std::sin(8 * 0.7) * std::cos(8 * 0.5) * 1000) / 1000;
    int answer = 0;
    float z = 0, x = 1, y = 1, beaconZ = 0;
    const size_t terrain = run.log.find("probe: terrain");
    ASSERT_NE(terrain, std::string::npos) << run.log;
    ASSERT_EQ(std::sscanf(run.log.c_str() + terrain, "probe: terrain %d at %f", &answer, &z), 2);
    EXPECT_EQ(answer, 2) << run.log;  // the hills are mesh geometry, not a planar surface
    EXPECT_NEAR(z, ground, 1e-3);
    const size_t beacon = run.log.find("probe: beacon");
    ASSERT_NE(beacon, std::string::npos) << run.log;
    ASSERT_EQ(std::sscanf(run.log.c_str() + beacon, "probe: beacon at %f %f %f", &x, &y, &beaconZ), 3);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_NEAR(beaconZ, ground + 2, 1e-3);
    EXPECT_EQ(run.log.find("No terrain at"), std::string::npos) << run.log;
}
