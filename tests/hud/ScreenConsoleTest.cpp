// The screen console without its page: prefixes and streams, closing, the
// cut of long text, the keyboard while shown or hidden, and the typed line
// run through the script engine with its error lines.
#include "hud/ScreenConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "hud/PS2Console.h"
#include "core/ValueList.h"
#include "input/Keyboard.h"
#include "platform/graphics/BitmapFont.h"
#include "platform/graphics/DebugScreen.h"
#include "platform/graphics/FrameBuffer.h"
#include "script/ScriptEngine.h"
#include "support/CaptureStdout.h"

namespace {

uint8_t KeyFor(char c)
{
    for (uint32_t code = 0; code < 256; ++code)
        if (CKeyboard::GetCharacter(static_cast<uint8_t>(code), false) == c) return static_cast<uint8_t>(code);
    ADD_FAILURE() << "no key for " << c;
    return 0;
}

class ScreenConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        echo = GetLogEcho();
        SetLogEcho(0);
        script = std::make_unique<CScriptEngine>();
        GetClassManager()->RegisterObject("ScriptEngine", script.get());
        console = std::make_unique<CPS2Console>();
    }
    void TearDown() override
    {
        console.reset();
        GetClassManager()->UnregisterObject("ScriptEngine");
        {
            CaptureStdout quiet;
            script.reset();
        }
        SetLogEcho(echo);
    }

    bool Press(uint8_t code, uint32_t flags = CKeyboardEvent::kKeyPressed)
    {
        CKeyboardEvent event(flags, code);
        return console->HandleEvent(event, nullptr);
    }
    void Type(const std::string& text)
    {
        for (char c : text) Press(KeyFor(c));
    }
    // Runs the typed line as the task's frame after Enter; what was written.
    std::string RunTypedLine()
    {
        Press(CScreenConsole::kKeyEnter);
        CaptureStdout capture;
        console->Execute(0.0f, 0.0f);
        return capture.Take();
    }

    uint8_t echo = 0;
    std::unique_ptr<CScriptEngine> script;
    std::unique_ptr<CPS2Console> console;
};

TEST_F(ScreenConsoleTest, IsTheConsoleSingletonRegisteredAsConsole)
{
    EXPECT_EQ(GetConsole(), console.get());
    EXPECT_EQ(FindNamedObject<CScreenConsole>("Console"), console.get());
    EXPECT_TRUE(console->IsKindOf(CPS2Console::kClassID));
    EXPECT_TRUE(console->IsKindOf(CScreenConsole::kClassID));
    EXPECT_TRUE(console->IsKindOf(CTask::kClassID));
    console.reset();
    EXPECT_EQ(FindNamedObject<CScreenConsole>("Console"), nullptr);
}

TEST_F(ScreenConsoleTest, LinesCarryTheConsolesShortPrefixes)
{
    CaptureStdout capture;
    for (uint8_t level = 1; level <= 7; ++level) Log(level, "line %d", level);
    // The log's own echo of errors is left out: the open console wrote them.
    EXPECT_EQ(capture.Take(), "line 1\nDBG: line 2\nHELP: line 3\nINFO: line 4\nWARN: line 5\nERR: line 6\nline 7\n");
}

TEST_F(ScreenConsoleTest, AnErrorWithTheEchoOffIsWrittenOnceWhetherTheConsoleIsOpenOrClosed)
{
    CaptureStdout open;
    Log(kLogError, "stopped");
    EXPECT_EQ(open.Take(), "ERR: stopped\n");
    console->Close();
    CaptureStdout closed;
    Log(kLogError, "stopped");
    EXPECT_EQ(closed.Take(), "ERR:   stopped\n");
}

TEST_F(ScreenConsoleTest, WarningWithTheEchoOnAppearsOnceFromTheOpenConsole)
{
    // The open console puts it on the streams; an echo would repeat it.
    SetLogEcho(1);
    CaptureStdout capture;
    Log(kLogWarning, "careful");
    EXPECT_EQ(capture.Take(), "WARN: careful\n");
}

TEST_F(ScreenConsoleTest, ClosedConsoleWritesNothingWhileTheEchoGoesOn)
{
    SetLogEcho(1);
    console->Close();
    CaptureStdout capture;
    Log(kLogInfo, "quiet");
    console->PrintInfo("also %s", "quiet");
    console->Printf(kLogError, "and this");
    EXPECT_EQ(console->OutputLineDirect("direct", kLogError), 0);
    EXPECT_EQ(capture.Take(), "INFO:  quiet\n");
    console->Open();
    EXPECT_FALSE(console->IsClosed());
}

TEST_F(ScreenConsoleTest, FormattedTextIsCutAt1023Characters)
{
    const std::string longText(3000, 'x');
    CaptureStdout capture;
    console->Printf(kLogInfo, "%s", longText.c_str());
    EXPECT_EQ(capture.Take(), "INFO: " + std::string(CScreenConsole::kMaxText, 'x') + "\n");
}

TEST_F(ScreenConsoleTest, HiddenConsolePassesKeysOnAndNeverFillsItsLine)
{
    EXPECT_TRUE(Press(KeyFor('a')));
    EXPECT_EQ(console->GetInputLine(), "");
}

TEST_F(ScreenConsoleTest, ShownConsoleBuildsTheLineAndBackspaceEmptiesItSafely)
{
    console->HookInput();
    EXPECT_FALSE(Press(CScreenConsole::kKeyBackspace));
    EXPECT_EQ(console->GetInputLine(), "");
    Type("ab");
    EXPECT_FALSE(Press(KeyFor('c'), CKeyboardEvent::kKeyReleased));
    EXPECT_EQ(console->GetInputLine(), "ab");
    Press(CScreenConsole::kKeyBackspace);
    EXPECT_EQ(console->GetInputLine(), "a");
    console->HidePage();
    EXPECT_FALSE(console->IsShown());
}

int32_t g_inputToGameCalls = 0;
int32_t CountInputToGame(void*, CValueList&, std::string&, int32_t&)
{
    ++g_inputToGameCalls;
    return 0;
}

TEST_F(ScreenConsoleTest, EscapeRunsInputToGameAtOnce)
{
    g_inputToGameCalls = 0;
    ASSERT_EQ(script->RegisterCommand("InputToGame", "itg", nullptr, &CountInputToGame), 0);
    console->HookInput();
    EXPECT_FALSE(Press(CScreenConsole::kKeyEscape));
    EXPECT_EQ(g_inputToGameCalls, 1);
}

int32_t FailWith(void*, CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    errorText = "it broke";
    errorArgument = args.GetCount() > 1 ? args.GetAt(1).AsLong() : 0;
    return args.GetAt(0).AsLong();
}

struct ErrorLineCase {
    const char* label;
    const char* line;
    const char* written;
};
void PrintTo(const ErrorLineCase& c, std::ostream* os) { *os << c.label; }

class ScreenConsoleErrors : public ScreenConsoleTest, public ::testing::WithParamInterface<ErrorLineCase> {};

TEST_P(ScreenConsoleErrors, TypedLineRunsOnTheNextFrameAndReportsItsError)
{
    ASSERT_EQ(script->RegisterCommand("fail", "", nullptr, &FailWith), 0);
    console->HookInput();
    Type(GetParam().line);
    // Each error line once, from the console.
    EXPECT_EQ(RunTypedLine(), GetParam().written);
    EXPECT_EQ(console->GetInputLine(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ScreenConsoleErrors,
    ::testing::Values(// The script engine names the word itself first.
                      ErrorLineCase{"Unknown", "nosuch",
                                    "ERR: Unrecognized console command \"nosuch\"\nERR: Unrecognized command.\n"},
                      ErrorLineCase{"Done", "fail 0", ""},
                      ErrorLineCase{"SyntaxAtArgument", "fail 703, 2", "ERR: Command syntax error at argument #2\n"},
                      ErrorLineCase{"Syntax", "fail 703", "ERR: Command syntax error.\n"},
                      ErrorLineCase{"ArgumentCount", "fail 702", "ERR: Wrong number of arguments specified.\n"},
                      ErrorLineCase{"Unimplemented", "fail 704", "ERR: Unimplemented command.\n"},
                      ErrorLineCase{"Other", "fail 9", "ERR: Command error (Err Code = 9)\nERR: it broke\n"}),
    [](const ::testing::TestParamInfo<ErrorLineCase>& info) { return std::string(info.param.label); });

TEST_F(ScreenConsoleTest, DirectLinesReachTheDebugScreenOnceOpened)
{
    {
        CaptureStdout capture;
        console->OutputLineDirect("before", kLogError);
        EXPECT_EQ(capture.Take(), "ERR: before\n");
    }
    EXPECT_EQ(console->GetDebugScreenHandle(), 0u);

    CFrameBuffer& frame = GetFrameBuffer();
    ASSERT_TRUE(frame.SetSize(CFrameBuffer::kDefaultWidth, CFrameBuffer::kDefaultHeight));
    frame.FillBack(0);
    {
        CaptureStdout quiet;
        console->CreatePage();
        console->OutputLineDirect("L", kLogError);
    }
    const uint32_t handle = console->GetDebugScreenHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(GetDebugScreen().GetLine(handle, 0), "L");
    // Shown at once: the glyph's pixels in the front buffer at (16, 24).
    uint32_t differing = 0;
    for (uint32_t y = 0; y < BitmapFont::kCellHeight; ++y)
        for (uint32_t x = 0; x < BitmapFont::kCellWidth; ++x)
            differing += (frame.GetFrontPixel(16 + x, 24 + y) == CDebugScreen::GetColour(CPS2Console::kColour)) !=
                         BitmapFont::IsPixelSet('L', x, y);
    EXPECT_EQ(differing, 0u);
}

}  // namespace
