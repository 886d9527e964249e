#include "actorctrl/LevelOfDifficultyInfo.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/Value.h"

namespace {

struct PickCase {
    const char* label;
    const char* list;
    const char* difficulty;
    const char* expected;
};

const PickCase kPickCases[] = {
    {"ThreeOnEasy", "10, 20, 30", "easy", "10"},
    {"ThreeOnMedium", "10, 20, 30", "medium", "20"},
    {"ThreeOnHard", "10, 20, 30", "hard", "30"},
    {"TwoOnHardFallsBackToFirst", "10, 20", "hard", "10"},
    {"TwoOnMedium", "10, 20", "medium", "20"},
    {"OneServesEveryLevel", "10", "hard", "10"},
    {"UnknownNameTakesFirst", "10, 20, 30", "incomplete", "10"},
    {"QuotedCommaStaysWhole", "\"1,5\", 20", "easy", "1,5"},
};

void PrintTo(const PickCase& c, std::ostream* out) { *out << c.label; }

class PickValueForDifficulty : public testing::TestWithParam<PickCase> {};

TEST_P(PickValueForDifficulty, TakesTheEntryOfTheLevel)
{
    const PickCase& c = GetParam();
    CValue out;
    EXPECT_EQ(CLevelOfDifficultyInfo::PickValueForDifficulty(out, c.difficulty, CValue(c.list), ','), 0);
    EXPECT_EQ(out.ToString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, PickValueForDifficulty, testing::ValuesIn(kPickCases),
                         [](const testing::TestParamInfo<PickCase>& info) { return std::string(info.param.label); });

}  // namespace

TEST(LevelOfDifficultyInfo, NamesTheThreeLevelsAndCallsOthersIncomplete)
{
    EXPECT_STREQ(CLevelOfDifficultyInfo::GetDifficultyName(1), "easy");
    EXPECT_STREQ(CLevelOfDifficultyInfo::GetDifficultyName(2), "medium");
    EXPECT_STREQ(CLevelOfDifficultyInfo::GetDifficultyName(3), "hard");
    EXPECT_STREQ(CLevelOfDifficultyInfo::GetDifficultyName(0), "incomplete");
    EXPECT_STREQ(CLevelOfDifficultyInfo::GetDifficultyName(4), "incomplete");
}

TEST(LevelOfDifficultyInfo, MemberPickUsesTheCurrentNameWhichStartsAsMedium)
{
    CLevelOfDifficultyInfo info;
    EXPECT_EQ(info.GetLevelOfDifficulty(), "medium");
    CValue out;
    info.PickValueForDifficulty(out, CValue("10, 20, 30"), ',');
    EXPECT_EQ(out.ToString(), "20");
    info.SetLevelOfDifficulty("hard");
    info.PickValueForDifficulty(out, CValue("10, 20, 30"), ',');
    EXPECT_EQ(out.ToString(), "30");
}
