#include "script/ScriptEngine.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/ImplementsCommands.h"
#include "script/ScriptTestSupport.h"
#include "support/CountingMemoryHooks.h"

// This program's global allocation goes through the memory hooks, so that
// the allocation counts below see every `new` (once per program).
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

using ScriptEngineRegistry = ScriptFixture;

TEST_F(ScriptEngineRegistry, NamesAreOneNameWhateverTheirCaseAndBlanks)
{
    EXPECT_EQ(engine->RegisterCommandWithHelp("ShowVersion", "SV", "Shows the version", nullptr, &RecordA), 0);
    EXPECT_EQ(engine->RegisterCommand("  SHOWVERSION\t", "", nullptr, &RecordB), kCommandNameInUse);
    EXPECT_EQ(engine->RegisterCommand("sv", "", nullptr, &RecordB), kCommandNameInUse);  // taken as an alias
    // The alias taken by another command is skipped; the registration stands.
    EXPECT_EQ(engine->RegisterCommand("Other", " Sv ", nullptr, &RecordB), 0);

    std::string help;
    EXPECT_EQ(engine->FindCommand("showversion", help), 0);
    EXPECT_EQ(help, "Shows the version");
    help = "x";
    EXPECT_EQ(engine->FindCommand(" SV", help), 0);
    EXPECT_EQ(help, "Shows the version");
    EXPECT_EQ(engine->FindCommand("other", help), 0);
    EXPECT_EQ(help, "");
    EXPECT_EQ(engine->FindCommand("nothing", help), kCommandUnrecognized);

    EXPECT_EQ(Line("sV 1"), 0);
    EXPECT_EQ(Line("OTHER"), 0);
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"a(9:1)", "b()"}));

    EXPECT_EQ(engine->CreateAlias("Other", "o"), 0);
    EXPECT_EQ(engine->CreateAlias("other", "O "), kCommandNameInUse);
    EXPECT_EQ(engine->CreateAlias("sv", "x"), kCommandUnrecognized);  // an alias is not a command name
    EXPECT_EQ(engine->CreateAlias("missing", "y"), kCommandUnrecognized);
    EXPECT_EQ(engine->RemoveAlias("O"), 0);
    EXPECT_EQ(engine->RemoveAlias("o"), kCommandUnrecognized);

    // Quotation marks are part of the name: nothing is removed.
    EXPECT_EQ(engine->RemoveCommands("\"showversion\""), 0);
    EXPECT_EQ(engine->FindCommand("sv", help), 0);
    EXPECT_EQ(engine->RemoveCommands("SHOWVERSION "), 0);
    EXPECT_EQ(engine->FindCommand("showversion", help), kCommandUnrecognized);
    EXPECT_EQ(engine->FindCommand("sv", help), kCommandUnrecognized);
    EXPECT_EQ(engine->RemoveCommands("unknown"), 0);
    EXPECT_EQ(engine->QueryExtension(), 2);
}

TEST_F(ScriptEngineRegistry, ListingPutsProceduresFirstAndLeavesAliasesOut)
{
    engine->RegisterCommand("alpha", "al", nullptr, &RecordA);
    engine->DefineProcedure("zeta", "z", "", {"alpha"});
    engine->DefineProcedure("beta", "", "", {});
    engine->RegisterCommand("Ceta", "", nullptr, &RecordB);
    std::list<std::string> lines{"stale"};
    EXPECT_EQ(engine->ListCommands(lines), 0);
    EXPECT_EQ(lines, (std::list<std::string>{"Proc: beta", "Proc: zeta", "alpha", "ceta"}));
}

// Names found offline: "aaq" and "aba" share their first hash, as do "abw"
// and "acg"; "acg" shares its second hash (3023) with "aaq".
TEST_F(ScriptEngineRegistry, TierTwoClashesAreLoggedAndAKeptOutAliasLogsF)
{
    CaptureStdout capture;
    for (const char* name : {"aaq", "aba", "acg"}) EXPECT_EQ(engine->RegisterCommand(name, "", nullptr, &RecordA), 0);
    // "acg" sits in tier 1; "abw" clashes with it, and its second hash is
    // taken in tier 2 by "aaq": it cannot move, so "abw" is refused.
    EXPECT_EQ(engine->RegisterCommand("abw", "", nullptr, &RecordB), 0);
    std::string out = capture.Take();
    EXPECT_EQ(out, "ERR:   TTwoTierStringHash (ScriptCmds): Duplicate Tier 2 hash (Hash = 3023)\n");
    std::string help;
    EXPECT_EQ(engine->FindCommand("abw", help), kCommandUnrecognized);

    // In the alias table "abw" goes first, so "acg" meets the second message.
    CaptureStdout capture2;
    engine->RegisterCommand("c1", "aaq", nullptr, &RecordA);
    engine->RegisterCommand("c2", "aba", nullptr, &RecordA);
    engine->RegisterCommand("c3", "abw", nullptr, &RecordA);
    engine->RegisterCommand("c4", "acg", nullptr, &RecordB);
    out = capture2.Take();
    EXPECT_EQ(out, "WARN:  TTwoTierStringHash (ScriptAlias): Duplicate Tier 2 hash for string \"acg\" (Hash = 3023)\n");

    // An alias kept out by the error-level clash stays in its record's list;
    // removing the record logs "F" for it, once.
    CScriptEngine other;
    CaptureStdout capture3;
    for (const char* name : {"c1", "c2", "c3", "c4"}) other.RegisterCommand(name, "", nullptr, &RecordA);
    other.CreateAlias("c1", "aaq");
    other.CreateAlias("c2", "aba");
    other.CreateAlias("c3", "acg");
    EXPECT_EQ(other.CreateAlias("c4", "abw"), 0);
    EXPECT_EQ(other.RemoveCommands("c4"), 0);
    EXPECT_EQ(other.RemoveCommands("c3"), 0);
    EXPECT_EQ(capture3.Take(), "ERR:   TTwoTierStringHash (ScriptAlias): Duplicate Tier 2 hash (Hash = 3023)\n"
                               "INFO:  F\n");
    EXPECT_EQ(other.FindCommand("acg", help), kCommandUnrecognized);
    EXPECT_EQ(other.FindCommand("aaq", help), 0);
}

// An owner with a static command table, as every subsystem has.
class CGunOwner : public CImplementsCommands {
public:
    int32_t RegisterCommands(CCommandSource* source) override { return source->RegisterCommandTable(kTable, this); }
    int32_t UnregisterCommands(CCommandSource* source) override { return source->UnregisterCommandTable(kTable, this); }

    int32_t Shoot(CValueList& args, std::string&, int32_t& errorArgument)
    {
        if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
        for (uint32_t i = 0; i < args.GetCount(); ++i) {
            if (!args.GetAt(i).IsNumeric()) {
                errorArgument = static_cast<int32_t>(i + 1);
                return kCommandSyntaxError;
            }
            shots += args.GetAt(i).AsLong();
        }
        return 0;
    }
    int shots = 0;

private:
    static int32_t ShootStub(void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument)
    {
        return static_cast<CGunOwner*>(owner)->Shoot(args, errorText, errorArgument);
    }
    static constexpr SCommandTableEntry kTable[] = {
        {"Shoot", "sh", &ShootStub},
        {"Reload", "", &ShootStub},
        {nullptr, nullptr, nullptr},
    };
};

TEST_F(ScriptEngineRegistry, AnOwnersCommandTableRunsByNameAndAliasUntilUnregistered)
{
    engine->RegisterCommand("reload", "", nullptr, &RecordA);
    CGunOwner owner;
    EXPECT_EQ(owner.RegisterCommands(engine.get()), 0);
    std::string help;
    EXPECT_EQ(engine->FindCommand("reload", help), 0);

    struct Case {
        const char* line;
        int32_t result;
        int32_t errorArgument;
    } cases[] = {
        {"shoot 2", 0, 0},         {"SH 1, 4", 0, 0},       {"shoot", kCommandWrongArgumentCount, 0},
        {"sh 1,2,3", kCommandWrongArgumentCount, 0},        {"shoot 1, loud", kCommandSyntaxError, 2},
        {"unknown 1", kCommandUnrecognized, 0},
    };
    for (const Case& c : cases) {
        std::string errorText;
        int32_t errorArgument = 0;
        EXPECT_EQ(engine->ExecuteLine(c.line, errorText, errorArgument, nullptr), c.result) << c.line;
        EXPECT_EQ(errorArgument, c.errorArgument) << c.line;
    }
    EXPECT_EQ(owner.shots, 2 + 1 + 4 + 1);
    // "reload" stayed the other owner's.
    EXPECT_EQ(Line("reload 7"), 0);
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"a(9:7)"}));

    EXPECT_EQ(owner.UnregisterCommands(engine.get()), 0);
    EXPECT_EQ(engine->FindCommand("shoot", help), kCommandUnrecognized);
    EXPECT_EQ(engine->FindCommand("sh", help), kCommandUnrecognized);
    EXPECT_EQ(Line("sh 1"), kCommandUnrecognized);
    std::list<std::string> lines;
    engine->ListCommands(lines);
    EXPECT_EQ(lines, std::list<std::string>{"reload"});  // the other owner's row stays
}

TEST_F(ScriptEngineRegistry, AnOfferOfATakenNameWaitsUntilItsHolderWithdraws)
{
    // The first owner answers while both live; whichever withdraws first,
    // the other's commands keep working, and none outlives both.
    for (const bool firstGoesFirst : {false, true}) {
        SCOPED_TRACE(firstGoesFirst ? "first goes first" : "second goes first");
        CGunOwner first, second;
        EXPECT_EQ(first.RegisterCommands(engine.get()), 0);
        EXPECT_EQ(second.RegisterCommands(engine.get()), 0);
        EXPECT_EQ(second.RegisterCommands(engine.get()), 0);  // offered twice, kept once
        EXPECT_EQ(Line("shoot 1"), 0);
        EXPECT_EQ(first.shots, 1);
        EXPECT_EQ(second.shots, 0);

        CGunOwner& gone = firstGoesFirst ? first : second;
        CGunOwner& stays = firstGoesFirst ? second : first;
        gone.UnregisterCommands(engine.get());
        const int before = stays.shots;
        EXPECT_EQ(Line("shoot 2"), 0);
        EXPECT_EQ(Line("sh 3"), 0) << "the alias comes with the command";
        EXPECT_EQ(Line("reload 4"), 0);
        EXPECT_EQ(stays.shots, before + 9);
        EXPECT_EQ(gone.shots, firstGoesFirst ? 1 : 0);

        stays.UnregisterCommands(engine.get());
        for (const char* line : {"shoot 1", "sh 1", "reload 1"}) EXPECT_EQ(Line(line), kCommandUnrecognized) << line;
    }
}

TEST_F(ScriptEngineRegistry, AWaitingOfferTakesANameAProcedureFrees)
{
    CGunOwner first, second;
    first.RegisterCommands(engine.get());
    second.RegisterCommands(engine.get());
    CaptureStdout quiet;
    EXPECT_EQ(engine->DefineProcedure("reload", "", "", {"shoot 5"}), 0);
    // The first owner's withdrawal leaves the procedure that replaced its row.
    first.UnregisterCommands(engine.get());
    EXPECT_EQ(Line("reload"), 0);
    EXPECT_EQ(second.shots, 5);
    // Removed by name, the procedure hands the name to the waiting offer.
    EXPECT_EQ(engine->RemoveCommands("reload"), 0);
    EXPECT_EQ(Line("reload 1"), 0);
    EXPECT_EQ(second.shots, 6);
    second.UnregisterCommands(engine.get());
    std::list<std::string> lines;
    engine->ListCommands(lines);
    EXPECT_EQ(lines, std::list<std::string>{});
}

TEST_F(ScriptEngineRegistry, ABookmarkRemovesWhatWasCreatedAfterItAndKeepsNewValues)
{
    EXPECT_EQ(engine->GetBookmarkPosition(), 1u);
    engine->RegisterCommand("old", "o", nullptr, &RecordA);
    engine->SetGlobalVar("kept", CValue(uint32_t{1}));
    uint32_t mark = 0;
    engine->SetBookmark("before", mark);
    EXPECT_EQ(mark, 3u);

    ASSERT_EQ(Run("defproc later, lt\nold\nendproc\nset $kept = 2\nset $fresh = 3\n"), 0);
    engine->RegisterCommand("newer", "nw", nullptr, &RecordB);
    engine->CreateAlias("old", "o2");
    Run("bogus line");
    EXPECT_NE(engine->GetLastErrorLineNumber(), 0u);

    EXPECT_EQ(engine->RevertToBookmark("before"), 0);
    std::string help;
    for (const char* name : {"later", "lt", "newer", "nw"})
        EXPECT_EQ(engine->FindCommand(name, help), kCommandUnrecognized) << name;
    EXPECT_EQ(engine->FindCommand("o", help), 0);
    EXPECT_EQ(engine->FindCommand("o2", help), 0);  // an alias of an older command is not an entry
    EXPECT_EQ(Var("fresh"), "<none>");
    EXPECT_EQ(Var("kept"), "9:2");
    EXPECT_EQ(engine->GetLastErrorLine(), "");
    EXPECT_EQ(engine->GetLastErrorLineNumber(), 0u);
    EXPECT_EQ(engine->GetBookmarkPosition(), 6u);  // the counter does not go back
}

// An action context sets and removes the same few variables at every
// firing: after the first, that costs no allocation, and a variable set
// again is still a new one (a new ID, so a bookmark taken between removes
// it).
TEST_F(ScriptEngineRegistry, AVariableSetAgainAfterItsRemovalAllocatesNothingAndIsNew)
{
    const std::string name = "target";
    const CValue value("a craft named at some length");
    ASSERT_EQ(engine->SetGlobalVar(name, value), 0);
    ASSERT_EQ(engine->RemoveGlobalVar(name), 0);
    uint32_t mark = 0;
    engine->SetBookmark("between", mark);
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        CCountingMemoryHooks hooks;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(engine->SetGlobalVar(name, value), 0);
            ASSERT_EQ(engine->RemoveGlobalVar(name), 0);
        }
        EXPECT_EQ(hooks.Allocations(), 0u);
    }
    ASSERT_EQ(engine->SetGlobalVar(name, CValue("x")), 0);
    EXPECT_EQ(Var("target"), "1:x");
    EXPECT_EQ(engine->RevertToBookmark("between"), 0);
    EXPECT_EQ(Var("target"), "<none>");
}

TEST_F(ScriptEngineRegistry, GlobalVariablesListInByteOrderAndTheDestructorReportsThem)
{
    engine->SetGlobalVar("Zed", CValue("z"));
    engine->SetGlobalVar("alpha", CValue(int32_t{-4}));
    engine->SetGlobalVar("Beta", CValue(true));
    engine->SetGlobalVar("alpha", CValue(uint32_t{5}));  // keeps ID 2
    std::map<std::string, CValue> all{{"stale", CValue()}};
    EXPECT_EQ(engine->GetGlobalVars(all), 0);
    std::vector<std::string> names;
    for (const auto& [name, value] : all) names.push_back(name + "=" + value.ToString());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha=5", "beta=true", "zed=z"}));

    CValue value(uint32_t{9});
    EXPECT_EQ(engine->GetGlobalVar("missing", value), 1);
    EXPECT_EQ(value.AsLong(), 9);
    EXPECT_EQ(engine->RemoveGlobalVar("ZED"), 0);
    EXPECT_EQ(engine->RemoveGlobalVar("ZED"), 0);

    CaptureStdout capture;
    engine.reset();
    const std::string out = capture.Take();
    EXPECT_NE(out.find("INFO:  ScriptEngine: Outstanding global var \"alpha\" (Value = \"5\", ID = 2)\n"),
              std::string::npos);
    EXPECT_NE(out.find("INFO:  ScriptEngine: Outstanding global var \"beta\" (Value = \"true\", ID = 3)\n"),
              std::string::npos);
    EXPECT_EQ(out.find("zed"), std::string::npos);
    engine = std::make_unique<CScriptEngine>();
}


// Counts its calls and the characters of its arguments, taking nothing
// from the heap.
size_t g_tallyCalls = 0;
size_t g_tallyCharacters = 0;

int32_t TallyCommand(void*, CValueList& args, std::string&, int32_t&)
{
    ++g_tallyCalls;
    for (uint32_t i = 0; i < args.GetCount(); ++i) g_tallyCharacters += args.GetAt(i).TextInPlace().size();
    return 0;
}

int32_t TallyMethod(CImplementsDispatchMethods*, const CValueList& args)
{
    std::string errorText;
    int32_t errorArgument = 0;
    return TallyCommand(nullptr, const_cast<CValueList&>(args), errorText, errorArgument);
}

TEST_F(ScriptEngineRegistry, LinesFirstRunAfterThePreparationForPlayTakeNothingFromTheHeap)
{
    ASSERT_EQ(engine->RegisterCommand("tally", "", nullptr, &TallyCommand), 0);
    CScriptShip* ship = AddShip("a_ship_named_at_some_length");
    ship->RegisterMethod("tally", &TallyMethod);
    const CValue value("a variable's value of some length");
    // Lines of play: a command and an object's method with several long
    // arguments, run from within a procedure (a deeper level), and a new
    // variable set and removed as a firing's context does.
    const std::string fields = "an argument of forty characters or more!, a second argument as long as the first!!";
    const std::string command = "tally " + fields;
    const std::string method = "a_ship_named_at_some_length.tally " + fields;
    const std::string procedure = "nested";
    const std::string variable = "ammo_left";
    const size_t callsBefore = g_tallyCalls;
    const size_t charactersBefore = g_tallyCharacters;
    ASSERT_EQ(engine->DefineProcedure("nested", "", "", {command, method}), 0);
    // The database's and the object's own name storage, warmed as play
    // finds them (neither is the engine's).
    EXPECT_EQ(db->FindObjectByName("a_ship_named_at_some_length"), ship);
    EXPECT_EQ(ship->InvokeMethod("tally", CValueList()), 0);
    engine->PrepareForPlay();
    const auto run = [&] {
        EXPECT_EQ(Line(command), 0);
        EXPECT_EQ(Line(method), 0);
        EXPECT_EQ(Line(procedure), 0);
        ASSERT_EQ(engine->SetGlobalVar(variable, value), 0);
        ASSERT_EQ(engine->RemoveGlobalVar(variable), 0);
    };
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        CCountingMemoryHooks hooks;
        run();
        EXPECT_EQ(hooks.Allocations(), 0u);
    } else {
        run();
    }
    // Each line saw its two arguments whole.
    EXPECT_EQ(g_tallyCalls - callsBefore, 5u);
    EXPECT_EQ(g_tallyCharacters - charactersBefore, 4 * (fields.size() - 2));
}

// A bound key's procedure in play: its line's fields longer than the spare
// values' usual room, and references to the key's argument and to a
// variable of a long name, copied into the line's values. Other lists have
// taken the spares prepared for play and given back values of their own
// making, as play's start does; the line's values are still its own.
TEST_F(ScriptEngineRegistry, AProcedureFirstRunInPlayTakesNothingFromTheHeapWhateverSparesOtherListsLeft)
{
    ASSERT_EQ(engine->RegisterCommand("tally", "", nullptr, &TallyCommand), 0);
    const std::string field(100, 'f');
    const std::string bound = "an argument of the key of forty characters";
    const std::string variable = "a_variable_of_a_long_name";
    const CValue value("the variable's value, as long as the key's argument");
    ASSERT_EQ(engine->SetGlobalVar(variable, value), 0);
    ASSERT_EQ(engine->DefineProcedure("padorder", "", "", {"tally " + field + ", $2, $" + variable}), 0);
    // Made before play, as a key's binding is.
    CValueList arguments;
    arguments.AddText("0");
    arguments.AddText(bound);
    const size_t callsBefore = g_tallyCalls;
    const size_t charactersBefore = g_tallyCharacters;
    bool counted = false;
    uint64_t allocations = 0;
    // A thread of its own: the line storage and the spares are the thread's.
    std::thread play([&] {
        engine->PrepareForPlay(bound.size());
        CValueList holding, leaving;
        for (int i = 0; i < 40; ++i) holding.AddText("x");
        for (int i = 0; i < 16; ++i) leaving.AddText("y");
        leaving.Clear();
        std::string errorText;
        int32_t errorArgument = 0;
        counted = CCountingMemoryHooks::SeesGlobalAllocation();
        CCountingMemoryHooks hooks;
        EXPECT_EQ(engine->ExecuteCommandLine("padorder", arguments, errorText, errorArgument, nullptr), 0);
        allocations = hooks.Allocations();
    });
    play.join();
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    // The line saw its field and both references' texts whole.
    EXPECT_EQ(g_tallyCalls - callsBefore, 1u);
    EXPECT_EQ(g_tallyCharacters - charactersBefore, field.size() + bound.size() + value.AsString().size());
}

}  // namespace
