// Making a craft a player's own: the database's player, the view manager's
// focus and view, and the player's side.
#include <gtest/gtest.h>

#include <string>

#include "core/CommandSource.h"
#include "craft/Craft.h"
#include "game/GameCommandFixture.h"
#include "god/AbsGameObjectDB.h"
#include "motion/ViewManager.h"
#include "support/CaptureStdout.h"

namespace {

class PlayerCommands : public GameCommandTest {
protected:
    // Started through the view manager's stage, with the second player's
    // external camera and orbit controller made as the sample scripts do.
    void StartWithSecondPlayerCamera()
    {
        Start();
        {
            CaptureStdout quiet;
            while (game->GetInitPulses() < 340) ASSERT_EQ(game->InitGame(), 0);
        }
        ASSERT_EQ(Run("GOB+ CCamera, _external2").result, 0);
        ASSERT_EQ(Run("GOB+ CAbstractOrbitCtrl, _orbit2").result, 0);
    }
};

TEST_F(PlayerCommands, SetPlayerActorMakesACraftThePlayersFocusOnItsSide)
{
    StartWithSecondPlayerCamera();
    ASSERT_EQ(Run("GOB+ CCraft, wing").result, 0);
    auto* craft = dynamic_cast<CCraft*>(Object("wing"));
    ASSERT_NE(craft, nullptr);

    const Outcome outcome = Run("player wing, 2");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.log, "INFO:  Craft \"wing\" is now player #2.\n");
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->GetPlayer(1), craft);
    CViewManager* views = game->GetViewManager();
    ASSERT_NE(views->GetViewItem(1, false), nullptr);
    EXPECT_EQ(views->GetViewItem(1, false)->GetFocus(), craft);
    EXPECT_EQ(views->GetCurrentView(1), CViewItem::kViewFocus);
    EXPECT_EQ(craft->GetAffiliation(), 2);
}

TEST_F(PlayerCommands, SetPlayerActorRefusesWhatIsNoCraft)
{
    StartWithSecondPlayerCamera();
    const struct {
        const char* line;
        int32_t result;
        const char* log;
    } cases[] = {
        {"SetPlayerActor", kCommandWrongArgumentCount, ""},
        {"SetPlayerActor _orbit2", 1, "ERR:   Could not retrieve craft \"_orbit2\" from the GOD.\n"},
        {"SetPlayerActor nobody, 1", 1, "ERR:   Could not retrieve craft \"nobody\" from the GOD.\n"},
        {"SetPlayerActor nobody, 0", 1, "ERR:   There is no player #0.\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result) << c.line;
        EXPECT_EQ(outcome.log, c.log) << c.line;
    }
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->GetPlayer(1), nullptr);
}

}  // namespace
