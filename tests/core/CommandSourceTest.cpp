#include "core/CommandSource.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/CommandLine.h"
#include "core/ImplementsCommands.h"
#include "core/Utilities.h"
#include "core/ValueList.h"

namespace {

// A command source as the script engine behaves towards owners: names and
// aliases normalised, a taken name or alias refused with 700, commands run
// by name or alias with the handler's result.
class FakeCommandSource : public CCommandSource {
public:
    struct SCommand {
        std::string alias;
        std::string description;
        void* owner;
        PFNCommandHandler handler;
    };
    std::map<std::string, SCommand> commands;
    std::map<std::string, std::string> aliases;
    std::vector<std::string> registrationOrder;
    std::vector<std::string> removals;

    int32_t RegisterCommandWithHelp(const std::string& name, const std::string& alias,
                                    const std::string& description, void* owner, PFNCommandHandler handler) override
    {
        const std::string key = NormalizedKey(name);
        const std::string aliasKey = NormalizedKey(alias);
        registrationOrder.push_back(key);
        if (commands.count(key) || aliases.count(key)) return kCommandNameInUse;
        commands[key] = {aliasKey, description, owner, handler};
        if (!aliasKey.empty() && !aliases.count(aliasKey)) aliases[aliasKey] = key;
        return 0;
    }
    int32_t RegisterCommand(const std::string& name, const std::string& alias, void* owner,
                            PFNCommandHandler handler) override
    {
        return RegisterCommandWithHelp(name, alias, "", owner, handler);
    }
    int32_t DefineProcedure(const std::string&, const std::string&, const std::string&,
                            const std::list<std::string>&) override
    {
        return 704;
    }
    int32_t CreateAlias(const std::string&, const std::string&) override { return 704; }
    int32_t RemoveCommands(const std::string& name) override
    {
        const std::string key = NormalizedKey(name);
        removals.push_back(key);
        auto it = commands.find(key);
        if (it == commands.end()) return 0;
        aliases.erase(it->second.alias);
        commands.erase(it);
        return 0;
    }
    int32_t RemoveOwnedCommands(const std::string& name, const void* owner) override
    {
        const std::string key = NormalizedKey(name);
        removals.push_back(key);
        auto it = commands.find(key);
        if (it == commands.end() || it->second.owner != owner) return 0;
        aliases.erase(it->second.alias);
        commands.erase(it);
        return 0;
    }
    int32_t RemoveAlias(const std::string& alias) override { return aliases.erase(NormalizedKey(alias)) ? 0 : 701; }
    int32_t FindCommand(const std::string& name, std::string& help) override
    {
        std::string key = NormalizedKey(name);
        if (!commands.count(key) && aliases.count(key)) key = aliases[key];
        if (!commands.count(key)) return kCommandUnrecognized;
        help = commands[key].description;
        return 0;
    }
    int32_t ListCommands(std::list<std::string>& lines) override
    {
        lines.clear();
        for (const auto& entry : commands) lines.push_back(entry.first);
        return 0;
    }
    int32_t ExecuteCommandLine(const std::string& name, CValueList& arguments, std::string& errorText,
                               int32_t& errorArgument, const CValueList*) override
    {
        std::string key = NormalizedKey(name);
        if (!commands.count(key) && aliases.count(key)) key = aliases[key];
        const auto it = commands.find(key);
        if (it == commands.end()) return kCommandUnrecognized;
        return it->second.handler(it->second.owner, arguments, errorText, errorArgument);
    }
    int32_t ExecuteLine(const std::string& line, std::string& errorText, int32_t& errorArgument,
                        const CValueList* procedureArguments) override
    {
        std::string word;
        const char* rest = CCommandLine::ParseCommandName(line.c_str(), word);
        if (!rest) return 0;
        CValueList arguments;
        arguments.Split(rest, ' ', 1, 1);
        return ExecuteCommandLine(word, arguments, errorText, errorArgument, procedureArguments);
    }
};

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
