#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/FastMathInline.h"
#include "core/StorageMedium.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "platform/cdvd/CdClock.h"

namespace {
constexpr float kPi = 3.14159265f;
}

TEST(FastMath, MatchesLibraryWithinTolerance)
{
    EXPECT_NEAR(FastSin(3 * kPi / 2), -1.0f, 1e-3f);
    EXPECT_NEAR(FastCos(0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(FastAtan2(1, -1), 3 * kPi / 4, 1e-2f);
    EXPECT_FLOAT_EQ(FastAtan2(0, 0), kPi / 2);
    EXPECT_FLOAT_EQ(FastAtan2(-1, 0), -kPi / 2);
    EXPECT_FLOAT_EQ(FastAsin(1.0f), kPi / 2);
    EXPECT_FLOAT_EQ(FastAsin(0.0005f), 0.0005f);
    EXPECT_NEAR(FastAcos(1.0f), 0.0f, 1e-6f);
    for (float a = -10.0f; a < 10.0f; a += 0.37f) {
        EXPECT_NEAR(FastSin(a), std::sin(a), 2e-3f) << a;
        EXPECT_NEAR(FastCos(a), std::cos(a), 2e-3f) << a;
    }
    for (float x = -0.99f; x < 1.0f; x += 0.11f) EXPECT_NEAR(FastAsin(x), std::asin(x), 1e-2f) << x;
    for (float x = -2.0f; x < 2.0f; x += 0.25f) EXPECT_NEAR(FastExp(x), std::exp(x), 5e-3f * std::exp(x)) << x;
}

TEST(FastMath, GivesTheExactSinglePrecisionOutputsOfItsPolynomials)
{
    // Pinned bit for bit: a changed coefficient or a missing term shows here
    // although it would pass the library comparison above.
    const struct {
        const char* what;
        float got;
        float expected;
    } cases[] = {
        {"sin 0.5", FastSin(0.5f), 0x1.eaee86p-2f},        {"sin 2", FastSin(2.0f), 0x1.d18f72p-1f},
        {"sin -100", FastSin(-100.0f), 0x1.0342aap-1f},    {"sin 1e5", FastSin(1e5f), 0x1.47d714p-5f},
        {"cos 1", FastCos(1.0f), 0x1.14a28p-1f},           {"cos -2.5", FastCos(-2.5f), -0x1.9a2f8p-1f},
        {"atan2 1 1", FastAtan2(1, 1), 0x1.92f77ep-1f},     {"atan2 0.5 -2", FastAtan2(0.5f, -2), 0x1.72c442p+1f},
        {"asin 0.8", FastAsin(0.8f), 0x1.daa9e4p-1f},      {"asin -0.3", FastAsin(-0.3f), -0x1.380184p-2f},
        {"acos 0.25", FastAcos(0.25f), 0x1.51700cp+0f},    {"exp 1", FastExp(1.0f), 0x1.5bf0aap+1f},
        {"exp -1.5", FastExp(-1.5f), 0x1.c9521p-3f},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(FastAtan2(1, 1), 0.787044466f);
    EXPECT_EQ(FastAsin(0.8f), 0.927077413f);
}

TEST(FastMath, InlineFormsInALoopGiveTheBitsOfTheCalledOnes)
{
    // A loop the compiler may run over several lanes, as particle loops do.
    std::vector<float> in;
    for (float x = -40.0f; x < 40.0f; x += 0.37f) in.push_back(x);
    for (float x : {1e5f, -3e7f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) in.push_back(x);
    std::vector<float> sines(in.size()), cosines(in.size()), exps(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        sines[i] = fastmath::Sin(in[i]);
        cosines[i] = fastmath::Cos(in[i]);
        exps[i] = fastmath::Exp(in[i] * 0.1f);
    }
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_TRUE(same(sines[i], FastSin(in[i]))) << in[i];
        EXPECT_TRUE(same(cosines[i], FastCos(in[i]))) << in[i];
        EXPECT_TRUE(same(exps[i], FastExp(in[i] * 0.1f))) << in[i];
    }
    // Four at a time, with a huge angle or a NaN beside ordinary ones in one
    // group: every lane keeps the bits of the one-value form.
    for (size_t i = 0; i < in.size(); ++i) {
        const fastmath::Lanes a = {in[i], in[(i + 1) % in.size()], in[(i + 7) % in.size()], in[in.size() - 1 - i]};
        const fastmath::Lanes s = fastmath::SinLanes(a), c = fastmath::CosLanes(a), e = fastmath::ExpLanes(a * 0.1f);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_TRUE(same(s[lane], FastSin(a[lane]))) << a[lane];
            EXPECT_TRUE(same(c[lane], FastCos(a[lane]))) << a[lane];
            EXPECT_TRUE(same(e[lane], FastExp(a[lane] * 0.1f))) << a[lane];
        }
    }
}

TEST(FastMath, HugeAnglesAreWrappedInDoublePrecision)
{
    for (float a : {8388608.0f, 1e7f, -3e7f, 1e9f, -1e9f, 3e9f, 1e12f}) {
        const double wrapped = std::remainder(double(a), 2 * 3.141592653589793);
        EXPECT_NEAR(FastSin(a), std::sin(wrapped), 2e-3) << a;
        EXPECT_NEAR(FastCos(a), std::cos(wrapped), 2e-3) << a;
    }
}

TEST(TickConversion, TenSecondsRoundTrip)
{
    EXPECT_EQ(MsToTicks(10000.0f), 5882353);
    const uint64_t ticks = 5882353;
    EXPECT_NEAR(TicksToMsFloat(ticks), 10000.0f, 0.01f);
    const uint64_t big = (uint64_t(1) << 32) + 10;
    EXPECT_NEAR(TicksToMsFloat(big), 4294967296.0f * 0.0017f, 1.0f);
}

TEST(TickConversion, OutOfRangeValuesSaturateInsteadOfWrapping)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(MsToTicks(1e30f), INT64_MAX);
    EXPECT_EQ(MsToTicks(-inf), INT64_MIN);
    EXPECT_EQ(MsToTicks(std::nanf("")), 0);
    EXPECT_EQ(MsToTicks(-10000.0f), -5882353);

    const struct { float in; int32_t out; } cases[] = {
        {-2.7f, -2}, {2.7f, 2}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {inf, INT32_MAX}, {std::nanf(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncateToInt32(c.in), c.out) << c.in;
}

TEST(NormalizeKey, TrimsLowersAndConvertsPaths)
{
    const struct { const char* in; uint8_t path; const char* out; } cases[] = {
        {"Data\\Models\\Ship.mdl", 1, "data/models/ship.mdl"},
        {"data\\x", 1, "data/x"},
        {"Data\\X", 0, "data\\x"},
        {"   \t", 0, ""},
        {"  Foo Bar \r\n", 0, "foo bar"},
        {"", 1, ""},
        {"\tA\\B", 2, "a\\b"},
        {"Speed\t", 0, "speed"},
        {" speed", 0, "speed"},
        {"x", 0, "x"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        NormalizeKey(s, c.path);
        EXPECT_EQ(s, c.out) << c.in;
        EXPECT_EQ(NormalizedKey(c.in, c.path), c.out) << c.in;
    }
}

TEST(NumberText, RecognisesNumbersAndFloats)
{
    EXPECT_TRUE(IsNumberText(" -12"));
    EXPECT_FALSE(IsNumberText("1 2"));
    EXPECT_FALSE(IsNumberText("12 "));
    EXPECT_FALSE(IsNumberText("-"));
    EXPECT_FALSE(IsNumberText(nullptr));
    EXPECT_TRUE(IsNumberText("1.5"));
    EXPECT_FALSE(IsNumberText("1-2"));
    EXPECT_FALSE(IsFloatText("12"));
    EXPECT_TRUE(IsFloatText(".5"));
    EXPECT_FALSE(IsFloatText("1.2.3"));
    EXPECT_FALSE(IsFloatText(nullptr));
}

TEST(StringUtilities, DecimalTrimCaseAndSeparators)
{
    std::string s;
    EXPECT_EQ(UnsignedToString(s, 4294967295u), 0);
    EXPECT_EQ(s, "4294967295");
    UnsignedToString(s, 0);
    EXPECT_EQ(s, "0");

    s = " \tab \n";
    TrimLeft(s);
    EXPECT_EQ(s, "ab \n");
    TrimRight(s);
    EXPECT_EQ(s, "ab");
    MakeUpper(s);
    EXPECT_EQ(s, "AB");

    std::string p = "a/b\\c";
    EXPECT_EQ(ConvertPathSeparators(p, '\\'), "a\\b\\c");
    EXPECT_EQ(p, "a\\b\\c");
    EXPECT_EQ(ConvertPathSeparators(p, '/'), "a/b/c");

    std::string lib = " Ships ";
    MakeLibraryFileName(lib);
    EXPECT_EQ(lib, "ships.dll");
    std::string empty = "  ";
    MakeLibraryFileName(empty);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(GetPlatformID(), 5u);
}

TEST(Utilities, NormalizedKeyObjectMatchesNormalizeKeyWithoutRegardToLength)
{
    const std::string longName = " " + std::string(300, 'A') + "/B\\c ";
    const struct {
        std::string text;
        char separator;
        std::string expected;
    } cases[] = {
        {"", 0, ""},
        {" \t\r\n", 0, ""},
        {" Ships\\Hull.TGA\n", 0, "ships\\hull.tga"},
        {"Ships\\Hull/A", '/', "ships/hull/a"},
        {"Ships\\Hull/A", '\\', "ships\\hull\\a"},
        {longName, 0, NormalizedKey(longName)},
        {longName, '/', NormalizedKey(longName, 1)},
    };
    for (const auto& c : cases) {
        const CNormalizedKey key(c.text, c.separator);
        EXPECT_EQ(key.View(), c.expected) << c.text;
        EXPECT_EQ(key.Hash(), HashString(c.expected)) << c.text;
        EXPECT_EQ(key.SecondaryHash(), SecondaryHashString(c.expected)) << c.text;
        EXPECT_EQ(HashName(c.expected).primary, HashString(c.expected)) << c.text;
        EXPECT_EQ(HashName(c.expected).secondary, SecondaryHashString(c.expected)) << c.text;
        if (c.separator != '\\') {
            EXPECT_EQ(key.ToString(), NormalizedKey(c.text, c.separator == '/' ? 1 : 0));
        }
    }
}

// The hashes of a key form worked out while reading the name: capitals
// before, at and after the word boundaries (7, 8, 9, 15, 16 and 17
// characters), blanks at the ends, a NUL that ends the hashed part (in a
// short name and in a later word of a long one), bytes of
// 0x80 and above (whose add runs into the primary's top nibble; 0x80, the
// one byte that a word's byte-minus-one test alone does not mark, here
// after a pair's first add carried, so that the two changes cancel), and
// long names whose primary folds its top nibble back many times, and plain
// names taken two characters a step whose adds carry into the primary's
// top nibbles (into the one the second step folds back: "mhyl9olx7a",
// "6m99i7o8kyzwj", "J8YL9JE7"; at the second add: "s11s4qrtpt_b",
// "v1a49e0e5ntlim8zg", " 4PL_L7NBGJG").
TEST(Utilities, HashKeyGivesTheHashesOfTheKeyForm)
{
    const std::string cases[] = {
        "",
        " \t\r\n",
        "AbcdefG",
        "abcdefgH",
        "Abcdefghi",
        "abcdefghijklmnO",
        "ABCDEFGHIJKLMNOP",
        "abcdefghijklmnopQ",
        "  Mission_Item_0042\r\n",
        "mission_item_0042",
        std::string("Ab\0Cd", 5),
        std::string("ABCDEFGHIJ\0klmnopqrs", 20),
        "Z\xc1\xdaQ\xff\x80",
        "skyl8sokp\x80",
        "YWCD5UIVOSMH9O0\x80",
        "\xff\xff\xff\xff\xff\xff\xff\xff",
        "@[`{AZaz/\\",
        std::string(300, 'Q') + "end",
        "mhyl9olx7a",
        "6m99i7o8kyzwj",
        "J8YL9JE7",
        "s11s4qrtpt_b",
        "v1a49e0e5ntlim8zg",
        " 4PL_L7NBGJG",
    };
    for (const std::string& text : cases) {
        const CNormalizedKey key(text);
        EXPECT_EQ(HashKey(text), (SNameHash{key.Hash(), key.SecondaryHash()})) << text;
        EXPECT_EQ(HashKey(text), HashName(NormalizedKey(text))) << text;
    }
}

// Random names over every byte value (capitals, both separators, NUL, bytes
// of 0x80 and above, the bytes next to 'A' and 'Z'), of every length up to
// three blocks of sixteen and a tail, against byte-by-byte forms of the normalisation
// and of both hashes as their definitions go.
TEST(Utilities, WordAtATimeNormalisationAndHashesMatchTheirDefinitions)
{
    auto pjw = [](std::string_view text) {
        uint32_t h = 0;
        for (const char c : text) {
            if (c == '\0') break;
            h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
            const uint32_t g = h & 0xF0000000u;
            if (g != 0) h ^= g >> 24;
            h &= ~g;
        }
        return h;
    };
    auto timesFive = [](std::string_view text) {
        uint32_t h = 0;
        for (const char c : text) {
            if (c == '\0') break;
            h = h * 5u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        }
        return h;
    };
    const std::string alphabet = std::string("@AZ[`az{/\\ \t\0\x7f\x80\xc1\xda\xff" "09.", 21);
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        const size_t length = random() % 50;
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text.push_back(random() % 2 ? alphabet[random() % alphabet.size()] : static_cast<char>(random()));
        for (const char separator : {'\0', '/', '\\'}) {
            std::string expected = NormalizedKey(text, separator == '/' ? 1 : 0);
            if (separator == '\\') std::replace(expected.begin(), expected.end(), '/', '\\');
            const CNormalizedKey key(text, separator);
            ASSERT_EQ(key.View(), expected) << round;
            ASSERT_EQ(key.HoldsNul(), expected.find('\0') != std::string::npos) << round;
            ASSERT_EQ(key.Hash(), pjw(expected)) << round;
            ASSERT_EQ(key.SecondaryHash(), timesFive(expected)) << round;
            if (separator == '\0') {
                ASSERT_EQ(HashKey(text), (SNameHash{pjw(expected), timesFive(expected)})) << round;
            }
            // The words handed out while normalising are those of the normal form.
            std::vector<uint64_t> made, ofForm;
            const CNormalizedName named(text, separator, [&made](uint64_t word) { made.push_back(word); });
            ASSERT_EQ(named.View(), expected) << round;
            name_words::ForEachWord(expected, [&ofForm](uint64_t word) { ofForm.push_back(word); });
            ASSERT_EQ(made, ofForm) << round;
            const size_t words = expected.size() < 8 ? (expected.empty() ? 0 : 1)
                               : expected.size() <= 8 ? 1
                               : expected.size() < 16 ? 2
                                                      : (expected.size() + 15) / 16 * 2;
            ASSERT_EQ(ofForm.size(), words) << round;
            if (!ofForm.empty()) {
                uint64_t first = 0;
                std::memcpy(&first, expected.data(), std::min<size_t>(expected.size(), 8));
                ASSERT_EQ(ofForm.front(), first) << round;
            }
        }
        ASSERT_EQ(HashString(text), pjw(text)) << round;
        ASSERT_EQ(HashName(text).secondary, timesFive(text)) << round;
        std::string capitalsLowered = text;
        for (char& c : capitalsLowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        ASSERT_EQ(SecondaryHashStringLowered(text), timesFive(capitalsLowered)) << round;
    }
}

TEST(DateTime, DecodesBcdClockAndReportsFailure)
{
    SetCdClockSource([](CdClockBytes& b) {
        b = {0x59, 0x30, 0x23, 0x31, 0x12, 0x03};
        return 1;
    });
    CDateTime when;
    ASSERT_EQ(when.ReadClock(), 0);
    EXPECT_EQ(when.ulYear, 2003u);
    EXPECT_EQ(when.ulMonth, 12u);
    EXPECT_EQ(when.ulDay, 31u);
    EXPECT_EQ(when.ulHour, 23u);
    EXPECT_EQ(when.ulMinute, 30u);
    EXPECT_EQ(when.ulSecond, 59u);

    SetCdClockSource([](CdClockBytes&) { return 0; });
    when.ulYear = 77;
    EXPECT_EQ(when.ReadClock(), 1);
    EXPECT_EQ(when.ulYear, 77u);
    SetCdClockSource(nullptr);
}

TEST(StorageMedium, DefaultsToHostAndIgnoresOne)
{
    EXPECT_EQ(GetStorageMedium(), kMediumHost);
    SetStorageMedium(1);
    EXPECT_EQ(GetStorageMedium(), kMediumHost);
    SetStorageMedium(4);
    EXPECT_EQ(GetStorageMedium(), kMediumDVD);
}

TEST(PathHelpers, SplitPaths)
{
    EXPECT_EQ(GetPathDirectory("a/b/c.txt"), "a/b/");
    EXPECT_EQ(GetPathDirectory("c.txt"), "");
    EXPECT_EQ(GetPathFileName("a/b/c.txt"), "c.txt");
    EXPECT_EQ(GetPathFileName("a/b/c.txt", '\\'), "a/b/c.txt");
    EXPECT_EQ(GetPathFileName("a\\b\\c.txt", '\\'), "c.txt");
    EXPECT_EQ(GetPathFileName(""), "");
    EXPECT_EQ(GetPathFileTitle("a/b/c.txt"), "c");
    EXPECT_EQ(GetPathFileTitle("a.dir/file"), "file");
    EXPECT_EQ(GetPathFileTitle("a/b.c.d"), "b.c");
    EXPECT_EQ(GetPathFileTitle(".hidden"), "");
    EXPECT_EQ(GetPathFileTitle("plain"), "plain");
    EXPECT_EQ(GetPathExtension("a/b/c.txt"), "txt");
    EXPECT_EQ(GetPathExtension("a.dir/file"), "");
    EXPECT_EQ(GetPathExtension("name."), "");
    EXPECT_EQ(GetPathExtension(std::string(600, 'a') + ".txt"), "");
}
