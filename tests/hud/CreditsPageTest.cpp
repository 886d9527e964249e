// The credits page: binding its line fields, page timing and fades on a
// manual clock, the moves and their events, and the sample disc's page.
#include "hud/CreditsPage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hud/CreditsInfo.h"
#include "hud/TextField.h"
#include "hud/TextWidgetFixture.h"
#include "support/LogRecorder.h"
#include "support/SourceTree.h"

namespace {

struct CreditsEvents : CCreditsSink {
    std::vector<int> kinds;
    bool HandleEvent(CCreditsEvent& event, CCreditsSource*) override
    {
        kinds.push_back(event.ucKind);
        return true;
    }
};

std::string PageText(const std::string& extra = "")
{
    std::string text = "page credits, CCreditsPage\nproperty CreditsResource = t.credits\n"
                       "property TitleFont = small, 10\nproperty Font = other, 10\n"
                       "property TitleColor = 4278190335\nproperty Color = 4278255360\n" +
                       extra;
    for (int i = 1; i <= 18; ++i) text += "widget line" + std::to_string(i) + ", CTextField\n";
    return text;
}

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class CreditsPageTest : public TextWidgetFixture {
protected:
    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        ASSERT_EQ(resources->LoadGenerator(CCreditsInfoGenerator::kClassID, nullptr), 0);
    }
    void TearDown() override
    {
        if (page) page->CCreditsSource::RemoveSink(&events);
        TextWidgetFixture::TearDown();
    }

    // The page over the credits text, with the listener.
    CCreditsPage* Load(const std::string& credits, const std::string& extra = "")
    {
        LoadPack({{"t.credits", credits}});
        page = dynamic_cast<CCreditsPage*>(Read(PageText(extra), "credits.page"));
        EXPECT_NE(page, nullptr);
        if (page) page->CCreditsSource::AddSink(&events);
        return page;
    }
    std::string Line(uint32_t n) { return Field(n)->GetText(); }
    CTextField* Field(uint32_t n) { return page->GetLineField(n - 1); }
    uint32_t Alpha() { return Field(1)->GetColor() >> 24; }
    // The clock on by ms, then a frame.
    void Frame(float ms)
    {
        AdvanceFloatMs(ms);
        page->UpdateWidgets(0.0f, 0.0f);
    }

    CCreditsPage* page = nullptr;
    CreditsEvents events;
};

TEST_F(CreditsPageTest, PagesFadeInHoldFadeOutAndFollowWithDefaultTimes)
{
    ASSERT_NE(Load("&&\nABC\n&&\nBA\n"), nullptr);
    page->Start();
    EXPECT_EQ(events.kinds, std::vector<int>{CCreditsEvent::kStarted});
    EXPECT_EQ(Line(1), "ABC");
    EXPECT_EQ(Line(2), "");
    EXPECT_EQ(page->GetFadeState(), CCreditsPage::kFadingIn);

    Frame(500.0f);
    EXPECT_NEAR(Alpha(), 127u, 1u);
    Frame(510.0f);  // 1010 ms: fully visible
    EXPECT_EQ(Alpha(), 255u);
    EXPECT_EQ(page->GetFadeState(), CCreditsPage::kSteady);
    Frame(2980.0f);  // 3990 ms: still held
    EXPECT_EQ(page->GetFadeState(), CCreditsPage::kSteady);
    Frame(20.0f);  // 4010 ms after it appeared: fading out
    EXPECT_EQ(page->GetFadeState(), CCreditsPage::kFadingOut);
    Frame(1000.0f);
    EXPECT_NEAR(Alpha(), 127u, 1u);
    Frame(990.0f);
    EXPECT_EQ(page->GetPageIndex(), 0u);
    Frame(20.0f);  // 2010 ms of fade-out: the second page
    EXPECT_EQ(page->GetPageIndex(), 1u);
    EXPECT_EQ(Line(1), "BA");
    EXPECT_EQ(page->GetFadeState(), CCreditsPage::kFadingIn);

    Frame(1010.0f);  // faded in
    Frame(3000.0f);  // past its hold: fading out
    Frame(2010.0f);  // past its fade-out: the end
    EXPECT_FALSE(page->IsRunning());
    EXPECT_EQ(events.kinds, (std::vector<int>{CCreditsEvent::kStarted, CCreditsEvent::kEnded}));
    EXPECT_EQ(Line(1), "");
}

TEST_F(CreditsPageTest, TitleLinesTakeTheTitleFontAndColourWithoutTheMarker)
{
    ASSERT_NE(Load("&&\n@@ABC\nCBA\n"), nullptr);
    page->Start();
    EXPECT_EQ(Line(1), "ABC");
    EXPECT_EQ(Field(1)->GetFontKey(), "small-44.font");
    EXPECT_EQ(Field(1)->GetColor(), 0x000000FFu);
    EXPECT_EQ(Line(2), "CBA");
    EXPECT_EQ(Field(2)->GetFontKey(), "other-44.font");
    EXPECT_EQ(Field(2)->GetColor(), 0x0000FF00u);
}

TEST_F(CreditsPageTest, APageOfTwentyLinesShowsEighteen)
{
    std::string credits = "&&\n";
    for (int i = 0; i < 20; ++i) credits += (i < 17 ? "A" : i == 17 ? "B" : "C") + std::string("\n");
    ASSERT_NE(Load(credits), nullptr);
    page->Start();
    EXPECT_EQ(Line(17), "A");
    EXPECT_EQ(Line(18), "B");
}

enum class EMove { kPrev, kNext, kStart, kStop };

struct MoveCase {
    const char* label;
    EMove move;
    uint32_t fromPage;
    bool running;
    uint32_t pageAfter;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.label; }

class CreditsMoves : public CreditsPageTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(CreditsMoves, MovesBetweenPagesOrEndTheCredits)
{
    ASSERT_NE(Load("&&\nA\n&&\nB\n&&\nC\n"), nullptr);
    page->Start();
    page->MoveToEnd();
    if (GetParam().fromPage == 0) page->Start();
    ASSERT_EQ(page->GetPageIndex(), GetParam().fromPage);
    switch (GetParam().move) {
    case EMove::kPrev: page->MoveToPrevPage(); break;
    case EMove::kNext: page->MoveToNextPage(); break;
    case EMove::kStart: page->Start(); break;
    case EMove::kStop: page->Stop(); break;
    }
    EXPECT_EQ(page->IsRunning(), GetParam().running);
    EXPECT_EQ(page->GetPageIndex(), GetParam().pageAfter);
    std::vector<int> expected{CCreditsEvent::kStarted};
    if (!GetParam().running) expected.push_back(CCreditsEvent::kEnded);
    EXPECT_EQ(events.kinds, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, CreditsMoves,
    ::testing::Values(MoveCase{"PrevOnFirstEnds", EMove::kPrev, 0, false, 0},
                      MoveCase{"NextOnLastEnds", EMove::kNext, 2, false, 0},
                      MoveCase{"NextOnFirstMoves", EMove::kNext, 0, true, 1},
                      MoveCase{"PrevOnLastMoves", EMove::kPrev, 2, true, 1},
                      MoveCase{"StartWhileRunningRestartsQuietly", EMove::kStart, 2, true, 0},
                      MoveCase{"StopEnds", EMove::kStop, 2, false, 0}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.label); });

TEST_F(CreditsPageTest, ScriptMethodsDriveThePage)
{
    ASSERT_NE(Load("&&\nA\n&&\nB\n"), nullptr);
    CValueList none;
    EXPECT_EQ(page->InvokeMethod("Start", none), 0);
    EXPECT_EQ(page->InvokeMethod("MoveToNextPage", none), 0);
    EXPECT_EQ(Line(1), "B");
    EXPECT_EQ(page->InvokeMethod("MoveToBeginning", none), 0);
    EXPECT_EQ(Line(1), "A");
    EXPECT_EQ(page->InvokeMethod("Stop", none), 0);
    EXPECT_FALSE(page->IsRunning());
}

TEST_F(CreditsPageTest, MissingResourceIsReportedAndNeverStarts)
{
    CLogRecorder log;
    page = dynamic_cast<CCreditsPage*>(Read(PageText(), "credits.page"));
    ASSERT_NE(page, nullptr);
    page->CCreditsSource::AddSink(&events);
    EXPECT_TRUE(log.Has(kLogError, "CCreditsPage: Could not retrieve credits resource \"t.credits\""));
    EXPECT_EQ(page->GetLineField(0), nullptr);
    page->Start();
    EXPECT_FALSE(page->IsRunning());
    EXPECT_TRUE(events.kinds.empty());
}

TEST_F(CreditsPageTest, DestroyedLineFieldIsSkippedLater)
{
    ASSERT_NE(Load("&&\nA\nB\n&&\nC\nA\n"), nullptr);
    page->Start();
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("credits\\line2"), 0);
    EXPECT_EQ(page->GetLineField(1), nullptr);
    page->MoveToNextPage();
    EXPECT_EQ(Line(1), "C");
    Frame(400.0f);
    EXPECT_TRUE(page->IsRunning());
}

struct FadeCase {
    const char* label;
    const char* settings;
    float atMs;             // when the first frame comes
    uint32_t alphaAtStart;  // that frame's fade-in alpha
};
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.label; }

class CreditsFadeSettings : public CreditsPageTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(CreditsFadeSettings, FadeTimesThatAreNotUsableFallBackOrAreInstant)
{
    ASSERT_NE(Load("&&\nA\n", GetParam().settings), nullptr);
    page->Start();
    Frame(GetParam().atMs);
    EXPECT_NEAR(Alpha(), GetParam().alphaAtStart, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Fades, CreditsFadeSettings,
    ::testing::Values(FadeCase{"Default", "", 500.0f, 127},
                      FadeCase{"NotFiniteTakesTheDefault", "property FadeUpDuration = nan\n", 500.0f, 127},
                      FadeCase{"ZeroIsInstant", "property FadeUpDuration = 0\n", 0.0f, 255},
                      FadeCase{"TwoSeconds", "property FadeUpDuration = 2\n", 500.0f, 63}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.label); });

TEST_F(CreditsPageTest, SampleCreditsPageLoadsAndRuns)
{
    CLogRecorder log;
    const std::filesystem::path base = SourceDir() / "data/packs/base";
    LoadPack({{"sample.credits", Slurp(base / "sample.credits")}});
    page = dynamic_cast<CCreditsPage*>(Read(Slurp(base / "OSCredits.page"), "OSCredits.page"));
    ASSERT_NE(page, nullptr);
    page->CCreditsSource::AddSink(&events);
    ASSERT_NE(page->GetCredits(), nullptr);
    for (uint32_t i = 0; i < CCreditsPage::kNumLines; ++i) EXPECT_NE(page->GetLineField(i), nullptr) << i;
    page->Start();
    EXPECT_TRUE(page->IsRunning());
    for (int i = 0; i < 40 && page->IsRunning(); ++i) Frame(1000.0f);
    EXPECT_EQ(events.kinds, (std::vector<int>{CCreditsEvent::kStarted, CCreditsEvent::kEnded}));
    EXPECT_EQ(log.Count(kLogWarning, ""), 0u);
    EXPECT_EQ(log.Count(kLogError, ""), 0u);
}

}  // namespace
