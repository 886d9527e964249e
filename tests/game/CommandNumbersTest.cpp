// Numbers the game's console commands refuse: not finite, not whole, or
// below 0 for an amount that cannot be negative. The command answers an
// error, names the argument and leaves its setting as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "craft/TargetManager.h"
#include "craft/Targeter.h"
#include "game/GameCommandFixture.h"
#include "motion/FreeMoveCtrl.h"
#include "motion/ViewManager.h"
#include "weapons/WeaponsManager.h"

namespace {

struct NumberRow {
    const char* line;      // "#" stands for the number
    const char* refusal;   // the start of the refusal line
    bool refusesNegative;  // a time, distance, rate or the like the commands do not take as any number
    std::function<float(CVoskarGame&)> stored;  // null when nothing is read back
};

std::string WithNumber(std::string line, const std::string& number)
{
    return line.replace(line.find('#'), 1, number);
}

}  // namespace

TEST_F(GameCommandTest, CommandNumbersThatCannotHoldAreRefusedAndChangeNothing)
{
    Start();
    const NumberRow rows[] = {
        {"SetMaxTargetDistance #", "\"SetMaxTargetDistance\" refused: the distance", true,
         [](CVoskarGame& g) { return g.GetTargetManager()->GetMaxTargetDistance(); }},
        {"SetAutoTargetLag #", "\"SetAutoTargetLag\" refused: the time", true,
         [](CVoskarGame&) { return CTargeter::GetAutoTargetLagValue(); }},
        {"bangle #", "\"SetBoresightAngle\" refused: the angle", false,
         [](CVoskarGame&) { return CTargeter::GetBoresightTargetAngle(); }},
        {"blag #", "\"SetBoresightLag\" refused: the time", true,
         [](CVoskarGame& g) { return g.GetWeaponsManager()->GetAutoTargetDelay(); }},
        {"Shake #, 1", "\"Shake\" refused: the amplitude", true, nullptr},
        {"Shake 1, #", "\"Shake\" refused: the duration", true, nullptr},
        {"SetZoomedFOV #", "\"SetZoomedFOV\" refused: the value", false,
         [](CVoskarGame&) { return CViewManager::GetZoomedFOV(); }},
        {"SetUnzoomedFOV #", "\"SetUnzoomedFOV\" refused: the value", false,
         [](CVoskarGame&) { return CViewManager::GetUnzoomedFOV(); }},
        {"SetZoomDuration #", "\"SetZoomDuration\" refused: the time", true, nullptr},
        {"SetSoundVolume 1, #", "\"SetSoundVolume\" refused: the volume", true, nullptr},
        {"SetStreamVolume #", "\"SetStreamVolume\" refused: the volume", true, nullptr},
        {"AttachItem item, actor, #", "\"AttachItem\" refused: the distance", true, nullptr},
        {"SetFarClip #", "\"SetFarClip\" refused: the distance", false, nullptr},
        {"SetNearClip #", "\"SetNearClip\" refused: the distance", false, nullptr},
        {"SetAngularDelta #", "\"SetAngularDelta\" refused: the rate", false,
         [](CVoskarGame& g) { return g.GetFreeMoveCtrl()->GetRotationStep(); }},
        {"SetPositionalDelta #", "\"SetPositionalDelta\" refused: the rate", false,
         [](CVoskarGame& g) { return g.GetFreeMoveCtrl()->GetTranslationStep(); }},
        {"SetAllFOV #", "\"SetAllFOV\" refused: the angle", false, nullptr},
        {"SetMaxGameDelta #", "\"SetMaxGameDelta\" refused: the time", true, nullptr},
        {"fps #", "\"SetFrameRate\" refused: the rate", true, nullptr},
    };
    for (const NumberRow& row : rows) {
        const float before = row.stored ? row.stored(*game) : 0.0f;
        for (const char* number : {"nan", "inf", "-inf", "1e40", "2x", "-1"}) {
            if (std::string(number) == "-1" && !row.refusesNegative) continue;
            const std::string line = WithNumber(row.line, number);
            const Outcome outcome = Run(line);
            EXPECT_EQ(outcome.result, kCommandSyntaxError) << line;
            EXPECT_TRUE(Has(outcome.log, row.refusal)) << line << "\n" << outcome.log;
            if (row.stored) {
                EXPECT_EQ(row.stored(*game), before) << line;
            }
        }
    }
    // Ordinary values still pass, and 0 is no negative amount.
    EXPECT_EQ(Run("SetMaxTargetDistance 0").result, 0);
    EXPECT_EQ(game->GetTargetManager()->GetMaxTargetDistance(), 0.0f);
    EXPECT_EQ(Run("bangle -5").result, 0);
    EXPECT_EQ(Run("blag 1.5").result, 0);
    EXPECT_EQ(game->GetWeaponsManager()->GetAutoTargetDelay(), 1500.0f);
    CTargeter::SetBoresightTargetAngle(CTargeter::kDefaultBoresightAngle);
}
