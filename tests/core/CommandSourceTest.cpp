#include "core/CommandSource.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/CommandLine.h"
#include "core/ImplementsCommands.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "support/FakeCommandSource.h"

namespace {

// An owner of commands with a static table, as the game's parts have.
class CCounterOwner : public CImplementsCommands {
public:
    int32_t total = 0;

    int32_t RegisterCommands(CCommandSource* source) override { return source->RegisterCommandTable(s_table, this); }
    int32_t UnregisterCommands(CCommandSource* source) override { return source->UnregisterCommandTable(s_table, this); }

    static int32_t Add(void* owner, CValueList& arguments, std::string&, int32_t& errorArgument)
    {
        if (arguments.GetCount() != 1) return kCommandWrongArgumentCount;
        if (!arguments.GetAt(0).IsNumeric()) {
            errorArgument = 1;
            return kCommandSyntaxError;
        }
        static_cast<CCounterOwner*>(owner)->total += arguments.GetAt(0).AsLong();
        return 0;
    }
    static int32_t Reset(void* owner, CValueList& arguments, std::string&, int32_t&)
    {
        if (arguments.GetCount() != 0) return kCommandWrongArgumentCount;
        static_cast<CCounterOwner*>(owner)->total = 0;
        return 0;
    }

private:
    static const SCommandTableEntry s_table[];
};

const SCommandTableEntry CCounterOwner::s_table[] = {
    {"AddCount", "ac", &CCounterOwner::Add},
    {"ResetCount", "", &CCounterOwner::Reset},
    {nullptr, nullptr, nullptr},
};

int32_t NoOp(void*, CValueList&, std::string&, int32_t&) { return 0; }

}  // namespace

TEST(CommandSource, TableRegistersEveryRowWithItsAliasAndRunsIt)
{
    FakeCommandSource source;
    CCounterOwner owner;
    EXPECT_EQ(owner.RegisterCommands(&source), 0);
    EXPECT_EQ(source.registrationOrder, (std::vector<std::string>{"addcount", "resetcount"}));

    std::string errorText;
    int32_t errorArgument = 0;
    EXPECT_EQ(source.ExecuteLine("AddCount 5", errorText, errorArgument, nullptr), 0);
    EXPECT_EQ(source.ExecuteLine("ac 2", errorText, errorArgument, nullptr), 0);
    EXPECT_EQ(owner.total, 7);
    // A wrong number of arguments is the handler's 702; a bad one its 703.
    EXPECT_EQ(source.ExecuteLine("ac 1 2", errorText, errorArgument, nullptr), 702);
    EXPECT_EQ(source.ExecuteLine("ResetCount now", errorText, errorArgument, nullptr), 702);
    EXPECT_EQ(source.ExecuteLine("AddCount", errorText, errorArgument, nullptr), 702);
    EXPECT_EQ(source.ExecuteLine("ac many", errorText, errorArgument, nullptr), 703);
    EXPECT_EQ(errorArgument, 1);
    EXPECT_EQ(owner.total, 7);
    EXPECT_EQ(source.ExecuteLine("resetcount", errorText, errorArgument, nullptr), 0);
    EXPECT_EQ(owner.total, 0);

    EXPECT_EQ(owner.UnregisterCommands(&source), 0);
    EXPECT_EQ(source.removals, (std::vector<std::string>{"addcount", "resetcount"}));
    EXPECT_EQ(source.ExecuteLine("ac 1", errorText, errorArgument, nullptr), 701);
}

TEST(CommandSource, RefusedRowLeavesTheRestRegistered)
{
    FakeCommandSource source;
    EXPECT_EQ(source.RegisterCommand("ResetCount", "", nullptr, &NoOp), 0);
    CCounterOwner owner;
    EXPECT_EQ(owner.RegisterCommands(&source), 0);
    EXPECT_EQ(source.commands.size(), 2u);
    EXPECT_EQ(source.commands["resetcount"].handler, &NoOp);
    EXPECT_EQ(source.commands["addcount"].owner, &owner);
    // The table is withdrawn for its owner: the row it was refused stays.
    EXPECT_EQ(owner.UnregisterCommands(&source), 0);
    ASSERT_EQ(source.commands.size(), 1u);
    EXPECT_EQ(source.commands["resetcount"].handler, &NoOp);
}

TEST(CommandSource, EmptyOrNullTableRegistersNothing)
{
    FakeCommandSource source;
    const SCommandTableEntry empty[] = {{nullptr, "x", &NoOp}, {"Never", "", &NoOp}};
    EXPECT_EQ(source.RegisterCommandTable(empty, nullptr), 0);
    EXPECT_EQ(source.RegisterCommandTable(nullptr, nullptr), 0);
    EXPECT_EQ(source.UnregisterCommandTable(empty, nullptr), 0);
    EXPECT_TRUE(source.registrationOrder.empty());
    EXPECT_TRUE(source.removals.empty());
}

TEST(CommandSource, UsageAndHelpMakeTheDescription)
{
    const struct {
        const char* name;
        const char* alias;
        const char* expected;
    } cases[] = {
        {"Quit", "", "Quit [code]\nEnds the game"},
        {"Quit", "q", "Quit [code] (Alias: \"q\")\nEnds the game"},
        {" \tQuit\r\n", "q", "Quit [code] (Alias: \"q\")\nEnds the game"},
    };
    for (const auto& c : cases) {
        FakeCommandSource source;
        EXPECT_EQ(source.RegisterCommandWithUsage(c.name, c.alias, "[code]", "Ends the game", nullptr, &NoOp), 0);
        std::string help;
        ASSERT_EQ(source.FindCommand("quit", help), 0);
        EXPECT_EQ(help, c.expected);
    }
    FakeCommandSource source;
    EXPECT_EQ(source.RegisterCommandWithUsage("Quit", "", "", "", nullptr, &NoOp), 0);
    EXPECT_EQ(source.RegisterCommandWithUsage("QUIT", "", "", "", nullptr, &NoOp), 700);
    EXPECT_EQ(source.QueryExtension(), 2);
}

TEST(CommandLine, ParseCommandNameSplitsOffTheWord)
{
    const struct {
        const char* line;
        bool hasRest;
        const char* word;
        size_t position;
    } cases[] = {
        {"", false, "", 0},
        {"// run script.con", false, "", 0},
        {"run script.con", true, "run", 3},
        {"\t", true, "", 0},
        {" run", true, "", 0},
        {"quit", true, "quit", 4},
        {"go\r\n", true, "go", 2},
        {"set\vx", true, "set", 3},
        {"/x", true, "/x", 2},
    };
    for (const auto& c : cases) {
        std::string word = "stale";
        const char* rest = CCommandLine::ParseCommandName(c.line, word);
        EXPECT_EQ(rest != nullptr, c.hasRest) << c.line;
        EXPECT_EQ(word, c.word) << c.line;
        if (rest) {
            EXPECT_EQ(static_cast<size_t>(rest - c.line), c.position) << c.line;
        }
    }
    std::string word = "stale";
    EXPECT_EQ(CCommandLine::ParseCommandName(nullptr, word), nullptr);
    EXPECT_EQ(word, "");
}
