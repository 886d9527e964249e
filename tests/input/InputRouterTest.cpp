#include "input/InputRouter.h"

#include "input/InputTestSupport.h"
#include "support/CountingMemoryHooks.h"

// This program's `new` goes through the memory hooks, so that a test can
// count it.
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

// Longer than a string's own buffer: a copy of it would take from the heap.
constexpr const char* kLongArgument = "the primary weapons group of the player's craft";

class InputRouterTest : public testing::Test {
protected:
    void SetUp() override { router.SetCommandTarget(&commands); }

    void Key(uint8_t code, uint32_t flags)
    {
        CKeyboardEvent event(flags, code);
        router.HandleKeyboardEvent(event);
    }
    void Button(uint32_t kind, uint32_t index, uint32_t button, uint8_t pressed)
    {
        CStdButtonEvent event(kind, index, button, pressed);
        router.HandleButtonEvent(event);
    }
    void Bind(uint32_t code, uint32_t flags, const std::string& command)
    {
        EXPECT_EQ(router.BindKey(code, flags, command, CValueList()), 0);
    }

    CInputRouter router;
    CRecordingCommandSource commands;
};

TEST_F(InputRouterTest, PicksTheBankByTheHeldModifiers)
{
    Bind(0x1e, 6, "shift press");
    Bind(0x1e, 2, "plain press");
    Bind(0x1e, 10, "control press");
    Bind(0x1e, 5, "shift release");
    Bind(0x20, 10, "only control");
    const struct {
        uint8_t code;
        uint32_t flags;
        const char* command;
    } cases[] = {
        {0x1e, 6, "shift press"},   {0x1e, 2, "plain press"},  {0x1e, 10, "control press"},
        {0x1e, 14, "shift press"},  // Shift and Control: Shift wins when bound
        {0x20, 14, "only control"},  // Shift bank empty: Control
        {0x1e, 5, "shift release"},  {0x1e, 1, ""},  // no plain release binding
        {0x20, 2, ""},
    };
    for (const auto& c : cases) {
        commands.lines.clear();
        Key(c.code, c.flags);
        if (*c.command) {
            EXPECT_EQ(commands.lines, std::vector<std::string>{c.command}) << int(c.code) << " " << c.flags;
        } else {
            EXPECT_TRUE(commands.lines.empty()) << int(c.code) << " " << c.flags;
        }
    }
}

TEST_F(InputRouterTest, StoresCommandsTrimmedAndLowerCasedWithACopyOfTheArguments)
{
    CValueList arguments;
    arguments.Add(CValue("One"));
    arguments.Add(CValue(2u));
    router.BindKey(0x1c, 2, "  Say Hello\t", arguments);
    arguments.Clear();
    Key(0x1c, 2);
    EXPECT_EQ(commands.lines, std::vector<std::string>{"say hello One 2"});
    ASSERT_NE(router.GetKeyBinding(0x1c, 0, true), nullptr);
    EXPECT_EQ(*router.GetKeyBinding(0x1c, 0, true), "say hello");
}

TEST_F(InputRouterTest, BindsOnlyTheReleaseWhenBothFlagsAreGivenAndNothingWithoutEither)
{
    Bind(0x10, 3, "q");
    Bind(0x11, 4, "w");  // neither press nor release
    EXPECT_EQ(router.GetKeyBinding(0x10, 0, true), nullptr);
    ASSERT_NE(router.GetKeyBinding(0x10, 0, false), nullptr);
    EXPECT_EQ(router.GetKeyBinding(0x11, 1, true), nullptr);
    EXPECT_EQ(router.GetKeyBinding(0x11, 1, false), nullptr);
    // Key codes use their low 8 bits.
    Bind(0x110, 2, "wrapped");
    EXPECT_NE(router.GetKeyBinding(0x10, 0, true), nullptr);
}

TEST_F(InputRouterTest, AnEmptyBindingStopsTheSearchAndRunsNothing)
{
    Bind(0x1e, 2, "plain");
    Bind(0x1e, 6, "");
    Key(0x1e, 6);
    EXPECT_TRUE(commands.lines.empty());
}

TEST_F(InputRouterTest, UnbindingRemovesOneBindingOrAll)
{
    Bind(0x1e, 2, "a");
    Bind(0x1e, 1, "b");
    EXPECT_EQ(router.UnbindKey(0x1e, 2), 0);
    EXPECT_EQ(router.GetKeyBinding(0x1e, 0, true), nullptr);
    EXPECT_NE(router.GetKeyBinding(0x1e, 0, false), nullptr);
    EXPECT_EQ(router.UnbindAllKeys(), 0);
    EXPECT_EQ(router.GetKeyBinding(0x1e, 0, false), nullptr);
}

TEST_F(InputRouterTest, RefusesButtonsAndControllersOutOfRange)
{
    const struct {
        bool pad;
        uint32_t controller, button;
        int32_t result;
    } cases[] = {
        {true, 0, 31, 0}, {true, 1, 0, 0}, {true, 0, 32, 1}, {true, 2, 0, 1}, {true, 0, 0x100, 0},  // low 8 bits
        {false, 1, 3, 0}, {false, 0, 4, 1}, {false, 2, 0, 1},
    };
    for (const auto& c : cases) {
        const int32_t bind = c.pad ? router.BindJoystickButton(c.controller, c.button, 2, "x", CValueList())
                                   : router.BindMouseButton(c.controller, c.button, 2, "x", CValueList());
        const int32_t unbind = c.pad ? router.UnbindJoystickButton(c.controller, c.button, 2)
                                     : router.UnbindMouseButton(c.controller, c.button, 2);
        EXPECT_EQ(bind, c.result) << c.pad << " " << c.controller << " " << c.button;
        EXPECT_EQ(unbind, c.result) << c.pad << " " << c.controller << " " << c.button;
    }
}

TEST_F(InputRouterTest, RunsTheBindingOfThePressedOrReleasedButtonOfItsDevice)
{
    router.BindJoystickButton(1, 5, 2, "pad press", CValueList());
    router.BindJoystickButton(1, 5, 1, "pad release", CValueList());
    router.BindMouseButton(1, 5 & 3, 2, "mouse press", CValueList());
    Button(1, 1, 5, 1);
    Button(1, 1, 5, 0);
    Button(1, 0, 5, 1);   // other pad: unbound
    Button(0, 1, 1, 1);   // a mouse
    Button(1, 1, 40, 1);  // out of range
    Button(0, 5, 1, 1);
    EXPECT_EQ(commands.lines, (std::vector<std::string>{"pad press", "pad release", "mouse press"}));

    router.UnbindAllJoystickButtons();
    router.UnbindAllMouseButtons();
    commands.lines.clear();
    Button(1, 1, 5, 1);
    Button(0, 1, 1, 1);
    EXPECT_TRUE(commands.lines.empty());
}

TEST_F(InputRouterTest, WithoutATargetNothingRuns)
{
    router.SetCommandTarget(nullptr);
    Bind(0x1e, 2, "a");
    Key(0x1e, 2);
    Button(1, 0, 0, 1);
    EXPECT_TRUE(commands.lines.empty());
    EXPECT_EQ(router.GetResultText(), "");
}

TEST_F(InputRouterTest, KeepsTheOutcomeOfTheLastCommand)
{
    Bind(0x1e, 2, "a");
    commands.answer = 701;
    Key(0x1e, 2);
    EXPECT_EQ(router.GetResultText(), "done");
    EXPECT_EQ(router.GetResultCode(), 701);
}

TEST_F(InputRouterTest, ACommandThatRebindsOrChangesItsOwnBindingRunsOnWhatWasBound)
{
    CValueList arguments;
    arguments.Add(CValue("pausemenu"));
    router.BindJoystickButton(0, 11, 2, "PushMap", arguments);
    router.BindKey(0x01, 2, "Quit", arguments);
    router.BindKey(0x02, 2, "Bye", CValueList());
    // While running, the first command rebinds its own button, the second
    // changes the argument list it was given, the third unbinds its own key.
    commands.action = [&](CValueList& args) {
        switch (commands.lines.size()) {
        case 0: router.BindJoystickButton(0, 11, 2, "PopMap", CValueList()); break;
        case 1: args.SetAt(0, CValue("changed")); break;
        default: router.UnbindKey(0x02, 2); break;
        }
    };
    Button(CButtonEvent::kDeviceJoystick, 0, 11, 1);
    Key(0x01, 2);
    Key(0x02, 2);
    commands.action = nullptr;
    Button(CButtonEvent::kDeviceJoystick, 0, 11, 1);
    Key(0x01, 2);
    Key(0x02, 2);
    EXPECT_EQ(commands.lines,
              (std::vector<std::string>{"pushmap pausemenu", "quit changed", "bye", "popmap", "quit pausemenu"}));
}

// A press runs its command without taking from the heap: neither the
// command text nor its arguments are copied, though the command may change
// the list it is given (the next press gets the bound arguments again).
TEST_F(InputRouterTest, APressOrReleaseRunsItsCommandWithoutTakingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    // Records nothing that allocates: the runs, and whether each one saw
    // the bound command and arguments.
    struct CCheckingSource : CRecordingCommandSource {
        int32_t ExecuteCommandLine(const std::string& name, CValueList& arguments, std::string&, int32_t&,
                                   const CValueList*) override
        {
            ++runs;
            const bool bound = arguments.GetCount() == 2 && arguments.GetAt(0).AsString() == kLongArgument &&
                               arguments.GetAt(1).AsLong() == 3;
            if (!(name == "firegroup" || name == "stopgroup") || !bound) ++wrong;
            arguments.SetAt(1, CValue(4));   // as a source resolving a reference would
            return 0;
        }
        uint32_t runs = 0, wrong = 0;
    } source;
    router.SetCommandTarget(&source);
    CValueList arguments;
    arguments.Add(CValue(kLongArgument));
    arguments.Add(CValue(3));
    ASSERT_EQ(router.BindKey(0x39, CInputRouter::kBindPress, "FireGroup", arguments), 0);
    ASSERT_EQ(router.BindKey(0x39, CInputRouter::kBindRelease, "StopGroup", arguments), 0);
    ASSERT_EQ(router.BindJoystickButton(1, 5, CInputRouter::kBindPress, "FireGroup", arguments), 0);
    ASSERT_EQ(router.BindMouseButton(0, 1, CInputRouter::kBindRelease, "StopGroup", arguments), 0);

    constexpr uint32_t kRounds = 20;
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        for (uint32_t i = 0; i < kRounds; ++i) {
            Key(0x39, CKeyboardEvent::kKeyPressed);
            Key(0x39, 0);
            Button(CButtonEvent::kDeviceJoystick, 1, 5, 1);
            Button(0, 0, 1, 0);  // a mouse button
        }
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(source.runs, 4 * kRounds);
    EXPECT_EQ(source.wrong, 0u);
}

}  // namespace
