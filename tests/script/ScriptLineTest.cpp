#include <gtest/gtest.h>

#include "script/ScriptEngine.h"
#include "script/ScriptTestSupport.h"

namespace {

class ScriptLines : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        engine->RegisterCommand("a", "", nullptr, &RecordA);
        engine->RegisterCommand("fail", "", nullptr, &FailCommand);
        ship = AddShip("ship");
        ship->SetProperty("health", CValue(uint32_t{75}));
        engine->SetGlobalVar("cmd", CValue("A"));
        engine->SetGlobalVar("shipname", CValue("ship"));
    }
    CScriptShip* ship = nullptr;
};

std::string Joined(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls) {
        if (!text.empty()) text += ';';
        text += call;
    }
    return text;
}

TEST_F(ScriptLines, LinesGiveTheirResultsReportsAndEffects)
{
    struct Case {
        const char* line;
        int32_t result;
        const char* log;       // everything logged, exactly
        const char* calls;     // recording commands' calls, ";"-joined
        const char* variable;  // checked afterwards when not null
        const char* value;     // "<kind>:<text>" or "<none>"
    };
    const std::string syntax = "WARN:  Script Error: Syntax error., Err = 0x00500005\n";
    const Case cases[] = {
        {"SET $Score = 5", 0, "", "", "score", "9:5"},
        {"a $score, $SCORE", 0, "", "a(9:5|9:5)", nullptr, nullptr},
        {"set $a=5", 0, "", "", "a", "9:5"},
        {"set $a 5", 0x500006,
         "WARN:  Script Error: Syntax error., Err = 0x00500006\nWARN:       Near \"5\"\n", "", nullptr, nullptr},
        {"set a = 5", 0x500005, syntax.c_str(), "", "a", "9:5"},
        {"set $7 = 1", 0x500005,
         "WARN:  Script Error: Syntax error., Err = 0x00500005\nWARN:       Global variable names may not be numbers.\n",
         "", "7", "<none>"},
        {"set $s = \"a, b\"", 0, "", "", "s", "1:a, b"},
        {"set $q = \"open", 0x500000, "WARN:  Script Error: Mismatched quotation marks., Err = 0x00500000\n", "",
         "q", "<none>"},
        {"set $q = \"", 0x500000, "WARN:  Script Error: Mismatched quotation marks., Err = 0x00500000\n", "", "q",
         "<none>"},
        {"set $f = 1.5", 0, "", "", "f", "10:1.500000"},
        {"set $o = ship.health", 0, "", "", "o", "9:75"},
        {"set $o = $shipname.health", 0, "", "", "o", "9:75"},
        {"set $o = nobody.health", 0x500004,
         "WARN:  Script Error: No object found with the specified name., Err = 0x00500004\n"
         "WARN:       Object: \"nobody\"\n",
         "", "o", "9:75"},
        // An object part that resolves to nothing selects no object.
        {"set $o = $nothing.health", 0x500004,
         "WARN:  Script Error: No object found with the specified name., Err = 0x00500004\n"
         "WARN:       Object: \"\"\n",
         "", "o", "9:75"},
        {"set $o = ship.", 0x500001,
         "WARN:  Script Error: Bad property reference., Err = 0x00500001\nWARN:       Near \"ship\"\n", "", nullptr,
         nullptr},
        {"set $t = ship.health ", 0, "", "", "t", "1:ship.health "},
        {"set ship.health = 80", 0, "", "", nullptr, nullptr},
        {"set $h = ship.health", 0, "", "", "h", "9:80"},
        {"set nobody.health = 1", 0x500004,
         "WARN:  Script Error: No object found with the specified name., Err = 0x00500004\n"
         "WARN:       Object: \"nobody\"\n",
         "", nullptr, nullptr},
        {"set $x.y.z = 4", 0, "", "", "x.y.z", "9:4"},
        {"set .health = 1", 0x500005, syntax.c_str(), "", nullptr, nullptr},
        {"set = 5", 0, "", "", "", "9:5"},
        {"set", 0x500006, "WARN:  Script Error: Syntax error., Err = 0x00500006\nWARN:       Near \"\"\n", "",
         nullptr, nullptr},
        {"set $lit = \"$cmd\"", 0, "", "", "lit", "1:$cmd"},
        {"set $copy = $cmd", 0, "", "", "copy", "1:A"},
        {"set $gone = $nothing", 0, "", "", "gone", "0:"},
        {"set $n = $2", 0x500007,
         "WARN:  Script Error: Argument reference is out of range of parameters passed., Err = 0x00500007\n"
         "WARN:       Near \"$2\"\n",
         "", "n", "<none>"},
        {"unset score", 0, "", "", "score", "<none>"},
        {"unset $a", 0, "", "", "a", "9:5"},
        {"unset", 0, "", "", "a", "9:5"},
        {"$cmd 1", 0, "", "a(9:1)", nullptr, nullptr},
        {"$nothing 1", 0, "", "", nullptr, nullptr},
        {"a \"$cmd\", $cmd, \"5\", , x //y", 0, "", "a(1:A|1:A|9:5|1:|1:x //y)", nullptr, nullptr},
        {"a $3", 0, "", "a(1:$3)", nullptr, nullptr},
        {"a 1,", 0, "", "a(9:1)", nullptr, nullptr},
        {"a -2, 1.5, TRUE", 0, "", "a(8:-2|10:1.500000|3:true)", nullptr, nullptr},
        {"fail 1", kCommandBadValue, "", "fail(9:1)", nullptr, nullptr},
        {"nothing 1", 701, "ERR:   Unrecognized console command \"nothing\"\n", "", nullptr, nullptr},
        {"ship.fire 1, $cmd", 0, "", "", nullptr, nullptr},
        {"ship.fire", 0, "", "", nullptr, nullptr},
        {"Ship.Fire 2", 0, "", "", nullptr, nullptr},
        {"ship.unknown 1", 101, "", "", nullptr, nullptr},
        {"nobody.fire 1", 1, "WARN:  Dispatch object \"nobody\" could not be found.\n", "", nullptr, nullptr},
        {"ship. 1", 701,
         "WARN:  Script Error: Bad property reference., Err = 0x00500001\nWARN:       Near \"ship\"\n"
         "ERR:   Unrecognized console command \"ship.\"\n",
         "", nullptr, nullptr},
        // The word is then a reference to a variable that does not exist.
        {"$nothing.fire 1", 0, syntax.c_str(),
         "", nullptr, nullptr},
        {"a.b.c 1", 701, "ERR:   Unrecognized console command \"a.b.c\"\n", "", nullptr, nullptr},
        {"// a 1", 0, "", "", nullptr, nullptr},
        {" a 1", 0, "", "", nullptr, nullptr},
        {",a 1", 0, "", "", nullptr, nullptr},
        {"'a 1", 0, "", "", nullptr, nullptr},
        {"=a", 0, "", "", nullptr, nullptr},
        {"", 0, "", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        g_commandCalls.clear();
        std::string errorText;
        int32_t errorArgument = 0;
        CaptureStdout capture;
        const int32_t result = engine->ExecuteLine(c.line, errorText, errorArgument, nullptr);
        const std::string log = capture.Take();
        EXPECT_EQ(result, c.result) << c.line;
        EXPECT_EQ(log, c.log) << c.line;
        EXPECT_EQ(Joined(g_commandCalls), c.calls) << c.line;
        if (c.variable) {
            EXPECT_EQ(Var(c.variable), c.value) << c.line;
        }
        if (c.result == kCommandBadValue) {
            EXPECT_EQ(errorText, "bad value");
        }
    }
    EXPECT_EQ(ship->calls, (std::vector<std::string>{"1|A", "", "2"}));
}

TEST_F(ScriptLines, AMethodCallWithoutArgumentsPassesTheObjectsOwnList)
{
    ship->GetArgumentList().Add(CValue("own"));
    ship->SetProperty("fireResult", CValue(int32_t{6}));
    EXPECT_EQ(Line("ship.fire"), 6);
    EXPECT_EQ(Line("$shipname.fire 9"), 6);
    EXPECT_EQ(ship->calls, (std::vector<std::string>{"own", "9"}));
}

TEST_F(ScriptLines, CommandsRunDirectlyByNameResolveTheirArguments)
{
    CValueList arguments;
    arguments.Add(CValue("$cmd"));
    arguments.Add(CValue("$1"));
    arguments.Add(CValue(uint32_t{3}));
    CValueList procedureArguments;
    procedureArguments.Add(CValue(int32_t{-7}));
    std::string errorText;
    int32_t errorArgument = 0;
    EXPECT_EQ(engine->ExecuteCommandLine(" A ", arguments, errorText, errorArgument, &procedureArguments), 0);
    EXPECT_EQ(Joined(g_commandCalls), "a(1:A|8:-7|9:3)");
    EXPECT_EQ(arguments.GetAt(0).ToString(), "A");  // replaced in the caller's list
    EXPECT_EQ(engine->ExecuteCommandLine("// a", arguments, errorText, errorArgument, nullptr), 0);
    EXPECT_EQ(engine->ExecuteCommandLine("", arguments, errorText, errorArgument, nullptr), 0);

    CValue value;
    EXPECT_EQ(engine->ResolveReference(nullptr, nullptr, value), kScriptNotReference);
    EXPECT_EQ(engine->ResolveReference("cmd", nullptr, value), kScriptNotReference);
    EXPECT_EQ(engine->ResolveReference("$1.9", &procedureArguments, value), 0);
    EXPECT_EQ(value.AsLong(), -7);
    EXPECT_EQ(engine->ResolveReference("$0", &procedureArguments, value), kScriptArgumentOutOfRange);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(engine->ResolveReference("$99999999999999", &procedureArguments, value), kScriptArgumentOutOfRange);
    EXPECT_EQ(engine->ResolveReference("$-1", &procedureArguments, value), kScriptArgumentOutOfRange);
}

// Records its arguments, runs two lines of "a" from within, then records
// its arguments again.
int32_t RunsLinesWithin(void* owner, CValueList& args, std::string&, int32_t&)
{
    auto* engine = static_cast<CScriptEngine*>(owner);
    g_commandCalls.push_back(DescribeCall("outer", args));
    std::string errorText;
    int32_t errorArgument = 0;
    engine->ExecuteLine("a 1, two, 3", errorText, errorArgument, nullptr);
    engine->ExecuteLine("A", errorText, errorArgument, nullptr);
    g_commandCalls.push_back(DescribeCall("outer", args));
    return 0;
}

TEST_F(ScriptLines, LinesRunWithinAHandlerLeaveItsArgumentsAlone)
{
    engine->RegisterCommand("outer", "", engine.get(), &RunsLinesWithin);
    ASSERT_EQ(engine->DefineProcedure("proc", "", "", {"outer $1, y", "a $1"}), 0);
    const struct {
        const char* line;
        const char* calls;
    } cases[] = {
        {"outer x", "outer(1:x);a(9:1|1:two|9:3);a();outer(1:x)"},
        // A line after one with more arguments has only its own.
        {"a 5", "a(9:5)"},
        {"a", "a()"},
        {"proc 4, z", "outer(9:4|1:y);a(9:1|1:two|9:3);a();outer(9:4|1:y);a(9:4)"},
        {"a 6, 7", "a(9:6|9:7)"},
    };
    for (const auto& c : cases) {
        g_commandCalls.clear();
        EXPECT_EQ(Line(c.line), 0) << c.line;
        EXPECT_EQ(Joined(g_commandCalls), c.calls) << c.line;
    }
}

TEST_F(ScriptLines, OverlongLinesAreRefusedWholeAndRunNothing)
{
    const std::string longArgument(600, 'x');
    for (const std::string& line : {"a " + longArgument, "set $v = " + longArgument, "ship.fire " + longArgument,
                                    "set $" + longArgument + " = 1"}) {
        g_commandCalls.clear();
        CaptureStdout capture;
        EXPECT_EQ(Line(line), kScriptSyntaxError);
        EXPECT_EQ(capture.Take(),
                  "WARN:  Script Error: Syntax error., Err = 0x00500005\nWARN:       Line longer than 511 characters.\n");
        EXPECT_TRUE(g_commandCalls.empty());
    }
    EXPECT_EQ(Var("v"), "<none>");
    EXPECT_TRUE(ship->calls.empty());
    // 511 characters still run.
    const std::string fits = "a " + std::string(509, 'y');
    EXPECT_EQ(Line(fits), 0);
    EXPECT_EQ(g_commandCalls.back(), "a(1:" + std::string(509, 'y') + ")");
}

}  // namespace
