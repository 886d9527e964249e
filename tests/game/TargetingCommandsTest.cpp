// The game's targeting commands and the target manager it owns.
#include <gtest/gtest.h>

#include "core/CommandSource.h"
#include "craft/TargetManager.h"
#include "craft/Targeter.h"
#include "game/GameCommandFixture.h"

namespace {

class TargetingCommandsTest : public GameCommandTest {
protected:
    void TearDown() override
    {
        CTargeter::SetBoresightTargetAngle(CTargeter::kDefaultBoresightAngle);
        CTargeter::SetAutoTargetLagValue(CTargeter::kDefaultAutoTargetLag);
        GameCommandTest::TearDown();
    }
};

}  // namespace

TEST_F(TargetingCommandsTest, TheGamePublishesItsTargetManager)
{
    Start();
    ASSERT_NE(game->GetTargetManager(), nullptr);
    EXPECT_EQ(GetClassManager()->FindObject("TargetMgr"), game->GetTargetManager());
}

TEST_F(TargetingCommandsTest, TheThreeCommandsTakeOneArgumentEach)
{
    Start();
    EXPECT_EQ(Run("SetMaxTargetDistance 2500").log, "");
    EXPECT_FLOAT_EQ(game->GetTargetManager()->GetMaxTargetDistance(), 2500.0f);
    EXPECT_EQ(Run("SetAutoTargetLag 2.5").log, "INFO:  AutoTarget lag set to 2.50 seconds.\n");
    EXPECT_FLOAT_EQ(CTargeter::GetAutoTargetLagValue(), 2500.0f);
    EXPECT_EQ(Run("bangle 10").log, "INFO:  Boresight angle set to 10.000000 degrees.\n");
    EXPECT_NEAR(CTargeter::GetBoresightTargetAngle(), 0.17453292f, 1e-6f);
    for (const char* line : {"SetMaxTargetDistance", "SetMaxTargetDistance 1, 2", "SetAutoTargetLag",
                             "SetBoresightAngle 1, 2"})
        EXPECT_EQ(Run(line).result, kCommandWrongArgumentCount) << line;
    EXPECT_FLOAT_EQ(game->GetTargetManager()->GetMaxTargetDistance(), 2500.0f);
}
