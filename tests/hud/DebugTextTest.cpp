#include "hud/DebugText.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Performance.h"
#include "support/TestWidget.h"
#include "hud/TextWidgetFixture.h"

namespace {
// A font of every printable code: blanks advance 6, every other glyph 10;
// 12 high.
std::vector<std::string> WideFontLines()
{
    std::vector<std::string> lines = {"FileType=font", "Version=1",    "StartChar=32",
                                      "EndChar=126",   "Height=12",    "NumTextures=1",
                                      "Texture0=glyphs.tga"};
    for (int code = 32; code <= 126; ++code)
        lines.push_back("Char" + std::to_string(code) + (code == 32 ? "=0,0,6,0" : "=0,0,10,0") +
                        ",0.0,0.0,0.25,1.0");
    return lines;
}

// Reports a name and two changing values for debugging (a widget only
// because the fixture's database knows that class).
class CWatchedObject : public CTestWidget {
public:
    void GetDebugInfo(CPropertyMap& info) override
    {
        info.clear();
        info["Name"] = CValue("\"" + GetFullName() + "\"");
        info["speed"] = CValue(speed);
        info["health"] = CValue(health);
    }
    int32_t speed = 10;
    int32_t health = 100;
};
}  // namespace

class DebugText : public TextWidgetFixture {
protected:
    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        WritePack("wide.pak", {{"wide-37.font", FontText(WideFontLines())}});
        ASSERT_EQ(resources->LoadPackage("wide.pak", widePack, 0), 0);
        fonts->SetDefaultFontKey(Register("wide", 12));
        text = new CDebugText;
        ASSERT_EQ(text->Init(), 0);
    }
    void TearDown() override
    {
        delete text;
        TextWidgetFixture::TearDown();
    }

    std::string ItemText(uint32_t handle)
    {
        const std::string* itemText = fonts->GetItemText(handle);
        return itemText ? *itemText : "<none>";
    }
    std::string Value(const std::string& line) { return ItemText(text->GetValueItem(line)); }

    CDebugText* text = nullptr;
    std::string widePack;
};

TEST_F(DebugText, InitMeasuresFiveBlanksForTheLineStepAndGap)
{
    EXPECT_FLOAT_EQ(text->GetLineStep(), 12.0f);
    EXPECT_FLOAT_EQ(text->GetColumnGap(), 30.0f);
}

TEST_F(DebugText, LinesAreFoundByTrimmedLowerCasedNameAndKeepTheirDisplayName)
{
    ASSERT_EQ(text->AddLine("GOD Size", CValue(12u)), 0);
    EXPECT_EQ(text->AddLine("god size", CValue(1u)), 1);
    EXPECT_EQ(text->SetLine("god size ", CValue(34u)), 0);
    EXPECT_EQ(text->GetNumLines(), 1u);
    EXPECT_EQ(ItemText(text->GetNameItem("GOD Size")), "GOD Size:");
    EXPECT_EQ(Value("GOD Size"), "34");
    EXPECT_EQ(Colour(text->GetValueItem("GOD Size")), CDebugText::kColour);

    const uint32_t nameItem = text->GetNameItem("GOD Size");
    EXPECT_EQ(text->RemoveLine(" GOD SIZE"), 0);
    EXPECT_EQ(text->GetNumLines(), 0u);
    EXPECT_FALSE(fonts->IsItemLive(nameItem));
    EXPECT_EQ(text->RemoveLine("never there"), 0);
}

TEST_F(DebugText, ALineGoneByAnySpellingOfItsNameIsMadeAgainByItsOwnName)
{
    ASSERT_EQ(text->AddLine("GOD Size", CValue(1u)), 0);
    ASSERT_EQ(text->RemoveLine("god size"), 0);
    ASSERT_EQ(text->SetLine("GOD Size", CValue(2u)), 0);
    EXPECT_EQ(text->GetNumLines(), 1u);
    EXPECT_EQ(Value("GOD Size"), "2");

    text->Cleanup();
    ASSERT_EQ(text->SetLine("GOD Size", CValue(3u)), 0);
    EXPECT_EQ(text->GetNumLines(), 1u);
    EXPECT_EQ(Value("god size"), "3");
}

struct ColumnCase {
    const char* label;
    std::vector<std::string> names;
    float valueX;
};
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.label; }

class DebugTextColumns : public DebugText, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(DebugTextColumns, ValuesStartPastTheWidestNameAndTheGap)
{
    for (const std::string& name : GetParam().names) ASSERT_EQ(text->AddLine(name, CValue(1u)), 0);
    for (const std::string& name : GetParam().names) {
        EXPECT_FLOAT_EQ(At(text->GetValueItem(name))[0], GetParam().valueX) << name;
        EXPECT_FLOAT_EQ(At(text->GetNameItem(name))[0], 0.0f) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, DebugTextColumns,
    ::testing::Values(ColumnCase{"NamesOf50And120", {"abcd", "abcdefghijk"}, 150.0f},  // 5 and 12 glyphs with ':'
                      ColumnCase{"ShortNames", {"a", "bc"}, 110.0f}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.label); });

TEST_F(DebugText, LinesStackFromY37ByTheLineStepAndCloseUpWhenOneGoes)
{
    for (const char* name : {"one", "two", "three"}) ASSERT_EQ(text->AddLine(name, CValue("x")), 0);
    EXPECT_FLOAT_EQ(At(text->GetNameItem("one"))[1], 37.0f);
    EXPECT_FLOAT_EQ(At(text->GetNameItem("two"))[1], 49.0f);
    EXPECT_FLOAT_EQ(At(text->GetValueItem("three"))[1], 61.0f);
    EXPECT_FLOAT_EQ(At(text->GetValueItem("three"))[2], CDebugText::kDepth);

    ASSERT_EQ(text->RemoveLine("two"), 0);
    EXPECT_FLOAT_EQ(At(text->GetNameItem("three"))[1], 49.0f);
}

TEST_F(DebugText, WatchedObjectGetsALinePerValueAndLosesThemWhenDestroyed)
{
    auto* object = new CWatchedObject;
    object->SetName("Probe");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(object, nullptr), 0);

    ASSERT_EQ(text->WatchObject(object), 0);
    EXPECT_EQ(text->GetNumLines(), 2u);
    EXPECT_EQ(Value("\"probe\" - speed"), "10");
    EXPECT_EQ(Value("\"probe\" - health"), "100");
    EXPECT_EQ(text->GetNameItem("\"probe\" - name"), 0u);

    object->speed = 25;
    ASSERT_EQ(text->RefreshWatchedObjects(), 0);
    EXPECT_EQ(Value("\"probe\" - speed"), "25");

    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("probe"), 0);
    EXPECT_EQ(text->GetNumLines(), 0u);
    EXPECT_EQ(text->RefreshWatchedObjects(), 0);
    EXPECT_EQ(text->WatchObject(nullptr), 1);
}

TEST_F(DebugText, ARenamedWatchedObjectIsRefreshedUnderItsNewName)
{
    auto* object = new CWatchedObject;
    object->SetName("probe");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(object, nullptr), 0);
    ASSERT_EQ(text->WatchObject(object), 0);
    object->SetName("other");
    object->speed = 30;
    ASSERT_EQ(text->RefreshWatchedObjects(), 0);
    EXPECT_EQ(Value("\"other\" - speed"), "30");
    EXPECT_EQ(Value("\"probe\" - speed"), "10");
    object->SetName("probe");  // the database knows it by that name
}

TEST_F(DebugText, UnwatchRemovesTheObjectsLinesOnly)
{
    auto* object = new CWatchedObject;
    object->SetName("probe");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(object, nullptr), 0);
    ASSERT_EQ(text->AddLine("Mission Time", CValue(3u)), 0);
    ASSERT_EQ(text->WatchObject(object), 0);
    EXPECT_EQ(text->UnwatchObject(object), 0);
    EXPECT_EQ(text->UnwatchObject(object), 1);
    EXPECT_EQ(text->GetNumLines(), 1u);
    EXPECT_FALSE(text->IsWatched(object));
}

TEST_F(DebugText, TimingLinesShowFiguresPerFrameAndIndentChildren)
{
    CPerformance performance;
    performance.Enable(1);
    CPerformanceItem* render = performance.GetChild(performance.GetRoot(), "Render");
    CPerformanceItem* sort = performance.GetChild(render, "Sort");
    performance.GetRoot()->AddTime(360.0f);
    for (int i = 0; i < 60; ++i) render->AddTime(0.75f);  // 45 ms
    sort->AddTime(9.0f);

    ASSERT_EQ(text->EnablePerformanceNodes(&performance, 30), 0);
    const std::string renderName = std::to_string(render->GetSerial()) + ") Render";
    const std::string sortName = "   " + std::to_string(sort->GetSerial()) + ") Sort";
    EXPECT_EQ(Value(renderName), "01.5ms   12.5%  2.0");
    EXPECT_EQ(ItemText(text->GetNameItem(renderName)), renderName + ":");
    EXPECT_EQ(Value(sortName), "   00.3ms   02.5%  0.0");
    EXPECT_EQ(text->GetNumLines(), 2u);

    text->DisablePerformanceNodes(&performance);
    EXPECT_EQ(text->GetNumLines(), 0u);
}

TEST_F(DebugText, WithoutTheFontManagerLinesAreRefused)
{
    GetClassManager()->UnregisterObject("FontMgr");
    EXPECT_EQ(text->AddLine("a", CValue(1u)), 1);
    EXPECT_EQ(text->SetLine("a", CValue(1u)), 1);
    EXPECT_EQ(text->RemoveLine("a"), 1);
    GetClassManager()->RegisterObject("FontMgr", fonts);
}

TEST_F(DebugText, CleanupReleasesEveryItem)
{
    const size_t before = fonts->GetNumItems();
    for (const char* name : {"one", "two"}) ASSERT_EQ(text->AddLine(name, CValue(1u)), 0);
    EXPECT_EQ(fonts->GetNumItems(), before + 4);
    text->Cleanup();
    EXPECT_EQ(fonts->GetNumItems(), before);
    EXPECT_EQ(text->GetNumLines(), 0u);
}
