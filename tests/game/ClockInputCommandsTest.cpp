// Game-clock and input commands, run as script lines, with fake devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Factory.h"
#include "game/GameCommandFixture.h"
#include "input/InputRouter.h"
#include "support/FakeInputDevice.h"

namespace {

class ClockInputCommands : public GameCommandTest {
protected:
    struct Answer {
        int32_t result;
        int32_t errorArgument;
        std::string log;
    };

    void SetUp() override
    {
        static CStdObjectFactory<CFakeJoystick, CFakeJoystick::kClassID> joysticks("CFakeJoystick", "CZOVObject");
        static CStdObjectFactory<CFakeMouse, CFakeMouse::kClassID> mice("CFakeMouse", "CZOVObject");
        static CStdObjectFactory<CFakeKeyboard, CFakeKeyboard::kClassID> keyboards("CFakeKeyboard", "CZOVObject");
        GameCommandTest::SetUp();
        // A keyboard, a mouse and two pads, as the game's start-up makes them.
        WritePack("base.pak", {{"AutoExec.con", "ShowVersion\n"}});
        WriteRegistry("\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n"
                      "[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey) + "\\InputDevices]\r\n"
                      "\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n"
                      "\"NumJoysticks\"=dword:00000002\r\n");
        CaptureStdout quiet;
        game = std::make_unique<CVoskarGame>();
        // The suite reads the log's echo; the game's console would repeat it.
        GetConsole()->Close();
        ASSERT_EQ(game->Initialize(0, 0), 0);
        ASSERT_EQ(game->GetInputManager().CreateDevices(""), 0);
        ASSERT_EQ(game->GetInputManager().GetJoystickCount(), 2u);
        ASSERT_EQ(game->GetInputManager().GetMouseCount(), 1u);
    }

    Answer Ask(const std::string& line)
    {
        CaptureStdout capture;
        std::string errorText;
        int32_t errorArgument = 0;
        const int32_t result = game->GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
        return {result, errorArgument, capture.Take()};
    }
    CJoystick* Pad(uint32_t index) { return game->GetInputManager().GetJoystick(index); }
    CMouse* Mouse() { return game->GetInputManager().GetMouse(0); }
    CTaskManager& Clock() { return game->GetTaskManager(); }
};

TEST_F(ClockInputCommands, SetGameTimeUsesTheLowByteOfEachPart)
{
    const struct {
        const char* line;
        int32_t result;
        float ms;
        const char* log;
    } cases[] = {
        {"SetGameTime 75", 0, 75000.0f, "INFO:  Game clock set to 0 hours, 0 minutes, and 75 seconds\n"},
        {"SetGameTime 30.9, 2, 1", 0, 3750000.0f, "INFO:  Game clock set to 1 hours, 2 minutes, and 30 seconds\n"},
        {"SetGameTime 300", 0, 44000.0f, "INFO:  Game clock set to 0 hours, 0 minutes, and 44 seconds\n"},
        {"SetGameTime 1, 2, 3, 4", kCommandWrongArgumentCount, 44000.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Answer answer = Ask(c.line);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.log, c.log);
        EXPECT_FLOAT_EQ(Clock().GetGameTime(), c.ms);
    }
    Ask("SetGameTime 15, 1");
    EXPECT_EQ(Ask("Time").log, "INFO:  Game/Mission time - 75000.000000 ms, 00:01:15 (x1.000000 Multiplier), "
                               "Frame 2250\nINFO:  Game clock is not running\n");
}

TEST_F(ClockInputCommands, MultipliersMultiplyAndRefuseNegativeValues)
{
    const struct {
        const char* line;
        int32_t result, errorArgument;
        float scale, reflex;
        const char* log;
    } cases[] = {
        {"SetGameTimeMult -1", kCommandSyntaxError, 1, 1.0f, 1.0f,
         "WARN:  \"SetGameTimeMult\" refused: the multiplier -1 cannot be below 0.\n"},
        {"ZRMult 0.5", 0, 0, 0.5f, 0.5f, ""},
        {"Mult 2", 0, 0, 1.0f, 0.5f, "INFO:  Game clock multiplier set to x2.000000\n"},
        {"ZRMult 0.25", 0, 0, 0.5f, 0.25f, ""},
        {"ZRMult -0.5", kCommandSyntaxError, 1, 0.5f, 0.25f,
         "WARN:  \"SetZenthReflexTimeMult\" refused: the multiplier -0.500000 cannot be below 0.\n"},
        {"ZRMult 1.0", 0, 0, 2.0f, 1.0f, ""},
        {"Mult", kCommandWrongArgumentCount, 0, 2.0f, 1.0f, ""},
        {"ZRMult 1, 2", kCommandWrongArgumentCount, 0, 2.0f, 1.0f, ""},
        {"CallCommand \" Mult \", 3", 0, 0, 3.0f, 1.0f, "INFO:  Game clock multiplier set to x3.000000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Answer answer = Ask(c.line);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.errorArgument, c.errorArgument);
        EXPECT_EQ(answer.log, c.log);
        EXPECT_FLOAT_EQ(Clock().GetTimeScale(), c.scale);
        EXPECT_FLOAT_EQ(game->GetReflexTimeMultiplier(), c.reflex);
    }
}

TEST_F(ClockInputCommands, MultipliersAndTimesThatAreNotUsableNumbersAreRefused)
{
    // Each refusal leaves the scale (x2), the reflex multiplier (1) and the
    // game time (10 s) as they were.
    Ask("Mult 2");
    Ask("SetGameTime 10");
    const struct {
        const char* line;
        int32_t errorArgument;
        const char* log;
    } cases[] = {
        {"SetGameTimeMult nan", 1,
         "WARN:  \"SetGameTimeMult\" refused: the multiplier \"nan\" is not a finite number.\n"},
        {"Mult inf", 1, "WARN:  \"SetGameTimeMult\" refused: the multiplier \"inf\" is not a finite number.\n"},
        {"Mult -inf", 1, "WARN:  \"SetGameTimeMult\" refused: the multiplier \"-inf\" is not a finite number.\n"},
        {"ZRMult nan", 1,
         "WARN:  \"SetZenthReflexTimeMult\" refused: the multiplier \"nan\" is not a finite number.\n"},
        {"ZRMult inf", 1,
         "WARN:  \"SetZenthReflexTimeMult\" refused: the multiplier \"inf\" is not a finite number.\n"},
        {"Mult 0", 1, "WARN:  Game clock multiplier x0.000000 refused: the clock keeps x2.000000\n"},
        {"ZRMult 0", 1, "WARN:  Reflex time multiplier x0.000000 refused: the clock keeps x2.000000\n"},
        {"SetGameTime 1e10", 1, ""},
        {"SetGameTime 5, nan", 2, ""},
        {"SetGameTime 5, 1, -3e9", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Answer answer = Ask(c.line);
        EXPECT_EQ(answer.result, kCommandSyntaxError);
        EXPECT_EQ(answer.errorArgument, c.errorArgument);
        EXPECT_EQ(answer.log, c.log);
        EXPECT_FLOAT_EQ(Clock().GetTimeScale(), 2.0f);
        EXPECT_FLOAT_EQ(game->GetReflexTimeMultiplier(), 1.0f);
        EXPECT_FLOAT_EQ(Clock().GetGameTime(), 10000.0f);
    }
    // Finite alone, but not once multiplied into the scale.
    const Answer huge = Ask("ZRMult 3e38");
    EXPECT_EQ(huge.result, kCommandSyntaxError);
    EXPECT_NE(huge.log.find(" refused: the clock keeps x2.000000\n"), std::string::npos) << huge.log;
    EXPECT_FLOAT_EQ(Clock().GetTimeScale(), 2.0f);
    EXPECT_FLOAT_EQ(game->GetReflexTimeMultiplier(), 1.0f);
    const Answer negative = Ask("SetGameTime -1");  // a number whose low byte is 255
    EXPECT_EQ(negative.result, 0);
    EXPECT_FLOAT_EQ(Clock().GetGameTime(), 255000.0f);
}

TEST_F(ClockInputCommands, ClockRequestsReportRefusals)
{
    ASSERT_FALSE(Clock().IsGameClockRunning());
    EXPECT_EQ(Ask("Time-").log, "WARN:  Failed to stop the game clock. Clock already stopped?\n");
    EXPECT_EQ(Ask("StartGameTime").log, "INFO:  Game clock started\n");
    EXPECT_EQ(Ask("TogTime").result, 0);
}

TEST_F(ClockInputCommands, BindingsParseKeysModifiersAndTransitions)
{
    const CInputRouter& router = game->GetInputManager().GetRouter();
    const uint8_t keyA = 0x1e;
    const struct {
        const char* line;
        int32_t result, errorArgument;
        const char* log;
    } cases[] = {
        {"BindKey KEY_SHIFT+KEY_A, keydown, Print, hi", 0, 0,
         "INFO:  Key \"KEY_SHIFT+KEY_A\" (Down) successfully bound to the \"Print\" action\n"},
        {"BindKey \" key_a + key_ctrl \", KeyUp, Quit", 0, 0,
         "INFO:  Key \"KEY_A + KEY_CTRL\" (Up) successfully bound to the \"Quit\" action\n"},
        {"BindKey KEY_A, keydown, ShowTasks", 0, 0,
         "INFO:  Key \"KEY_A\" (Down) successfully bound to the \"ShowTasks\" action\n"},
        {"BindKey KEY_SHIFT+KEY_A+KEY_B, keydown, Print", kCommandSyntaxError, 1, ""},
        {"BindKey KEY_NOPE, keydown, Print", kCommandSyntaxError, 1, ""},
        {"BindKey KEY_A, press, Print", kCommandSyntaxError, 2, ""},
        {"UnbindKey KEY_A, keydown", 0, 0, "INFO:  Key \"KEY_A\" (Down) successfully unbound\n"},
        // What cannot be bound binds nothing: two keys without a modifier,
        // no command, a blank command.
        {"BindKey KEY_A+KEY_B, keydown, Print", kCommandSyntaxError, 1, ""},
        {"BindKey KEY_A + , keydown, Print", kCommandSyntaxError, 1, ""},
        {"BindKey KEY_C, keydown", kCommandWrongArgumentCount, 0, ""},
        {"BindKey KEY_C, keydown, \"  \"", kCommandSyntaxError, 3, ""},
        {"BindMB 2, buttondown", kCommandWrongArgumentCount, 0, ""},
        {"BindJB 4, buttonup, \"\"", kCommandWrongArgumentCount, 0, ""},  // an empty argument is none
        {"BindJB 4, buttonup, \" \"", kCommandSyntaxError, 3, ""},
        {"UnbindKey KEY_A", kCommandWrongArgumentCount, 0, ""},
        {"UnbindKey KEY_A, buttondown", kCommandSyntaxError, 2, ""},
        {"BindMB 1, buttondown, Print", 0, 0, "INFO:  Mouse button 1 (Down) successfully bound to the \"Print\" action\n"},
        {"BindMouseButton 1, keydown, Print", kCommandSyntaxError, 2, ""},
        {"UnbindMB 1, ButtonDown", 0, 0, "INFO:  Mouse button 1 (Down) successfully unbound\n"},
        {"BindJB 3, buttonup, Print", 0, 0, "INFO:  Joystick button 3 (Up) successfully bound to the \"Print\" action\n"},
        {"BindJB 40, buttonup, Print", 1, 0, ""},
        {"BindJB2 5, buttondown, Quit", 0, 0,
         "INFO:  Joystick button 5 (Down) successfully bound to the \"Quit\" action\n"},
        {"UnbindJB2 5, buttondown", 0, 0, "INFO:  Joystick button 5 (Down) successfully unbound\n"},
        {"UnbindJoystickButton 3", kCommandWrongArgumentCount, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Answer answer = Ask(c.line);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.errorArgument, c.errorArgument);
        EXPECT_EQ(answer.log, c.log);
    }
    ASSERT_NE(router.GetKeyBinding(keyA, 1, true), nullptr);  // Shift, press
    EXPECT_EQ(*router.GetKeyBinding(keyA, 1, true), "print");
    ASSERT_NE(router.GetKeyBinding(keyA, 2, false), nullptr);  // Control, release
    EXPECT_EQ(*router.GetKeyBinding(keyA, 2, false), "quit");
    EXPECT_EQ(router.GetKeyBinding(keyA, 0, true), nullptr);  // unbound again
    EXPECT_EQ(router.GetKeyBinding(0x30, 0, true), nullptr);  // KEY_B
    EXPECT_EQ(router.GetKeyBinding(0x2e, 0, true), nullptr);  // KEY_C
}

TEST_F(ClockInputCommands, JoystickTuningSelectsPlayerAndSticks)
{
    const struct {
        const char* line;
        int32_t result;
        uint32_t pad;
        float scale[2], exponent[2];
        uint8_t invertX[2], invertY[2];
        const char* log;
    } cases[] = {
        {"joyexpnorm 0", 0, 0, {1, 1}, {1.5f, 1.5f}, {0, 0}, {0, 0}, ""},
        {"joyexpnorm 0.5", 0, 0, {1, 1}, {1.0f, 1.0f}, {0, 0}, {0, 0}, ""},
        {"joyexpnorm 1", 0, 0, {1, 1}, {0.7f, 0.7f}, {0, 0}, {0, 0}, ""},
        {"SetJoystickExponentNormalized 0.25", 0, 0, {1, 1}, {1.25f, 1.25f}, {0, 0}, {0, 0}, ""},
        {"joyexpnorm 0.75, 2, 2, 3, 4", 0, 1, {1, 1}, {3.0f, 3.0f}, {0, 0}, {0, 0}, ""},
        {"joyexpnorm 1.5", 0, 0, {1, 1}, {1.25f, 1.25f}, {0, 0}, {0, 0},
         "INFO:  Joystick exponent must be between 0 and 1, inclusive.\n"},
        {"joyexpnorm", kCommandWrongArgumentCount, 0, {1, 1}, {1.25f, 1.25f}, {0, 0}, {0, 0}, ""},
        {"joysense 2, 1, right", 0, 0, {1, 2}, {1.25f, 1.25f}, {0, 0}, {0, 0}, ""},
        {"SetJoystickSensitivity 3", 0, 0, {3, 3}, {1.25f, 1.25f}, {0, 0}, {0, 0}, ""},
        {"joysense 0", 0, 0, {3, 3}, {1.25f, 1.25f}, {0, 0}, {0, 0}, "INFO:  Joystick sensitivity must be greater than 0.\n"},
        {"joysense", 0, 0, {3, 3}, {1.25f, 1.25f}, {0, 0}, {0, 0},
         "INFO:  You must specify a joystick sensitivity multiplier argument. (Floating point value > 0.0).\n"},
        {"joyexp 2.5, 1, left", 0, 0, {3, 3}, {2.5f, 1.25f}, {0, 0}, {0, 0}, ""},
        {"joyexp -1", 0, 0, {3, 3}, {2.5f, 1.25f}, {0, 0}, {0, 0}, "INFO:  Joystick exponent must be greater than 0.\n"},
        {"joyexp", kCommandWrongArgumentCount, 0, {3, 3}, {2.5f, 1.25f}, {0, 0}, {0, 0}, ""},
        {"FlipJX true, 1, up", 0, 0, {3, 3}, {2.5f, 1.25f}, {1, 0}, {0, 0}, ""},
        {"FlipJoystickXAxis true, 1, right", 0, 0, {3, 3}, {2.5f, 1.25f}, {1, 1}, {0, 0}, ""},
        {"FlipJX false", 0, 0, {3, 3}, {2.5f, 1.25f}, {0, 1}, {0, 0}, ""},
        {"FlipJY true, 2, right", 0, 1, {1, 1}, {3.0f, 3.0f}, {0, 0}, {0, 1}, ""},
        {"FlipJY", kCommandWrongArgumentCount, 1, {1, 1}, {3.0f, 3.0f}, {0, 0}, {0, 1}, ""},
        // Players past the pads change nothing.
        {"joysense 9, 3", 0, 1, {1, 1}, {3.0f, 3.0f}, {0, 0}, {0, 1}, ""},
        {"joyexp 9, 0", 0, 0, {3, 3}, {2.5f, 1.25f}, {0, 1}, {0, 0}, ""},
        {"FlipJY true, 3", 0, 0, {3, 3}, {2.5f, 1.25f}, {0, 1}, {0, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Answer answer = Ask(c.line);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.log, c.log);
        CJoystick* pad = Pad(c.pad);
        for (int stick = 0; stick < 2; ++stick) {
            EXPECT_FLOAT_EQ(pad->mScale[stick], c.scale[stick]) << stick;
            EXPECT_FLOAT_EQ(pad->mExponent[stick], c.exponent[stick]) << stick;
            EXPECT_EQ(pad->mInvertX[stick], c.invertX[stick]) << stick;
            EXPECT_EQ(pad->mInvertY[stick], c.invertY[stick]) << stick;
        }
    }
}

TEST_F(ClockInputCommands, ResponseCurvesTakePairsAndALeftOverPlayerNumber)
{
    const CJoystick::Curve line = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    const CJoystick::Curve steep = {{0.0f, 0.0f}, {0.5f, 1.0f}};
    EXPECT_EQ(Ask("SetJoystickResponse 0, 0, 1, 1, 2").result, 0);
    EXPECT_EQ(Pad(1)->mCurve[0], line);
    EXPECT_EQ(Pad(1)->mCurve[1], line);
    EXPECT_TRUE(Pad(0)->mCurve[0].empty());
    EXPECT_EQ(Ask("joyresp 0, 0, 0.5, 1").result, 0);
    EXPECT_EQ(Pad(0)->mCurve[1], steep);
    EXPECT_EQ(Ask("joyresp").result, 0);
    EXPECT_TRUE(Pad(0)->mCurve[0].empty());
    EXPECT_EQ(Pad(1)->mCurve[0], line);
    EXPECT_EQ(Ask("joyresp 0, 0, 7").result, 0);  // no seventh pad
    EXPECT_EQ(Pad(1)->mCurve[0], line);

    // A point that is not finite refuses the whole curve, naming it.
    const struct {
        const char* line;
        int32_t errorArgument;
        const char* log;
    } refused[] = {
        {"joyresp 0, 0, inf, 1, 2", 3, "WARN:  \"SetJoystickResponse\" refused: the input \"inf\" is not a finite number.\n"},
        {"joyresp 0, nan, 2", 2, "WARN:  \"SetJoystickResponse\" refused: the output \"nan\" is not a finite number.\n"},
        {"joyresp 1e40, 1, 2", 1, "WARN:  \"SetJoystickResponse\" refused: the input \"1e40\" is not a finite number.\n"},
        {"joyresp 0.5, -1e999", 2,
         "WARN:  \"SetJoystickResponse\" refused: the output \"-1e999\" is not a finite number.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        const Answer answer = Ask(c.line);
        EXPECT_EQ(answer.result, kCommandSyntaxError);
        EXPECT_EQ(answer.errorArgument, c.errorArgument);
        EXPECT_EQ(answer.log, c.log);
        EXPECT_EQ(Pad(1)->mCurve[0], line);
        EXPECT_EQ(Pad(1)->mCurve[1], line);
        EXPECT_TRUE(Pad(0)->mCurve[0].empty());
    }
}

TEST_F(ClockInputCommands, MouseTuningAndTheExclusiveMode)
{
    auto* mouse = static_cast<CFakeMouse*>(Mouse());
    const int initsBefore = mouse->initCalls;
    const struct {
        const char* line;
        int32_t result;
        float sensitivity;
        uint8_t invertX, invertY, exclusive;
        const char* log;
    } cases[] = {
        {"mousesense 2.5", 0, 2.5f, 0, 0, 1, ""},
        {"SetMouseSensitivity -1", 0, 2.5f, 0, 0, 1, "INFO:  Mouse sensitivity must be greater than 0.\n"},
        {"mousesense", 0, 2.5f, 0, 0, 1,
         "INFO:  You must specify a mouse sensitivity multiplier argument. (Floating point value > 0.0).\n"},
        {"mousesense 4, 2", 0, 2.5f, 0, 0, 1, ""},
        {"FlipMX true", 0, 2.5f, 1, 0, 1, ""},
        {"FlipMouseYAxis true, 1", 0, 2.5f, 1, 1, 1, ""},
        {"FlipMY false, 2", 0, 2.5f, 1, 1, 1, ""},
        {"FlipMX", kCommandWrongArgumentCount, 2.5f, 1, 1, 1, ""},
        {"MouseExclusive false", 0, 2.5f, 1, 1, 0, ""},
        {"SetMouseExclusive", kCommandWrongArgumentCount, 2.5f, 1, 1, 0, ""},
        {"ICtrls", 0, 2.5f, 1, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Answer answer = Ask(c.line);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.log, c.log);
        EXPECT_FLOAT_EQ(mouse->mSensitivity, c.sensitivity);
        EXPECT_EQ(mouse->mInvertX, c.invertX);
        EXPECT_EQ(mouse->mInvertY, c.invertY);
        EXPECT_EQ(mouse->mExclusive, c.exclusive);
    }
    EXPECT_EQ(mouse->initCalls, initsBefore + 1);  // the mode applied again
}

TEST_F(ClockInputCommands, InputSwitchesCallsAndAliases)
{
    ASSERT_FALSE(game->IsGameInput());
    EXPECT_EQ(Ask("ToggleInput").result, 0);
    EXPECT_TRUE(game->IsGameInput());
    EXPECT_EQ(Ask("TogInput").result, 0);
    EXPECT_FALSE(game->IsGameInput());
    EXPECT_EQ(Ask("Itg").result, 0);
    EXPECT_TRUE(game->IsGameInput());
    EXPECT_EQ(Ask("InputToConsolePriv").result, 0);
    EXPECT_FALSE(game->IsGameInput());

    const struct {
        const char* line;
        int32_t result;
        const char* log;
    } cases[] = {
        {"CallCommand nothing, 1", 0, "ERR:   Unrecognized console command \"nothing\"\n"},
        {"CreateAlias go, ShowTasks", 0, "INFO:  \"go\" command successfully aliased to \"ShowTasks\"\n"},
        {"Alias go, ShowTasks", 0, "ERR:   \"go\" alias is already in use\n"},
        {"Alias went, nothing", 0, "ERR:   Unrecognized command \"nothing\"\n"},
        {"Alias went", kCommandWrongArgumentCount, ""},
        {"RemoveAlias go", 0, "INFO:  \"go\" alias successfully removed\n"},
        {"RemAlias go", 0, "ERR:   Unrecognized alias \"go\"\n"},
        {"RemAlias", kCommandWrongArgumentCount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Answer answer = Ask(c.line);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.log, c.log);
    }
}

}  // namespace
