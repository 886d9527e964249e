#include "input/ControllerMapper.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/CommandSource.h"
#include "input/ControllerMap.h"
#include "input/InputManager.h"
#include "platform/pad/Pad.h"
#include "support/LogRecorder.h"
#include "support/SourceTree.h"
#include "support/VirtualInput.h"
#include "game/GameCommandFixture.h"

namespace {

// Three maps whose procedures print when they are applied and removed.
std::vector<std::pair<std::string, std::string>> ThreeMaps()
{
    std::vector<std::pair<std::string, std::string>> items;
    for (const char* name : {"a", "b", "c"}) {
        const std::string n = name;
        items.emplace_back(n + ".ctrl", "btn_x, down, Print, " + n + "\ndefmapproc\nPrint apply " + n +
                                            "\nendproc\ndefunmapproc\nPrint remove " + n + "\nendproc\n");
    }
    return items;
}

// The "apply x" and "remove x" lines of a log, in order.
std::vector<std::string> ApplyLines(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        for (const char* word : {"apply ", "remove "}) {
            const size_t at = line.find(word);
            if (at != std::string::npos && line.find("Print") == std::string::npos) out.push_back(line.substr(at));
        }
    }
    return out;
}

class ControllerMapperTest : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        Start(true, ThreeMaps());
        ASSERT_NE(game->GetMapper(), nullptr);
    }
    CControllerMapper& Mapper() { return *game->GetMapper(); }
};

}  // namespace

TEST_F(ControllerMapperTest, PushingAndPoppingAppliesAndRemovesMapsInStackOrder)
{
    EXPECT_EQ(ApplyLines(Run("PushMap a").log), (std::vector<std::string>{"apply a"}));
    EXPECT_EQ(ApplyLines(Run("PushMap B, 0").log), (std::vector<std::string>{"remove a", "apply b"}));
    EXPECT_EQ(ApplyLines(Run("PopMap").log), (std::vector<std::string>{"remove b", "apply a"}));
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 1u);

    Run("PushMap b");
    Run("PushMap c");
    EXPECT_EQ(ApplyLines(Run("PopToLastMap 0").log),
              (std::vector<std::string>{"remove c", "apply b", "remove b", "apply a"}));
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 1u);
    // The popped maps stay loaded; the other pad's stack is its own.
    EXPECT_EQ(Mapper().GetLoadedCount(), 3u);
    EXPECT_EQ(Mapper().GetMapStackDepth(1), 0u);
    EXPECT_EQ(ApplyLines(Run("PushMap c, 1").log), (std::vector<std::string>{"apply c"}));
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 1u);
    EXPECT_EQ(Mapper().PopAllControllerMaps(1), 0);
    EXPECT_EQ(Mapper().PopControllerMapsToDepth(2, 0), 1);

    // Unloading takes a map off every stack; its bindings stay.
    EXPECT_EQ(Run("UnloadMap A").result, 0);
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 0u);
    EXPECT_EQ(Mapper().GetLoadedCount(), 2u);
    EXPECT_EQ(Run("UnloadAllMaps").result, 0);
    EXPECT_EQ(Mapper().GetLoadedCount(), 0u);
}

TEST_F(ControllerMapperTest, ShowMapStacksListsEachStackFromTheTop)
{
    const char* const kEmpty =
        "INFO:  \nINFO:  Controller Map Stacks - \nINFO:  \nINFO:        Controller 0 - \nINFO:              Empty\n"
        "INFO:  \nINFO:        Controller 1 - \nINFO:              Empty\nINFO:  \n";
    EXPECT_EQ(Run("ShowMapStacks").log, kEmpty);
    Run("PushMap a");
    Run("PushMap b");
    const Outcome shown = Run("ShowMapStacks anything");
    EXPECT_EQ(shown.result, 0);
    EXPECT_EQ(shown.log,
              "INFO:  \nINFO:  Controller Map Stacks - \nINFO:  \nINFO:        Controller 0 - \n"
              "INFO:              \"b.ctrl\"\nINFO:              \"a.ctrl\"\n"
              "INFO:  \nINFO:        Controller 1 - \nINFO:              Empty\nINFO:  \n");
}

TEST_F(ControllerMapperTest, CommandsCheckTheirArguments)
{
    struct SCase {
        const char* line;
        int32_t result;
    };
    const SCase cases[] = {
        {"LoadMap", kCommandWrongArgumentCount},
        {"LoadMap a.ctrl, b.ctrl", kCommandWrongArgumentCount},
        {"UnloadMap", kCommandWrongArgumentCount},
        {"UnloadAllMaps x", kCommandWrongArgumentCount},
        {"ApplyMap", kCommandWrongArgumentCount},
        {"Map+ a, 0, 1", kCommandWrongArgumentCount},
        {"Map- a, 0, 1", kCommandWrongArgumentCount},
        {"PushMap a, 0, 1", kCommandWrongArgumentCount},
        {"PopMap 0, 1", kCommandWrongArgumentCount},
        {"PopToLastMap 0, 1", kCommandWrongArgumentCount},
        {"PushMap a, pad", kCommandSyntaxError},
        {"PushMap a, 2", 1},
        {"PopMap 2", 1},
        {"PopToLastMap 2", 1},
        {"PushMap nothere", 1},
        {"ApplyMap nothere", 1},
        {"LoadMap b.ctrl", 0},
        {"Map+ a, 1", 0},
        {"Map- a, 1", 0},
    };
    for (const SCase& c : cases) EXPECT_EQ(Run(c.line).result, c.result) << c.line;
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 0u);
    EXPECT_EQ(Mapper().GetMapStackDepth(5), 1u);
}

TEST_F(ControllerMapperTest, EveryCommandTakesAMapNameWithOrWithoutItsExtension)
{
    EXPECT_EQ(Run("LoadMap a").result, 0);
    EXPECT_EQ(Run("LoadMap a.ctrl").result, 0);
    EXPECT_EQ(Mapper().GetLoadedCount(), 1u);
    EXPECT_EQ(Run("UnloadMap A.CTRL").result, 0);
    EXPECT_EQ(Mapper().GetLoadedCount(), 0u);
    EXPECT_EQ(ApplyLines(Run("ApplyMap b.ctrl").log), (std::vector<std::string>{"apply b"}));
    EXPECT_EQ(ApplyLines(Run("ClearMap b").log), (std::vector<std::string>{"remove b"}));
    EXPECT_EQ(ApplyLines(Run("PushMap c.ctrl").log), (std::vector<std::string>{"apply c"}));
}

TEST_F(ControllerMapperTest, AFailingCommandSaysWhatFailed)
{
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"LoadMap nothere", "Controller map \"nothere.ctrl\" could not be loaded: no loaded pack holds it."},
        {"ApplyMap nothere.ctrl", "Controller map \"nothere.ctrl\" could not be loaded: no loaded pack holds it."},
        {"PushMap a, 2", "Controller 2 has no map stack: controllers are 0 to 1."},
        {"PopMap 7", "Controller 7 has no map stack"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.line);
        EXPECT_NE(outcome.result, 0) << c.line;
        EXPECT_TRUE(Has(outcome.log, c.said)) << c.line << "\n" << outcome.log;
    }
}

TEST_F(ControllerMapperTest, WithdrawingTheCommandsRemovesOnlyTheMappersOwn)
{
    CScriptEngine* script = game->GetScriptEngine();
    const char* const kNames[] = {"LoadMap", "UnloadMap", "UnloadAllMaps", "ApplyMap", "ClearMap",
                                  "PushMap", "PopMap",    "PopToLastMap",  "ShowMapStacks"};
    std::string help;
    for (const char* name : kNames) EXPECT_EQ(script->FindCommand(name, help), 0) << name;
    // Another owner's offer of a name waits for it and takes it over.
    static int32_t otherRuns;
    otherRuns = 0;
    int owner = 0;
    script->RegisterCommand("PopMap", "", &owner, [](void*, CValueList&, std::string&, int32_t&) {
        ++otherRuns;
        return 0;
    });

    Mapper().UnregisterCommands(script);
    for (const char* name : kNames) {
        if (std::string(name) == "PopMap") continue;
        EXPECT_NE(script->FindCommand(name, help), 0) << name;
    }
    EXPECT_EQ(Run("PopMap").result, 0);
    EXPECT_EQ(otherRuns, 1);
    script->RemoveOwnedCommands("PopMap", &owner);
}

TEST_F(ControllerMapperTest, ConfigureJoystickAnswersFalseWithoutAPadOrButton)
{
    EXPECT_FALSE(Mapper().ConfigureJoystick("btn_x", 7));
    EXPECT_FALSE(Mapper().ConfigureJoystick("btn_nothing", 0));
}

namespace {

class ControllerMapperPadTest : public GameCommandTest {
protected:
    CVirtualInput input;
};

}  // namespace

TEST_F(ControllerMapperPadTest, APadButtonRunsTheCommandItsMapBinds)
{
    // The sample disc's own registry, with its input devices.
    Start(true, {{"fire.ctrl", "btn_x, down, Print, Cross by $Player\n"}},
          SampleFile("../../disc/ZOVRNM/ZOV.REG"));
    CInputManager& manager = game->GetInputManager();
    {
        CaptureStdout quiet;
        ASSERT_EQ(manager.CreateDevices(""), 0);
    }
    EXPECT_EQ(manager.GetKeyboardCount(), 1u);
    EXPECT_EQ(manager.GetMouseCount(), 1u);
    ASSERT_EQ(manager.GetJoystickCount(), 2u);
    ASSERT_EQ(Run("PushMap fire").result, 0);

    // What the frame's commands log, whether or not the registry echoes
    // the log on the output stream.
    auto frame = [&manager] {
        CaptureStdout quiet;
        CLogRecorder log;
        manager.PollDevices();
        manager.DispatchEvents();
        std::string lines;
        for (const auto& [level, line] : log.lines) lines += line + "\n";
        return lines;
    };
    for (int i = 0; i < 12; ++i) frame();  // the pad reports itself and is set up
    EXPECT_EQ(frame(), "");
    pad::SetPadButtons(0, 1u << 6);
    EXPECT_EQ(frame(), "cross by _player\n");
    EXPECT_TRUE(game->GetMapper()->ConfigureJoystick("BTN_X", 0));
    EXPECT_FALSE(game->GetMapper()->ConfigureJoystick("btn_o", 0));
    pad::SetPadButtons(0, 0);
    EXPECT_EQ(frame(), "");
}
