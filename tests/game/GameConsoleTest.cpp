// The game's platform console: its task, the input switches that show and
// hide it, "Silent" and "Clr", and what shut-down and deletion do with it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Factory.h"
#include "hud/PS2Console.h"
#include "game/GameCommandFixture.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "input/InputEventRedirector.h"
#include "input/Keyboard.h"
#include "support/FakeInputDevice.h"

namespace {

class GameConsole : public GameCommandTest {
protected:
    void SetUp() override
    {
        static CStdObjectFactory<CFakeJoystick, CFakeJoystick::kClassID> joysticks("CFakeJoystick", "CZOVObject");
        static CStdObjectFactory<CFakeMouse, CFakeMouse::kClassID> mice("CFakeMouse", "CZOVObject");
        static CStdObjectFactory<CFakeKeyboard, CFakeKeyboard::kClassID> keyboards("CFakeKeyboard", "CZOVObject");
        GameCommandTest::SetUp();
        // A keyboard, which the console's redirector joins.
        const std::string key = "[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey);
        Start(true, {{"console.page", SampleFile("console.page")}},
              "REGEDIT4\r\n" + key + "]\r\n\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n" + key +
                  "\\InputDevices]\r\n\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n");
        { CaptureStdout quiet; game->GetInputManager().CreateDevices(""); }
        ASSERT_EQ(game->GetInputManager().GetKeyboardCount(), 1u);
        console = game->GetPlatformConsole();
        ASSERT_NE(console, nullptr);
        console->Open();
    }

    bool ConsoleTaskSuspended()
    {
        uint32_t runs = 0, interval = 0;
        float average = 0;
        bool suspended = false;
        EXPECT_EQ(game->GetTaskManager().GetTaskInfo("Console", runs, average, interval, suspended), 0);
        return suspended;
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            for (uint32_t code = 0; code < 256; ++code) {
                if (CKeyboard::GetCharacter(static_cast<uint8_t>(code), false) != c) continue;
                CKeyboardEvent event(CKeyboardEvent::kKeyPressed, static_cast<uint8_t>(code));
                console->HandleEvent(event, nullptr);
                break;
            }
        }
    }
    void PressEnter()
    {
        CKeyboardEvent event(CKeyboardEvent::kKeyPressed, CScreenConsole::kKeyEnter);
        console->HandleEvent(event, nullptr);
    }
    static CTextList* OutputList() { return dynamic_cast<CTextList*>(Object("_console\\outtext")); }
    static CTextField* InputField() { return dynamic_cast<CTextField*>(Object("_console\\intext")); }

    CPS2Console* console = nullptr;
};

// Runs the frames of the main loop, calling the step of each frame's pulse
// (counted from 1) and ending the loop at the last one.
class CFrameSteps : public CEventSink<CFramePulseEvent> {
public:
    CFrameSteps(CTaskManager& tasks, uint32_t last, std::function<void(uint32_t)> step)
        : mTasks(tasks), mLast(last), mStep(std::move(step))
    {
        mTasks.CFramePulseEventSource::AddSink(this);
    }
    ~CFrameSteps() { mTasks.CFramePulseEventSource::RemoveSink(this); }
    bool HandleEvent(CFramePulseEvent&, CFramePulseEventSource*) override
    {
        mStep(++mPulses);
        if (mPulses == mLast) mTasks.Stop();
        return true;
    }
    uint32_t GetPulses() const { return mPulses; }

private:
    CTaskManager& mTasks;
    uint32_t mLast;
    std::function<void(uint32_t)> mStep;
    uint32_t mPulses = 0;
};

TEST_F(GameConsole, TheConsoleTaskIsSuspendedExceptForTheFrameAfterEnter)
{
    std::vector<std::string> seen;
    CFrameSteps steps(game->GetTaskManager(), 20, [&](uint32_t pulse) {
        const std::string state = ConsoleTaskSuspended() ? "suspended" : "running";
        seen.push_back(std::to_string(pulse) + " " + state + " \"" + console->GetInputLine() + "\"");
        if (pulse == 2) {
            game->SwitchInputToConsole();
            Type("quit");
        }
        if (pulse == 4) {
            PressEnter();
            EXPECT_FALSE(ConsoleTaskSuspended());
        }
    });
    CaptureStdout quiet;
    const int32_t result = game->Run();
    quiet.Take();
    EXPECT_EQ(result, 0);
    // The typed "quit" waits for Enter, runs in the frame after it and ends
    // the loop there.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 suspended \"\"", "2 suspended \"\"", "3 suspended \"quit\"",
                                              "4 suspended \"quit\"", "5 suspended \"\""}));
    EXPECT_TRUE(ConsoleTaskSuspended());
}

TEST_F(GameConsole, InputSwitchesHookTheConsoleAndHandItsPageBack)
{
    for (const char* line : {"itc", "InputToGame", "InputToConsolePriv", "itg"}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(Run(line).result, 0);
        EXPECT_EQ(console->IsShown(), !game->IsGameInput());
    }
    EXPECT_FALSE(console->IsShown());
}

TEST_F(GameConsole, SilentDropsTheConsolesLinesWhileTheEchoGoesOn)
{
    console->Open();
    const struct {
        const char* line;
        int32_t result;
        const char* log;
    } cases[] = {
        // The console writes its lines to the streams: the echo adds no copy.
        {": shown once", 0, "INFO: shown once\n"},
        {"Silent true", 0, ""},
        {": echoed only", 0, "INFO:  echoed only\n"},
        {"Silent", kCommandWrongArgumentCount, ""},
        {"Silent false, true", kCommandWrongArgumentCount, ""},
        {": still echoed only", 0, "INFO:  still echoed only\n"},
        {"Silent false", 0, ""},
        {": shown once again", 0, "INFO: shown once again\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.log, c.log);
    }
}

TEST_F(GameConsole, ClrEmptiesTheListAndTheInputField)
{
    {
        CaptureStdout quiet;
        console->CreatePage();
    }
    ASSERT_NE(OutputList(), nullptr);
    ASSERT_NE(InputField(), nullptr);
    ASSERT_EQ(Run("itc").result, 0);
    console->PrintInfo("a listed line");
    Type("abc");
    ASSERT_EQ(OutputList()->GetLines().size(), 1u);
    ASSERT_EQ(InputField()->GetText(), "abc");

    EXPECT_EQ(Run("Clr").result, 0);
    EXPECT_TRUE(OutputList()->GetLines().empty());
    EXPECT_EQ(InputField()->GetText(), "");
    EXPECT_TRUE(console->GetInputLine().empty());
}

TEST_F(GameConsole, ShutDownReleasesTheInputAndDeletionTakesTheConsoleOutOfTheInputManager)
{
    {
        CaptureStdout quiet;
        console->CreatePage();
    }
    CInputEventRedirector* redirector = console->GetRedirector();
    ASSERT_NE(redirector, nullptr);
    EXPECT_EQ(game->GetInputManager().GetKeyboardControllers().count(redirector), 1u);
    ASSERT_EQ(Run("itc").result, 0);
    {
        CaptureStdout quiet;
        game->Terminate();
    }
    EXPECT_FALSE(console->IsShown());
    EXPECT_TRUE(console->IsPageCreated());

    // The application withdraws "InputMgr" before it deletes the console,
    // and its input manager outlives the console: the redirector leaves the
    // manager it joined while that still stands (the sanitizers see a leave
    // from freed memory otherwise).
    game.reset();
    EXPECT_EQ(GetConsole(), nullptr);
    EXPECT_EQ(GetLogConsole(), nullptr);
    EXPECT_EQ(GetClassManager()->FindObject("Console"), nullptr);
}

}  // namespace
