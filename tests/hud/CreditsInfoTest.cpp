// Credits files: pages, their durations and title lines, and the warnings
// and the error of the reader.
#include "hud/CreditsInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "storage/MemoryStore.h"
#include "support/LogRecorder.h"
#include "support/SourceTree.h"

namespace {

int32_t Read(CCreditsInfo& credits, const std::string& text)
{
    CMemoryStore item;
    item.Open();
    item.Write(text.data(), static_cast<uint32_t>(text.size()));
    item.SeekToStart();
    credits.SetName("test.credits");
    return credits.ReadCredits(item);
}

std::string Lines(const CPageInfo& page)
{
    std::string text;
    for (uint32_t i = 0; i < page.GetLineCount(); ++i) {
        uint32_t flags = 0;
        const std::string line = page.GetLine(i, flags);
        text += (flags & CPageInfo::kTitleLine ? "T:" : "") + line + "|";
    }
    return text;
}

struct DurationCase {
    const char* label;
    const char* breakLine;
    float seconds;
};
void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.label; }

class CreditsDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(CreditsDuration, PageBreakGivesTheDuration)
{
    CCreditsInfo credits;
    ASSERT_EQ(Read(credits, std::string(GetParam().breakLine) + "\nline\n"), 0);
    ASSERT_EQ(credits.GetPageCount(), 1u);
    EXPECT_FLOAT_EQ(credits.GetPage(0)->GetDuration(), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Breaks, CreditsDuration,
                         ::testing::Values(DurationCase{"Bare", "&&", 4.0f}, DurationCase{"Six", "&&6", 6.0f},
                                           DurationCase{"SpacedWithMore", "  && 2.5, x\r", 2.5f},
                                           DurationCase{"NotFinite", "&&nan", 4.0f}),
                         [](const ::testing::TestParamInfo<DurationCase>& info) { return std::string(info.param.label); });

TEST(CreditsInfo, LinesKeepFileOrderWithEmptyLinesAndTitles)
{
    CCreditsInfo credits;
    ASSERT_EQ(Read(credits, "&&\r\n@@Title\r\n\r\n  plain \r\n&&\nsecond"), 0);
    ASSERT_EQ(credits.GetPageCount(), 2u);
    EXPECT_EQ(Lines(*credits.GetPage(0)), "T:Title||plain|");
    EXPECT_EQ(Lines(*credits.GetPage(1)), "second|");
    EXPECT_EQ(credits.GetPage(2), nullptr);
    uint32_t flags = 7;
    EXPECT_EQ(credits.GetPage(0)->GetLine(3, flags), "");
    EXPECT_EQ(flags, 0u);
}

TEST(CreditsInfo, TextBeforeTheFirstBreakFailsNamingTheLine)
{
    CLogRecorder log;
    CCreditsInfo credits;
    EXPECT_EQ(Read(credits, "\n&&\nx\n"), 1);
    EXPECT_EQ(log.Count(kLogError, "Credits (\"test.credits\", Line 1): Page text encountered without page break "
                                   "(\"&&\")."),
              1u);
    EXPECT_EQ(credits.GetPageCount(), 0u);
}

TEST(CreditsInfo, OverlongAndEmptyPagesWarnAndStay)
{
    CLogRecorder log;
    CCreditsInfo credits;
    std::string text = "&&\n";
    for (int i = 0; i < 20; ++i) text += "line\n";
    text += "&&\n&&\nlast";
    ASSERT_EQ(Read(credits, text), 0);
    EXPECT_EQ(credits.GetPageCount(), 3u);
    EXPECT_EQ(log.Count(kLogWarning, "Credits (\"test.credits\", Line 22): Page 1 has 20 lines (max allowed is 18)."),
              1u);
    EXPECT_EQ(log.Count(kLogWarning, "Credits (\"test.credits\", Line 23): Page 2 has no lines."), 1u);
}

TEST(CreditsInfo, EmptyFileHasNoPages)
{
    CCreditsInfo credits;
    EXPECT_EQ(Read(credits, ""), 0);
    EXPECT_EQ(credits.GetPageCount(), 0u);
}

TEST(CreditsInfo, SampleCreditsRead)
{
    std::ifstream file(SourceDir() / "data/packs/base/sample.credits", std::ios::binary);
    ASSERT_TRUE(file);
    std::ostringstream text;
    text << file.rdbuf();
    CLogRecorder log;
    CCreditsInfo credits;
    ASSERT_EQ(Read(credits, text.str()), 0);
    EXPECT_EQ(credits.GetPageCount(), 3u);
    EXPECT_FLOAT_EQ(credits.GetPage(1)->GetDuration(), 6.0f);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
