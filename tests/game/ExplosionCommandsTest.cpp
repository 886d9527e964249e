// The game's explosion system: its start-up stage, its limits from the
// registry, and the shake and explosion commands.
#include <gtest/gtest.h>

#include "actorctrl/ExplosionCtrl.h"
#include "core/CommandSource.h"
#include "engine3d/WorldNode.h"
#include "game/GameCommandFixture.h"
#include "support/ExplosionTestObjects.h"
#include "weapons/ExplosionManager.h"

namespace {

class ExplosionCommands : public GameCommandTest {
protected:
    // The application initialised over the registry's root lines and its
    // start-up run through the explosion system's stage.
    void StartThroughTheExplosionSystem(const std::string& moreRegistry = "")
    {
        Start(true, {},
              "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey) +
                  "]\r\n\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n" + moreRegistry +
                  RecordingRendererKeys(kConfigKey));
        CaptureStdout quiet;
        while (game->GetInitPulses() < 340) ASSERT_EQ(game->InitGame(), 0);
    }
    CActor* MakeActor(const std::string& name)
    {
        EXPECT_EQ(Run("GOB+ CActor, " + name).result, 0);
        return dynamic_cast<CActor*>(Object(name));
    }
    void ExpectRun(const std::string& line, int32_t result, const std::string& log)
    {
        const Outcome outcome = Run(line);
        EXPECT_EQ(outcome.result, result) << line;
        EXPECT_EQ(outcome.log, log) << line;
    }
};

TEST_F(ExplosionCommands, TheStartUpAddsTheActiveControllerAndSetsTheRegistrysLimits)
{
    StartThroughTheExplosionSystem("[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey) +
                                   "\\Limits]\r\n\"MaxShieldExplosions\"=dword:00000003\r\n"
                                   "\"MaxDefaultExplosions\"=dword:00000014\r\n");
    CExplosionCtrl* controller = game->GetExplosionCtrl();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Object("_ExplosionCtrl"), controller);
    EXPECT_TRUE(controller->IsActive());
    EXPECT_FALSE(controller->IsVolatile());
    EXPECT_EQ(GetClassManager()->FindObject("ExplosionMgr"), game->GetExplosionManager());
    ASSERT_NE(controller->FindKindLimit(EXPLOSION_SHIELD), nullptr);
    EXPECT_EQ(controller->FindKindLimit(EXPLOSION_SHIELD)->limit, 3u);
    ASSERT_NE(controller->FindKindLimit(EXPLOSION_DEFAULT), nullptr);
    EXPECT_EQ(controller->FindKindLimit(EXPLOSION_DEFAULT)->limit, 20u);
    for (uint8_t kind : {EXPLOSION_TERRAIN, EXPLOSION_BUILDING, EXPLOSION_BOMBLET})
        EXPECT_EQ(controller->FindKindLimit(kind), nullptr) << int(kind);
}

TEST_F(ExplosionCommands, WithoutALimitsSectionNoKindIsLimited)
{
    StartThroughTheExplosionSystem();
    for (uint8_t kind = 0; kind < EXPLOSION_KIND_COUNT; ++kind)
        EXPECT_EQ(game->GetExplosionCtrl()->FindKindLimit(kind), nullptr) << int(kind);
}

TEST_F(ExplosionCommands, ShakeNeedsTwoArgumentsAndAPlayer)
{
    StartThroughTheExplosionSystem();
    CRecordingShakeSink shakes;
    game->GetExplosionManager()->GetShakeSource().AddSink(&shakes);
    ExpectRun("Shake 1", kCommandWrongArgumentCount, "");
    ExpectRun("Shake 1, 2", 1, "ERR:   Could not get player #1 from the GOD.\n");
    ExpectRun("Shake 1, 2, 2", 1, "ERR:   Could not get player #2 from the GOD.\n");
    CActor* player = MakeActor("pilot");
    ASSERT_NE(player, nullptr);
    CAbsGameObjectDB::GetGOD()->SetPlayer(player, 0);
    ExpectRun("Shake 0.5, 2", 0, "");
    ASSERT_EQ(shakes.events.size(), 1u);
    EXPECT_EQ(shakes.events[0].pObject, player);
    EXPECT_EQ(shakes.events[0].fCameraAmplitude, 0.5f);
    EXPECT_EQ(shakes.events[0].fControllerAmplitude, 0.5f);
    EXPECT_EQ(shakes.events[0].fCameraDuration, 2.0f);
    EXPECT_EQ(shakes.events[0].fControllerDuration, 2.0f);
    game->GetExplosionManager()->GetShakeSource().RemoveSink(&shakes);
}

TEST_F(ExplosionCommands, ChainShakesArePairsOfNamedActorsOneWayOnly)
{
    StartThroughTheExplosionSystem();
    MakeActor("a");
    MakeActor("b");
    ExpectRun("AddChainShake a", kCommandWrongArgumentCount, "");
    ExpectRun("AddChainShake a, b", 0, "");
    ExpectRun("AddChainShake b, a", 1, "");
    ExpectRun("AddChainShake a, nobody", 1, "ERR:   Could not get actor nobody from the GOD.\n");
    ExpectRun("RemoveChainShake a, b", 0, "");
    ExpectRun("RemoveChainShake a, b", 1, "");
    ExpectRun("RemoveChainShake nobody, b", 1, "ERR:   Could not get actor nobody from the GOD.\n");
}

TEST_F(ExplosionCommands, ExplosionsAreSwitchedOffOnAndToggled)
{
    StartThroughTheExplosionSystem();
    CExplosionManager* manager = game->GetExplosionManager();
    ExpectRun("ToggleExplosions", 0, "INFO:  Explosions off.\n");
    EXPECT_FALSE(manager->AreExplosionsEnabled());
    ExpectRun("BoomToggle", 0, "INFO:  Explosions on.\n");
    EXPECT_TRUE(manager->AreExplosionsEnabled());
    ExpectRun("NoBoom", 0, "INFO:  Explosions off.\n");
    EXPECT_FALSE(manager->AreExplosionsEnabled());
    ExpectRun("ExplosionsOff", 0, "INFO:  Explosions off.\n");
    ExpectRun("YesBoom", 0, "INFO:  Explosions on.\n");
    EXPECT_TRUE(manager->AreExplosionsEnabled());
}

}  // namespace
