#include <gtest/gtest.h>

#include <string_view>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/TypedKey.h"
#include "core/Utilities.h"
#include "core/Value.h"

namespace {
struct ParseCase {
    const char* text;
    uint8_t kind;
    const char* expectedText;  // AsString of the result
};
}  // namespace

TEST(Value, ParsesTextIntoTheTypeItReadsAs)
{
    const ParseCase cases[] = {
        {" 12 ", kValueULong, "12"},
        {"-12", kValueLong, "-12"},
        {"4000000000", kValueULong, "4000000000"},
        {"1.5", kValueFloat, "1.500000"},
        {"-.5", kValueFloat, "-0.500000"},
        {"5.", kValueFloat, "5.000000"},
        {"1.5.2", kValueString, "1.5.2"},
        {"12abc", kValueString, "12abc"},
        {"1 2", kValueString, "1 2"},
        {"TRUE", kValueBool, "true"},
        {"True", kValueBool, "true"},
        {" \ttrue\r\n", kValueBool, "true"},
        {"false", kValueBool, "false"},
        {"yes", kValueString, "yes"},
        {"  Some Text ", kValueString, "  Some Text "},
        {"   ", kValueString, "   "},
        {"", kValueString, ""},
        // Truth words are recognised by hash alone: these share the hashes.
        {"svvy", kValueBool, "true"},
        {"AWYYY", kValueBool, "false"},
        {"TSPE", kValueBool, "true"},
        // Plain digits either side of the length that cannot overflow.
        {"007", kValueULong, "7"},
        {"123456789", kValueULong, "123456789"},
        {"0000000012", kValueULong, "12"},
        {"4294967295", kValueULong, "4294967295"},
        {"4294967296", kValueULong, "4294967295"},
        {"99999999999", kValueULong, "4294967295"},
        {"-2147483649", kValueLong, "-2147483648"},
        {"-", kValueString, "-"},
        {".", kValueString, "."},
        {"-x", kValueString, "-x"},
    };
    for (const auto& c : cases) {
        CValue v;
        v.SetFromText(c.text);
        EXPECT_EQ(v.GetType(), c.kind) << '"' << c.text << '"';
        EXPECT_EQ(v.AsString(), c.expectedText) << '"' << c.text << '"';
    }
    // A text given by its length is read no further, and stops at a zero
    // byte as the C-string parses do.
    const struct {
        std::string_view text;
        uint8_t kind;
        const char* expectedText;
    } lengthCases[] = {
        {std::string_view("1234.5", 4), kValueULong, "1234"},
        {std::string_view("12.5xyz", 4), kValueFloat, "12.500000"},
        {std::string_view("-7abc", 2), kValueLong, "-7"},
        {std::string_view("truex", 4), kValueBool, "true"},
        {std::string_view("12\0x", 4), kValueULong, "12"},
        {std::string_view("1.5\0.5", 6), kValueFloat, "1.500000"},
        // Texts that share a truth word's hash at the edges of what a length
        // alone could rule out: seven bytes, twelve (the hash wraps), bytes
        // of 0x80 and above, a zero byte that ends the hash early.
        {std::string_view("a\x04\x05\x01\x03\x04\x05\x01zz").substr(1, 7), kValueBool, "false"},
        {std::string_view("@o#$%#%!!(!*", 12), kValueBool, "true"},
        {std::string_view("@o#%!!)$!&%%", 12), kValueBool, "false"},
        {std::string_view("\x1f\x85\x80\x81\x80\x83\x84\x80\x80\x84", 10), kValueBool, "true"},
        {std::string_view("\x1f\x85\x80\x81\x80\x80\x81\x83\x83\x83\x84", 11), kValueBool, "false"},
        {std::string_view("svvy\0abcd", 9), kValueBool, "true"},
        {std::string_view("CTestWidget", 11), kValueString, "CTestWidget"},
    };
    for (const auto& c : lengthCases) {
        CValue v;
        v.SetFromText(c.text.data(), c.text.size());
        EXPECT_EQ(v.GetType(), c.kind) << '"' << c.text << '"';
        EXPECT_EQ(v.AsString(), c.expectedText) << '"' << c.text << '"';
    }
    CValue negative;
    negative.SetFromString("-12");
    EXPECT_EQ(negative.AsLong(), -12);
    CValue fromNull;
    fromNull.SetFromText(nullptr);
    EXPECT_EQ(fromNull.GetType(), kValueString);
}

TEST(Value, ConvertsEachKindToText)
{
    CValue v;
    const struct {
        void (*set)(CValue&);
        const char* text;
    } cases[] = {
        {[](CValue& x) { x.SetUChar(65); }, "A"},
        {[](CValue& x) { x.SetChar('z'); }, "z"},
        {[](CValue& x) { x.SetFloat(2.5f); }, "2.500000"},
        {[](CValue& x) { x.SetFloat(1e30f); }, "1000000015047466219876688855040.000000"},
        {[](CValue& x) { x.SetBool(false); }, "false"},
        {[](CValue& x) { x.SetShort(-3); }, "-3"},
        {[](CValue& x) { x.SetUShort(65535); }, "65535"},
        {[](CValue& x) { x.SetLong(-2147483647 - 1); }, "-2147483648"},
        {[](CValue& x) { x.SetULong(4294967295u); }, "4294967295"},
        {[](CValue& x) { x.SetEnum(3, "  Hostile "); }, "hostile"},
        {[](CValue& x) { x.SetString("As Is "); }, "As Is "},
    };
    for (const auto& c : cases) {
        c.set(v);
        EXPECT_EQ(v.AsString(), c.text);
        ASSERT_NE(v.AsCString(), nullptr);
        EXPECT_STREQ(v.AsCString(), c.text);
        EXPECT_EQ(v.ToString(), c.text);
    }
}

TEST(Value, EmptyAndInvalidHaveNoTextButKeepTheBuffer)
{
    CValue v(7u);
    EXPECT_EQ(v.AsString(), "7");
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.AsCString(), nullptr);
    EXPECT_EQ(v.AsString(), "7");  // the scratch buffer survives Clear
    EXPECT_EQ(v.ToString(), "");
    v.SetInvalid();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_TRUE(v.IsInvalid());
    EXPECT_EQ(v.AsCString(), nullptr);
    v.Reset(true);
    EXPECT_EQ(v.GetType(), kValueEmpty);
    EXPECT_EQ(v.AsString(), "");

    CValue nothing;
    EXPECT_EQ(nothing.AsCString(), nullptr);
    EXPECT_EQ(nothing.AsString(), "");
}

TEST(Value, ReturnedTextStaysValidUntilTheValueChanges)
{
    CValue v(42u);
    const char* text = v.AsCString();
    const std::string& same = v.AsString();
    EXPECT_STREQ(text, "42");
    EXPECT_EQ(&same, &v.GetStringObject());
    v.SetULong(43);
    EXPECT_EQ(v.AsString(), "43");
}

TEST(Value, ConstructorsPickTheirKinds)
{
    EXPECT_EQ(CValue().GetType(), kValueEmpty);
    EXPECT_EQ(CValue("x").GetType(), kValueString);
    EXPECT_EQ(CValue(static_cast<const char*>(nullptr)).GetType(), kValueEmpty);
    EXPECT_EQ(CValue(std::string("x")).GetType(), kValueString);
    EXPECT_EQ(CValue(true).GetType(), kValueBool);
    EXPECT_EQ(CValue(static_cast<unsigned char>(5)).GetType(), kValueUChar);
    EXPECT_EQ(CValue(int32_t{-5}).GetType(), kValueLong);
    EXPECT_EQ(CValue(5u).GetType(), kValueULong);
    EXPECT_EQ(CValue(1.0f).GetType(), kValueFloat);
    CValue nullString;
    nullString.SetString(static_cast<const char*>(nullptr));
    EXPECT_EQ(nullString.GetType(), kValueEmpty);
    CValue nullEnum;
    nullEnum.SetEnum(4, static_cast<const char*>(nullptr));
    EXPECT_EQ(nullEnum.GetType(), kValueEmpty);
}

TEST(Value, StringViewsFollowTheCLibraryParses)
{
    const struct {
        const char* text;
        bool b;
        char c;
        uint8_t byte;
        int16_t s;
        int32_t l;
        uint32_t ul;
        float f;
    } cases[] = {
        {"t", true, 't', 0, 0, 0, 0, 0.0f},
        {"Yes", true, 'Y', 0, 0, 0, 0, 0.0f},
        {"y", true, 'y', 0, 0, 0, 0, 0.0f},
        {"1", true, '1', 1, 1, 1, 1, 1.0f},
        {" 1", false, ' ', 1, 1, 1, 1, 1.0f},
        {"on", false, 'o', 0, 0, 0, 0, 0.0f},
        {"300", false, '3', 0, 300, 300, 300, 300.0f},
        {"255", false, '2', 255, 255, 255, 255, 255.0f},
        {"70000", false, '7', 0, 4464, 70000, 70000, 70000.0f},
        {"-1", false, '-', 0, -1, -1, 4294967295u, -1.0f},
        {"12abc", false, '1', 12, 12, 12, 12, 12.0f},
        {"2.75", false, '2', 2, 2, 2, 2, 2.75f},
        {"", false, '\0', 0, 0, 0, 0, 0.0f},
        // The console's long is 32 bits: out-of-range parses saturate there.
        {"99999999999", false, '9', 0, -1, 2147483647, 4294967295u, 99999999999.0f},
    };
    for (const auto& c : cases) {
        const CValue v(c.text);
        EXPECT_EQ(v.AsBool(), c.b) << c.text;
        EXPECT_EQ(v.AsChar(), c.c) << c.text;
        EXPECT_EQ(v.AsByte(), c.byte) << c.text;
        EXPECT_EQ(v.AsShort(), c.s) << c.text;
        EXPECT_EQ(v.AsLong(), c.l) << c.text;
        EXPECT_EQ(v.AsULong(), c.ul) << c.text;
        EXPECT_FLOAT_EQ(v.AsFloat(), c.f) << c.text;
        EXPECT_EQ(v.GetType(), kValueString) << "views must not change the value";
    }
}

TEST(Value, NumericViewsExtendByTheSourceKind)
{
    CValue v;
    const struct {
        void (*set)(CValue&);
        bool b;
        char c;
        uint8_t byte;
        int16_t s;
        int32_t l;
        uint32_t ul;
        float f;
    } cases[] = {
        {[](CValue& x) { x.SetBool(true); }, true, 'T', 1, 1, 1, 1, 1.0f},
        {[](CValue& x) { x.SetBool(false); }, false, 'F', 0, 0, 0, 0, 0.0f},
        {[](CValue& x) { x.SetChar(static_cast<char>(-1)); }, true, static_cast<char>(-1), 255, -1, -1, 255u, -1.0f},
        {[](CValue& x) { x.SetUChar(200); }, true, static_cast<char>(200), 200, 200, 200, 200u, 200.0f},
        {[](CValue& x) { x.SetShort(-2); }, true, static_cast<char>(0xFE), 0xFE, -2, -2, 65534u, -2.0f},
        {[](CValue& x) { x.SetUShort(65535); }, true, static_cast<char>(0xFF), 0xFF, -1, 65535, 65535u, 65535.0f},
        {[](CValue& x) { x.SetLong(-70000); }, true, static_cast<char>(0x90), 0x90, -4464, -70000, 4294897296u,
         -70000.0f},
        {[](CValue& x) { x.SetULong(4294967295u); }, true, static_cast<char>(0xFF), 0xFF, -1, -1, 4294967295u,
         4294967295.0f},
        {[](CValue& x) { x.SetEnum(-1, "minus"); }, true, static_cast<char>(0xFF), 0xFF, -1, -1, 4294967295u,
         4294967295.0f},
        {[](CValue& x) { x.SetFloat(-2.7f); }, true, static_cast<char>(-2), 0xFE, -2, -2, 4294967294u, -2.7f},
        {[](CValue& x) { x.SetFloat(300.9f); }, true, static_cast<char>(44), 44, 300, 300, 300u, 300.9f},
        {[](CValue& x) { x.SetFloat(0.0f); }, false, 0, 0, 0, 0, 0u, 0.0f},
        {[](CValue& x) { x.Clear(); }, false, 0, 0, 0, 0, 0u, 0.0f},
        {[](CValue& x) { x.SetInvalid(); }, false, 0, 0, 0, 0, 0u, 0.0f},
    };
    int row = 0;
    for (const auto& c : cases) {
        c.set(v);
        const uint8_t kind = v.GetType();
        EXPECT_EQ(v.AsBool(), c.b) << row;
        EXPECT_EQ(v.AsChar(), c.c) << row;
        EXPECT_EQ(v.AsUChar(), static_cast<uint8_t>(c.c)) << row;
        EXPECT_EQ(v.AsByte(), c.byte) << row;
        EXPECT_EQ(v.AsShort(), c.s) << row;
        EXPECT_EQ(v.AsUShort(), static_cast<uint16_t>(c.s)) << row;
        EXPECT_EQ(v.AsLong(), c.l) << row;
        EXPECT_EQ(v.AsULong(), c.ul) << row;
        EXPECT_FLOAT_EQ(v.AsFloat(), c.f) << row;
        EXPECT_EQ(v.GetType(), kind) << row;
        ++row;
    }
}

TEST(Value, OutOfRangeFloatsTruncateWithoutUndefinedBehaviour)
{
    CValue v(3e10f);
    EXPECT_EQ(v.AsLong(), 2147483647);
    EXPECT_EQ(v.AsULong(), 4294967295u);
    v.SetFloat(-3e10f);
    EXPECT_EQ(v.AsLong(), -2147483647 - 1);
    v.SetFloat(std::nanf(""));
    EXPECT_EQ(v.AsLong(), 0);
    EXPECT_EQ(v.AsULong(), 0u);
    EXPECT_TRUE(v.AsBool());
}

TEST(Value, FloatTextBeyondTheFloatRangeReadsAsInfinity)
{
    const std::string huge = std::string(60, '9') + ".5";
    CValue parsed;
    parsed.SetFromString(huge);
    EXPECT_EQ(parsed.GetType(), kValueFloat);
    EXPECT_EQ(parsed.AsFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(CValue("-" + huge).AsFloat(), -std::numeric_limits<float>::infinity());
    CValue converted(huge);
    converted.ConvertTo(kValueFloat);
    EXPECT_EQ(converted.AsFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(converted.AsLong(), 2147483647);
}

TEST(Value, DecimalTextReadsAsTheFloatNearestItsNearestDouble)
{
    // The text rounds to the nearest double first, then to float: a text just
    // above the midpoint of two floats can land on the midpoint as a double
    // and then round to the even float below.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const std::string huge = std::string(400, '9') + ".5";
    const struct {
        std::string text;
        float expected;
    } cases[] = {
        {"0.1", 0.1f},
        {"-0.0", -0.0f},
        {"1.0000000596046447753907", 1.0f},
        {"1.000000059604645", std::nextafter(1.0f, 2.0f)},
        {"3.14159265358979323846264338327950288419716939937510", 3.14159265358979323846f},
        {"0.000000000000000000000000000000000000000000001401298464324817", std::numeric_limits<float>::denorm_min()},
        {tiny, 0.0f},
        {huge, std::numeric_limits<float>::infinity()},
        {"-" + huge, -std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        CValue v;
        v.SetFromString(c.text);
        ASSERT_EQ(v.GetType(), kValueFloat) << c.text;
        const float got = v.AsFloat();
        uint32_t gotBits, expectedBits;
        std::memcpy(&gotBits, &got, sizeof gotBits);
        std::memcpy(&expectedBits, &c.expected, sizeof expectedBits);
        EXPECT_EQ(gotBits, expectedBits) << c.text;
    }
}

TEST(Value, ClassifiesNumericIntegerAndFloatValues)
{
    const struct {
        CValue value;
        bool numeric;
        bool isFloat;
        bool integer;
    } cases[] = {
        {CValue(), false, false, false},
        {CValue(true), false, false, false},
        {CValue("12"), true, false, true},
        {CValue(" -7"), true, false, true},
        {CValue(" -4.5"), true, true, false},
        {CValue("3."), true, true, false},
        {CValue("1.2.3"), false, false, false},
        {CValue("abc"), false, false, false},
        {CValue("tga"), false, false, false},
        {CValue(""), false, false, false},
        {CValue(static_cast<unsigned char>(3)), true, false, true},
        {CValue(int32_t{-3}), true, false, true},
        {CValue(3u), true, false, true},
        {CValue(3.0f), true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.IsNumeric(), c.numeric) << c.value.ToString();
        EXPECT_EQ(c.value.IsFloat(), c.isFloat) << c.value.ToString();
        EXPECT_EQ(c.value.IsInteger(), c.integer) << c.value.ToString();
    }
    CValue invalid;
    invalid.SetInvalid();
    EXPECT_FALSE(invalid.IsNumeric());
    CValue enumerated;
    enumerated.SetEnum(2, "friendly");
    EXPECT_TRUE(enumerated.IsNumeric());
    EXPECT_FALSE(enumerated.IsFloat());
    EXPECT_FALSE(enumerated.IsInteger());
}

TEST(Value, ConvertToTurnsStringsIntoTheTargetKind)
{
    const struct {
        const char* text;
        uint8_t kind;
        uint8_t expectedKind;
        const char* expectedText;
    } cases[] = {
        {"YES", kValueBool, kValueBool, "true"},
        {"no", kValueBool, kValueBool, "false"},
        {"Abc", kValueChar, kValueChar, "A"},
        {"Abc", kValueUChar, kValueUChar, "A"},
        {"-5", kValueShort, kValueShort, "-5"},
        {"-5", kValueLong, kValueLong, "-5"},
        {"42", kValueULong, kValueULong, "42"},
        {"70000", kValueUShort, kValueUShort, "4464"},
        {"1.25", kValueFloat, kValueFloat, "1.250000"},
        {"text", kValueEnum, kValueString, "text"},
        {"text", kValueEmpty, kValueString, "text"},
    };
    for (const auto& c : cases) {
        CValue v(c.text);
        v.ConvertTo(c.kind);
        EXPECT_EQ(v.GetType(), c.expectedKind) << c.text;
        EXPECT_EQ(v.AsString(), c.expectedText) << c.text;
    }
    CValue empty;
    empty.ConvertTo(kValueULong);
    EXPECT_EQ(empty.GetType(), kValueEmpty);
    CValue invalid;
    invalid.SetInvalid();
    invalid.ConvertTo(kValueULong);
    EXPECT_TRUE(invalid.IsInvalid());
}

TEST(Value, AssignmentCopiesKindAndPayload)
{
    CValue text("Hello");
    CValue copy;
    copy = text;
    EXPECT_EQ(copy.GetType(), kValueString);
    EXPECT_EQ(copy.AsString(), "Hello");
    text.SetString("changed");
    EXPECT_EQ(copy.AsString(), "Hello");

    CValue number(-9);
    CValue numberCopy(number);
    EXPECT_EQ(numberCopy.GetType(), kValueLong);
    EXPECT_EQ(numberCopy.AsLong(), -9);

    CValue f(0.25f);
    copy = f;
    EXPECT_EQ(copy.GetType(), kValueFloat);
    EXPECT_FLOAT_EQ(copy.AsFloat(), 0.25f);

    CValue enumerated;
    enumerated.SetEnum(5, "Team1");
    EXPECT_EQ(enumerated.AsString(), "team1");
    enumerated.GetStringObject() = " Team2 ";  // a name written behind its back
    copy = enumerated;
    EXPECT_EQ(copy.GetType(), kValueEnum);
    EXPECT_EQ(copy.AsLong(), 5);
    EXPECT_EQ(copy.AsString(), "team2");

    CValue& self = copy;
    copy = self;
    EXPECT_EQ(copy.AsString(), "team2");
}

TEST(Value, SettersReplaceTheKind)
{
    CValue v("text");
    v.SetULong(5);
    EXPECT_EQ(v.GetType(), kValueULong);
    EXPECT_EQ(v.AsString(), "5");
    v.SetString(std::string("back"));
    EXPECT_EQ(v.GetType(), kValueString);
    EXPECT_EQ(v.AsString(), "back");
}

TEST(Value, TypedKeysAreTheNormalisedTextOfTheTypedValue)
{
    // The key made in one pass must be what typing the text and normalising
    // the value's text gives, zero bytes and truth-word hashes included.
    using namespace std::string_view_literals;
    const std::string_view texts[] = {
        "Colour"sv,   "  Size\t"sv, "007"sv,      "TRUE"sv,         "False"sv,         "-1.50"sv,
        ""sv,         " "sv,         "x y"sv,      "Svvy"sv,         "awyyy"sv,         "tRuE\0zz"sv,
        "ab\0Svvy"sv, "\0"sv,       "0xFF00FF00"sv, "a name past the short-string size"sv,
    };
    for (const std::string_view text : texts) {
        CValue value;
        value.SetFromText(text.data(), text.size());
        const std::string expected = NormalizedKey(value.IsEmpty() ? std::string() : value.AsString());
        std::string key = "left over";
        SetTypedKey(key, text);
        EXPECT_EQ(key, expected) << '"' << std::string(text) << '"';
    }
}
