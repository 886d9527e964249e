// Reading catalog files: the three forms, the fields of each column, pitch
// ranges, duplicates, bad lines and running out of memory.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "CatalogFixture.h"
#include "storage/MemoryStore.h"

namespace {

using CatalogReaderTest = CatalogFixture;

TEST_F(CatalogReaderTest, CompactLineGivesEveryField)
{
    ASSERT_EQ(LoadCompact("one.catalog", "A1,\"Hello, world\",data\\sounds\\A1.wav,1,5,1,100,1,-50,0,1,2.5\n"), 0);
    const CCatalogItem* item = catalogs->FindItem("  A1 ");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mItemID, "a1");
    EXPECT_TRUE(item->mbHasText);
    EXPECT_EQ(item->mText, "Hello, world");
    EXPECT_EQ(item->mSoundResID, "a1.vbx");
    EXPECT_EQ(item->mucIsPauseable, 1);
    EXPECT_EQ(item->mulPriority, 5u);
    EXPECT_EQ(item->mulLoopCount, 1u);
    EXPECT_FLOAT_EQ(item->mfVolume, 1.0f);
    EXPECT_EQ(item->mucVolumeCategory, kCatalogCategoryDialog);
    EXPECT_FLOAT_EQ(item->mfBalance, -0.5f);
    EXPECT_EQ(item->mucIsStreamed, 0);
    EXPECT_EQ(item->mucIsQueueable, 1);
    EXPECT_FLOAT_EQ(item->mfPlayTimeout, 2500.0f);
    EXPECT_EQ(item->mucPitchSlot, kNoPitchSlot);
    ASSERT_EQ(catalogs->GetCatalogs().size(), 1u);
    EXPECT_EQ(catalogs->GetCatalogs()[0]->GetBookmarkID(), 1u);
    EXPECT_EQ(catalogs->GetCatalogs()[0]->GetItems().size(), 1u);
}

// IDs with capitals before, at and after the word boundaries: each is found
// by its lower-cased, upper-cased and blank-padded forms, and a longer ID
// finds nothing.
TEST_F(CatalogReaderTest, FindsAnItemByItsIDInAnyCaseAndPadding)
{
    const std::string ids[] = {"Abcdefg", "abcdefgH", "ABCDEFGHI", "abcdefghijklmnO", "Abcdefghijklmnop",
                               "abcdefghijklmnopQ"};
    std::string lines;
    for (size_t i = 0; i < std::size(ids); ++i) lines += ids[i] + ",Line " + std::to_string(i) + ",,0,0,0,100,0,0,0,0,0\n";
    ASSERT_EQ(LoadCompact("case.catalog", lines), 0);
    for (size_t i = 0; i < std::size(ids); ++i) {
        std::string lower = ids[i], upper = ids[i];
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& asked : {ids[i], lower, upper, " \t" + upper + "\r\n"}) {
            const CCatalogItem* item = catalogs->FindItem(asked);
            ASSERT_NE(item, nullptr) << asked;
            EXPECT_EQ(item->mItemID, lower) << asked;
            EXPECT_EQ(item->mText, "Line " + std::to_string(i)) << asked;
        }
        EXPECT_EQ(catalogs->FindItem(upper + "X"), nullptr) << upper;
    }
}

struct FormCase {
    const char* name;
    std::string text;
    float volume;
    uint8_t streamed;
    uint8_t queueable;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class CatalogFormTest : public CatalogFixture, public ::testing::WithParamInterface<FormCase> {};

TEST_P(CatalogFormTest, ReadsTheColumnsOfItsForm)
{
    ASSERT_EQ(Load("form.catalog", GetParam().text), 0);
    const CCatalogItem* item = catalogs->FindItem("x1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mText, "Line");
    EXPECT_EQ(item->mSoundResID, "x1.vbx");
    EXPECT_EQ(item->mulPriority, 4u);
    EXPECT_NEAR(item->mfVolume, GetParam().volume, 1e-5f);
    EXPECT_EQ(item->mucIsStreamed, GetParam().streamed);
    EXPECT_EQ(item->mucIsQueueable, GetParam().queueable);
}

const std::string kFullHeaderLine =
    "\"ItemID\",\"Character\",\"Text\",\"SendToHUD\",\"SendToSubtitle\",\"SendToGoals\",\"SoundResID\","
    "\"IsPauseable\",\"Priority\",\"LoopCount\",\"Volume\",\"Balance\",\"IsStreamed\",\"IsQueueable\"\r\n";

INSTANTIATE_TEST_SUITE_P(
    Forms, CatalogFormTest,
    ::testing::Values(FormCase{"Compact", std::string(kCompactCatalogHeader) + "x1,Line,x1,0,4,0,255,2,0,1,1,0\n",
                               2.55f, 1, 1},
                      FormCase{"Full", kFullHeaderLine + "x1,Bob,Line,T,F,F,X1.wav,0,4,0,255,0,YES,1\n",
                               255.0f / 127.0f, 1, 1},
                      FormCase{"Headerless", "x1,Bob,Line,T,F,F,X1.wav,0,4,0,255,0,1,1\n", 255.0f / 127.0f, 0, 0}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST_F(CatalogReaderTest, SoundNameIsTheLowerCasedFileTitleWithVbx)
{
    struct Case {
        const char* column;
        const char* name;
    };
    const Case cases[] = {{"data\\sounds\\A1.wav", "a1.vbx"}, {"music/Theme.01.VBX", "theme.01.vbx"},
                          {"dir/ Name .wav", "name.vbx"},         {"dir.v2/File", "file.vbx"},
                          {"Plain", "plain.vbx"},                 {"sounds/.wav", ""},
                          {"", ""}};
    std::string lines;
    for (size_t i = 0; i < std::size(cases); ++i)
        lines += "s" + std::to_string(i) + ",,\"" + cases[i].column + "\",0,1,0,100,2,0,0,0,0\n";
    ASSERT_EQ(LoadCompact("names.catalog", lines), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CCatalogItem* item = catalogs->FindItem("s" + std::to_string(i));
        ASSERT_NE(item, nullptr) << cases[i].column;
        EXPECT_EQ(item->mSoundResID, cases[i].name) << cases[i].column;
    }
}

TEST_F(CatalogReaderTest, PitchRangeTakesOneOrTwoValues)
{
    ASSERT_EQ(LoadCompact("pitch.catalog", "same,,s1,0,1,0,100,2,0,0,0,0,0.9\n"
                                           "range,,s2,0,1,0,100,2,0,0,0,0,0.9,1.1\n"
                                           "none,,s3,0,1,0,100,2,0,0,0,0\n"),
              0);
    for (int i = 0; i < 20; ++i) {
        Activate("same");
        EXPECT_FLOAT_EQ(LastCall("SetSamplePitch")->pitch, 0.9f);
        Activate("range");
        const float pitch = LastCall("SetSamplePitch")->pitch;
        EXPECT_GE(pitch, 0.9f);
        EXPECT_LE(pitch, 1.1f);
    }
    Activate("none");
    EXPECT_FLOAT_EQ(LastCall("SetSamplePitch")->pitch, 1.0f);
}

// A low value of 0 marks a pool pair free: an item holding such a range
// would have its pair overwritten by the next item's range.
TEST_F(CatalogReaderTest, PitchRangeStartingAtZeroOrNotANumberIsNotTaken)
{
    ASSERT_EQ(LoadCompact("pitch.catalog", "zero,,s1,0,1,0,100,2,0,0,0,0,0,1.5\n"
                                           "negative,,s2,0,1,0,100,2,0,0,0,0,-1,1.5\n"
                                           "nan,,s3,0,1,0,100,2,0,0,0,0,nan,1.5\n"
                                           "later,,s4,0,1,0,100,2,0,0,0,0,0.8\n"),
              0);
    for (const char* id : {"zero", "negative", "nan"}) {
        EXPECT_EQ(catalogs->FindItem(id)->mucPitchSlot, kNoPitchSlot) << id;
        Activate(id);
        EXPECT_FLOAT_EQ(LastCall("SetSamplePitch")->pitch, 1.0f) << id;
    }
    EXPECT_EQ(catalogs->FindItem("later")->mucPitchSlot, 0);
}

TEST_F(CatalogReaderTest, DuplicateInLaterCatalogIsSkippedWithWarning)
{
    ASSERT_EQ(LoadCompact("first.catalog", "A1,First,s1,0,1,0,100,2,0,0,0,0\n"), 0);
    ASSERT_EQ(LoadCompact("second.catalog", " A1 ,Second,s2,0,1,0,100,2,0,0,0,0\nb1,B,s3,0,1,0,100,2,0,0,0,0\n"), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "CatalogMgr: Duplicate entry A1 found. Ignoring."));
    EXPECT_EQ(catalogs->FindItem("a1")->mText, "First");
    ASSERT_EQ(catalogs->GetCatalogs().size(), 2u);
    EXPECT_EQ(catalogs->GetCatalogs()[1]->GetItems().size(), 1u);
    EXPECT_EQ(catalogs->GetCatalogs()[1]->GetBookmarkID(), 2u);
}

TEST_F(CatalogReaderTest, ShortLineWarningCountsSkippedLines)
{
    ASSERT_EQ(LoadCompact("bad.catalog", "// a comment\n\n  \r\nshort,line\nok,,s1,0,1,0,100,2,0,0,0,0\n"), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "Bad catalog (\"bad.catalog\") item syntax, line no. 4"));
    EXPECT_NE(catalogs->FindItem("ok"), nullptr);
}

TEST_F(CatalogReaderTest, ValuesOfTheWrongKindReadThroughConversions)
{
    ASSERT_EQ(LoadCompact("odd.catalog", "odd,,s1,maybe,-3,1.9,300,259,abc,yes,T,x\n"), 0);
    const CCatalogItem* item = catalogs->FindItem("odd");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mucIsPauseable, 0);
    EXPECT_EQ(item->mucVolumeCategory, 3);  // low 8 bits of 259
    EXPECT_NEAR(item->mfVolume, 0.44f, 1e-6f);  // low byte of 300
    EXPECT_EQ(item->mucIsStreamed, 1);
    EXPECT_EQ(item->mucIsQueueable, 1);
    EXPECT_FLOAT_EQ(item->mfPlayTimeout, 0.0f);
}

// Most lines are cut where they stand: plain fields, and fields quoted
// whole. A field quoted in pieces ("1"2) is read by the general split. All
// three forms of each line must give the same items, field for field, the
// same short-line warnings and the same duplicates.
TEST_F(CatalogReaderTest, PlainAndWholeQuotedFieldsReadAsFieldsQuotedInPieces)
{
    using Fields = std::vector<std::string>;
    const std::vector<Fields> lines = {
        {"Plain", "Hello there", "data\\sounds\\A1.wav", "1", "5", "1", "100", "1", "-50", "0", "1", "2.5"},
        {"007", "12", "1.5", "0", "123456789", "4294967296", "255", "3", "50", "1", "0", "0"},
        {"TRUE", "FALSE", "true", "yes", "-3", "1.9", "300", "259", "abc", "T", "Y", "x"},
        {" Spaced Id ", "  text\twith tab ", " Dir/Name .wav ", "2", "0x10", "", "", "", "", "", "", "0"},
        {"-5", "-1", "-", "0.0", "9999999999", "1e3", "-1", "-1", "200", "1.5", "-0", ".5"},
        {"1.50", "", "", "", "", "", "", "", "", "", "", "", "0.9"},
        {"pitch_two", "x", "s", "0", "1", "0", "100", "2", "0", "0", "0", "0", "0.8", "1.2"},
        {"pitch_bad", "x", "s", "0", "1", "0", "100", "2", "0", "0", "0", "0", "nan", "1.2", "extra", "more"},
        {"trailing", "x", "s", "0", "1", "0", "100", "2", "0", "0", "0", "0", ""},
        {"short", "line"},
        {"eleven_and_empty", "x", "s", "0", "1", "0", "100", "2", "0", "0", "0", ""},
        {"Plain", "again", "s", "0", "1", "0", "100", "2", "0", "0", "0", "0"},
        // Texts of the truth words' hashes read as those words.
        {"Trtj", "x", "s", "0", "1", "0", "100", "2", "0", "0", "0", "0"},
        {"hash_twins", "falrj", "trtj", "0", "1", "0", "100", "2", "0", "0", "0", "0"},
    };
    auto text = [&lines](auto field) {
        std::string all;
        for (const Fields& fields : lines) {
            for (size_t i = 0; i < fields.size(); ++i) all += (i ? ", " : "") + field(fields[i]);
            all += "\n";
        }
        return all;
    };
    const std::string forms[] = {
        text([](const std::string& v) { return v; }),
        text([](const std::string& v) { return "\"" + v + "\""; }),
        text([](const std::string& v) {
            return v.empty() ? std::string("\"\"") : "\"" + v.substr(0, 1) + "\"" + v.substr(1);
        }),
    };
    std::vector<std::string> read[std::size(forms)];
    for (size_t form = 0; form < std::size(forms); ++form) {
        log.lines.clear();
        const std::string name = "form" + std::to_string(form) + ".catalog";
        ASSERT_EQ(LoadCompact(name, forms[form]), 0) << forms[form];
        const CCatalog* catalog = catalogs->FindCatalog(name);
        ASSERT_NE(catalog, nullptr);
        for (const CCatalogItem* item : catalog->GetItems()) {
            char fields[512];
            std::snprintf(fields, sizeof fields, "%s|%d|%s|%s|%d %u %u %a %d %a %d %d %a %d", item->mItemID.c_str(),
                          item->mbHasText, item->mText.c_str(), item->mSoundResID.c_str(), item->mucIsPauseable,
                          item->mulPriority, item->mulLoopCount, double(item->mfVolume), item->mucVolumeCategory,
                          double(item->mfBalance), item->mucIsStreamed, item->mucIsQueueable,
                          double(item->mfPlayTimeout), item->mucPitchSlot);
            read[form].push_back(fields);
        }
        for (auto [level, line] : log.lines)
            if (level == kLogWarning) read[form].push_back(line.replace(line.find(name) + 4, 1, ""));
        ASSERT_EQ(catalogs->RemoveCatalog(name), 0);
    }
    ASSERT_EQ(read[0].size(), 14u);  // ten items, two short lines and two duplicates
    EXPECT_EQ(read[0], read[2]);
    EXPECT_EQ(read[1], read[2]);
}

TEST_F(CatalogReaderTest, EmptyCatalogFailsToLoad)
{
    CCatalog catalog;
    CMemoryStore store;
    store.Open();
    EXPECT_EQ(catalogs->ReadCatalog(store, catalog), 1);
    EXPECT_TRUE(catalogs->GetCatalogs().empty());
}

TEST_F(CatalogReaderTest, GeneratorWithoutCatalogManagerAnswersOne)
{
    GetClassManager()->UnregisterObject("CatalogMgr");
    std::string text = std::string(kCompactCatalogHeader) + "a1,,s1,0,1,0,100,2,0,0,0,0\n";
    CMemoryStore store(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), true);
    CCatalog catalog;
    CCatalogGenerator generator;
    EXPECT_EQ(generator.ReadResource(resources, &catalog, store, nullptr, 0), 1);
    EXPECT_EQ(catalogs->FindItem("a1"), nullptr);
}

// The before hook stands in for the allocator: it fails the third item.
int g_hookCalls = 0;
void FailThirdItem()
{
    if (++g_hookCalls == 3) throw std::bad_alloc();
}

TEST_F(CatalogReaderTest, OutOfMemoryFreesTheCatalogsItemsAndAddsNoCatalog)
{
    ASSERT_EQ(LoadCompact("kept.catalog", "kept,,s0,0,1,0,100,2,0,0,0,0\n"), 0);
    g_hookCalls = 0;
    catalogs->SetHooks(&FailThirdItem, nullptr);
    std::string text = std::string(kCompactCatalogHeader) +
                       "a1,,s1,0,1,0,100,2,0,0,0,0,0.9\na2,,s2,0,1,0,100,2,0,0,0,0\na3,,s3,0,1,0,100,2,0,0,0,0\n";
    CMemoryStore store(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), true);
    CCatalog big;
    EXPECT_EQ(catalogs->ReadCatalog(store, big), 100);
    catalogs->SetHooks(nullptr, nullptr);
    EXPECT_EQ(g_hookCalls, 3);
    EXPECT_EQ(catalogs->FindItem("a1"), nullptr);
    EXPECT_EQ(catalogs->FindItem("a2"), nullptr);
    EXPECT_NE(catalogs->FindItem("kept"), nullptr);
    ASSERT_EQ(catalogs->GetCatalogs().size(), 1u);
    EXPECT_TRUE(big.GetItems().empty());
    EXPECT_EQ(big.GetRefCount(), 0u);
    // a1's pitch pair was given back.
    ASSERT_EQ(LoadCompact("again.catalog", "b1,,s1,0,1,0,100,2,0,0,0,0,1.2\n"), 0);
    EXPECT_EQ(catalogs->FindItem("b1")->mucPitchSlot, 0);
}

TEST_F(CatalogReaderTest, HooksBracketEveryItemMadeAndTheCatalogKept)
{
    static int before = 0, after = 0;
    before = after = 0;
    catalogs->SetHooks([] { ++before; }, [] { ++after; });
    ASSERT_EQ(LoadCompact("two.catalog", "a1,,s1,0,1,0,100,2,0,0,0,0\na2,,s2,0,1,0,100,2,0,0,0,0\n"), 0);
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 3);
}

// The log shows the hooks' state during the read: a duplicate's warning is
// written while its line's pair of hooks is open, a short line's (no item
// made) once every pair is closed.
TEST_F(CatalogReaderTest, HooksAreOpenWhileAnItemIsMadeAndClosedBetweenLines)
{
    static int before = 0, after = 0;
    before = after = 0;
    struct OpenPairs : CLogConsoleOutput {
        std::vector<int> open;
        void OutputLine(const std::string&, uint8_t level) override
        {
            if (level == kLogWarning) open.push_back(before - after);
        }
        void OutputLineDirect(const std::string& line, uint8_t level) override { OutputLine(line, level); }
    } console;
    SetLogConsole(&console);
    catalogs->SetHooks([] { ++before; }, [] { ++after; });
    const int32_t result =
        LoadCompact("open.catalog", "a1,,s1,0,1,0,100,2,0,0,0,0\nA1,,s1,0,1,0,100,2,0,0,0,0\nshort\n");
    catalogs->SetHooks(nullptr, nullptr);
    SetLogConsole(&log);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(console.open, (std::vector<int>{1, 0}));
    EXPECT_EQ(before, after);
}

}  // namespace
