// The text list: additions at either end within the line limit, layout,
// the fade on real time, rebuilds after font and visibility changes, the
// script methods, the properties and the add-text sound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "hud/TextList.h"
#include "hud/TextWidgetFixture.h"
#include "media/sound/Sound.h"
#include "support/CountingMemoryHooks.h"
#include "support/RecordingSoundManager.h"

namespace {

class TextListTest : public TextWidgetFixture {
protected:
    void SetUp() override {
        TextWidgetFixture::SetUp();
        list = Make<CTextList>();
        list->Show(2);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& line : list->GetLines()) texts.push_back(line.text);
        return texts;
    }
    std::vector<uint32_t> Items() const {
        std::vector<uint32_t> items;
        for (const auto& line : list->GetLines()) items.push_back(line.item);
        return items;
    }
    // Every line's item colour.
    std::vector<uint32_t> Colours() {
        std::vector<uint32_t> colours;
        for (uint32_t item : Items()) colours.push_back(Colour(item));
        return colours;
    }
    int32_t Method(const std::string& name, const std::vector<std::string>& args) {
        CValueList list_;
        for (const std::string& arg : args) list_.Add(CValue(arg));
        return list->InvokeMethod(name, list_);
    }

    CTextList* list = nullptr;
};

struct SLineLimitCase {
    const char* name;
    bool top;
    std::vector<std::string> kept;
};
void PrintTo(const SLineLimitCase& c, std::ostream* os) { *os << c.name; }

class TextListLimit : public TextListTest, public testing::WithParamInterface<SLineLimitCase> {};

TEST_P(TextListLimit, KeepsTheNewestLinesUpToTheLimit) {
    ASSERT_EQ(list->SetProperty("numlines", CValue(3u)), 0);
    for (const char* text : {"A", "B", "C", "CA"}) {
        if (GetParam().top) list->AddTextTop(text);
        else list->AddTextBottom(text);
    }
    EXPECT_EQ(Texts(), GetParam().kept);
    for (uint32_t item : Items()) EXPECT_TRUE(fonts->IsItemLive(item));
    EXPECT_EQ(fonts->GetNumItems(), 3u);
}

INSTANTIATE_TEST_SUITE_P(TextList, TextListLimit,
                         testing::Values(SLineLimitCase{"AtTheBottom", false, {"B", "C", "CA"}},
                                         SLineLimitCase{"AtTheTop", true, {"CA", "C", "B"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextListTest, TextOfTwoLinesComesInOrderAtTheBottomAndReversedAtTheTop) {
    list->SetProperty("numlines", CValue(4u));
    list->AddTextBottom("A\n B ");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
    list->ClearAllLines();
    EXPECT_EQ(fonts->GetNumItems(), 0u);
    list->AddTextTop("A\nB");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(TextListTest, MessagesPastTheLimitOrAfterAClearAllocateNothing) {
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    list->SetProperty("numlines", CValue(2u));
    engine->GetPanelOverlayRoot(2)->ReserveChildren(8);
    // Items with room for the texts, as a HUD page prepares them.
    ASSERT_EQ(fonts->PrepareTextItems(key, 3, 32), 0);
    // Lines longer than a string holds in place, and one text of two lines.
    list->AddTextBottom("ABCABCABCABCABCABCAB");
    list->AddTextBottom("CBACBACBACBACBACBACB\nBBBBBBBBBBBBBBBBBBBB");
    const std::string third = " AAAAAAAAAAAAAAAAAAAAAA ", after = "CCCCCCCCCCCCCCCCCCCCC\nABABABABABABABABABAB";
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks counting;
        list->AddTextBottom(third);
        list->ClearAllLines();
        list->AddTextTop(after);
        allocations = counting.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ABABABABABABABABABAB", "CCCCCCCCCCCCCCCCCCCCC"}));
    for (uint32_t item : Items()) EXPECT_TRUE(fonts->IsItemLive(item));
}

struct SLineOffsetCase {
    const char* name;
    float y;
    float expected[3];
};
void PrintTo(const SLineOffsetCase& c, std::ostream* os) { *os << c.name; }

class TextListOffsets : public TextListTest, public testing::WithParamInterface<SLineOffsetCase> {};

TEST_P(TextListOffsets, LinesSitAQuarterLineLowerButAtZero) {
    // Line height 10: 0, 12.5, 22.5 from the top, or 10 + 2.5, ..., truncated.
    list->SetProperty("numlines", CValue(3u));
    list->SetPosition(7.0f, GetParam().y);
    for (const char* text : {"A", "B", "C"}) list->AddTextBottom(text);
    EXPECT_EQ(list->GetLineHeight(), 10.0f);
    const std::vector<uint32_t> items = Items();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(At(items[i])[0], 7.0f) << i;
        EXPECT_EQ(At(items[i])[1], GetParam().expected[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TextList, TextListOffsets,
                         testing::Values(SLineOffsetCase{"AtTheTop", 0.0f, {0, 12, 22}},
                                         SLineOffsetCase{"TenDown", 10.0f, {12, 22, 32}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextListTest, JustifiesEachLineInItsBox) {
    list->SetSize(20.0f, 100.0f);
    list->SetPosition(10.0f, 0.0f);
    list->SetProperty("numlines", CValue(2u));
    list->AddTextBottom("AB");  // 17 wide
    ASSERT_EQ(list->SetProperty("justification", CValue(" Center")), 0);
    EXPECT_FLOAT_EQ(At(Items()[0])[0], 10.0f + 41.5f);
    ASSERT_EQ(list->SetProperty("justification", CValue("RIGHT")), 0);
    EXPECT_FLOAT_EQ(At(Items()[0])[0], 10.0f + 83.0f);
    EXPECT_EQ(list->GetProperty("justification").ToString(), "right");
    EXPECT_EQ(list->SetBuiltinProperty("justification", CValue("middle")), 2);
    EXPECT_EQ(list->GetProperty("justification").ToString(), "right");
}

TEST_F(TextListTest, LoweringTheLimitRemovesOneLinePerLaterAddition) {
    list->SetProperty("numlines", CValue(5u));
    for (const char* text : {"A", "B", "C", "AA", "BB"}) list->AddTextBottom(text);
    list->SetProperty("numlines", CValue(2u));
    EXPECT_EQ(list->GetLines().size(), 5u);
    list->AddTextBottom("CC");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"B", "C", "AA", "BB", "CC"}));
    list->AddTextBottom("AC");
    EXPECT_EQ(list->GetLines().size(), 5u);
    EXPECT_EQ(Texts().front(), "C");
}

TEST_F(TextListTest, FadesOnRealTimeAfterThePersistTimeAndClears) {
    list->SetProperty("autofade", CValue(true));
    list->AddTextBottom("A");
    const uint32_t item = Items()[0];
    Advance(7500);
    list->Update(0, 0);
    EXPECT_EQ(list->GetFadeState(), CTextList::kPersisting);
    EXPECT_EQ(Colour(item), 0xFFFFFFFFu);
    Advance(1);
    list->Update(0, 0);
    EXPECT_EQ(list->GetFadeState(), CTextList::kFading);
    // The fade reads the stopwatch in float milliseconds.
    AdvanceFloatMs(1500);
    list->Update(0, 0);
    EXPECT_EQ(Colour(item) >> 24, 127u);
    EXPECT_EQ(Colour(item) & 0xFFFFFFu, 0xFFFFFFu);
    AdvanceFloatMs(1499);
    list->Update(0, 0);
    EXPECT_EQ(Colour(item) >> 24, 0u);
    EXPECT_EQ(list->GetLines().size(), 1u);
    AdvanceFloatMs(2);
    list->Update(0, 0);
    EXPECT_EQ(list->GetFadeState(), CTextList::kFaded);
    EXPECT_TRUE(list->GetLines().empty());
    EXPECT_FALSE(fonts->IsItemLive(item));
}

TEST_F(TextListTest, AddingDuringTheFadeRestoresFullOpacity) {
    list->SetProperty("numlines", CValue(2u));
    list->SetProperty("autofade", CValue(true));
    list->AddTextBottom("A");
    Advance(7501);
    list->Update(0, 0);
    AdvanceFloatMs(1500);
    list->Update(0, 0);
    ASSERT_LT(Colour(Items()[0]) >> 24, 255u);
    list->AddTextBottom("B");
    EXPECT_EQ(list->GetFadeState(), CTextList::kPersisting);
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
    // The persist time starts over.
    Advance(7500);
    list->Update(0, 0);
    EXPECT_EQ(list->GetFadeState(), CTextList::kPersisting);
}

TEST_F(TextListTest, ClearOnFadeSwitchedOnAfterTheFadeClearsAtOnce) {
    list->SetProperty("clearonfade", CValue(false));
    list->SetProperty("autofade", CValue(true));
    list->AddTextBottom("A");
    Advance(7501);
    list->Update(0, 0);
    AdvanceFloatMs(3001);
    list->Update(0, 0);
    ASSERT_EQ(list->GetFadeState(), CTextList::kFaded);
    EXPECT_EQ(list->GetLines().size(), 1u);
    list->SetProperty("clearonfade", CValue(false));
    EXPECT_EQ(list->GetLines().size(), 1u);
    list->SetProperty("clearonfade", CValue(true));
    EXPECT_TRUE(list->GetLines().empty());
}

TEST_F(TextListTest, FontChangeReleasesTheItemsUntilTheNextLayout) {
    list->SetProperty("numlines", CValue(2u));
    list->AddTextBottom("A");
    EXPECT_EQ(list->GetProperty("font").ToString(), key);
    ASSERT_EQ(list->SetProperty("font", CValue("other, 10")), 0);
    EXPECT_EQ(list->GetProperty("font").ToString(), "other-44.font");
    EXPECT_EQ(Items()[0], 0u);
    EXPECT_EQ(fonts->GetNumItems(), 0u);
    EXPECT_EQ(list->GetLineHeight(), 20.0f);
    list->SetPosition(0, 0);
    ASSERT_NE(Items()[0], 0u);
    EXPECT_EQ(fonts->GetItemMesh(Items()[0])->GetSubMesh(0)->GetVertexPosition(1)[1], 20.0f);

    EXPECT_EQ(list->SetBuiltinProperty("font", CValue("other")), 2);
    EXPECT_EQ(list->SetBuiltinProperty("font", CValue("missing, 10")), 2);
    EXPECT_EQ(list->GetProperty("font").ToString(), "other-44.font");
}

TEST_F(TextListTest, LinesAddedWhileHiddenGetTheirItemsAtTheFirstLayoutOnceVisible) {
    list->SetProperty("numlines", CValue(3u));
    list->AddTextBottom("A");
    list->SetHidden(true);
    EXPECT_TRUE(fonts->GetItemNode(Items()[0])->IsHidden());
    list->AddTextBottom("B");
    EXPECT_EQ(Items()[1], 0u);
    list->SetHidden(false);
    list->SetPosition(0, 0);
    for (uint32_t item : Items()) {
        ASSERT_NE(item, 0u);
        EXPECT_FALSE(fonts->GetItemNode(item)->IsHidden());
    }
}

TEST_F(TextListTest, ScriptMethodsTakeOneTextAndClearTakesAnything) {
    list->SetProperty("numlines", CValue(3u));
    EXPECT_EQ(Method("AddTextTop", {}), 1);
    EXPECT_EQ(Method("AddTextBottom", {"A", "B"}), 1);
    EXPECT_TRUE(list->GetLines().empty());
    EXPECT_EQ(Method("AddTextBottom", {"A"}), 0);
    EXPECT_EQ(Method("AddTextTop", {"B"}), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Method("ClearAllLines", {"ignored"}), 0);
    EXPECT_TRUE(list->GetLines().empty());
}

TEST_F(TextListTest, PlacementThatIsNotFiniteIsRefusedAndChangesNothing) {
    list->SetProperty("numlines", CValue(2u));
    list->SetSize(20.0f, 100.0f);
    list->SetPosition(10.0f, 20.0f);
    list->SetJustification(2);
    list->AddTextBottom("AB");
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(list->SetPosition(std::nanf(""), 0.0f), 2);
    EXPECT_EQ(list->SetPosition(0.0f, inf), 2);
    EXPECT_EQ(list->SetSize(std::nanf(""), 10.0f), 2);
    EXPECT_EQ(list->SetSize(10.0f, -inf), 2);
    // Made at 51.5, snapped to whole units.
    EXPECT_FLOAT_EQ(At(Items()[0])[0], 52.0f);
    EXPECT_FLOAT_EQ(At(Items()[0])[1], 22.0f);
}

TEST_F(TextListTest, PropertiesReadBackAndItsOwnNamesCannotBeAdded) {
    EXPECT_EQ(list->SetProperty("persisttime", CValue(1000u)), 0);
    EXPECT_EQ(list->GetProperty("persisttime").AsULong(), 1000u);
    EXPECT_EQ(list->SetProperty("addtextsound", CValue("beep")), 0);
    EXPECT_EQ(list->GetProperty("addtextsound").ToString(), "beep");
    EXPECT_EQ(list->SetBuiltinProperty("x", CValue("nan")), 2);
    EXPECT_EQ(list->SetBuiltinProperty("y", CValue("1e39")), 2);
    EXPECT_EQ(list->SetBuiltinProperty("depth", CValue("nan")), 2);
    EXPECT_EQ(list->AddBuiltinProperty("numlines", CValue(2u)), 2);
    CPropertyMap properties;
    list->GetBuiltinProperties(properties);
    for (const char* name : {"x", "y", "numlines", "persisttime", "font", "justification", "autofade", "clearonfade",
                             "addtextsound", "depth"})
        EXPECT_EQ(properties.count(name), 1u) << name;
}

class CRecording2DSounds : public CRecordingSoundManager, public CZOVObject {
public:
    uint32_t GetClassID() const override { return 99165; }
    bool IsKindOf(uint32_t id) const override { return id == 99165 || CZOVObject::IsKindOf(id); }
};

TEST_F(TextListTest, EachAddedLinePlaysTheAddTextSoundWhileVisible) {
    CRecording2DSounds sounds;
    GetClassManager()->RegisterObject("2DSoundMgr", &sounds);
    auto* beep = new CSound;
    beep->SetName("beep");
    ASSERT_EQ(resources->AddResource(beep), 0);
    list->SetProperty("numlines", CValue(3u));
    list->SetProperty("addtextsound", CValue("beep"));
    list->AddTextBottom("A\nB");
    list->SetHidden(true);
    list->AddTextBottom("C");
    list->SetProperty("addtextsound", CValue("missing"));
    list->SetHidden(false);
    list->AddTextBottom("A");
    GetClassManager()->UnregisterObject("2DSoundMgr");
    std::vector<SoundCall> plays;
    for (const SoundCall& call : sounds.calls)
        if (call.op.find("Play") != std::string::npos) plays.push_back(call);
    ASSERT_EQ(plays.size(), 2u);
    for (const SoundCall& call : plays) {
        EXPECT_EQ(call.sound, beep);
        EXPECT_EQ(call.loopCount, 1u);
        EXPECT_EQ(call.priority, 50u);
        EXPECT_EQ(call.volume, 100.0f);
        EXPECT_EQ(call.pan, 0.0f);
    }
}

} // namespace
