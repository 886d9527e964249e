#include "core/ProgramArgs.h"

#include <gtest/gtest.h>

#include "core/ZOVException.h"

TEST(ProgramArgs, LastEqualSwitchWinsWithItsPositionAndValue)
{
    const char* argv[] = {"cdrom0:\\SLUS_000.00;1", "-render:gl", "/RENDER:ps2"};
    CProgramArgs args(3, argv);
    EXPECT_EQ(CProgramArgs::GetProgramPath(), "cdrom0:\\SLUS_000.00;1");
    std::string value;
    EXPECT_EQ(args.GetArgument("render", &value), 2);
    EXPECT_EQ(value, "ps2");
    EXPECT_EQ(args.GetArgument("Render"), 2);
    value = "untouched";
    EXPECT_EQ(args.GetArgument("renderer", &value), -1);
    EXPECT_EQ(value, "untouched");
}

TEST(ProgramArgs, ParsesSwitchesPlainArgumentsAndHelp)
{
    const char* argv[] = {"game", "-help", "-x", "x", "-", "/?", "-a:b:c", "-h", "-Level:Mission 2", "/"};
    CProgramArgs args(10, argv);
    EXPECT_TRUE(CProgramArgs::IsHelpRequested());
    const struct {
        uint8_t isSwitch;
        const char* name;
        const char* value;
    } expected[] = {{1, "X", ""}, {0, "x", ""}, {0, "-", ""}, {1, "A", "b:c"}, {1, "LEVEL", "Mission 2"},
                    {0, "/", ""}};
    ASSERT_EQ(CProgramArgs::GetEntryCount(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const CProgramArgEntry* entry = CProgramArgs::GetEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ucSwitch, expected[i].isSwitch) << i;
        EXPECT_EQ(entry->name, expected[i].name) << i;
        EXPECT_EQ(entry->value, expected[i].value) << i;
    }
    EXPECT_EQ(CProgramArgs::GetEntry(6), nullptr);
    std::string value;
    EXPECT_EQ(args.GetArgument("a", &value), 4);
    EXPECT_EQ(value, "b:c");
    EXPECT_EQ(args.GetArgument("x", &value), 1);
    EXPECT_EQ(value, "");
    // Plain arguments and the help switch are never found.
    EXPECT_EQ(args.GetArgument("-"), -1);
    EXPECT_EQ(args.GetArgument("help"), -1);
    EXPECT_EQ(args.GetArgument("H"), -1);
}

TEST(ProgramArgs, LaterInstancesShareTheFirstTableUntilTheLastGoes)
{
    EXPECT_THROW(CProgramArgs shared, ZOVException);
    EXPECT_EQ(CProgramArgs::GetInstanceCount(), 0u);
    {
        const char* first[] = {"game", "-render:gl"};
        CProgramArgs parsed(2, first);
        {
            const char* second[] = {"other", "-sound:off"};
            CProgramArgs again(2, second);
            CProgramArgs shared;
            EXPECT_EQ(CProgramArgs::GetInstanceCount(), 3u);
            EXPECT_EQ(shared.GetArgument("render"), 1);
            EXPECT_EQ(again.GetArgument("sound"), -1);
        }
        EXPECT_EQ(parsed.GetArgument("render"), 1);
    }
    EXPECT_EQ(CProgramArgs::GetEntryCount(), 0u);
    EXPECT_EQ(CProgramArgs::GetProgramPath(), "");
    // The next first instance parses afresh.
    const char* next[] = {"game", "-?", "-sound:on"};
    CProgramArgs fresh(3, next);
    EXPECT_TRUE(CProgramArgs::IsHelpRequested());
    EXPECT_EQ(fresh.GetArgument("sound"), 1);
}

TEST(ProgramArgs, NoArgumentsAtAll)
{
    CProgramArgs args(0, nullptr);
    EXPECT_EQ(CProgramArgs::GetEntryCount(), 0u);
    EXPECT_EQ(CProgramArgs::GetProgramPath(), "");
    EXPECT_FALSE(CProgramArgs::IsHelpRequested());
    EXPECT_EQ(args.GetArgument("render"), -1);
}
