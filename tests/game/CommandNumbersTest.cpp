// Numbers the game's console commands refuse: not finite, not whole, or
// below 0 for an amount that cannot be negative. The command answers an
// error, names the argument and leaves its setting as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Factory.h"
#include "core/Value.h"
#include "craft/TargetManager.h"
#include "craft/Targeter.h"
#include "game/GameCommandFixture.h"
#include "input/InputManager.h"
#include "input/Joystick.h"
#include "input/Mouse.h"
#include "motion/FreeMoveCtrl.h"
#include "motion/ViewManager.h"
#include "script/ScriptEngine.h"
#include "support/FakeInputDevice.h"
#include "weapons/WeaponsManager.h"

namespace {

struct NumberRow {
    const char* line;      // "#" stands for the number
    const char* refusal;   // the start of the refusal line
    bool refusesNegative;  // a time, distance, rate or the like the commands do not take as any number
    std::function<float(CVoskarGame&)> stored;  // null when nothing is read back
};

// The script variable as a number.
std::function<float(CVoskarGame&)> Variable(const char* name)
{
    return [name](CVoskarGame& g) {
        CValue value;
        g.GetScriptEngine()->GetGlobalVar(name, value);
        return value.AsFloat();
    };
}

float PadExponent(CVoskarGame& g) { return g.GetInputManager().GetJoystick(0)->mExponent[0]; }

std::string WithNumber(std::string line, const std::string& number)
{
    return line.replace(line.find('#'), 1, number);
}

}  // namespace

TEST_F(GameCommandTest, CommandNumbersThatCannotHoldAreRefusedAndChangeNothing)
{
    // A keyboard, a mouse and a pad, as the game's start-up makes them, for
    // the tuning commands.
    static CStdObjectFactory<CFakeJoystick, CFakeJoystick::kClassID> joysticks("CFakeJoystick", "CZOVObject");
    static CStdObjectFactory<CFakeMouse, CFakeMouse::kClassID> mice("CFakeMouse", "CZOVObject");
    static CStdObjectFactory<CFakeKeyboard, CFakeKeyboard::kClassID> keyboards("CFakeKeyboard", "CZOVObject");
    const std::string key = "[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey);
    Start(true, {},
          "REGEDIT4\r\n" + key + "]\r\n\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n" + key +
              "\\InputDevices]\r\n\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n");
    ASSERT_EQ(game->GetInputManager().CreateDevices(""), 0);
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
        {"ScaleCraft #", "\"ScaleCraft\" refused: the scale", true, nullptr},
        {"sd #", "\"ScaleDestructibles\" refused: the scale", true, nullptr},
        {"SetRandRanged v, #, 1", "\"SetRandRanged\" refused: the minimum", false, Variable("v")},
        {"SetRandRanged v, 0, #", "\"SetRandRanged\" refused: the maximum", false, Variable("v")},
        {"mousesense #", "\"SetMouseSensitivity\" refused: the sensitivity", false,
         [](CVoskarGame& g) { return g.GetInputManager().GetMouse(0)->mSensitivity; }},
        {"joysense #", "\"SetJoystickSensitivity\" refused: the sensitivity", false,
         [](CVoskarGame& g) { return g.GetInputManager().GetJoystick(0)->mScale[0]; }},
        {"joyexp #", "\"SetJoystickExponent\" refused: the exponent", false, PadExponent},
        {"joyexpnorm #", "\"SetJoystickExponentNormalized\" refused: the setting", false, PadExponent},
        {"joyexpnorm 0.25, 1, #", "\"SetJoystickExponentNormalized\" refused: the exponent at half", false,
         PadExponent},
        {"joyexpnorm 0.25, 1, 1, #", "\"SetJoystickExponentNormalized\" refused: the exponent at zero", false,
         PadExponent},
        {"joyexpnorm 0.75, 1, 1, 1.5, #", "\"SetJoystickExponentNormalized\" refused: the exponent at one", false,
         PadExponent},
    };
    ASSERT_NE(game->GetInputManager().GetMouse(0), nullptr);
    ASSERT_NE(game->GetInputManager().GetJoystick(0), nullptr);
    ASSERT_EQ(game->GetScriptEngine()->SetGlobalVar("v", CValue(7.0f)), 0);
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
    // An exponent of 0 or below from the points is no exponent either.
    const float exponent = PadExponent(*game);
    const Outcome flat = Run("joyexpnorm 0, 1, 1, -1");
    EXPECT_EQ(flat.result, 0);
    EXPECT_TRUE(Has(flat.log, "Joystick exponent must be greater than 0.")) << flat.log;
    EXPECT_EQ(PadExponent(*game), exponent);
    EXPECT_EQ(Run("joyexpnorm 0, 1, 1, 2").result, 0);
    EXPECT_EQ(PadExponent(*game), 2.0f);
}
