#include <gtest/gtest.h>

#include <list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ValueList.h"

namespace {
using Fields = std::vector<std::pair<uint8_t, std::string>>;  // kind and text of each value

Fields Describe(const CValueList& list)
{
    Fields fields;
    for (uint32_t i = 0; i < list.GetCount(); ++i) fields.emplace_back(list.GetAt(i).GetType(), list.GetAt(i).AsString());
    return fields;
}

constexpr uint8_t S = kValueString;
}  // namespace

TEST(ValueList, SplitsByTheSeparatorQuoteAndTypingRules)
{
    const struct {
        const char* text;
        char separator;
        uint8_t quotes;
        uint8_t typed;
        Fields expected;
    } cases[] = {
        {"a,,b", ',', 1, 0, {{S, "a"}, {S, ""}, {S, "b"}}},
        {",a", ',', 1, 0, {{S, ""}, {S, "a"}}},
        {"a,", ',', 1, 0, {{S, "a"}}},
        {"a, \t", ',', 1, 0, {{S, "a"}}},
        {"a,\r", ',', 1, 0, {{S, "a"}, {S, ""}}},  // a CR alone is a field, trimmed to nothing
        {"  a , b  ", ',', 1, 0, {{S, "a"}, {S, "b"}}},
        {"say \"x, y\", z", ',', 1, 0, {{S, "say x, y"}, {S, "z"}}},
        {"say \"x, y\", z", ',', 0, 0, {{S, "say \"x"}, {S, "y\""}, {S, "z"}}},
        {"say \"x, y\", z", ',', 2, 0, {{S, "say \"x"}, {S, "y\""}, {S, "z"}}},  // only 1 honours quotes
        {"call  obj   \"two words\"", ' ', 1, 0, {{S, "call"}, {S, "obj"}, {S, "two words"}}},
        {"x = 7", '=', 1, 1, {{S, "x"}, {kValueULong, "7"}}},
        {"-3, 2.5 ,true, name", ',', 1, 1, {{kValueLong, "-3"}, {kValueFloat, "2.500000"}, {kValueBool, "true"}, {S, "name"}}},
        {"a|b", '|', 1, 0, {{S, "a"}, {S, "b"}}},
        {"\"\"", ',', 1, 0, {}},
        {"", ',', 1, 0, {}},
        {"   ", ',', 1, 0, {}},
    };
    for (const auto& c : cases) {
        CValueList list;
        list.Add(CValue("stale"));
        list.Split(c.text, c.separator, c.quotes, c.typed);
        EXPECT_EQ(Describe(list), c.expected) << '"' << c.text << '"';
    }
}

TEST(ValueList, SplittingAgainKeepsOnlyTheNewFields)
{
    // A list split line after line: each split replaces every field of the
    // one before, whatever their count, kind and length.
    const struct {
        const char* text;
        char separator;
        uint8_t quotes;
        uint8_t typed;
        Fields expected;
    } steps[] = {
        {"a long first field of many characters, 2.5, true, x", ',', 1, 1,
         {{S, "a long first field of many characters"}, {kValueFloat, "2.500000"}, {kValueBool, "true"}, {S, "x"}}},
        {"7, name", ',', 1, 1, {{kValueULong, "7"}, {S, "name"}}},
        {"-3", ',', 1, 1, {{kValueLong, "-3"}}},
        {"", ',', 1, 1, {}},
        {"key = \"quoted, value\"", '=', 1, 0, {{S, "key"}, {S, "quoted, value"}}},
        {"x\"y \" z", '"', 0, 0, {{S, "x"}, {S, "y"}, {S, "z"}}},  // a quote separates when quotes are not honoured
        {"p q r", ' ', 1, 0, {{S, "p"}, {S, "q"}, {S, "r"}}},
    };
    CValueList list;
    for (const auto& step : steps) {
        list.Split(step.text, step.separator, step.quotes, step.typed);
        EXPECT_EQ(Describe(list), step.expected) << '"' << step.text << '"';
    }
    ASSERT_NE(list.Rewind(), nullptr);
    EXPECT_EQ(list.Rewind()->AsString(), "p");
}

TEST(ValueList, SplitsAViewUpToItsEndOnly)
{
    // A view into a longer text (a line of a file read whole): the split
    // sees its characters and no further, quoted or not.
    const std::string text = "a, b\"c, d\" e, 12, 34, tail";
    const struct {
        size_t length;
        uint8_t typed;
        Fields expected;
    } cases[] = {
        {4, 0, {{S, "a"}, {S, "b"}}},
        {13, 0, {{S, "a"}, {S, "bc, d e"}}},
        {9, 0, {{S, "a"}, {S, "bc, d"}}},
        {15, 1, {{S, "a"}, {S, "bc, d e"}, {kValueULong, "1"}}},
        {22, 1, {{S, "a"}, {S, "bc, d e"}, {kValueULong, "12"}, {kValueULong, "34"}}},
    };
    CValueList list;
    for (const auto& c : cases) {
        list.Split(std::string_view(text).substr(0, c.length), ',', 1, c.typed);
        EXPECT_EQ(Describe(list), c.expected) << c.length;
    }
    list.Split(std::string_view("x\0y,z", 5), ',', 1, 0);
    EXPECT_EQ(Describe(list), (Fields{{S, std::string("x\0y", 3)}, {S, "z"}}));
}

TEST(ValueList, ConstructorAndCommaListHonourQuotesUntyped)
{
    const CValueList list("1, \"2,3\"", ',');
    EXPECT_EQ(Describe(list), (Fields{{S, "1"}, {S, "2,3"}}));
    CValueList comma;
    comma.SplitCommaList(std::string("4 , 5,\"6,7\""));
    EXPECT_EQ(Describe(comma), (Fields{{S, "4"}, {S, "5"}, {S, "6,7"}}));
    CValueList none(static_cast<const char*>(nullptr), ',');
    EXPECT_EQ(none.GetCount(), 0u);
}

TEST(ValueList, SplitsPairsAtTheFirstSeparator)
{
    const struct {
        const char* text;
        Fields expected;
    } cases[] = {
        {"a=b=c", {{S, "a"}, {S, "b=c"}}},
        {"a=", {{S, "a"}, {S, ""}}},
        {"a", {{S, "a"}}},
        {" key = some value ", {{S, "key"}, {S, "some value"}}},
        {"=x", {{S, ""}, {S, "x"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        CValueList list;
        list.Add(CValue("stale"));
        list.SplitPair(c.text, '=');
        EXPECT_EQ(Describe(list), c.expected) << '"' << c.text << '"';
    }
}

TEST(ValueList, ReadsPastTheEndAsTheSharedEmptyValue)
{
    CValueList list;
    list.Add(CValue(1u));
    const CValue& past = list.GetAt(1);
    EXPECT_TRUE(past.IsEmpty());
    EXPECT_FALSE(past.IsInvalid());
    EXPECT_EQ(&past, &CValueList::GetEmptyValue());
    EXPECT_EQ(&CValueList().GetAt(0), &past);  // shared by every list
    EXPECT_EQ(past.AsString(), "");
    EXPECT_EQ(past.AsLong(), 0);
    EXPECT_FALSE(past.AsBool());

    EXPECT_EQ(list.SetAt(1, CValue("x")), 1);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.SetAt(0, CValue("x")), 0);
    EXPECT_EQ(list.GetAt(0).AsString(), "x");
}

TEST(ValueList, OwnsCopiesOfItsValues)
{
    CValue value("first");
    CValueList list;
    list.Add(value);
    value.SetString("changed");
    EXPECT_EQ(list.GetAt(0).AsString(), "first");

    CValueList copy(list);
    CValueList assigned;
    assigned.Add(CValue(9u));
    assigned = list;
    list.SetAt(0, CValue("other"));
    EXPECT_EQ(copy.GetAt(0).AsString(), "first");
    EXPECT_EQ(assigned.GetCount(), 1u);
    EXPECT_EQ(assigned.GetAt(0).AsString(), "first");

    CValueList& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetCount(), 1u);

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
}

// A call's argument list refilled call after call: the values from the
// index on, in the list's own value objects, with nothing of the last fill
// left over.
TEST(ValueList, AssignsTheValuesFromAnIndexIntoTheValuesItHolds)
{
    CValueList list;
    list.AssignFrom(CValueList("obj,Method,1,a long text of a call's argument,3", ','), 2);
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetAt(1).AsString(), "a long text of a call's argument");
    const CValue* first = &list.GetAt(0);
    const CValue* second = &list.GetAt(1);

    list.AssignFrom(CValueList("obj,Other,x,y", ','), 2);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(&list.GetAt(0), first);
    EXPECT_EQ(&list.GetAt(1), second);
    EXPECT_EQ(list.GetAt(0).AsString(), "x");
    EXPECT_EQ(list.GetAt(1).AsString(), "y");
    EXPECT_TRUE(list.GetAt(2).IsEmpty());

    CValueList typed;
    typed.Add(CValue(7u));
    typed.Add(CValue(2.5f));
    list.AssignFrom(typed, 0);
    EXPECT_EQ(list.GetAt(0).GetType(), CValue(7u).GetType());
    EXPECT_EQ(list.GetAt(0).AsULong(), 7u);
    EXPECT_FLOAT_EQ(list.GetAt(1).AsFloat(), 2.5f);
    list.AssignFrom(typed, 2);
    EXPECT_EQ(list.GetCount(), 0u);
    list.AssignFrom(typed, 9);
    EXPECT_EQ(list.GetCount(), 0u);
}

// Values a list lets go wait as spares for the next list that grows: one
// taken again is as a new value, whatever text it held before.
TEST(ValueList, ValuesAddedAfterAClearAreAsNewWhateverTheSparesHeld)
{
    CValueList::PrepareSpareValues(64);
    CValueList list;
    list.AddText("a text that a spare value keeps in its buffer");
    list.Add(CValue("another text held before the clear"));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);

    list.Add(CValue());
    list.Add(CValue(int32_t{-3}));
    list.AddText(std::string_view("with\0zero", 9));
    list.AddText("");
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_TRUE(list.GetAt(0).IsEmpty());
    EXPECT_EQ(list.GetAt(0).AsString(), "");
    EXPECT_EQ(list.GetAt(0).AsCString(), nullptr);
    EXPECT_EQ(list.GetAt(1).AsLong(), -3);
    EXPECT_EQ(list.GetAt(1).AsString(), "-3");
    EXPECT_EQ(list.GetAt(2).GetType(), kValueString);
    EXPECT_EQ(list.GetAt(2).AsString(), std::string("with\0zero", 9));
    EXPECT_EQ(list.GetAt(3).GetType(), kValueString);
    EXPECT_FALSE(list.GetAt(3).IsEmpty());
    EXPECT_EQ(list.GetAt(3).AsString(), "");

    // Room asked for keeps what the list holds.
    list.Reserve(16, 128);
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetAt(1).AsLong(), -3);
    EXPECT_EQ(list.GetAt(2).AsString(), std::string("with\0zero", 9));
}

// A list keeping values of its own fills its first places with them, in
// order, and takes them back as it shrinks; other lists never get them.
TEST(ValueList, ValuesKeptByAListComeBackToItAndFillItsFirstPlacesWithTheirRoom)
{
    CValueList list;
    list.AddText("held before");
    list.KeepValues(3, 200);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0).AsString(), "held before");

    const std::string longField(150, 'z');
    list.Split(longField + ",b,c,d,e", ',', 1, 1);
    ASSERT_EQ(list.GetCount(), 5u);
    const CValue* own[3] = {&list.GetAt(0), &list.GetAt(1), &list.GetAt(2)};
    for (const CValue* value : own) EXPECT_GE(value->AsString().capacity(), 200u);
    EXPECT_EQ(Describe(list), (Fields{{kValueString, longField},
                                      {kValueString, "b"},
                                      {kValueString, "c"},
                                      {kValueString, "d"},
                                      {kValueString, "e"}}));

    // Shrunk, then grown again: the same values in the same places.
    list.Split("7", ',', 1, 1);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0).GetType(), kValueULong);
    EXPECT_EQ(&list.GetAt(0), own[0]);
    CValueList other;
    for (int i = 0; i < 40; ++i) other.AddText("spare");
    for (uint32_t i = 0; i < other.GetCount(); ++i)
        for (const CValue* value : own) EXPECT_NE(&other.GetAt(i), value);
    list.Clear();
    list.Add(CValue(int32_t{-1}));
    list.AddText("second");
    list.AssignFrom(CValueList("p,q,r,s", ','), 1);
    EXPECT_EQ(Describe(list), (Fields{{kValueString, "q"}, {kValueString, "r"}, {kValueString, "s"}}));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(&list.GetAt(i), own[i]);

    // A copy has none of them.
    const CValueList copy = list;
    for (uint32_t i = 0; i < copy.GetCount(); ++i)
        for (const CValue* value : own) EXPECT_NE(&copy.GetAt(i), value);
    EXPECT_EQ(Describe(copy), Describe(list));
}

TEST(ValueList, KeepsOrderWhileGrowing)
{
    CValueList list;
    for (uint32_t i = 0; i < 100; ++i) list.Add(CValue(i));
    ASSERT_EQ(list.GetCount(), 100u);
    for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(list.GetAt(i).AsULong(), i);
}

TEST(ValueList, RewindStartsAWalkOverTheValues)
{
    CValueList list("a b c", ' ');
    std::string walked;
    for (const CValue* v = list.Rewind(); v; v = list.GetNext()) walked += v->AsString();
    EXPECT_EQ(walked, "abc");
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.Rewind(), &list.GetAt(0));
    EXPECT_EQ(CValueList().Rewind(), nullptr);
}

TEST(ValueList, GivesTheTextOfEveryValue)
{
    CValueList list;
    list.Add(CValue("x"));
    list.Add(CValue(2.5f));
    list.Add(CValue(true));
    list.Add(CValue());
    std::list<std::string> strings{"old"};
    list.GetStrings(strings);
    EXPECT_EQ(strings, (std::list<std::string>{"x", "2.500000", "true", ""}));
    std::vector<std::string> array{"old", "older"};
    list.GetStringArray(array);
    EXPECT_EQ(array, (std::vector<std::string>{"x", "2.500000", "true", ""}));
}
