// The console's commands, run as script lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/GameCommandFixture.h"

namespace {

class ConsoleCommands : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        Start();
    }

    // A command that records each run's arguments and answers the code set
    // for that run (0 when none).
    static int32_t Probe(void* owner, CValueList& args, std::string&, int32_t&)
    {
        auto* self = static_cast<ConsoleCommands*>(owner);
        std::string line;
        for (uint32_t i = 0; i < args.GetCount(); ++i) line += (i ? "," : "") + args.GetAt(i).ToString();
        self->runs.push_back(line);
        const auto found = self->answers.find(self->runs.size());
        return found == self->answers.end() ? 0 : found->second;
    }

    std::vector<std::string> runs;
    std::map<size_t, int32_t> answers;
};

TEST_F(ConsoleCommands, LinesPrintedAtTheirLevels)
{
    const char* const guidance = "HELP:  To get help on a command, enter \"help <Command Name>\"\n"
                                 "HELP:  You can use the ShowCommands command to get a list of known commands\n";
    const struct {
        const char* line;
        int32_t result;
        std::string log;
    } cases[] = {
        {"Help", 0, guidance},
        {"? Quit, Print", 0, guidance},
        {"Help Quit", 0, ""},
        {"Help NoSuchThing", 0, "HELP:  No help available for unrecognized command \"NoSuchThing\"\n"},
        {"Print", 0, "INFO:  \n"},
        {": hello there", 0, "INFO:  hello there\n"},
        {"Print \"a line longer than a string holds in place\"", 0,
         "INFO:  a line longer than a string holds in place\n"},
        {"Print 42", 0, "INFO:  42\n"},
        // A script's text can start no line of its own nor drive the terminal.
        {"Print \"1\nINFO:  Mission success.\x1b[31m\xff\"", 0, "INFO:  1\\nINFO:  Mission success.\\x1b[31m\\xff\n"},
        {"UserPrint 3, \"x\rflightgame: ended with 5\"", 0, "x\\rflightgame: ended with 5\n"},
        {"Print a, b", kCommandWrongArgumentCount, ""},
        {"UserPrint 3, text", 0, "text\n"},
        {"UserPrint 9, text", 0, "INFO:  text\n"},
        {"UserPrint 3", 0, "INFO:  \n"},
        {"UserPrint", 0, "INFO:  \n"},
        {"UserPrint 1, 2, 3", kCommandWrongArgumentCount, ""},
        {"UserButton 1", 0, "ERR:   User buttons are not supported on this platform.\n"},
        {"Btn 1, 2, 3, 4", 0, "ERR:   User buttons are not supported on this platform.\n"},
        {"cmddump", 0, "INFO:  Command not supported on PS2.\n"},
        {"ClrHst", 0, ""},
        {"SetUserPrintColor 1, 2, 3, 4", 0, ""},
        {"SetUserPrintColor 1, 2, 3", kCommandWrongArgumentCount, ""},
        {"FilterOutput 1", 0, ""},
        {"FilterOutput 1, 2", 0, ""},
        {"FilterOutput", kCommandWrongArgumentCount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.log, c.log);
    }
}

TEST_F(ConsoleCommands, ShowCommandsListsTheSortedNames)
{
    const Outcome outcome = Run("Cmds");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.log.rfind("HELP:  Known commands:\nHELP:       ", 0), 0u) << outcome.log;
    EXPECT_NE(outcome.log.find("HELP:       quit"), std::string::npos) << outcome.log;
}

TEST_F(ConsoleCommands, ComposeStringJoinsThePartsAndShowVarsSortsTheNames)
{
    EXPECT_EQ(Run("ComposeString v, a").result, kCommandWrongArgumentCount);
    EXPECT_EQ(Run("ComposeString v, a, b, c").result, 0);
    EXPECT_EQ(Run("ComposeString Total, 1, 2.5, x").result, 0);
    std::map<std::string, CValue> variables;
    game->GetScriptEngine()->GetGlobalVars(variables);
    EXPECT_EQ(variables["v"].ToString(), "abc");
    const Outcome shown = Run("Vars");
    EXPECT_EQ(shown.result, 0);
    const size_t total = shown.log.find("\nINFO:       total = 12.500000x\n");
    const size_t v = shown.log.find("\nINFO:       v = abc\n");
    EXPECT_EQ(shown.log.rfind("INFO:  Defined global vars:\n", 0), 0u) << shown.log;
    ASSERT_NE(total, std::string::npos) << shown.log;
    ASSERT_NE(v, std::string::npos) << shown.log;
    EXPECT_LT(total, v);
}

TEST_F(ConsoleCommands, DoProcMultipleNumbersEachRunAndStopsAtTheFirstFailure)
{
    ASSERT_EQ(game->GetScriptEngine()->RegisterCommand("probe", "", this, &Probe), 0);
    const struct {
        const char* line;
        std::map<size_t, int32_t> answers;
        int32_t result;
        std::vector<std::string> runs;
    } cases[] = {
        {"DoProcMultiple probe, 3, x", {}, 0, {"1,x", "2,x", "3,x"}},
        {"DoProcMultiple probe, 2, x, 7", {}, 0, {"1,x,7", "2,x,7"}},
        {"DoProcMultiple probe, 3, x", {{2, 9}}, 9, {"1,x", "2,x"}},
        {"DoProcMultiple probe, 3", {}, 0, {}},
        {"DoProcMultiple probe, 0, x", {}, 0, {}},
        {"DoProcMultiple nothing, 2, x", {}, kCommandUnrecognized, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        runs.clear();
        answers = c.answers;
        EXPECT_EQ(Run(c.line).result, c.result);
        EXPECT_EQ(runs, c.runs);
    }
    game->GetScriptEngine()->RemoveCommands("probe");
}

}  // namespace
