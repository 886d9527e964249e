#include <gtest/gtest.h>

#include "core/StorageMedium.h"
#include "script/ScriptEngine.h"
#include "script/ScriptTestSupport.h"
#include "support/PackHostFixture.h"

namespace {

class ScriptRuns : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        g_engine = engine.get();
        engine->RegisterCommand("ShowVersion", "", nullptr, &RecordA);
        engine->RegisterCommand("b", "", nullptr, &RecordB);
        engine->RegisterCommand("fail", "", nullptr, &FailCommand);
        engine->RegisterCommand("runtext", "", nullptr, &RunText);
        engine->RegisterCommand("rollback", "", nullptr, &Rollback);
    }

    // Runs the text in the global g_text as a script named "inner.con";
    // answers the run's result.
    static int32_t RunText(void*, CValueList& args, std::string&, int32_t&)
    {
        CMemoryStore store;
        store.Open();
        const std::string& text = g_texts.at(args.GetAt(0).AsULong());
        store.Write(text.data(), static_cast<uint32_t>(text.size()));
        store.SeekToStart();
        std::string line;
        uint32_t number = 0;
        return g_engine->RunScriptText(store, line, number, "inner.con");
    }
    static int32_t Rollback(void*, CValueList&, std::string&, int32_t&) { return g_engine->RevertToBookmark("mark"); }

    static inline CScriptEngine* g_engine = nullptr;
    static inline std::vector<std::string> g_texts;
};

TEST_F(ScriptRuns, AProcedureIsDefinedWithAliasAndHelpAndRunsOnlyWhenCalled)
{
    CaptureStdout capture;
    EXPECT_EQ(Run("// greeting\n\ndefproc greet, hi, Says hello\n  ShowVersion  \n// not stored\nendproc\n"
                  "DefProc plain\nb 1\nEndProc\ndefprocedure x\nb 2\nENDPROC whatever\ndefproc 007\nendproc\n"),
              0);
    EXPECT_EQ(capture.Take(), "");
    EXPECT_TRUE(g_commandCalls.empty());

    std::string help;
    EXPECT_EQ(engine->FindCommand("greet", help), 0);
    EXPECT_EQ(help, "Says hello");
    EXPECT_EQ(engine->FindCommand("HI", help), 0);
    EXPECT_EQ(help, "Says hello");
    EXPECT_EQ(engine->FindCommand("plain", help), 0);
    EXPECT_EQ(help, "");
    std::list<std::string> lines;
    engine->ListCommands(lines);
    EXPECT_EQ(lines, (std::list<std::string>{"Proc: 7", "Proc: greet", "Proc: plain", "Proc: x", "b", "fail",
                                             "rollback", "runtext", "showversion"}));

    EXPECT_EQ(Line("greet"), 0);
    EXPECT_EQ(Line("hi"), 0);
    EXPECT_EQ(Line("x"), 0);
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"a()", "a()", "b(9:2)"}));
}

TEST_F(ScriptRuns, ARedefinitionReplacesCommandsAndAliasesWithAWarning)
{
    engine->RegisterCommand("native", "nat", nullptr, &RecordB);
    engine->RegisterCommand("other", "oth", nullptr, &RecordB);
    CaptureStdout capture;
    const int32_t result = Run("defproc native\nShowVersion\nendproc\ndefproc oth, native\nShowVersion 2\nendproc\n");
    const std::string out = capture.Take();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out,
              "WARN:  Procedure \"native\" already defined. New version overwrites previous version.\n"
              "WARN:  Alias \"oth\" already defined. New procedure overwrites alias.\n");
    std::string help;
    EXPECT_EQ(engine->FindCommand("nat", help), kCommandUnrecognized);  // went with the native command
    EXPECT_EQ(Line("native"), 0);
    EXPECT_EQ(Line("oth"), 0);
    EXPECT_EQ(Line("other"), 0);
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"a()", "a(9:2)", "b()"}));
    // The alias offered by the second definition is the first one's name:
    // stored, but never reached, since the command table is searched first.
    EXPECT_EQ(engine->RemoveAlias("native"), 0);
}

TEST_F(ScriptRuns, AStoppingLineEndsTheRunWithItsNumberAndText)
{
    struct Case {
        const char* text;
        int32_t result;
        uint32_t line;
        const char* errorLine;
    } cases[] = {
        {"ShowVersion 1\n  set $x = 1\r\n nothing here \nShowVersion 2\n", 707, 3, "nothing here"},
        {"defproc a\ndefproc b\nendproc\n", 707, 2, "defproc b"},
        {"endproc\nShowVersion\n", 707, 1, "endproc"},
        {"defproc\nShowVersion\n", 707, 1, "defproc"},
        {"fail 1\n", 707, 1, "fail 1"},
        {"ShowVersion 1\r\nShowVersion 2", 0, 0, ""},
        {"defproc open\nShowVersion 3\n", 0, 0, ""},
    };
    for (const Case& c : cases) {
        g_commandCalls.clear();
        std::string errorLine = "stale";
        uint32_t number = 99;
        CaptureStdout capture;
        EXPECT_EQ(Run(c.text, &errorLine, &number), c.result) << c.text;
        capture.Take();
        EXPECT_EQ(number, c.line) << c.text;
        EXPECT_EQ(errorLine, c.errorLine) << c.text;
        EXPECT_EQ(engine->GetLastErrorLineNumber(), c.line);
        EXPECT_EQ(engine->GetLastErrorLine(), c.errorLine);
    }
    // The first case stopped before its fourth line; the open definition
    // of the last one was dropped.
    std::string help;
    EXPECT_EQ(engine->FindCommand("open", help), kCommandUnrecognized);
    EXPECT_EQ(Var("x"), "9:1");
    CMemoryStore closed;
    std::string errorLine;
    uint32_t number = 5;
    EXPECT_EQ(engine->RunScriptText(closed, errorLine, number), 1);
    EXPECT_EQ(number, 5u);
}

// A zero byte ends a line as read from the store; the rest of that line
// must not run as a line of its own. Zero bytes that only end the text are
// its end.
TEST_F(ScriptRuns, AZeroByteInsideALineStopsTheRunAtThatLine)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string text;
        int32_t result;
        uint32_t line;
        std::string errorLine;
        std::vector<std::string> calls;
    } cases[] = {
        {"inside a command", "b 1\nb a\0b 2\nb 3\n"s, 707, 2, "b a\\0b 2", {"b(9:1)"}},
        {"before the line feed", "b 1\0\nb 2\n"s, 707, 1, "b 1\\0", {}},
        {"inside a procedure's body", "defproc p\nb a\0b\nendproc\np\n"s, 707, 2, "b a\\0b", {}},
        {"ending the text", "b 1\nb 2\0"s, 0, 0, "", {"b(9:1)", "b(9:2)"}},
        {"zero bytes after the last line", "b 1\n\0\0\0"s, 0, 0, "", {"b(9:1)"}},
    };
    for (const auto& c : cases) {
        g_commandCalls.clear();
        std::string errorLine;
        uint32_t number = 0;
        CaptureStdout capture;
        EXPECT_EQ(Run(c.text, &errorLine, &number), c.result) << c.name;
        const std::string out = capture.Take();
        EXPECT_EQ(number, c.line) << c.name;
        EXPECT_EQ(errorLine, c.errorLine) << c.name;
        EXPECT_EQ(g_commandCalls, c.calls) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(out, "") << c.name;
            continue;
        }
        const std::string said =
            "Script \"\" line " + std::to_string(c.line) + " holds a zero byte; the script stops there.";
        EXPECT_EQ(out, "ERR:   " + said + "\n") << c.name;
        EXPECT_EQ(engine->GetLastErrorReason(), "5242885 (syntax error): " + said) << c.name;
    }
    std::string help;
    EXPECT_EQ(engine->FindCommand("p", help), kCommandUnrecognized);

    // A line handed over whole is refused as a whole.
    g_commandCalls.clear();
    CaptureStdout capture;
    EXPECT_EQ(Line("b a\0b"s), kScriptSyntaxError);
    EXPECT_EQ(capture.Take(),
              "WARN:  Script Error: Syntax error., Err = 0x00500005\nWARN:       A zero byte inside the line.\n");
    EXPECT_TRUE(g_commandCalls.empty());
}

TEST_F(ScriptRuns, AProcedureStillOpenAtTheEndIsNamedWithItsLine)
{
    CaptureStdout capture;
    EXPECT_EQ(Run("b 1\n\ndefproc open, op\nb 2\n"), 0);
    EXPECT_EQ(capture.Take(),
              "WARN:  Script \"\": the procedure \"open\" begun at line 3 has no \"endproc\"; it is not defined.\n");
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"b(9:1)"}));
    std::string help;
    EXPECT_EQ(engine->FindCommand("open", help), kCommandUnrecognized);
    // A definition the script closes says nothing.
    CaptureStdout closed;
    EXPECT_EQ(Run("defproc shut\nb 2\nendproc\n"), 0);
    EXPECT_EQ(closed.Take(), "");
}

TEST_F(ScriptRuns, ProcedureArgumentsAndErrorsInsideProcedures)
{
    ASSERT_EQ(Run("defproc p\nb $1, $2, $3\nset $v = $3\nfail $2\nb after\nendproc\n"), 0);
    CaptureStdout capture;
    EXPECT_EQ(Line("p 10, hello"), 0);
    EXPECT_EQ(capture.Take(),
              "WARN:  Script Error: Argument reference is out of range of parameters passed., Err = 0x00500007\n"
              "WARN:       Near \"$3\"\n"
              "WARN:  Error encountered in procedure \"p\", Err = 0x00500007\n"
              "WARN:  Error line: \"set $v = $3\"\n"
              "WARN:  Error encountered in procedure \"p\", Err = 0x000002C2\n"
              "WARN:  Error line: \"fail $2\"\n"
              "WARN:  bad value\n");
    EXPECT_EQ(g_commandCalls,
              (std::vector<std::string>{"b(9:10|1:hello|1:$3)", "fail(1:hello)", "b(1:after)"}));
    EXPECT_EQ(Var("v"), "<none>");
}

// A script's words are anyone's to write: the errors that echo them show
// them escaped, so that none can start a line of its own or drive the
// terminal.
TEST_F(ScriptRuns, ErrorsShowTheScriptsWordsEscaped)
{
    ASSERT_EQ(Run("defproc p\nfail \x1b[2J\x7f\nendproc\n"), 0);
    CaptureStdout capture;
    EXPECT_EQ(Line("x\x1b[31m\xff"), kCommandUnrecognized);
    EXPECT_EQ(Line("p"), 0);
    EXPECT_EQ(capture.Take(), "ERR:   Unrecognized console command \"x\\x1b[31m\\xff\"\n"
                              "WARN:  Error encountered in procedure \"p\", Err = 0x000002C2\n"
                              "WARN:  Error line: \"fail \\x1b[2J\\x7f\"\n"
                              "WARN:  bad value\n");
}

TEST_F(ScriptRuns, NestedRunsLeaveTheLastFinishedRunsErrorLine)
{
    g_texts = {"b inner\nbroken inner\n", "b ok\n"};
    std::string errorLine;
    uint32_t number = 0;
    CaptureStdout capture;
    const int32_t failed = Run("runtext 0\nb outer\nbroken outer\n", &errorLine, &number);
    const std::string lastAfterFailure = engine->GetLastErrorLine();
    const int32_t passed = Run("runtext 1\n");
    capture.Take();
    EXPECT_EQ(failed, 707);
    EXPECT_EQ(number, 1u);  // the inner run stopped, so the outer line failed
    EXPECT_EQ(errorLine, "runtext 0");
    EXPECT_EQ(lastAfterFailure, "runtext 0");
    EXPECT_EQ(passed, 0);
    EXPECT_EQ(engine->GetLastErrorLine(), "");
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"b(1:inner)", "b(1:ok)"}));
}

TEST_F(ScriptRuns, ScriptFilesRunFromTheHost)
{
    SetStorageMedium(kMediumHost);
    PackHostFixture host;
    host.host.WriteFile("scripts/start.con", "b 1\r\nset $done = yes\r\n");
    host.host.WriteFile("scripts/bad.con", "b 2\nnope\n");
    std::string errorLine;
    uint32_t number = 0;
    EXPECT_EQ(engine->RunScriptResource("scripts\\start.con", errorLine, number), 0);
    EXPECT_EQ(Var("done"), "1:yes");
    CaptureStdout capture;
    EXPECT_EQ(engine->RunScriptResource("scripts/bad.con", errorLine, number), 707);
    capture.Take();
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(errorLine, "nope");
    EXPECT_EQ(engine->RunScriptResource("scripts/missing.con", errorLine, number), kScriptFileNotOpened);
    EXPECT_EQ(engine->RunScriptResource("../outside.con", errorLine, number), kScriptFileNotOpened);
}

// What runs stays alive: a procedure replaced by a script its own body runs
// finishes its old body; a procedure rolled back by its own body does too.
TEST_F(ScriptRuns, WhatRunsIsNeverFreedUnderIt)
{
    g_texts = {"defproc p\nb new\nendproc\n"};
    ASSERT_EQ(Run("defproc p\nruntext 0\nb old body goes on\nendproc\n"), 0);
    CaptureStdout capture;
    EXPECT_EQ(Line("p"), 0);
    EXPECT_EQ(Line("p"), 0);
    capture.Take();
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"b(1:old body goes on)", "b(1:new)"}));

    g_commandCalls.clear();
    uint32_t mark = 0;
    engine->SetBookmark("mark", mark);
    ASSERT_EQ(Run("defproc q\nrollback\nb after rollback\nendproc\n"), 0);
    ASSERT_EQ(engine->RegisterCommand("selfremoving", "", nullptr, &Rollback), 0);
    EXPECT_EQ(Line("q"), 0);
    engine->SetBookmark("mark", mark);
    engine->RegisterCommand("selfremoving", "", nullptr, &Rollback);
    EXPECT_EQ(Line("selfremoving"), 0);
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"b(1:after rollback)"}));
    std::string help;
    EXPECT_EQ(engine->FindCommand("q", help), kCommandUnrecognized);
    EXPECT_EQ(engine->FindCommand("selfremoving", help), kCommandUnrecognized);
}

TEST_F(ScriptRuns, NestingIsBoundedForProceduresAndScripts)
{
    ASSERT_EQ(Run("defproc deep\nb $1\ndeep\nendproc\n"), 0);
    CaptureStdout capture;
    EXPECT_EQ(Line("deep x"), 0);
    std::string out = capture.Take();
    const std::string refusal =
        "ERR:   Procedure \"deep\" not run: procedures and scripts nested deeper than 256.\n";
    ASSERT_NE(out.find(refusal), std::string::npos);
    EXPECT_EQ(out.find(refusal), out.rfind(refusal));
    EXPECT_EQ(g_commandCalls.size(), CScriptEngine::kMaxNestingDepth);

    g_texts = {"runtext 0\n"};
    CaptureStdout capture2;
    std::string errorLine;
    uint32_t number = 0;
    EXPECT_EQ(Run("runtext 0\n", &errorLine, &number), 707);
    out = capture2.Take();
    EXPECT_NE(out.find("ERR:   Script \"inner.con\" not run: procedures and scripts nested deeper than 256.\n"),
              std::string::npos);
    EXPECT_EQ(number, 1u);
    // A procedure that calls itself twice stops at the first refusal
    // instead of making 2^256 calls.
    ASSERT_EQ(Run("defproc fork\nb\nfork\nfork\nb never\nendproc\n"), 0);
    g_commandCalls.clear();
    CaptureStdout capture3;
    EXPECT_EQ(Line("fork"), 0);
    capture3.Take();
    EXPECT_EQ(g_commandCalls.size(), CScriptEngine::kMaxNestingDepth);

    // The engine serves normally afterwards.
    g_commandCalls.clear();
    EXPECT_EQ(Line("b y"), 0);
    EXPECT_EQ(g_commandCalls.size(), 1u);
}

}  // namespace
