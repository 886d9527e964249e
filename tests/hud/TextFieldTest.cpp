// The text fields: font fallback, justification, drop shadows, the
// background model, hiding, and the numeric, timer and target text fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "geometry/Model.h"
#include "hud/NumericField.h"
#include "hud/PanelRendererFixture.h"
#include "hud/TargetTextField.h"
#include "hud/TextField.h"
#include "hud/TextWidgetFixture.h"
#include "hud/TimerField.h"
#include "support/CatalogStage.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"

namespace {

// 'B' advances 8: ten of them are 80 wide.
const std::string kEighty(10, 'B');

class TextFieldTest : public TextWidgetFixture {
protected:
    template <class T = CTextField>
    T* Field(const std::string& text, float x = 20.0f, float y = 30.0f) {
        T* field = Make<T>();
        field->SetText(text);
        field->SetPosition(x, y);
        field->Show(2);
        return field;
    }
    int32_t Method(CGameObject* object, const std::string& name, const std::vector<CValue>& args) {
        CValueList list;
        for (const CValue& arg : args) list.Add(arg);
        return object->InvokeMethod(name, list);
    }
};

TEST_F(TextFieldTest, FieldWithoutAFontTakesTheCurrentOneAndReportsIt) {
    CTextField* field = Field("AB");
    const uint32_t item = field->GetTextItemHandle();
    ASSERT_TRUE(fonts->IsItemLive(item));
    EXPECT_EQ(*fonts->GetItemText(item), "AB");
    EXPECT_EQ(field->GetProperty("font").ToString(), key);
    EXPECT_EQ(At(item)[0], 20.0f);
    EXPECT_EQ(At(item)[1], 30.0f);

    field->SetText("C");
    EXPECT_FALSE(fonts->IsItemLive(item));
    EXPECT_EQ(*fonts->GetItemText(field->GetTextItemHandle()), "C");
    ASSERT_EQ(field->SetProperty("font", CValue("other, 10")), 0);
    EXPECT_EQ(field->GetProperty("font").ToString(), "other-44.font");
    EXPECT_EQ(fonts->GetItemMesh(field->GetTextItemHandle())->GetSubMesh(0)->GetVertexPosition(1)[1], 20.0f);
    EXPECT_EQ(field->SetBuiltinProperty("font", CValue("missing, 10")), 2);
}

struct SJustifyCase {
    const char* name;
    const char* word;
    const char* readBack;
    float offset;
};
void PrintTo(const SJustifyCase& c, std::ostream* os) { *os << c.name; }

class TextFieldJustification : public TextFieldTest, public testing::WithParamInterface<SJustifyCase> {};

TEST_P(TextFieldJustification, PlacesTheTextInItsBox) {
    CTextField* field = Field(kEighty);
    field->SetSize(20.0f, 200.0f);
    ASSERT_EQ(field->SetBuiltinProperty("justification", CValue(GetParam().word)), 0);
    EXPECT_EQ(field->GetProperty("justification").ToString(), GetParam().readBack);
    EXPECT_FLOAT_EQ(field->GetTextWidth(), 80.0f);
    EXPECT_FLOAT_EQ(At(field->GetTextItemHandle())[0], 20.0f + GetParam().offset);
    EXPECT_EQ(field->SetBuiltinProperty("justification", CValue("middle")), 2);
    EXPECT_EQ(field->GetProperty("justification").ToString(), GetParam().readBack);
}

INSTANTIATE_TEST_SUITE_P(TextField, TextFieldJustification,
                         testing::Values(SJustifyCase{"Left", "left", "Left", 0.0f},
                                         SJustifyCase{"CenterInCapitals", "CENTER", "Center", 60.0f},
                                         SJustifyCase{"Right", " Right ", "Right", 120.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFieldTest, DropShadowsSitOffsetBehindTheTextAndGoWhenSwitchedOff) {
    CTextField* field = Field("AB");
    field->SetDepth(2.0f);
    ASSERT_EQ(field->SetProperty("dropshadow", CValue(true)), 0);
    ASSERT_EQ(field->SetProperty("twodropshadows", CValue(true)), 0);
    const uint32_t text = field->GetTextItemHandle();
    const uint32_t one = field->GetShadowItem(1), two = field->GetShadowItem(2);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    const float expected[3][3] = {{20, 30, 2.0f}, {21, 31, 2.1f}, {19, 29, 2.1f}};
    const uint32_t items[3] = {text, one, two};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(At(items[i])[c], expected[i][c]) << i << "," << c;
    EXPECT_EQ(Colour(one), 0xFF000000u);
    ASSERT_EQ(field->SetProperty("dropshadowcolor", CValue(0xFF0000FFu)), 0);
    EXPECT_EQ(Colour(one), 0xFF0000FFu);
    EXPECT_EQ(Colour(field->GetTextItemHandle()), 0xFFFFFFFFu);

    ASSERT_EQ(field->SetProperty("dropshadow", CValue(false)), 0);
    ASSERT_EQ(field->SetProperty("twodropshadows", CValue(false)), 0);
    EXPECT_EQ(field->GetShadowItem(1), 0u);
    EXPECT_EQ(field->GetShadowItem(2), 0u);
    EXPECT_EQ(fonts->GetNumItems(), 1u);
    EXPECT_EQ(engine->GetPanelOverlayRoot(2)->GetNumChildren(), 1u);
}

// A shown field's new text is built in the items it has, with what a new
// item would have: new handles, places rounded to whole units, last among
// the panel's overlay items, the same as a field made with that text.
TEST_F(TextFieldTest, ANewTextLeavesItsItemsAsNewOnesWouldBe) {
    const auto shadowed = [&](const std::string& text) {
        CTextField* field = Field(text, 20.5f, 30.25f);
        field->SetSize(21.0f, 20.0f);
        EXPECT_EQ(field->SetBuiltinProperty("justification", CValue("center")), 0);
        EXPECT_EQ(field->SetProperty("dropshadow", CValue(true)), 0);
        EXPECT_EQ(field->SetProperty("twodropshadows", CValue(true)), 0);
        EXPECT_EQ(field->SetProperty("dropshadowoffset", CValue(1.5f)), 0);
        return field;
    };
    const auto items = [](CTextField* field) {
        return std::vector<uint32_t>{field->GetTextItemHandle(), field->GetShadowItem(1), field->GetShadowItem(2)};
    };
    CTextField* changed = shadowed("AB");
    CTextField* other = Field("B", 5.0f, 5.0f);
    const std::vector<uint32_t> before = items(changed);
    const size_t itemCount = fonts->GetNumItems();
    changed->SetText("ABBBA");
    const std::vector<uint32_t> after = items(changed);
    EXPECT_EQ(fonts->GetNumItems(), itemCount);
    const std::vector<CSGNode*>& overlay = *engine->GetPanelOverlayRoot(2)->GetChildren();
    ASSERT_EQ(overlay.size(), itemCount);
    EXPECT_EQ(overlay[0], fonts->GetItemNode(other->GetTextItemHandle()));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(fonts->IsItemLive(before[i])) << i;
        ASSERT_TRUE(fonts->IsItemLive(after[i])) << i;
        EXPECT_EQ(*fonts->GetItemText(after[i]), "ABBBA") << i;
        EXPECT_EQ(overlay[1 + i], fonts->GetItemNode(after[i])) << i;
    }
    EXPECT_EQ(Colour(after[0]), 0xFFFFFFFFu);
    EXPECT_EQ(Colour(after[1]), 0xFF000000u);
    CTextField* fresh = shadowed("ABBBA");
    for (size_t i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(At(after[i])[c], At(items(fresh)[i])[c]) << i << "," << c;
}

TEST_F(TextFieldTest, HiddenFieldTakesItsNewTextWhenShownAgain) {
    CTextField* field = Field("AB");
    field->SetHidden(true);
    EXPECT_TRUE(fonts->GetItemNode(field->GetTextItemHandle())->IsHidden());
    field->SetText("C");
    EXPECT_EQ(field->GetTextItemHandle(), 0u);
    EXPECT_TRUE(field->IsRebuildPending());
    field->SetHidden(false);
    ASSERT_NE(field->GetTextItemHandle(), 0u);
    EXPECT_EQ(*fonts->GetItemText(field->GetTextItemHandle()), "C");
    EXPECT_FALSE(fonts->GetItemNode(field->GetTextItemHandle())->IsHidden());
}

// A field made as its page loads and given its first text in play (an
// objective's, while the field waits hidden) takes nothing from the heap
// for it, and reads, lists and shows the text as a field given it at once.
TEST_F(TextFieldTest, AFirstTextSetInPlayTakesNothingFromTheHeap) {
    const std::string text = "ABBBABBBABBBABBBABBBABBBA";  // longer than a short string
    CTextField* field = Make<CTextField>();
    field->SetPosition(20.0f, 30.0f);
    field->Show(2);
    field->SetHidden(true);
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        CCountingMemoryHooks hooks;
        field->SetText(text);
        EXPECT_EQ(hooks.Allocations(), 0u);
    } else {
        field->SetText(text);
    }
    EXPECT_EQ(field->GetText(), text);
    CPropertyMap properties;
    field->GetProperties(properties);
    ASSERT_EQ(properties.count("text"), 1u);
    EXPECT_EQ(properties.at("text").AsString(), text);
    field->SetHidden(false);
    ASSERT_NE(field->GetTextItemHandle(), 0u);
    EXPECT_EQ(*fonts->GetItemText(field->GetTextItemHandle()), text);
}

TEST_F(TextFieldTest, PlacementThatIsNotFiniteIsRefusedAndChangesNothing) {
    CTextField* field = Field(kEighty);
    field->SetSize(20.0f, 200.0f);
    field->SetBuiltinProperty("justification", CValue("right"));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(field->SetPosition(std::nanf(""), 0.0f), 2);
    EXPECT_EQ(field->SetPosition(0.0f, -inf), 2);
    EXPECT_EQ(field->SetSize(10.0f, std::nanf("")), 2);
    field->SetScale(CVector3(1.0f, std::nanf(""), 1.0f), false);
    field->SetPosition(20.0f, 30.0f);
    EXPECT_FLOAT_EQ(At(field->GetTextItemHandle())[0], 140.0f);
    EXPECT_FLOAT_EQ(At(field->GetTextItemHandle())[1], 30.0f);
}

TEST_F(TextFieldTest, ColourRebuildsTheTextAndCatalogNamesAreOnlyKept) {
    CTextField* field = Field("AB");
    ASSERT_EQ(field->SetProperty("color", CValue(0x80FF0000u)), 0);
    EXPECT_EQ(Colour(field->GetTextItemHandle()), 0x80FF0000u);
    EXPECT_EQ(field->GetProperty("color").AsULong(), 0x80FF0000u);
    ASSERT_EQ(field->SetProperty("textitem", CValue("  Mission\\Title ")), 0);
    EXPECT_EQ(field->GetProperty("textitem").ToString(), "mission\\title");
    EXPECT_EQ(*fonts->GetItemText(field->GetTextItemHandle()), "AB");
    EXPECT_EQ(field->SetBuiltinProperty("x", CValue("nan")), 2);
    EXPECT_EQ(field->SetBuiltinProperty("dropshadowoffset", CValue("1e39")), 2);
}

TEST_F(TextFieldTest, TextItemShowsTheCatalogTextAndAnUnknownItemWarnsAndKeepsTheText) {
    auto stage = std::make_unique<CCatalogStage>();
    // The test font draws A to C only.
    stage->Load(*this, "hud.catalog", "\"Mission_Title\",\"CAB\",,0,1,1,100,2,0,0,0,0\n");
    CTextField* field = Field("AB");
    ASSERT_EQ(field->SetProperty("textitem", CValue("  MISSION_title ")), 0);
    EXPECT_EQ(field->GetText(), "CAB");
    ASSERT_NE(fonts->GetItemText(field->GetTextItemHandle()), nullptr);
    EXPECT_EQ(*fonts->GetItemText(field->GetTextItemHandle()), "CAB");
    {
        CLogRecorder log;
        ASSERT_EQ(field->SetProperty("textitem", CValue("Missing")), 0);
        EXPECT_EQ(field->GetText(), "CAB");
        EXPECT_EQ(log.Count(kLogWarning, "CTextField: Could not find text for item \"missing\""), 1u);
    }
    // With the manager gone, the name is kept and the text stays.
    stage.reset();
    CLogRecorder log;
    ASSERT_EQ(field->SetProperty("textitem", CValue("mission_title")), 0);
    EXPECT_EQ(field->GetProperty("textitem").ToString(), "mission_title");
    EXPECT_EQ(field->GetText(), "CAB");
    EXPECT_EQ(log.Count(kLogWarning, "CTextField: Could not find text for item \"mission_title\""), 1u);
}

class TextFieldBackground : public TextFieldTest {
protected:
    // A flat model from (0, 0) to (width, 10).
    void AddFlatModel(const std::string& name, float width) {
        auto* model = new CModel(CModel::kResTypePackedModel);
        model->SetName(name);
        model->SetRoot(Rectangle(0, 0, width, 10, 0, 0xFFFFFFFFu));
        ASSERT_EQ(resources->AddResource(model), 0);
    }
    CTextField* WithBackground(const std::string& model) {
        CTextField* field = Make<CTextField>();
        field->SetProperty("backgroundmodel", CValue(model));
        field->ApplyProperties();
        field->SetProperty("overhang", CValue(5.0f));
        field->SetText(kEighty);
        field->SetPosition(20.0f, 30.0f);
        return field;
    }
};

TEST_F(TextFieldBackground, IsStretchedOverTheTextAndTheOverhang) {
    AddFlatModel("band.pmdl", 10.0f);
    CTextField* field = WithBackground("band.pmdl");
    auto* node = dynamic_cast<CWorldNode*>(field->GetNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(field->GetBackgroundMaxX(), 10.0f);
    EXPECT_EQ(field->GetBackgroundMaxY(), 10.0f);
    // s = (80 + 2 * 5) / (2 * 10); x - 5 + s * 10; y + half a line; depth + 0.2.
    EXPECT_FLOAT_EQ(node->GetLocalScale()[0], 4.5f);
    EXPECT_FLOAT_EQ(node->GetLocalScale()[1], 1.0f);
    EXPECT_FLOAT_EQ(node->GetLocalPosition()[0], 60.0f);
    EXPECT_FLOAT_EQ(node->GetLocalPosition()[1], 35.0f);
    EXPECT_FLOAT_EQ(node->GetLocalPosition()[2], 0.2f);
}

TEST_F(TextFieldBackground, WithoutExtentInXIsNotStretched) {
    AddFlatModel("point.pmdl", 0.0f);
    CTextField* field = WithBackground("point.pmdl");
    auto* node = dynamic_cast<CWorldNode*>(field->GetNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetLocalScale()[0], 1.0f);
    EXPECT_FLOAT_EQ(node->GetLocalPosition()[0], 15.0f);
}

TEST_F(TextFieldTest, NumericFieldWrapsAndTellsItsListenersWhenAddedTo) {
    struct SListener : CAttributeChangeSink {
        bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*) override {
            names.push_back(event.name);
            return true;
        }
        std::vector<std::string> names;
    } listener;
    auto* field = Field<CNumericField>("");
    field->AddSink(&listener);
    ASSERT_EQ(field->SetProperty("currentvalue", CValue(0u)), 0);
    EXPECT_EQ(field->GetText(), "0");
    EXPECT_TRUE(listener.names.empty());
    EXPECT_EQ(Method(field, "AddToCurrentValue", {CValue(int32_t(-1))}), 0);
    EXPECT_EQ(field->GetText(), "4294967295");
    EXPECT_EQ(listener.names, std::vector<std::string>{"currentvalue"});
    EXPECT_EQ(Method(field, "AddToCurrentValue", {}), 1);
    EXPECT_EQ(Method(field, "AddToCurrentValue", {CValue(1), CValue(2)}), 1);
    EXPECT_EQ(field->GetCurrentValue(), 4294967295u);
    field->RemoveSink(&listener);
}

struct STimerCase {
    const char* name;
    bool countDown;
    std::vector<int32_t> additions;
    std::vector<std::string> shown;  // at 0, then after each addition
};
void PrintTo(const STimerCase& c, std::ostream* os) { *os << c.name; }

class TimerFieldCounts : public TextFieldTest, public testing::WithParamInterface<STimerCase> {};

TEST_P(TimerFieldCounts, ShowsMinutesAndSeconds) {
    auto* field = Make<CTimerField>();
    field->SetProperty("initialvalue", CValue(90u));
    field->SetProperty("countdown", CValue(GetParam().countDown));
    EXPECT_EQ(field->GetText(), "");
    field->ApplyProperties();
    std::vector<std::string> shown = {field->GetText()};
    for (int32_t seconds : GetParam().additions) {
        EXPECT_EQ(Method(field, "AddToCurrentValue", {CValue(seconds)}), 0);
        shown.push_back(field->GetText());
    }
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(TextField, TimerFieldCounts,
                         testing::Values(STimerCase{"Down", true, {30, 60, 10}, {"1:30", "1:00", "0:00", "0:00"}},
                                         STimerCase{"Up", false, {30, 600}, {"1:30", "2:00", "12:00"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFieldTest, TimerSettingsAloneChangeNoText) {
    auto* field = Make<CTimerField>();
    field->ApplyProperties();
    EXPECT_EQ(field->GetText(), "0:00");
    field->SetProperty("initialvalue", CValue(90u));
    field->SetProperty("countdown", CValue(true));
    EXPECT_EQ(field->GetText(), "0:00");
    field->SetProperty("currentvalue", CValue(1u));
    EXPECT_EQ(field->GetText(), "1:29");
}

struct SSideCase {
    const char* name;
    uint8_t reference, target;
    bool ally;
};
void PrintTo(const SSideCase& c, std::ostream* os) { *os << c.name; }

class TargetTextFieldSides : public TextFieldTest, public testing::WithParamInterface<SSideCase> {};

TEST_P(TargetTextFieldSides, TakeTheAllyColourOnlyForTheSameSide) {
    auto* field = Field<CTargetTextField>("AB");
    field->SetProperty("allycolor", CValue(0xFF00FF00u));
    field->SetProperty("opponentcolor", CValue(0xFF0000FFu));
    CGameObject* reference = Make<CTextField>();
    CGameObject* target = Make<CTextField>();
    reference->SetAffiliation(GetParam().reference);
    target->SetAffiliation(GetParam().target);
    field->UpdateTargetColor(target);
    EXPECT_EQ(field->GetColor(), 0xFFFFFFFFu);  // no reference yet
    field->SetReferenceObject(reference);
    field->UpdateTargetColor(nullptr);
    EXPECT_EQ(field->GetColor(), 0xFFFFFFFFu);
    field->UpdateTargetColor(target);
    EXPECT_EQ(field->GetColor(), GetParam().ally ? 0xFF00FF00u : 0xFF0000FFu);
    EXPECT_EQ(Colour(field->GetTextItemHandle()), field->GetColor());
}

INSTANTIATE_TEST_SUITE_P(
    TextField, TargetTextFieldSides,
    testing::Values(SSideCase{"BothHostile", kAffiliationHostile, kAffiliationHostile, true},
                    SSideCase{"BothFriendly", kAffiliationFriendly, kAffiliationFriendly, true},
                    SSideCase{"FriendlyAgainstHostile", kAffiliationFriendly, kAffiliationHostile, false},
                    SSideCase{"BothNeutral", kAffiliationNeutral, kAffiliationNeutral, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFieldTest, ClassesAreFoundByNameAndKnowTheirBases) {
    for (const auto& [name, id] : {std::pair{"ctextfield", CTextField::kClassID},
                                   {"CNumericField", CNumericField::kClassID},
                                   {"CTimerField", CTimerField::kClassID},
                                   {"CTargetTextField", CTargetTextField::kClassID}}) {
        CZOVObject* object = GetClassManager()->CreateObjectByName(name, nullptr);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->GetClassID(), id);
        EXPECT_TRUE(object->IsKindOf(CTextField::kClassID)) << name;
        EXPECT_TRUE(object->IsKindOf(CScreenWidget::kClassID)) << name;
        auto* field = dynamic_cast<CTextField*>(object);
        EXPECT_EQ(field->GetBuiltinPropertyNames().count("dropshadowoffset"), 1u) << name;
        GetClassManager()->DestroyObject(object);
    }
    CNumericField numeric;
    EXPECT_EQ(numeric.GetBuiltinPropertyNames().count("currentvalue"), 1u);
    CTextField plain;
    EXPECT_EQ(plain.GetBuiltinPropertyNames().count("currentvalue"), 0u);
}

} // namespace
